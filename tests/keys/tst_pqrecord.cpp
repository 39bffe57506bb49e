/*
 * Tests the recovery code and the record format without real keys. A 32-byte secret is written as
 * hex digits with a check part, and the same secret yields the PKCS#8 password and the record's
 * tag. A record is 9 bytes of magic, 32 of owner, 32 of digest, the encrypted key and a 32-byte
 * tag, 105 bytes plus the key. Helpers build predictable secrets and correctly tagged records, so
 * each refusal can be tied to one cause.
 */
#include "pqrecord.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zarn_pq_setup;

namespace {

// Fills the secret with consecutive bytes, so secretOf(0) is 00 01 02 up to 1f. Different starting
// values give different secrets, and each run repeats exactly.
RecoverySecret secretOf(char first)
{
    RecoverySecret secret;
    for (int i = 0; i < RecoverySecret::size; ++i)
        secret.data()[i] = static_cast<unsigned char>(first + i);
    return secret;
}

QByteArray bytesOf(const RecoverySecret &secret)
{
    // The size is passed explicitly because a secret may contain zero bytes, as secretOf(0) does.
    return QByteArray(reinterpret_cast<const char *>(secret.data()), RecoverySecret::size);
}

// A record of any length with a valid tag: sealRecord refuses some of them.
QByteArray tagged(const QByteArray &body, const RecoverySecret &secret)
{
    // The tag covers everything in front of it, the magic included.
    return body + recordTag(secret, body);
}

IdentityFile identityWithKeySize(qsizetype size)
{
    // Filler is enough: sealing checks the sizes, not whether the bytes are a key or whether owner
    // and digest belong to it.
    return { QByteArray(size, 'k'), QByteArray(32, 'o'), QByteArray(32, 'd') };
}

} // namespace

class TstPqRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derivationsArePinned();
    void recoveryCodeForm();
    void parse_data();
    void parse();
    void everySingleTypoIsCaught();
    void recordRoundTrip();
    void tamperedRecord_data();
    void tamperedRecord();
    void recordLengths_data();
    void recordLengths();
    void sealRefuses_data();
    void sealRefuses();
};

// The labels decide whether a saved backup opens at all: a change would lock
// users out of their files, so their outputs are pinned here.
void TstPqRecord::derivationsArePinned()
{
    const RecoverySecret secret = secretOf(0);
    // The first eight groups are the secret itself in hex, 00 to 1f, and the last six digits are
    // the check part.
    QCOMPARE(recoveryCode(secret), u"00010203-04050607-08090a0b-0c0d0e0f-10111213-14151617-18191a1b-1c1d1e1f-14d14d"_s);
    QCOMPARE(pkcs8Password(secret).toHex(), "d445b82e8d043cc315d3d2be36d098250089273a052b2349346c3638b0c29ceb"_ba);
    QCOMPARE(recordTag(secret, "ZARN").toHex(), "81464c1eb471f28517c11bb9bb0c31a1dc121da069357497da903cd7b63c89ea"_ba);
    // The ninth byte is the format version, 1.
    QCOMPARE(magic, QByteArray("ZARN-PQB\x01", 9));
}

void TstPqRecord::recoveryCodeForm()
{
    const auto secret = RecoverySecret::random();
    QVERIFY(secret);
    const QString code = recoveryCode(*secret);
    // 64 digits of secret, 6 check digits and 8 dashes.
    QCOMPARE(code.size(), 78);
    QVERIFY(QRegularExpression(u"\\A(?:[0-9a-f]{8}-){8}[0-9a-f]{6}\\z"_s).match(code).hasMatch());
    // The first 71 characters are the eight secret groups of 8 digits with the 7 dashes between
    // them.
    QCOMPARE(code.left(71).remove(u'-').toLatin1(), bytesOf(*secret).toHex());
    const auto parsed = parseRecoveryCode(code);
    QVERIFY(parsed);
    QCOMPARE(bytesOf(*parsed), bytesOf(*secret));
}

