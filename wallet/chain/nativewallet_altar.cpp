// Altar offerings, paid through the ordinary payment preparation, and the
// import of a parish record chosen by the user. Neither keeps anything on
// disk.
#include "chain/altar.h"
#include "nativewallet.h"
#include "tamramount.h"

#include <QDateTime>
#include <QFile>

int NativeWallet::altarPrice(const QString &offering)
{
    return zarn_altar::price(offering);
}

void NativeWallet::prepareAltar(const QString &offering)
{
    if (!altarAvailable() || !isOpen() || busyFlag || genesisSigning || !pendingPayment.isEmpty())
        return;
    const std::optional<zarn_altar::Offering> row = zarn_altar::offering(offering);
    if (!row)
        return;
    altarReceipt.clear();
    preparePayment(zarn_altar::recipient(),
        qint64(row->price) * zarn_amount::atomsPerCoin,
        QLatin1String(row->code),
        offering,
        {});
}

void NativeWallet::importParish(const QUrl &source)
{
    if (!isOpen() || busyFlag)
        return;
    QString path;
    if (source.isLocalFile())
        path = source.toLocalFile();
    else if (source.scheme() == QLatin1String("content"))
        path = source.toString(); // a document reference of the platform
    else
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(trStatus("Záznam farnosti se nepodařilo otevřít."));
        return;
    }
    const std::optional<zarn_altar::Parish> parish
        = zarn_altar::parishRecord(file.read(zarn_altar::parishSizeLimit + 1), address, now());
    if (!parish) {
        fail(trStatus("Záznam farnosti neodpovídá této peněžence nebo neobsahuje platný stav."));
        return;
    }
    // Kept in its Czech source form: the page translates it whenever it shows it, in the language of the moment.
    const char *karma = "";
    switch (parish->karma) {
    case zarn_altar::Karma::Normal:
        karma = QT_TR_NOOP("normální");
        break;
    case zarn_altar::Karma::Warning:
        karma = QT_TR_NOOP("varování");
        break;
    case zarn_altar::Karma::Purgatory:
        karma = QT_TR_NOOP("pozastavená");
        break;
    }
    parishStatus = {
        { QStringLiteral("aura"), parish->aura },
        { QStringLiteral("guardians"), parish->guardians },
        { QStringLiteral("waiting"), parish->waiting },
        { QStringLiteral("room"), zarn_amount::shownAmount(parish->room) },
        { QStringLiteral("karma"), QString::fromUtf8(karma) },
        { QStringLiteral("observed"),
            QDateTime::fromSecsSinceEpoch(parish->observed).toString(QStringLiteral("d. M. yyyy hh:mm:ss")) },
    };
    finish(trStatus("Záznam farnosti načten."));
}
