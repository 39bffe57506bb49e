/*
 * Checks how ZARN addresses are turned into QR pictures and read back, first through the zarn_qr
 * functions and then through MobileTools with a NativeWallet and WalletBooks behind it. The
 * helpers at the top build base58 texts and draw codes directly with qrcodegen and ZXing, so the
 * decoder also meets pictures that zarn_qr::encode() did not make. A data function feeds rows to
 * the test of the same name, with an empty address meaning that nothing may be read. Picture files
 * go through file() into one scratch folder that the tests share.
 */
#include "addressqr.h"
#include "mobiletools.h"
#include "nativewallet.h"
#include "walletbooks.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <qrcodegen.hpp>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using namespace Qt::StringLiterals;

namespace {

const QString alphabet = u"123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"_s;

// A base58 text of the given length; the step varies the characters.
QString base58Text(int length, int step = 7)
{
    // Character i is taken from index (i * step + 3) % 58. With step 7 the indexes start 3, 10,
    // 17, so the text starts "4BJ". Neither 7 nor 11 shares a factor with 58, so 58 or more
    // characters run through the whole alphabet.
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at((i * step + 3) % alphabet.size());
    return text;
}

// The two accepted lengths. The different steps make the texts part at the second character ("4B"
// against "4F"), so a test that mixes them up cannot pass by a common beginning.
const QString address95 = base58Text(95);
const QString address106 = base58Text(106, 11);

// Any text as a QR code, `scale` pixels per module with a 4-module margin,
// drawn independently of the code under test.
QImage qrPicture(const QString &text, int scale = 8)
{
    // The lower-case letters in the addresses force byte mode, where 95 and 106 bytes both give a
    // code of 41 modules at level MEDIUM.
    const auto code = qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    // Four margin modules on either side make the 8. A 41-module code at scale 8 is (41 + 8) * 8 =
    // 392 pixels wide, at scale 2 only 98.
    const int side = (code.getSize() + 8) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code.getSize(); ++y)
        for (int x = 0; x < code.getSize(); ++x)
            if (code.getModule(x, y))
                painter.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale, Qt::black);
    return image;
}

// Same drawing as qrPicture(), but with a Data Matrix symbol. ZXing is asked for no margin and no
// minimum size, so one matrix cell is one module and the margin is added here by the + 4 offsets.
QImage dataMatrixPicture(const QString &text)
{
    const ZXing::BitMatrix matrix
        = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::DataMatrix).setMargin(0).encode(text.toStdString(), 0, 0);
    const int scale = 8;
    QImage image((matrix.width() + 8) * scale, (matrix.height() + 8) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale, Qt::black);
    return image;
}

// `picture` drawn at the left of a white canvas of the given size.
QImage onCanvas(const QImage &picture, int width, int height)
{
    // A null picture draws nothing and leaves the canvas blank, which the "blank" row uses. The
    // painter is a temporary, so painting has ended before the canvas is returned.
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter(&canvas).drawImage(0, 0, picture);
    return canvas;
}

QImage sideBySide(const QImage &left, const QImage &right)
{
    // The canvas takes the greater height, so neither code is clipped. The white margins that both
    // pictures bring along keep the two codes apart.
    QImage canvas = onCanvas(left, left.width() + right.width(), qMax(left.height(), right.height()));
    QPainter(&canvas).drawImage(left.width(), 0, right);
    return canvas;
}

QByteArray png(const QImage &image)
{
    // The buffer writes straight into `bytes`, so the encoded file stays in memory until file()
    // stores it or a row pads or cuts it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QString noSingleCode = QString::fromUtf8("Obrázek neobsahuje jediný čitelný QR kód adresy ZARN.");

} // namespace

class TstAddressQr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void addressShape_data();
    void addressShape();
    void encodeDrawsModulesInsideQuietZone_data();
    void encodeDrawsModulesInsideQuietZone();
    void encodeRefusesNonAddresses_data();
    void encodeRefusesNonAddresses();
    void decode_data();
    void decode();
    void decodeFile_data();
    void decodeFile();

    void qrImage_data();
    void qrImage();
    void scanFileWithoutWalletDoesNothing();
    void scanFile_data();
    void scanFile();

private:
    // Writes the bytes to a file in the scratch folder and returns its URL.
    QUrl file(const QString &name, const QByteArray &bytes);

    // Removed with its contents when the test object is destroyed. The tests share it, and file()
    // replaces a file of the same name, so rows of one test need different names.
    QTemporaryDir scratch;
};

void TstAddressQr::initTestCase()
{
    // Runs before the first data function, and those already write fixtures into the folder.
    QVERIFY(scratch.isValid());
    // As the program does: Qt 6.4's GStreamer backend crashes without its
    // base plugins, and MobileTools owns a media player.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The rows cut and join these texts by fixed positions such as left(94) and mid(51), so their
    // lengths are settled first.
    QCOMPARE(address95.size(), 95);
    QCOMPARE(address106.size(), 106);
}

