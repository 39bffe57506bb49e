/*
 * Turns text into a QR picture and a grayscale picture back into text, with qrcodegen and ZXing
 * kept behind the QrCodec interface. Both directions catch what the libraries throw and report
 * failure as an empty result, so a caller has to test only for a null image or empty text.
 */
#include "qrcodec.h"
#include "zxingadapter.h"

#include <QObject>
#include <QPainter>
#include <qrcodegen.hpp>

namespace {

constexpr int modulePixels = 8;
constexpr int quietZonePixels = 4 * modulePixels;

} // namespace

// QrCodec on qrcodegen (drawing) and ZXing (reading), as the module's root
// object.
class QrCodecModule : public QObject, public QrCodec
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZarnQrCodec_iid)
    Q_INTERFACES(QrCodec)
public:
    QImage draw(const QString &text) const override;
    QString read(const QImage &gray) const override;
};

QImage QrCodecModule::draw(const QString &text) const
{
    try {
        const QByteArray bytes = text.toUtf8();
        const auto code = qrcodegen::QrCode::encodeText(bytes.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int modules = code.getSize();
        // The quiet zone counts on both sides: a code of 21 modules gives 21 * 8 + 2 * 32 = 232
        // pixels.
        const int side = modules * modulePixels + 2 * quietZonePixels;
        QImage image(side, side, QImage::Format_RGB32);
        if (image.isNull())
            return {};
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                // Only dark modules are painted, since the fill made the rest white. Module (0, 0)
                // starts at pixel (32, 32).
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
        // encodeText() throws when the text is too long for the largest code.
        return {};
    }
}

QString QrCodecModule::read(const QImage &gray) const
{
    // Lum below means one brightness byte per pixel, so another pixel format would be misread.
    if (gray.format() != QImage::Format_Grayscale8)
        return {};
    try {
        // The view borrows the pixels without copying them. The stride is passed because QImage
        // pads its rows to 4 bytes: a width of 21 has rows of 24.
        const zarn_zxing::ImageView view(
            gray.constBits(), gray.width(), gray.height(), zarn_zxing::ImageFormat::Lum, int(gray.bytesPerLine()));
        zarn_zxing::ReaderOptions options;
        options.setFormats(zarn_zxing::BarcodeFormat::QRCode);
        // Two, so that a picture with a second code is seen as ambiguous.
        options.setMaxNumberOfSymbols(2);
        const zarn_zxing::Barcodes barcodes = zarn_zxing::ReadBarcodes(view, options);
        if (barcodes.size() != 1 || !barcodes.front().isValid())
            return {};
        return QString::fromStdString(barcodes.front().text()).trimmed();
    } catch (...) {
        return {};
    }
}

#include "qrcodecmodule.moc"
