/*
 * Checks how an attachment becomes payload bytes and how those bytes are read back. Text, with or
 * without a clip, is packed as JSON under the format payment-v1, while a clip alone travels as its
 * raw bytes under its own media format. Most slots are table-driven: a function ending in _data
 * fills rows that the slot of the same name fetches, so column names and types must agree in both.
 * Fixed byte strings pin the encoding, the tables cover limits and refusals, and the round trip
 * feeds the encoder's result to the decoder.
 */
#include "services/inbox/attachment.h"
#include "wallet/mp3frames.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TstAttachment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownAnswer();
    void validText_data();
    void validText();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void roundTrip_data();
    void roundTrip();
};

namespace {

// Only the four-byte OggS mark is real, the rest is filler. 300 is divisible by 3, so the base64
// has no padding; the unpadded row in encode_data() cuts a byte for that reason.
QByteArray oggClip()
{
    QByteArray bytes(300, 'o');
    bytes.replace(0, 4, "OggS");
    return bytes;
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// A null text leaves the member out, while an empty but non-null one is inserted as an empty
// string. The encode rows use both.
QJsonObject clip(const QByteArray &bytes, const QString &format, const QString &text = QString())
{
    QJsonObject object { { u"format"_s, format }, { u"data"_s, base64(bytes) } };
    if (!text.isNull())
        object.insert(u"text"_s, text);
    return object;
}

} // namespace

void TstAttachment::knownAnswer()
{
    const zarn_attachment::Encoded encoded = zarn_attachment::encode({ { u"text"_s, u"abc"_s } });
    QVERIFY(encoded.ok);
    QCOMPARE(encoded.format, u"payment-v1"_s);
    QCOMPARE(encoded.payload, R"({"text":"abc","version":1})"_ba);
    QCOMPARE(encoded.payload.size(), 26);

    // Non-ASCII travels as raw UTF-8, members in ascending key order.
    const zarn_attachment::Encoded withClip = zarn_attachment::encode(clip(oggClip(), u"ogg"_s, u"Díky"_s));
    QVERIFY(withClip.ok);
    QCOMPARE(withClip.payload,
        R"({"audio":{"data":")"_ba + oggClip().toBase64() + R"(","format":"ogg"},"text":"Díky","version":1})"_ba);
}

void TstAttachment::validText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"Díky za večeři"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("only spaces") << u"   "_s << false;
    // Blank means Unicode white space, not just the ASCII space.
    QTest::newRow("only no-break and ideographic spaces") << u"\u00a0\u3000\u2029\u0085"_s << false;
    QTest::newRow("bell") << u"ring\u0007"_s << false;
    QTest::newRow("nul") << (u"a"_s + QChar(0) + u"b"_s) << false;
    QTest::newRow("delete") << u"a\u007fb"_s << false;
    QTest::newRow("C1 control") << u"a\u0090b"_s << false;
    // These three are the control characters that pass, unlike the bell, nul and delete above.
    QTest::newRow("tab lf cr") << u"a\tb\nc\rd"_s << true;
    QTest::newRow("leading spaces kept") << u"  x  "_s << true;
    QTest::newRow("4096 ASCII bytes") << QString(4096, u'a') << true;
    QTest::newRow("4097 ASCII bytes") << QString(4097, u'a') << false;
    // The limit of 4096 counts UTF-8 bytes, not characters: 1365 × 3 = 4095 fits, 1366 × 3 = 4098
    // does not.
    QTest::newRow("1365 three-byte characters") << QString(1365, u'€') << true;
    QTest::newRow("1366 three-byte characters") << QString(1366, u'€') << false;
    // Half a surrogate pair has no valid UTF-8 form, so it could not travel unchanged.
    QTest::newRow("unpaired surrogate") << (u"a"_s + QChar(0xd800)) << false;
    QTest::newRow("paired surrogates") << u"🎵"_s << true;
}

void TstAttachment::validText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(zarn_attachment::validText(text), valid);
}