QUrl TstAddressQr::file(const QString &name, const QByteArray &bytes)
{
    // Opening with WriteOnly empties an existing file. The destructor of `out` closes it on
    // return, so the bytes are on disk when the caller uses the URL.
    QFile out(scratch.filePath(name));
    // QVERIFY cannot be used in a function that returns a value, and a row with a broken fixture
    // would prove nothing, so the whole run is aborted.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
    return QUrl::fromLocalFile(out.fileName());
}

void TstAddressQr::addressShape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shape");
    QTest::newRow("95 characters") << address95 << true;
    QTest::newRow("106 characters") << address106 << true;
    QTest::newRow("94 characters") << base58Text(94) << false;
    QTest::newRow("96 characters") << base58Text(96) << false;
    QTest::newRow("105 characters") << base58Text(105) << false;
    QTest::newRow("107 characters") << base58Text(107) << false;
    // Dropping one character for the space keeps the length at 95, so these two rows can fail on
    // the character alone. The row after them has 97 characters and shows that spaces are not
    // trimmed away.
    QTest::newRow("leading space") << u" "_s + address95.mid(1) << false;
    QTest::newRow("trailing space") << address95.left(94) + u" "_s << false;
    QTest::newRow("space around 95") << u" "_s + address95 + u" "_s << false;
    QTest::newRow("trailing newline") << address95 + u"\n"_s << false;
    // One character in the middle is exchanged: 50 + 1 + 44 = 95. Only the alphabet rule can
    // refuse these four.
    for (const QChar c : { u'0', u'O', u'I', u'l' })
        QTest::addRow("contains %c", c.toLatin1()) << address95.left(50) + c + address95.mid(51) << false;
    QTest::newRow("non-ASCII letter") << address95.left(94) + QChar(0x00e1) << false;
    QTest::newRow("empty") << QString() << false;
}

void TstAddressQr::addressShape()
{
    QFETCH(QString, text);
    QFETCH(bool, shape);
    QCOMPARE(zarn_qr::addressShape(text), shape);
}

void TstAddressQr::encodeDrawsModulesInsideQuietZone_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("95 characters") << address95;
    QTest::newRow("106 characters") << address106;
}

void TstAddressQr::encodeDrawsModulesInsideQuietZone()
{
    QFETCH(QString, address);
    const QImage image = zarn_qr::encode(address);
    const auto code = qrcodegen::QrCode::encodeText(address.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    const int n = code.getSize();
    // Eight pixels per module plus a 32-pixel border on both sides: 41 modules give 41 * 8 + 64 =
    // 392.
    QCOMPARE(image.size(), QSize(n * 8 + 64, n * 8 + 64));
    QCOMPARE(image.format(), QImage::Format_RGB32);

    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = 0xff000000;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The border has to be ruled out before the module lookup. Integer division rounds
            // towards zero, so x = 25 to 31 would give (x - 32) / 8 = 0 and be taken for the first
            // module column.
            const bool quiet = x < 32 || y < 32 || x >= image.width() - 32 || y >= image.height() - 32;
            const QRgb expected = quiet ? white : (code.getModule((x - 32) / 8, (y - 32) / 8) ? black : white);
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(u"pixel (%1, %2) is %3"_s.arg(x).arg(y).arg(image.pixel(x, y), 8, 16)));
        }
    }
}

void TstAddressQr::encodeRefusesNonAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("94 characters") << base58Text(94);
    // decode() strips this prefix, but encode() takes the bare address only.
    QTest::newRow("with prefix") << u"zarn:"_s + address95;
    QTest::newRow("with query") << address95 + u"?amount=1"_s;
}

void TstAddressQr::encodeRefusesNonAddresses()
{
    QFETCH(QString, text);
    QVERIFY(zarn_qr::encode(text).isNull());
}

