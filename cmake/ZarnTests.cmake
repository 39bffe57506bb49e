# zarn_add_test(<folder> <thing> SOURCES ... LIBRARIES ... [DATA <dir>] [LABELS ...] [RESOURCE_LOCK ...])
#
# Builds tests/<folder>/tst_<thing>.cpp (plus SOURCES) into tst_<folder>_<thing>
# and registers it as the CTest entry <folder>.<thing>. Every test runs with a
# HOME of its own, created empty for each run, the offscreen platform and a
# fixed locale, so that settings, data locations and number formats never
# leak between runs or from the developer's desktop; the wallet core starts
# the localnet wallet RPC stand-in. A test function that hangs ends before
# CTest's time-out, with QtTest's stack trace of every thread in the log.
set(ZARN_TEST_ENV
    "QTEST_FUNCTION_TIMEOUT=240000"
    "QT_QPA_PLATFORM=offscreen"
    "LANG=C.UTF-8"
    "LC_ALL=C.UTF-8"
    "LANGUAGE="
    "QT_QUICK_CONTROLS_STYLE=Basic"
    "ZARN_LOCALNET_NETWORK=${CMAKE_BINARY_DIR}/localnet/network.json"
    "ZARN_WALLET_RPC=${ZARN_LOCALNET_WALLET_RPC}")

# Tests that listen on the build's fixed loopback ports (RESOURCE_LOCK names
# the ports) run each in a network of its own where the machine allows it,
# side by side; elsewhere CTest runs them one after another.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fresh-home --probe-own-network
    RESULT_VARIABLE _zarn_own_network_probe OUTPUT_QUIET ERROR_QUIET)
if(_zarn_own_network_probe EQUAL 0)
    set(ZARN_TEST_OWN_NETWORK ON)
else()
    set(ZARN_TEST_OWN_NETWORK OFF)
    message(STATUS "Tests on the fixed loopback ports run one after another: no network namespace here")
endif()

function(zarn_register_test name)
    cmake_parse_arguments(ARG "" "" "COMMAND;LABELS;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
    set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
    if(ARG_RESOURCE_LOCK AND ZARN_TEST_OWN_NETWORK)
        list(APPEND ARG_ENVIRONMENT "ZARN_TEST_OWN_NETWORK=1")
        set(ARG_RESOURCE_LOCK "")
    endif()
    # The launcher runs on the stand-ins' interpreter itself, not through a
    # version manager's shim, which costs every test and stand-in a start.
    set(launcher ${CMAKE_SOURCE_DIR}/scripts/fresh-home)
    if(ZARN_LOCALNET_PYTHON)
        set(launcher ${ZARN_LOCALNET_PYTHON} ${launcher})
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -E env ${ZARN_TEST_ENV} ${ARG_ENVIRONMENT}
                "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
                "XDG_CACHE_HOME=${home}/.cache" "XDG_RUNTIME_DIR=${home}/.run"
                ${launcher} ${home} ${ARG_COMMAND})
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# SHARDS n (n > 1) registers the binary n times, as <folder>.<thing>.1 to .n,
# each running every n-th case (tests/shard.h), so that CTest runs the shares
# of a long test side by side.
function(zarn_add_test folder thing)
    cmake_parse_arguments(ARG "" "DATA;SHARDS" "SOURCES;LIBRARIES;LABELS;RESOURCE_LOCK;ENVIRONMENT;ARGS" ${ARGN})
    set(target tst_${folder}_${thing})
    add_executable(${target} tst_${thing}.cpp ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    if(ARG_DATA)
        target_compile_definitions(${target} PRIVATE ZARN_TEST_DATA="${ARG_DATA}")
    endif()
    target_compile_definitions(${target} PRIVATE ZARN_BUILD_BIN="${CMAKE_BINARY_DIR}/bin"
        ZARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    if(ARG_SHARDS GREATER 1)
        foreach(shard RANGE 1 ${ARG_SHARDS})
            zarn_register_test(${folder}.${thing}.${shard}
                COMMAND $<TARGET_FILE:${target}> ${ARG_ARGS}
                LABELS ${folder} ${ARG_LABELS}
                RESOURCE_LOCK ${ARG_RESOURCE_LOCK}
                ENVIRONMENT ${ARG_ENVIRONMENT} "ZARN_TEST_SHARD=${shard}/${ARG_SHARDS}")
        endforeach()
    else()
        zarn_register_test(${folder}.${thing}
            COMMAND $<TARGET_FILE:${target}> ${ARG_ARGS}
            LABELS ${folder} ${ARG_LABELS}
            RESOURCE_LOCK ${ARG_RESOURCE_LOCK}
            ENVIRONMENT ${ARG_ENVIRONMENT})
    endif()
endfunction()
