# The command that opens the wallet builds what the wallet needs and nothing
# of the tests: on a busy machine the hundreds of test programs took most of
# an hour before the window appeared. Reads the targets that scripts/run asks
# scripts/build for and lists, through the tree's own build tool, every input
# they need.
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DNINJA=... -P runtargets.cmake
foreach(required SOURCE_DIR BINARY_DIR NINJA)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/scripts/run build_lines REGEX "^[ \t]*scripts/build")
list(LENGTH build_lines count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "scripts/run should call scripts/build once, found: ${build_lines}")
endif()
string(REGEX REPLACE "^[ \t]*scripts/build[ \t]*" "" targets "${build_lines}")
separate_arguments(targets UNIX_COMMAND "${targets}")
if(NOT targets)
    message(FATAL_ERROR "scripts/run builds every target; it should name the program's")
endif()

execute_process(COMMAND ${NINJA} -C ${BINARY_DIR} -t inputs ${targets}
    RESULT_VARIABLE result OUTPUT_VARIABLE inputs ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the build tool does not know the targets ${targets}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*(tst_|bench_|fuzz_)[^\n]*" tests "${inputs}")
if(tests)
    list(JOIN tests "\n" shown)
    message(FATAL_ERROR "scripts/run (${targets}) would build test programs:\n${shown}")
endif()
message(STATUS "scripts/run builds ${targets}, no test program")