void TstAddressQr::decode_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("address"); // empty: nothing read

    QTest::newRow("round trip 95") << zarn_qr::encode(address95) << address95;
    QTest::newRow("round trip 106") << zarn_qr::encode(address106) << address106;
    QTest::newRow("8-bit grayscale") << zarn_qr::encode(address95).convertToFormat(QImage::Format_Grayscale8)
                                     << address95;
    // The number of codes decides, not the number of different texts: even two equal addresses are
    // refused.
    QTest::newRow("two codes of the same address")
        << sideBySide(zarn_qr::encode(address95), zarn_qr::encode(address95)) << QString();
    QTest::newRow("two different addresses")
        << sideBySide(zarn_qr::encode(address95), zarn_qr::encode(address106)) << QString();
    // Outer spaces are trimmed and the prefix matches in any case. A space between prefix and
    // address is left in the text, which then fails the address shape.
    QTest::newRow("upper-case prefix with spaces") << qrPicture(u"  ZARN:"_s + address95 + u"  "_s) << address95;
    QTest::newRow("lower-case prefix") << qrPicture(u"zarn:"_s + address106) << address106;
    QTest::newRow("mixed-case prefix") << qrPicture(u"ZaRn:"_s + address95) << address95;
    QTest::newRow("space after the prefix") << qrPicture(u"zarn: "_s + address95) << QString();
    QTest::newRow("query part") << qrPicture(u"zarn:"_s + address95 + u"?amount=1.5"_s) << QString();
    QTest::newRow("query part without prefix") << qrPicture(address95 + u"?amount=1.5"_s) << QString();
    QTest::newRow("other URI scheme") << qrPicture(u"monero:"_s + address95) << QString();
    QTest::newRow("not an address") << qrPicture(u"hello"_s) << QString();
    QTest::newRow("too short") << qrPicture(base58Text(94)) << QString();
    // The symbol carries a valid address, so only its kind can be the reason for refusing it.
    QTest::newRow("data matrix") << dataMatrixPicture(address95) << QString();
    QTest::newRow("blank") << onCanvas(QImage(), 300, 300) << QString();
    QTest::newRow("null image") << QImage() << QString();
    // A code two pixels per module fits a 100-pixel strip; the width alone
    // decides.
    QTest::newRow("4096 pixels wide") << onCanvas(qrPicture(address95, 2), 4096, 100) << address95;
    // The same 98-pixel code as in the row above, so the one extra pixel of canvas makes the
    // difference. The next row does the same for the height.
    QTest::newRow("4097 pixels wide") << onCanvas(qrPicture(address95, 2), 4097, 100) << QString();
    QTest::newRow("4097 pixels tall") << onCanvas(qrPicture(address95, 2), 100, 4097) << QString();
    QTest::newRow("5000 x 100") << onCanvas(qrPicture(address95, 2), 5000, 100) << QString();
}

void TstAddressQr::decode()
{
    QFETCH(QImage, image);
    QFETCH(QString, address);
    QCOMPARE(zarn_qr::decode(image), address);
}

void TstAddressQr::decodeFile_data()
{
    QTest::addColumn<QUrl>("file");
    QTest::addColumn<QString>("address");

    const QByteArray code = png(zarn_qr::encode(address95));
    QTest::newRow("png") << file(u"code.png"_s, code) << address95;
    // The content decides the format, not the file name's ending.
    QTest::newRow("png named .jpg") << file(u"code.jpg"_s, code) << address95;
    // JPEG is lossy, so the module edges are no longer pure black and white here.
    QTest::newRow("jpeg") << file(u"code.jpeg"_s, [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        zarn_qr::encode(address95).save(&buffer, "JPEG", 90);
        return bytes;
    }()) << address95;
    QTest::newRow("two codes") << file(
        u"two.png"_s, png(sideBySide(zarn_qr::encode(address95), zarn_qr::encode(address95))))
                               << QString();
    QTest::newRow("4096 x 100") << file(u"wide.png"_s, png(onCanvas(qrPicture(address95, 2), 4096, 100))) << address95;
    QTest::newRow("5000 x 100") << file(u"wider.png"_s, png(onCanvas(qrPicture(address95, 2), 5000, 100))) << QString();
    // Bytes after the image's end do not disturb the reader, so only the
    // file size decides these two.
    QByteArray padded = code;
    // 20 * 1024 * 1024 = 20971520 bytes are still read. Resizing detaches `padded` from `code`,
    // which stays short for the "cut short" row.
    padded.resize(20971520, '\0');
    QTest::newRow("exactly 20 MiB") << file(u"large.png"_s, padded) << address95;
    padded.append('\0');
    QTest::newRow("one byte over 20 MiB") << file(u"larger.png"_s, padded) << QString();
    QTest::newRow("empty file") << file(u"empty.png"_s, {}) << QString();
    QTest::newRow("not an image") << file(u"text.png"_s, address95.toUtf8()) << QString();
    QTest::newRow("cut short") << file(u"cut.png"_s, code.left(code.size() / 2)) << QString();
    QTest::newRow("missing file") << QUrl::fromLocalFile(scratch.filePath(u"missing.png"_s)) << QString();
    QTest::newRow("directory") << QUrl::fromLocalFile(scratch.path()) << QString();
    QTest::newRow("non-local URL") << QUrl(u"http://127.0.0.1:9/code.png"_s) << QString();
    QTest::newRow("empty URL") << QUrl() << QString();
}

