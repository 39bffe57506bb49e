/*
 * Checks the rule for voice attachments with byte arrays built in memory and two files from disk.
 * Rows made here or with the mp3frames builders go to validMedia, which takes bytes plus a format
 * name, and to mp3Duration, which walks MP3 frames and reports a length. The two must agree: in
 * the duration test an MP3 that one refuses, the other refuses too. The rows are independent,
 * share no state and need no event loop.
 */
#include "services/voice/voicemedia.h"
#include "wallet/mp3frames.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mp3frames;

class TstVoiceMedia : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validMedia_data();
    void validMedia();
    void frameLengths_data();
    void frameLengths();
    void duration_data();
    void duration();
    void fixtures_data();
    void fixtures();
};

namespace {

// Just the four signature bytes are real and the rest is filler, so an accepted row shows that an
// Ogg body is not parsed. The size must be at least 4, or the signature would make the array
// longer than asked.
QByteArray ogg(qsizetype size)
{
    QByteArray bytes(size, 'x');
    bytes.replace(0, 4, "OggS");
    return bytes;
}

// An MP4 file starts with a four-byte box size, so its type mark belongs at offset 4; another
// boxAt builds a file that must be refused.
QByteArray m4a(qsizetype size, qsizetype boxAt = 4)
{
    QByteArray bytes(size, '\0');
    bytes.replace(boxAt, 4, "ftyp");
    return bytes;
}

// Repeats `one` frame until the data is at least `size` bytes.
QByteArray framesOfSize(qsizetype size)
{
    // Whole frames of 417 bytes overshoot the target: 512001 gives 1228 frames, 512076 bytes. At
    // 44100 Hz that is also about 32 seconds, past the length limit as well.
    const QByteArray one = frame(3, 0, 9);
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += one;
    return bytes;
}

} // namespace

void TstVoiceMedia::validMedia_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");

    // For Ogg and M4A the size must be above 128 and at most 256000 bytes, so the rows sit on both
    // sides of each edge.
    QTest::newRow("ogg 128 bytes") << ogg(128) << u"ogg"_s << false;
    QTest::newRow("ogg 129 bytes") << ogg(129) << u"ogg"_s << true;
    QTest::newRow("ogg 256000 bytes") << ogg(256000) << u"ogg"_s << true;
    QTest::newRow("ogg 256001 bytes") << ogg(256001) << u"ogg"_s << false;
    QTest::newRow("ogg page not at 0") << (QByteArray(1, ' ') + ogg(200)) << u"ogg"_s << false;
    QTest::newRow("m4a 129 bytes") << m4a(129) << u"m4a"_s << true;
    QTest::newRow("m4a 128 bytes") << m4a(128) << u"m4a"_s << false;
    QTest::newRow("m4a 256001 bytes") << m4a(256001) << u"m4a"_s << false;
    QTest::newRow("m4a ftyp at 8") << m4a(300, 8) << u"m4a"_s << false;
    QTest::newRow("ogg bytes named m4a") << ogg(300) << u"m4a"_s << false;
    QTest::newRow("format upper case") << ogg(300) << u"OGG"_s << false;
    QTest::newRow("format trailing space") << ogg(300) << u"ogg "_s << false;
    QTest::newRow("unknown format") << ogg(300) << u"opus"_s << false;
    QTest::newRow("empty format") << ogg(300) << QString() << false;
    QTest::newRow("mp3 128 bytes") << frames(1).left(128) << u"mp3"_s << false;
    QTest::newRow("mp3 one frame") << frames(1) << u"mp3"_s << true;
    // 490 frames of 320 kbit/s at 44100 Hz, 440 of them padded: 512000 bytes.
    QByteArray limit = frames(50, 3, 0, 14);
    // A frame here has 1044 bytes, or 1045 with padding: 50 * 1044 + 440 * 1045 = 512000. The 490
    // frames last about 12.8 seconds, so the length limit plays no part.
    for (int i = 0; i < 440; ++i)
        limit += frame(3, 0, 14, true);
    QTest::newRow("mp3 512000 bytes") << limit << u"mp3"_s << true;
    QTest::newRow("mp3 512001 bytes") << (limit + 'x') << u"mp3"_s << false;
    QTest::newRow("mp3 ogg signature") << ogg(600) << u"mp3"_s << false;
    QTest::newRow("mp3 too large") << framesOfSize(512001) << u"mp3"_s << false;
}

void TstVoiceMedia::validMedia()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, format);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_voice::validMedia(data, format), accepted);
}

void TstVoiceMedia::frameLengths_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("length");
    // The length is 144 * bitrate / sample rate, rounded down: 144 * 128000 / 44100 = 417.96 gives
    // 417, and padding adds one byte. MPEG-2 frames hold half the samples, so the factor is 72: 72
    // * 64000 / 22050 gives 208.
    QTest::newRow("128 kbit/s 44100 Hz") << frame(3, 0, 9) << 417;
    QTest::newRow("same with padding") << frame(3, 0, 9, true) << 418;
    QTest::newRow("MPEG-2 64 kbit/s 22050 Hz") << frame(2, 0, 8) << 208;
}

void TstVoiceMedia::frameLengths()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, length);
    QCOMPARE(frame.size(), length);
    // A file of exactly these frames is accepted; one byte less cuts the
    // last frame short, one stray byte more is refused too.
    const QByteArray data = frame + frame;
    QVERIFY(zarn_voice::mp3Duration(data, nullptr));
    QVERIFY(!zarn_voice::mp3Duration(data.chopped(1), nullptr));
    // The _ba literal keeps the zero as one real byte; a plain "\0" would count as an empty C
    // string and append nothing.
    QVERIFY(!zarn_voice::mp3Duration(data + "\0"_ba, nullptr));
}

