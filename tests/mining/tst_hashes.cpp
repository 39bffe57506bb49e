// Known answers for the Stratum side of the miner: SHA-256d and Scrypt of a
// block header (cross-checked with Python's hashlib, which uses OpenSSL), the
// share target from a pool difficulty, and the header built from a notify.
#include "classicwork.h"

#include <QJsonArray>
#include <QTest>

using zarn_classic::Algorithm;

namespace {

// Block 0 of the oldest SHA-256d chain: a header anyone can check.
const QByteArray genesisHeader = QByteArray::fromHex(
    "0100000000000000000000000000000000000000000000000000000000000000000000003ba3edfd7a7b12b27ac72c3e67768f617fc81bc3"
    "888a51323a9fb8aa4b1e5e4a29ab5f49ffff001d1dac2b7c");

// Positions carry the meaning here: the refusal rows overwrite entries by index, such as 1 for the
// previous hash, 4 for the merkle branches and 7 for the time. The call returns a fresh array, so
// a row's damage stays in that row.
QJsonArray notify()
{
    return QJsonArray{QStringLiteral("job-7"),
                      QStringLiteral("ababab00000000000000000000000000000000000000000000000000000000ff"),
                      QStringLiteral("01000000ab"),
                      QStringLiteral("cdef"),
                      QJsonArray{QString(64, QLatin1Char('1')), QString(64, QLatin1Char('2'))},
                      QStringLiteral("20000000"),
                      QStringLiteral("1d00ffff"),
                      QStringLiteral("5f5e1000"),
                      true};
}

} // namespace

