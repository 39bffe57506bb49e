// A program for the wallet core's tests that keeps one wallet book open
// until it is killed, standing in for the wallet application: it opens the
// wallet in the directory given as its first argument with the password
// given as its second, and prints one line, "open" once the wallet is open
// or "refused <status>" (and ends) when it is not.
#include "wallet/localchild.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    zarn_test::OfflineWallet wallet(arguments.at(1));
    bool reported = false;
    QObject::connect(&wallet, &NativeWallet::changed, &application, [&] {
        if (reported || wallet.isBusy())
            return;
        if (wallet.isOpen()) {
            std::printf("open\n");
        } else {
            std::printf("refused %s\n", wallet.statusText().toUtf8().constData());
            QCoreApplication::exit(1);
        }
        std::fflush(stdout);
        reported = true;
    });
    wallet.access(arguments.at(2));
    return application.exec();
}