void TstAddressQr::decodeFile()
{
    // This local variable hides the file() method for the rest of the function.
    QFETCH(QUrl, file);
    QFETCH(QString, address);
    QCOMPARE(zarn_qr::decodeFile(file), address);
}

void TstAddressQr::qrImage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("image");
    QTest::newRow("95 characters") << address95 << true;
    QTest::newRow("106 characters") << address106 << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("not an address") << u"hello"_s << false;
    QTest::newRow("with prefix") << u"zarn:"_s + address95 << false;
}

void TstAddressQr::qrImage()
{
    QFETCH(QString, text);
    QFETCH(bool, image);
    // The wallet comes first because the other two are built on it, and it is destroyed last. No
    // address is set, so qrImage() has to work without an open wallet.
    NativeWallet wallet(scratch.filePath(u"book"_s));
    WalletBooks books(scratch.filePath(u"books"_s), wallet);
    MobileTools tools(wallet, books);

    const QString url = tools.qrImage(text);
    if (!image) {
        QCOMPARE(url, QString());
        return;
    }
    const QString prefix = u"data:image/png;base64,"_s;
    QVERIFY(url.startsWith(prefix));
    // Decoding the picture out of the data URL proves that it is a whole PNG and holds the very
    // text that was passed in.
    const QImage shown = QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
    QCOMPARE(zarn_qr::decode(shown), text);
}

void TstAddressQr::scanFileWithoutWalletDoesNothing()
{
    NativeWallet wallet(scratch.filePath(u"book"_s));
    WalletBooks books(scratch.filePath(u"books"_s), wallet);
    MobileTools tools(wallet, books);
    // Set before the spies exist, so that only signals caused by scanFile() are counted.
    tools.setProperty("status", u"earlier"_s);
    QSignalSpy changed(&tools, &MobileTools::changed);
    QSignalSpy scanned(&tools, &MobileTools::scanned);

    // One picture that would succeed and one that would fail: without a wallet address neither may
    // touch the status or emit a signal.
    tools.scanFile(file(u"good.png"_s, png(zarn_qr::encode(address95))));
    tools.scanFile(QUrl::fromLocalFile(scratch.filePath(u"missing.png"_s)));

    QCOMPARE(tools.property("status").toString(), u"earlier"_s);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(scanned.count(), 0);
}

void TstAddressQr::scanFile_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QUrl>("file");
    QTest::addColumn<QString>("scannedAddress"); // empty: scanned() not emitted
    QTest::addColumn<QString>("status");

    const QUrl good = file(u"good.png"_s, png(zarn_qr::encode(address106)));
    const QUrl two = file(u"two.png"_s, png(sideBySide(zarn_qr::encode(address95), zarn_qr::encode(address95))));
    // A success leaves the status empty, also when an error stood there before.
    QTest::newRow("good picture") << QString() << good << address106 << QString();
    QTest::newRow("good picture clears an earlier error") << noSingleCode << good << address106 << QString();
    QTest::newRow("two codes") << QString() << two << QString() << noSingleCode;
    // The same text again is still reported, so the page can show it anew.
    QTest::newRow("two codes after the same error") << noSingleCode << two << QString() << noSingleCode;
    QTest::newRow("missing file") << QString() << QUrl::fromLocalFile(scratch.filePath(u"missing.png"_s)) << QString()
                                  << noSingleCode;
}

void TstAddressQr::scanFile()
{
    QFETCH(QString, before);
    QFETCH(QUrl, file);
    QFETCH(QString, scannedAddress);
    QFETCH(QString, status);

    NativeWallet wallet(scratch.filePath(u"book"_s));
    WalletBooks books(scratch.filePath(u"books"_s), wallet);
    MobileTools tools(wallet, books);
    // An address is what lets scanFile() work at all; compare the test without a wallet.
    wallet.setProperty("address", address95);
    tools.setProperty("status", before);
    QSignalSpy changed(&tools, &MobileTools::changed);
    QSignalSpy scanned(&tools, &MobileTools::scanned);
    // The status is already final when the send chapter receives the address.
    connect(&tools, &MobileTools::scanned, this, [&] { QCOMPARE(tools.property("status").toString(), QString()); });

    tools.scanFile(file);

    QCOMPARE(tools.property("status").toString(), status);
    // Exactly one changed() for one scan, even when the new status equals the old one.
    QCOMPARE(changed.count(), 1);
    if (scannedAddress.isEmpty()) {
        QCOMPARE(scanned.count(), 0);
    } else {
        QCOMPARE(scanned.count(), 1);
        // First argument of the first emission: the bare address.
        QCOMPARE(scanned.at(0).at(0).toString(), scannedAddress);
    }
}

// A core application is enough, since images are painted in memory and no window or font is used.
QTEST_GUILESS_MAIN(TstAddressQr)
#include "tst_addressqr.moc"
