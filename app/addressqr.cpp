#include "addressqr.h"

#include "zxingadapter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <qrcodegen.hpp>

namespace zarn_qr {
namespace {

constexpr int modulePixels = 8;
constexpr int quietZonePixels = 4 * modulePixels;
constexpr int maxImageSide = 4096;
constexpr qint64 maxFileBytes = 20 * 1024 * 1024;

} // namespace

bool addressShape(const QString &text)
{
    static const QRegularExpression base58(
        QStringLiteral("\\A[1-9A-HJ-NP-Za-km-z]{95}(?:[1-9A-HJ-NP-Za-km-z]{11})?\\z"));
    return base58.match(text).hasMatch();
}

QImage encode(const QString &address)
{
    if (!addressShape(address))
        return {};
    try {
        const QByteArray bytes = address.toUtf8();
        const auto code = qrcodegen::QrCode::encodeText(bytes.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int modules = code.getSize();
        const int side = modules * modulePixels + 2 * quietZonePixels;
        QImage image(side, side, QImage::Format_RGB32);
        if (image.isNull())
            return {};
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                if (code.getModule(x, y))
                    painter.fillRect(quietZonePixels + x * modulePixels,
                        quietZonePixels + y * modulePixels,
                        modulePixels,
                        modulePixels,
                        QColor::fromRgba(0xff000000));
            }
        }
        return image;
    } catch (...) {
        return {};
    }
}

QString decode(const QImage &image)
{
    if (image.isNull() || image.width() > maxImageSide || image.height() > maxImageSide)
        return {};
    try {
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        if (gray.isNull())
            return {};
        const zarn_zxing::ImageView view(
            gray.constBits(), gray.width(), gray.height(), zarn_zxing::ImageFormat::Lum, int(gray.bytesPerLine()));
        zarn_zxing::ReaderOptions options;
        options.setFormats(zarn_zxing::BarcodeFormat::QRCode);
        // Two, so that a picture with a second code is seen as ambiguous.
        options.setMaxNumberOfSymbols(2);
        const zarn_zxing::Barcodes barcodes = zarn_zxing::ReadBarcodes(view, options);
        if (barcodes.size() != 1 || !barcodes.front().isValid())
            return {};
        QString text = QString::fromStdString(barcodes.front().text()).trimmed();
        if (text.startsWith(QLatin1String("zarn:"), Qt::CaseInsensitive))
            text.remove(0, 5);
        return addressShape(text) ? text : QString();
    } catch (...) {
        return {};
    }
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
    if (!size.isValid() || size.width() > maxImageSide || size.height() > maxImageSide)
        return {};
    return decode(reader.read());
}

} // namespace zarn_qr