void TstAttachment::encode_data()
{
    QTest::addColumn<QJsonObject>("attachment");
    QTest::addColumn<QString>("format"); // empty: refused
    QTest::addColumn<QByteArray>("payload");

    const QByteArray mp3 = mp3frames::frames(3);
    QTest::newRow("clip without text is raw") << clip(mp3, u"mp3"_s) << u"mp3"_s << mp3;
    // The explicit QString is empty but not null, so clip() inserts the text member. Next to a
    // clip, empty text counts as no text, although validText() refuses it.
    QTest::newRow("clip with empty text is raw") << clip(oggClip(), u"ogg"_s, QString(u""_s)) << u"ogg"_s << oggClip();
    QTest::newRow("text with spaces kept")
        << QJsonObject { { u"text"_s, u" a "_s } } << u"payment-v1"_s << R"({"text":" a ","version":1})"_ba;
    QTest::newRow("nothing") << QJsonObject {} << QString() << QByteArray();
    QTest::newRow("blank text") << QJsonObject { { u"text"_s, u"  "_s } } << QString() << QByteArray();
    QTest::newRow("text not a string") << QJsonObject { { u"text"_s, 5 } } << QString() << QByteArray();
    QTest::newRow("format without data") << QJsonObject { { u"format"_s, u"ogg"_s } } << QString() << QByteArray();
    QTest::newRow("data without format") << QJsonObject { { u"data"_s, base64(oggClip()) } } << QString()
                                         << QByteArray();
    // Bad text refuses the whole attachment; the clip is not sent without it.
    QTest::newRow("clip with invalid text") << clip(oggClip(), u"ogg"_s, u"\u0007"_s) << QString() << QByteArray();
    QTest::newRow("invalid clip") << clip(QByteArray(300, 'x'), u"ogg"_s, u"hi"_s) << QString() << QByteArray();
    QTest::newRow("format upper case") << clip(oggClip(), u"OGG"_s) << QString() << QByteArray();

    QJsonObject lineBreak = clip(oggClip(), u"ogg"_s);
    // QByteArray::fromBase64 skips characters outside the alphabet by default, so a lenient
    // decoder would accept this row and the next.
    lineBreak.insert(u"data"_s, base64(oggClip()).insert(76, u'\n'));
    QTest::newRow("base64 line break") << lineBreak << QString() << QByteArray();
    // 299 = 99 × 3 + 2, which leaves exactly one padding sign to remove.
    QJsonObject unpadded = clip(oggClip().left(299), u"ogg"_s);
    QVERIFY(unpadded.value(u"data"_s).toString().endsWith(u'='));
    unpadded.insert(u"data"_s, unpadded.value(u"data"_s).toString().remove(u'='));
    QTest::newRow("base64 without padding") << unpadded << QString() << QByteArray();
    QByteArray urlSafeSource = oggClip();
    // The filler encodes alike in both alphabets, so without these bytes the row would be valid
    // base64. At offset 10 they follow an 'o', and 'o', fb, ff gives b/v/ in the standard alphabet
    // but b_v_ in the URL one.
    urlSafeSource.replace(10, 3, "\xfb\xff\xfe");
    QJsonObject urlSafe = clip(urlSafeSource, u"ogg"_s);
    urlSafe.insert(u"data"_s, QString::fromLatin1(urlSafeSource.toBase64(QByteArray::Base64UrlEncoding)));
    QTest::newRow("base64 url alphabet") << urlSafe << QString() << QByteArray();

    // The largest clip with the longest text still fits the envelope limit.
    QByteArray big = mp3frames::frames(50, 3, 0, 14);
    for (int i = 0; i < 440; ++i)
        big += mp3frames::frame(3, 0, 14, true);
    // Guards the row against a change in the frame helpers that would quietly move the clip off
    // the limit.
    QCOMPARE(big.size(), 512000);
    // Each quote is escaped to two bytes, so the text takes 8192. The clip takes 682668 as base64
    // and the JSON around them 58, in all 690918, under the 704000 that decode_data() tests.
    const QString longest(4096, u'"');
    QTest::newRow("largest clip, longest text")
        << clip(big, u"mp3"_s, longest) << u"payment-v1"_s
        << (R"({"audio":{"data":")"_ba + big.toBase64() + R"(","format":"mp3"},"text":")"_ba
               + QByteArray(4096, '"').replace("\"", "\\\"") + R"(","version":1})"_ba);
}

void TstAttachment::encode()
{
    QFETCH(QJsonObject, attachment);
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    const zarn_attachment::Encoded encoded = zarn_attachment::encode(attachment);
    // An empty format column marks a refusal, and the two checks below then require that format
    // and payload stay empty too.
    QCOMPARE(encoded.ok, !format.isEmpty());
    QCOMPARE(encoded.format, format);
    QCOMPARE(encoded.payload, payload);
}