void TstPqRecord::parse_data()
{
    // The bytes 40 to 5f contain the hex letters a to f, so the upper case row really changes
    // something. parse compares with this same secret.
    const QString code = recoveryCode(secretOf(0x40));
    const QString digits = QString(code).remove(u'-');
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("as shown") << code << true;
    QTest::newRow("upper case") << code.toUpper() << true;
    QTest::newRow("spaces instead of dashes") << QString(code).replace(u'-', u' ') << true;
    QTest::newRow("extra spaces") << u"  "_s + QString(code).replace(u"-"_s, u" - "_s) + u"  "_s << true;
    QTest::newRow("no separators") << digits << true;
    QTest::newRow("white space around") << u"\n\t"_s + code + u"\r\n"_s << true;
    // Index 8 is the first dash. Inside the code only blanks and dashes separate; tabs and line
    // breaks are accepted just at the ends, as the row above shows.
    QTest::newRow("tab inside") << QString(code).replace(8, 1, u'\t') << false;
    QTest::newRow("line break inside") << QString(code).replace(8, 1, u'\n') << false;
    QTest::newRow("69 digits") << digits.chopped(1) << false;
    QTest::newRow("71 digits") << digits + u'0' << false;
    QString wrongCheck = code;
    // Index 77 is the last of the 78 characters, and the replacement is chosen so that it differs
    // from what is there.
    wrongCheck[77] = wrongCheck.at(77) == u'0' ? u'1' : u'0';
    QTest::newRow("one wrong check digit") << wrongCheck << false;
    QTest::newRow("letter beyond f") << QString(digits).replace(0, 1, u'g') << false;
    // U+2010 looks like the dash but is another character, and it is not converted.
    QTest::newRow("typographic hyphen") << QString(code).replace(u'-', QChar(0x2010)) << false;
    QTest::newRow("empty") << QString() << false;
    QString padded = digits;
    // 80 blanks join the 70 digits to make 150 characters, placed in the middle where trimming the
    // ends would not remove them.
    padded.insert(35, QString(150 - digits.size(), u' '));
    QTest::newRow("150 characters") << padded << true;
    // The extra blank is at the end and still counts, so the length limit applies to the text
    // before trimming.
    QTest::newRow("151 characters") << padded + u' ' << false;
}

void TstPqRecord::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto secret = parseRecoveryCode(text);
    QCOMPARE(bool(secret), valid);
    if (secret)
        QCOMPARE(bytesOf(*secret), bytesOf(secretOf(0x40)));
}

void TstPqRecord::everySingleTypoIsCaught()
{
    // All 70 digits are tried, the check digits among them: 15 wrong values at each position, 1050
    // typos in all.
    const QString digits = recoveryCode(secretOf(0x11)).remove(u'-');
    const QString hex = u"0123456789abcdef"_s;
    for (qsizetype position = 0; position < digits.size(); ++position) {
        for (const QChar digit : hex) {
            // Putting the same digit back would give the valid code, which parses.
            if (digit == digits.at(position))
                continue;
            QString typo = digits;
            typo[position] = digit;
            QVERIFY2(!parseRecoveryCode(typo), qPrintable(typo));
        }
        // Swapping two equal neighbours changes nothing, and the last digit has no right
        // neighbour.
        if (position + 1 < digits.size() && digits.at(position) != digits.at(position + 1)) {
            QString swapped = digits;
            std::swap(swapped[position], swapped[position + 1]);
            QVERIFY2(!parseRecoveryCode(swapped), qPrintable(swapped));
        }
    }
}

void TstPqRecord::recordRoundTrip()
{
    const RecoverySecret secret = secretOf(7);
    // The key is 9 bytes of plain text, which sealRecord takes as it is.
    const IdentityFile identity { "der bytes", QByteArray(32, 'o'), QByteArray(32, 'd') };
    const QByteArray record = sealRecord(identity, secret);
    QCOMPARE(record.size(), 105 + 9);
    QVERIFY(record.startsWith("ZARN-PQB\x01"));
    // The fields follow one another without length bytes: owner at 9, digest at 9 + 32 = 41, key
    // at 41 + 32 = 73. The key's length comes from the size of the record.
    QCOMPARE(record.sliced(9, 32), identity.owner);
    QCOMPARE(record.sliced(41, 32), identity.digest);
    QCOMPARE(record.sliced(73, 9), identity.der);
    const auto opened = openRecord(record, secret);
    QVERIFY(opened);
    QCOMPARE(opened->der, identity.der);
    QCOMPARE(opened->owner, identity.owner);
    QCOMPARE(opened->digest, identity.digest);
}