void TstVoiceMedia::duration_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("durationMs"); // -1: refused

    // 1250 frames * 1152 samples / 48000 Hz is exactly 30000 ms, still accepted; one more frame
    // makes 30024. The lowest bitrate keeps the data near 120000 bytes, so size cannot be the
    // reason for a refusal.
    QTest::newRow("48000 Hz 1250 frames") << frames(1250, 3, 1, 1) << qint64(30000);
    QTest::newRow("48000 Hz 1251 frames") << frames(1251, 3, 1, 1) << qint64(-1);
    QTest::newRow("44100 Hz 1148 frames") << frames(1148, 3, 0, 1) << qint64(29989);
    QTest::newRow("44100 Hz 1149 frames") << frames(1149, 3, 0, 1) << qint64(-1);
    QTest::newRow("MPEG-2.5 8000 Hz 416 frames") << frames(416, 0, 2, 1) << qint64(29952);
    // Lengths are rounded up: 1152 / 44100 is 26.12 ms and counts as 27.
    QTest::newRow("one frame") << frames(1) << qint64(27);

    QByteArray rateChange = frames(2, 3, 0) + frames(2, 3, 1);
    QTest::newRow("sample rate changes") << rateChange << qint64(-1);
    QTest::newRow("version changes") << (frames(2, 3, 0, 5) + frames(2, 2, 0, 9)) << qint64(-1);
    // Unlike the sample rate and the version, the bitrate may change between frames: four frames
    // of 26.12 ms make 104.49, so 105.
    QTest::newRow("bitrate changes") << (frames(2, 3, 0, 9) + frames(2, 3, 0, 5)) << qint64(105);
    QTest::newRow("layer II frame") << (frames(1) + frame(3, 0, 9, false, 2)) << qint64(-1);
    QTest::newRow("layer I frame") << (frames(1) + frame(3, 0, 9, false, 3)) << qint64(-1);
    QTest::newRow("free format") << (frames(1) + frame(3, 0, 0)) << qint64(-1);
    QTest::newRow("bitrate index 15") << (frames(1) + frame(3, 0, 15)) << qint64(-1);
    QTest::newRow("rate index 3") << (frames(1) + frame(3, 3, 9)) << qint64(-1);
    QTest::newRow("reserved version") << (frames(1) + frame(1, 0, 9)) << qint64(-1);
    QTest::newRow("last frame cut short") << frames(3).chopped(10) << qint64(-1);
    QTest::newRow("one stray byte") << (frames(3) + "x") << qint64(-1);
    QTest::newRow("three stray bytes") << (frames(3) + "xyz") << qint64(-1);
    QTest::newRow("four stray bytes") << (frames(3) + "xyzw") << qint64(-1);
    QTest::newRow("junk before the frames") << ("junk" + frames(3)) << qint64(-1);
    QTest::newRow("ID3v1 at the end") << (frames(3) + id3v1()) << qint64(79);
    QTest::newRow("ID3v2.3 tag") << (id3v2(3, 100) + frames(3)) << qint64(79);
    QTest::newRow("ID3v2.4 with footer") << (id3v2(4, 100, true) + frames(3)) << qint64(79);
    // A footer counts in version 2.4 alone. Here its extra bytes are not skipped with the tag, so
    // they stand before the first frame as junk.
    QTest::newRow("ID3v2.3 footer flag ignored") << (id3v2(3, 100, true) + frames(3)) << qint64(-1);
    QTest::newRow("ID3v2 major 5") << (id3v2(5, 100) + frames(3)) << qint64(-1);
    QTest::newRow("ID3v2 revision 255") << (id3v2(3, 100).replace(4, 1, "\xff") + frames(3)) << qint64(-1);
    QTest::newRow("ID3v2 size past the end") << (id3v2(3, 5000).left(10) + frames(3)) << qint64(-1);
    QByteArray highBit = id3v2(3, 100);
    // ID3v2 stores its size in bytes 6 to 9 with seven bits in each, so a set top bit makes the
    // size invalid.
    highBit[8] = char(0x80);
    QTest::newRow("ID3v2 size byte with top bit") << (highBit + frames(3)) << qint64(-1);
    QTest::newRow("only an ID3v2 tag") << id3v2(3, 300) << qint64(-1);
}

void TstVoiceMedia::duration()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, durationMs);
    // A value that no measurement gives, so the test can see that a refusal leaves the output
    // untouched.
    qint64 measured = -5;
    QCOMPARE(zarn_voice::mp3Duration(data, &measured), durationMs >= 0);
    QCOMPARE(measured, durationMs >= 0 ? durationMs : -5);
    QCOMPARE(zarn_voice::validMedia(data, u"mp3"_s), durationMs >= 0);
}

void TstVoiceMedia::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("tagged mp3") << u"tagged.mp3"_s << u"mp3"_s << true;
    QTest::newRow("mp3 with trailing junk") << u"junk-tail.mp3"_s << u"mp3"_s << false;
}

void TstVoiceMedia::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(bool, accepted);
    // ZARN_TEST_DATA must be defined by the build as a string literal, since it is joined with "/"
    // at compile time.
    QFile input(QStringLiteral(ZARN_TEST_DATA "/") + file);
    QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(input.fileName()));
    QCOMPARE(zarn_voice::validMedia(input.readAll(), format), accepted);
}

QTEST_APPLESS_MAIN(TstVoiceMedia)
#include "tst_voicemedia.moc"
