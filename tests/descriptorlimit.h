#pragma once

// Leaves the test process no free descriptor: its limit is lowered to the
// lowest descriptor not in use, so that the next one the process asks for
// is refused, until restore() or the end of the object.

#include <sys/resource.h>
#include <unistd.h>

namespace zarn_test {

class NoFreeDescriptor
{
public:
    NoFreeDescriptor()
    {
        if (::getrlimit(RLIMIT_NOFILE, &before) != 0)
            return;
        const int lowestFree = ::dup(STDERR_FILENO);
        if (lowestFree < 0)
            return;
        ::close(lowestFree);
        rlimit none = before;
        none.rlim_cur = rlim_t(lowestFree);
        lowered = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~NoFreeDescriptor() { restore(); }
    NoFreeDescriptor(const NoFreeDescriptor &) = delete;
    NoFreeDescriptor &operator=(const NoFreeDescriptor &) = delete;

    // Whether the limit was lowered.
    bool active() const { return lowered; }

    // Whether the limit is back where it was.
    bool restore()
    {
        if (!lowered)
            return true;
        lowered = ::setrlimit(RLIMIT_NOFILE, &before) != 0;
        return !lowered;
    }

private:
    rlimit before {};
    bool lowered = false;
};

} // namespace zarn_test