void TstPqRecord::tamperedRecord_data()
{
    QTest::addColumn<int>("offset"); // negative: from the end
    QTest::addColumn<char>("value");
    // The value is a lower case z, so the magic is compared with regard to case.
    QTest::newRow("kind tag") << 0 << 'z';
    QTest::newRow("kind tag, last character") << 7 << 'b';
    QTest::newRow("version 2") << 8 << '\x02';
    QTest::newRow("version 0") << 8 << '\x00';
    QTest::newRow("owner, first byte") << 9 << 'x';
    QTest::newRow("owner, last byte") << 40 << 'x';
    QTest::newRow("digest, first byte") << 41 << 'x';
    QTest::newRow("digest, last byte") << 72 << 'x';
    QTest::newRow("encrypted key, first byte") << 73 << 'x';
    // The tag takes the last 32 bytes, so -33 is the last byte of the key.
    QTest::newRow("encrypted key, last byte") << -33 << 'x';
    QTest::newRow("tag, first byte") << -32 << 'x';
    QTest::newRow("tag, last byte") << -1 << 'x';
}

void TstPqRecord::tamperedRecord()
{
    QFETCH(int, offset);
    QFETCH(char, value);
    const RecoverySecret secret = secretOf(3);
    QByteArray record = sealRecord(identityWithKeySize(100), secret);
    // The untouched record must open first, or the refusal below could have some other cause.
    QVERIFY(openRecord(record, secret));
    // With a key of 100 bytes the record has 205, so -33 becomes 172, which is 73 + 99.
    const qsizetype at = offset < 0 ? record.size() + offset : offset;
    // Guards the table: a value equal to the byte already there would leave the record unchanged.
    QVERIFY(record.at(at) != value);
    record[at] = value;
    QVERIFY(!openRecord(record, secret));
}

void TstPqRecord::recordLengths_data()
{
    const RecoverySecret secret = secretOf(9);
    // 73 bytes, everything in front of the key.
    const QByteArray head = magic + QByteArray(32, 'o') + QByteArray(32, 'd');
    const QByteArray valid = sealRecord(identityWithKeySize(50), secret);
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("opens");
    // 73 bytes and a valid tag make 105, so the missing key is the reason for the refusal and not
    // the tag.
    QTest::newRow("105 bytes, no encrypted key") << tagged(head, secret) << false;
    QTest::newRow("106 bytes") << tagged(head + 'k', secret) << true;
    // openRecord limits the whole record to 17408 bytes, which leaves room for 17303 bytes of key.
    // That is more than sealRecord would write, hence the use of tagged.
    QTest::newRow("17408 bytes") << tagged(head + QByteArray(17408 - 105, 'k'), secret) << true;
    QTest::newRow("17409 bytes") << tagged(head + QByteArray(17409 - 105, 'k'), secret) << false;
    QTest::newRow("truncated by a byte") << valid.chopped(1) << false;
    QTest::newRow("one byte appended") << QByteArray(valid + 'x') << false;
    QTest::newRow("only the magic") << magic << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Well formed and correctly tagged, but under a secret that recordLengths does not use.
    QTest::newRow("other secret") << sealRecord(identityWithKeySize(50), secretOf(10)) << false;
}

void TstPqRecord::recordLengths()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, opens);
    const auto identity = openRecord(record, secretOf(9));
    QCOMPARE(bool(identity), opens);
    // The key is whatever remains after the fixed 105 bytes.
    if (identity)
        QCOMPARE(identity->der.size(), record.size() - 105);
}

void TstPqRecord::sealRefuses_data()
{
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<int>("ownerSize");
    QTest::addColumn<int>("digestSize");
    QTest::addColumn<bool>("sealed");
    // 16384 is the largest key that is sealed, the same limit that applies to a backup.
    QTest::newRow("largest key") << QByteArray(16384, 'k') << 32 << 32 << true;
    QTest::newRow("key too large") << QByteArray(16385, 'k') << 32 << 32 << false;
    QTest::newRow("no key") << QByteArray() << 32 << 32 << false;
    QTest::newRow("short owner") << QByteArray("k") << 31 << 32 << false;
    QTest::newRow("long digest") << QByteArray("k") << 32 << 33 << false;
}

void TstPqRecord::sealRefuses()
{
    QFETCH(QByteArray, der);
    QFETCH(int, ownerSize);
    QFETCH(int, digestSize);
    QFETCH(bool, sealed);
    const QByteArray record = sealRecord({ der, QByteArray(ownerSize, 'o'), QByteArray(digestSize, 'd') }, secretOf(1));
    // A refusal is reported as an empty array, so callers can tell it by its size.
    QCOMPARE(record.size(), sealed ? der.size() + 105 : 0);
}

QTEST_APPLESS_MAIN(TstPqRecord)
#include "tst_pqrecord.moc"
