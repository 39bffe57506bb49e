#include "mobiletools.h"

#include "addressqr.h"
#include "nativewallet.h"
#include "walletbooks.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

MobileTools::MobileTools(NativeWallet &wallet, WalletBooks &books)
    : wallet(wallet)
    , books(books)
{
}

MobileTools::~MobileTools() = default;

void MobileTools::scan()
{
}

void MobileTools::scanFile(const QUrl &file)
{
    if (wallet.property("address").toString().isEmpty())
        return;
    const QString address = zarn_qr::decodeFile(file);
    if (address.isEmpty()) {
        report(tr("Obrázek neobsahuje jediný čitelný QR kód adresy ZARN."));
        return;
    }
    report(QString());
    Q_EMIT scanned(address);
}

QString MobileTools::qrImage(const QString &address)
{
    const QImage image = zarn_qr::encode(address);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return QLatin1String("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

void MobileTools::report(const QString &text)
{
    status = text;
    Q_EMIT changed();
}
