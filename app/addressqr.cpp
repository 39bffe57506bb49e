/*
 * Draws addresses as QR codes and reads them back through a codec module, with one strict shape
 * test guarding both directions. Encoding tests the text before it is drawn; decoding tests what
 * the codec returned, so a caller gets an address or nothing. Reading a file adds checks on its
 * kind, byte size and declared picture size, then hands the pixels to the image path.
 */
#include "addressqr.h"

#include "common/programmodule.h"
#include "qrcodec.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace zarn_qr {
namespace {

constexpr int maxImageSide = 4096;
constexpr qint64 maxFileBytes = 20 * 1024 * 1024;

// Opened for the first QR code; null while the module is missing.
const QrCodec *codec()
{
    // The result is kept, null included, so a module added later is noticed only after a restart.
    static const QrCodec *const opened = zarn_module::interface<QrCodec>(QStringLiteral("zarnqrcodec"));
    return opened;
}

} // namespace

bool available()
{
    return codec() != nullptr;
}

bool addressShape(const QString &text)
{
    static const QRegularExpression base58(
        QStringLiteral("\\A[1-9A-HJ-NP-Za-km-z]{95}(?:[1-9A-HJ-NP-Za-km-z]{11})?\\z"));
    return base58.match(text).hasMatch();
}

QImage encode(const QString &address)
{
    if (!addressShape(address) || !codec())
        return {};
    return codec()->draw(address);
}

QString decode(const QImage &image)
{
    if (image.isNull() || image.width() > maxImageSide || image.height() > maxImageSide || !codec())
        return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return {};
    QString text = codec()->read(gray);
    // Dropped before the shape test, which would refuse the colon.
    if (text.startsWith(QLatin1String("zarn:"), Qt::CaseInsensitive))
        text.remove(0, 5);
    return addressShape(text) ? text : QString();
}

QString decodeFile(const QUrl &file)
{
    if (!file.isLocalFile())
        return {};
    const QFileInfo info(file.toLocalFile());
    if (!info.exists() || !info.isFile() || info.size() < 1 || info.size() > maxFileBytes)
        return {};
    QImageReader reader(info.absoluteFilePath());
    // The header's size decides before any pixel is decoded.
    const QSize size = reader.size();
    // A picture whose header gives no size is refused too, since its extent could not be bounded
    // beforehand.
    if (!size.isValid() || size.width() > maxImageSide || size.height() > maxImageSide)
        return {};
    return decode(reader.read());
}

} // namespace zarn_qr
