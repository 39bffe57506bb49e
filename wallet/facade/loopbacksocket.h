#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace zarn_bridge {

// Settings for a TCP socket of the facade, every one of which joins two
// processes of this machine over 127.0.0.1.
//
// Small writes go out at once instead of waiting for the peer's
// acknowledgement of the previous one.
//
// Its own sends are not paced: a pacing congestion control, when it is the
// system's default, spaces every burst by a timer, which on the loopback
// shares no link with anyone, loses nothing and only adds work; Reno, which
// every Linux kernel has and lets any process choose, sends as fast as the
// peer takes the bytes. Where the choice is refused, the system's stays.
inline void tuneLoopbackSocket(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    static constexpr char unpaced[] = "reno";
    ::setsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, unpaced, sizeof unpaced - 1);
}

} // namespace zarn_bridge