// The slots call plain functions on fixed inputs and share no state, so their order does not
// matter. A slot ending in _data supplies the rows for the slot of the same name.
class TstHashes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sha256dOfGenesisHeader()
    {
        // The digest is compared in the order it is computed. Its zeros stand at the end because
        // proof of work reads the hash as a little-endian number.
        QCOMPARE(zarn_classic::sha256d(genesisHeader).toHex(),
                 QByteArray("6fe28c0ab6f1b372c1a6a246ae63f74f931e8365e15a089c68d6190000000000"));
    }

    void scryptOfGenesisHeader()
    {
        QByteArray out(32, '\0');
        // No length is passed, so the caller must supply a full 80-byte header and room for 32
        // bytes of output.
        QVERIFY(zarn_classic::scryptHeader(reinterpret_cast<const unsigned char *>(genesisHeader.constData()),
                                           reinterpret_cast<unsigned char *>(out.data())));
        QCOMPARE(out.toHex(), QByteArray("59053665189c5d648b11d47540603441c1eee666291879db5eb8e604a0d65856"));
    }

    void target_data()
    {
        QTest::addColumn<double>("difficulty");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QByteArray>("target"); // hexadecimal; empty: no target
        // Fills a target's leading digits with zeros up to 64, so a row shows just the part that
        // matters.
        const auto bytes = [](const char *head) {
            QByteArray hex(head);
            return hex + QByteArray(64 - hex.size(), '0');
        };
        // Difficulty 1 is 0xffff shifted left by 208 bits for SHA-256d and by 224 bits for Scrypt,
        // which makes the Scrypt target 65536 times larger.
        QTest::newRow("sha256d 1") << 1.0 << 0 << bytes("00000000ffff");
        QTest::newRow("scrypt 1") << 1.0 << 1 << bytes("0000ffff");
        // Dividing by 65536, or 2^16, moves ffff four hex digits to the right. Halving the
        // difficulty in the next row doubles 0xffff to 0x1fffe.
        QTest::newRow("sha256d 65536") << 65536.0 << 0 << bytes("000000000000ffff");
        QTest::newRow("sha256d 0.5") << 0.5 << 0 << bytes("00000001fffe");
        // Dividing by 0.0000001 multiplies a target near 2^240 by about 2^23, which passes 2^256,
        // so the result stays at the largest 256-bit value.
        QTest::newRow("scrypt tiny") << 0.0000001 << 1 << QByteArray(64, 'f');
        QTest::newRow("zero") << 0.0 << 0 << QByteArray();
        QTest::newRow("negative") << -1.0 << 1 << QByteArray();
        QTest::newRow("infinite") << qInf() << 0 << QByteArray();
        QTest::newRow("not a number") << qQNaN() << 0 << QByteArray();
        // The difficulty 1 target is about 2.7e67. Divided by 1e80 it falls below one, and a
        // target of zero could hardly be met, so none is returned.
        QTest::newRow("below one") << 1e80 << 0 << QByteArray();
    }

    void target()
    {
        QFETCH(double, difficulty);
        QFETCH(int, algorithm);
        QFETCH(QByteArray, target);
        const auto made = zarn_classic::shareTarget(difficulty, Algorithm(algorithm));
        // Presence is checked before the value, because the rows for zero, negative and non-finite
        // difficulties expect no target at all.
        QCOMPARE(made.has_value(), !target.isEmpty());
        if (made)
            QCOMPARE(made->toHex(), target);
    }

    void meetsTarget_data()
    {
        QTest::addColumn<QByteArray>("hash"); // little-endian
        QTest::addColumn<QByteArray>("target"); // big-endian
        QTest::addColumn<bool>("share");
        const QByteArray target = QByteArray::fromHex("0000ffff") + QByteArray(28, '\0');
        // The two numbers have opposite byte orders: target bytes 2 and 3 correspond to hash bytes
        // 29 and 28, since index i pairs with 31 - i.
        QByteArray equal(32, '\0');
        equal[29] = char(0xff);
        equal[28] = char(0xff);
        QByteArray above = equal;
        // Byte 0 is the lowest in the hash, so this is the target plus one.
        above[0] = 1;
        // This is the target minus one, 0000fffe followed by ff bytes. Its low bytes exceed the
        // target's zeros, so a comparison that started from the low end would refuse it.
        QByteArray below(32, char(0xff));
        below[31] = 0;
        below[30] = 0;
        below[29] = char(0xff);
        below[28] = char(0xfe);
        QTest::newRow("equal counts") << equal << target << true;
        QTest::newRow("one above") << above << target << false;
        QTest::newRow("just below") << below << target << true;
        // The last byte is the highest, so this hash is 2^248. Read in the wrong order it would be
        // 1 and would pass.
        QTest::newRow("high byte set") << QByteArray(31, '\0') + '\1' << target << false;
    }

    void meetsTarget()
    {
        QFETCH(QByteArray, hash);
        QFETCH(QByteArray, target);
        QFETCH(bool, share);
        QCOMPARE(zarn_classic::meetsTarget(reinterpret_cast<const unsigned char *>(hash.constData()),
                                           reinterpret_cast<const unsigned char *>(target.constData())),
                 share);
    }

    // The header matches the one the pool stand-in rebuilds from the same
    // notify (localnet/zarnlocal/pool.py, classic_header).
    void headerFromNotify()
    {
        zarn_classic::Work work;
        const QByteArray target(32, char(0x7f));
        // The coinbase is joined as 01000000ab, 01020304, 00000001, cdef. Its double hash is then
        // combined with the two branches in turn to give the merkle root.
        QVERIFY(zarn_classic::makeWork(notify(), QByteArray::fromHex("01020304"), QByteArray::fromHex("00000001"),
                                       target, work));
        // Version, time and bits are byte-reversed, so 20000000 becomes 00000020. The previous
        // hash is reversed within each 4-byte word, so ababab00 becomes 00ababab while the words
        // keep their order. The last four bytes are the nonce, still zero.
        QCOMPARE(work.header.toHex(),
                 QByteArray("0000002000ababab000000000000000000000000000000000000000000000000ff0000009543d325e2d112c5d9"
                            "a0ae45757ae5211f9061692808012dad5e921de8cdb8c400105e5fffff001d00000000"));
        QCOMPARE(work.jobId, QStringLiteral("job-7"));
        QCOMPARE(work.extranonce2, QStringLiteral("00000001"));
        // The time keeps the notify's spelling here, although the header holds it as 00105e5f. A
        // Stratum submit sends this text back to the pool.
        QCOMPARE(work.ntime, QStringLiteral("5f5e1000"));
        QCOMPARE(work.target, target);
    }

    void refusedNotify_data()
    {
        QTest::addColumn<QJsonArray>("params");
        // Each row damages one thing in an otherwise valid notify, so a refusal can be traced to
        // that rule.
        QJsonArray eight = notify();
        eight.removeLast();
        QJsonArray ten = notify();
        ten.append(1);
        QJsonArray shortPrevious = notify();
        shortPrevious[1] = shortPrevious[1].toString().left(63);
        QJsonArray oddCoinbase = notify();
        oddCoinbase[2] = QStringLiteral("abc");
        QJsonArray manyBranches = notify();
        QJsonArray branches;
        // All 33 entries are well-formed hashes, which leaves their number as the sole reason to
        // refuse.
        for (int i = 0; i < 33; ++i)
            branches.append(QString(64, QLatin1Char('a')));
        manyBranches[4] = branches;
        QJsonArray shortBranch = notify();
        shortBranch[4] = QJsonArray{QString(62, QLatin1Char('a'))};
        QJsonArray noJob = notify();
        noJob[0] = QString();
        QJsonArray badVersion = notify();
        badVersion[5] = QStringLiteral("2000000g");
        QJsonArray numberTime = notify();
        // 1600000000 equals 0x5f5e1000, the same moment as in the valid notify. What is wrong is
        // the type: the field must be a hex string.
        numberTime[7] = 1600000000;
        QTest::newRow("8 parameters") << eight;
        QTest::newRow("10 parameters") << ten;
        QTest::newRow("previous hash of 63") << shortPrevious;
        QTest::newRow("odd coinbase") << oddCoinbase;
        QTest::newRow("33 merkle entries") << manyBranches;
        QTest::newRow("merkle entry of 62") << shortBranch;
        QTest::newRow("empty job id") << noJob;
        QTest::newRow("version not hex") << badVersion;
        QTest::newRow("ntime a number") << numberTime;
    }

    void refusedNotify()
    {
        QFETCH(QJsonArray, params);
        zarn_classic::Work work;
        // A marker set beforehand shows that a refused notify leaves the caller's current job id
        // in place.
        work.jobId = QStringLiteral("kept");
        QVERIFY(!zarn_classic::makeWork(params, "\1", "\1", QByteArray(32, '\xff'), work));
        QCOMPARE(work.jobId, QStringLiteral("kept"));
        // The notify is valid this time; the target is one byte short of 32.
        QVERIFY(!zarn_classic::makeWork(notify(), "\1", "\1", QByteArray(31, '\xff'), work));
    }

    void extranonce2()
    {
        QCOMPARE(zarn_classic::extranonce2(1, 4).toHex(), QByteArray("00000001"));
        QCOMPARE(zarn_classic::extranonce2(3, 4).toHex(), QByteArray("00000003"));
        // The counter is written big-endian and cut to the given size. 0x0102 in one byte leaves
        // 02, so a one-byte field repeats after 256 values.
        QCOMPARE(zarn_classic::extranonce2(0x0102, 1).toHex(), QByteArray("02"));
        QCOMPARE(zarn_classic::extranonce2(1, 8).toHex(), QByteArray("0000000000000001"));
    }

    void hexField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("mixed case") << QStringLiteral("aBcD") << 4 << true;
        // A length of -1 accepts any even number of digits. Other lengths count characters, not
        // bytes.
        QTest::newRow("any length") << QStringLiteral("00ff") << -1 << true;
        QTest::newRow("odd") << QStringLiteral("abc") << -1 << false;
        QTest::newRow("wrong length") << QStringLiteral("abcd") << 6 << false;
        QTest::newRow("not hex") << QStringLiteral("zz") << 2 << false;
        // Empty text is valid where the length allows it, so a caller that needs content must ask
        // for a length above zero.
        QTest::newRow("empty, any") << QString() << -1 << true;
        QTest::newRow("empty, zero") << QString() << 0 << true;
        QTest::newRow("empty, two") << QString() << 2 << false;
    }

    void hexField()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(bool, valid);
        QCOMPARE(zarn_classic::hexField(text, length), valid);
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstHashes)

#include "tst_hashes.moc"
