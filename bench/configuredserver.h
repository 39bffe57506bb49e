#pragma once

// An installed server program (haproxy, nginx) that a benchmark starts on a
// free loopback port, from a configuration written to a temporary folder of
// its own, and stops when it goes. Where the program is missing or does not
// come up, `missing` says why, for a "Left out: ..." line.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn_bench {

// A free port on the loopback for a program that cannot be told to pick one:
// the system's choice, let go again just before the program takes it.
inline quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Whether something accepts connections on the loopback port.
inline bool acceptsOn(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

struct ConfiguredServer
{
    QString program;
    QString executable;
    QTemporaryDir folder;
    QProcess process;
    quint16 port = 0;
    QString missing; // why the server is not there, or empty

    explicit ConfiguredServer(const QString &name)
        : program(name)
        , executable(QStandardPaths::findExecutable(name,
                                                    {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                                     QStringLiteral("/usr/bin")}))
        , port(freeLoopbackPort())
    {
        if (executable.isEmpty())
            missing = program + QStringLiteral(" is not installed");
        else if (!folder.isValid() || port == 0)
            missing = QStringLiteral("no folder or port could be had for ") + program;
    }
    ConfiguredServer(const ConfiguredServer &) = delete;
    ConfiguredServer &operator=(const ConfiguredServer &) = delete;

    QString configurationFile() const { return folder.filePath(QStringLiteral("server.conf")); }

    // Writes the configuration to configurationFile(), starts the program
    // with `arguments` and waits until it takes a connection on `port`.
    bool start(const QByteArray &configuration, const QStringList &arguments)
    {
        if (!missing.isEmpty())
            return false;
        QFile file(configurationFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration) != configuration.size()) {
            missing = QStringLiteral("no configuration could be written for ") + program;
            return false;
        }
        file.close();
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(executable, arguments);
        if (!process.waitForStarted(10000)) {
            missing = program + QStringLiteral(" did not start");
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && process.state() == QProcess::Running) {
            if (acceptsOn(port))
                return true;
            process.waitForFinished(50);
        }
        missing = program + QStringLiteral(" did not listen on 127.0.0.1:") + QString::number(port);
        return false;
    }

    // Asked to end first: an nginx master ends its workers on SIGTERM, where
    // SIGKILL would leave them serving.
    ~ConfiguredServer()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace zarn_bench
