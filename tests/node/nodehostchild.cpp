// A wallet program reduced to its node host, for the tests that kill the
// program under its running daemon: starts the installed release in the base
// folder given and prints "verified" once the daemon passed the identity check.
//
//     nodehostchild BASE
#include "zarnnodehost.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    ZarnNodeHost host(nullptr, QString::fromLocal8Bit(argv[1]));
    QTextStream out(stdout);
    QObject::connect(&host, &ZarnNodeHost::rpcEndpointChanged, &host, [&out](const QString &endpoint) {
        if (!endpoint.isEmpty())
            out << "verified " << endpoint << Qt::endl;
    });
    QObject::connect(&host, &ZarnNodeHost::changed, &host, [&host, &out] {
        if (!host.error().isEmpty() && !host.busy() && !host.running())
            out << "failed " << host.error() << Qt::endl;
    });
    host.start();
    return QCoreApplication::exec();
}
