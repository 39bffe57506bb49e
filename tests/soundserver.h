#pragma once

#include <QString>
#include <QStringList>

namespace zarn_test {

// The command line of a test's private PulseAudio server reading the
// configuration `config`: it stays until the test ends it (the test launcher
// ends it if the test cannot), and runs without realtime scheduling, a raised
// priority or the CPU limiter, none of which a loaded machine should decide.
inline QStringList soundServerArguments(const QString &config)
{
    return { QStringLiteral("-n"),
        QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"),
        QStringLiteral("--realtime=no"),
        QStringLiteral("--high-priority=no"),
        QStringLiteral("--no-cpu-limit"),
        QStringLiteral("-F"),
        config };
}

} // namespace zarn_test
