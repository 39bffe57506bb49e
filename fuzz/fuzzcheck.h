#pragma once

#include <cstdlib>

namespace zarn_fuzz {

// A rule the input broke: the fuzzer stops here and keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace zarn_fuzz