void TstAttachment::decode_data()
{
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ok");

    const QString ogg = base64(oggClip());
    // The version is compared as a number, so 1.0 passes, while 1.5 below must not be cut down to
    // 1.
    QTest::newRow("any member order, spaced") << R"( { "version" : 1.0, "text":"a" } )"_ba << u"payment-v1"_s << true;
    QTest::newRow("extra key") << R"({"text":"a","version":1,"x":1})"_ba << u"payment-v1"_s << false;
    QTest::newRow("no text") << R"({"version":1})"_ba << u"payment-v1"_s << false;
    QTest::newRow("version 2") << R"({"text":"a","version":2})"_ba << u"payment-v1"_s << false;
    QTest::newRow("version string") << R"({"text":"a","version":"1"})"_ba << u"payment-v1"_s << false;
    QTest::newRow("version 1.5") << R"({"text":"a","version":1.5})"_ba << u"payment-v1"_s << false;
    QTest::newRow("text number") << R"({"text":1,"version":1})"_ba << u"payment-v1"_s << false;
    QTest::newRow("text blank") << R"({"text":" ","version":1})"_ba << u"payment-v1"_s << false;
    QTest::newRow("text with control") << R"({"text":"a\u0001","version":1})"_ba << u"payment-v1"_s << false;
    QTest::newRow("not json") << "text"_ba << u"payment-v1"_s << false;
    QTest::newRow("array") << "[1]"_ba << u"payment-v1"_s << false;
    // The byte c3 opens a two-byte sequence, but a quote follows it.
    QTest::newRow("invalid utf-8") << "{\"text\":\"\xc3\",\"version\":1}"_ba << u"payment-v1"_s << false;
    QTest::newRow("audio ok") << (R"({"audio":{"data":")" + ogg.toLatin1()
        + R"(","format":"ogg"},"text":"a","version":1})")
                              << u"payment-v1"_s << true;
    QTest::newRow("audio third member") << (R"({"audio":{"data":")" + ogg.toLatin1()
        + R"(","format":"ogg","x":1},"text":"a","version":1})")
                                        << u"payment-v1"_s << false;
    QTest::newRow("audio not object") << R"({"audio":"x","text":"a","version":1})"_ba << u"payment-v1"_s << false;
    // In the raw literal \n stays a JSON escape, so the document parses and the line break appears
    // only in the decoded string. The base64 check has to refuse it.
    QTest::newRow("audio line break") << (R"({"audio":{"data":")" + ogg.left(40).toLatin1() + R"(\n)"
        + ogg.mid(40).toLatin1() + R"(","format":"ogg"},"text":"a","version":1})")
                                      << u"payment-v1"_s << false;
    // The same bytes pass as ogg above: the named format must match the content.
    QTest::newRow("audio invalid media") << (R"({"audio":{"data":")" + ogg.toLatin1()
        + R"(","format":"m4a"},"text":"a","version":1})")
                                         << u"payment-v1"_s << false;
    QTest::newRow("raw ogg") << oggClip() << u"ogg"_s << true;
    QTest::newRow("raw ogg upper case name") << oggClip() << u"OGG"_s << false;
    QTest::newRow("raw ogg trailing space") << oggClip() << u"ogg "_s << false;
    QTest::newRow("raw mp3") << mp3frames::frames(2) << u"mp3"_s << true;
    QTest::newRow("media named payment-v1") << oggClip() << u"payment-v1"_s << false;

    QByteArray padded = R"({"text":"a","version":1})"_ba;
    // Trailing spaces are valid JSON, so size alone decides between the next two rows.
    padded += QByteArray(704000 - padded.size(), ' ');
    QTest::newRow("704000 bytes") << padded << u"payment-v1"_s << true;
    QTest::newRow("704001 bytes") << (padded + ' ') << u"payment-v1"_s << false;
}

void TstAttachment::decode()
{
    QFETCH(QByteArray, plaintext);
    QFETCH(QString, format);
    QFETCH(bool, ok);
    const zarn_attachment::Decoded decoded = zarn_attachment::decode(plaintext, format);
    QCOMPARE(decoded.ok, ok);
    if (!ok) {
        // A refusal must hand out nothing, not even the parts read before the fault was found.
        QVERIFY(decoded.text.isEmpty() && decoded.format.isEmpty() && decoded.audio.isEmpty());
        return;
    }
    // For payment-v1 rows only the verdict is checked here; roundTrip() compares the contents.
    if (format != u"payment-v1"_s) {
        QCOMPARE(decoded.audio, plaintext);
        QCOMPARE(decoded.format, format);
        QVERIFY(decoded.text.isEmpty());
    }
}

void TstAttachment::roundTrip_data()
{
    QTest::addColumn<QJsonObject>("attachment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mediaFormat");
    QTest::addColumn<QByteArray>("media");

    const QByteArray mp3 = mp3frames::frames(5);
    // The ftyp mark sits after a four-byte size field. The zero bytes also show that media is
    // carried by length and not cut at the first nul.
    QByteArray m4a(400, '\0');
    m4a.replace(4, 4, "ftyp");
    QTest::newRow("text") << QJsonObject { { u"text"_s, u"Díky za večeři"_s } } << u"Díky za večeři"_s << QString()
                          << QByteArray();
    QTest::newRow("text and ogg") << clip(oggClip(), u"ogg"_s, u"\thi\n"_s) << u"\thi\n"_s << u"ogg"_s << oggClip();
    QTest::newRow("text and mp3") << clip(mp3, u"mp3"_s, u"🎵"_s) << u"🎵"_s << u"mp3"_s << mp3;
    QTest::newRow("m4a alone") << clip(m4a, u"m4a"_s) << QString() << u"m4a"_s << m4a;
}

void TstAttachment::roundTrip()
{
    QFETCH(QJsonObject, attachment);
    QFETCH(QString, text);
    QFETCH(QString, mediaFormat);
    QFETCH(QByteArray, media);
    const zarn_attachment::Encoded encoded = zarn_attachment::encode(attachment);
    QVERIFY(encoded.ok);
    // The encoder's format is passed along because it decides whether the payload is read as JSON
    // or as raw media.
    const zarn_attachment::Decoded decoded = zarn_attachment::decode(encoded.payload, encoded.format);
    QVERIFY(decoded.ok);
    // QCOMPARE treats null and empty strings as equal, so a missing text or format may come back
    // as either.
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.format, mediaFormat);
    QCOMPARE(decoded.audio, media);
}

// No application object is created: the slots are plain calls that need no event loop.
QTEST_APPLESS_MAIN(TstAttachment)
#include "tst_attachment.moc"
