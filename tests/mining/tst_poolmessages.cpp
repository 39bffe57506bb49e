// The pool's messages as values: RandomX job checks and share targets, error
// texts, strict hexadecimal and the feedback notices announced once.
#include "poolmessages.h"

#include "common/zarnmainnet.h"

#include <QJsonArray>
#include <QTest>

using zarn_pool::PoolFeedback;

namespace {

// A job that passes all checks. The rows change one field of it, so a refusal points to that
// field.
QJsonObject rxJob()
{
    return {{QStringLiteral("algo"), QStringLiteral("rx/0")},
            {QStringLiteral("blob"), QString(86, QLatin1Char('a'))},
            {QStringLiteral("seed_hash"), zarn_mainnet::genesis},
            {QStringLiteral("job_id"), QStringLiteral("j1")},
            {QStringLiteral("height"), 12},
            {QStringLiteral("target"), QStringLiteral("00000040")}};
}

// Takes the object by value, so the caller's job is not altered. An undefined value removes the
// key, which lets a row tell a missing field from an empty one.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

const QString hashA = QString(64, QLatin1Char('a'));
const QString hashB = QString(64, QLatin1Char('b'));

// The height is a JSON value and not an int, so rows can pass a fraction or a negative number.
QJsonObject block(const QString &hash, const QJsonValue &height, const QString &message)
{
    return {{QStringLiteral("confirmed_block"),
             QJsonObject{{QStringLiteral("hash"), hash},
                         {QStringLiteral("height"), height},
                         {QStringLiteral("message"), message}}}};
}

QJsonObject receipts(const QString &message, int pending, int queued, int confirmed)
{
    return {{QStringLiteral("message"), message},
            {QStringLiteral("receipts"),
             QJsonObject{{QStringLiteral("pending"), pending},
                         {QStringLiteral("queued"), queued},
                         {QStringLiteral("confirmed"), confirmed}}}};
}

} // namespace

// A list of JSON objects must be known to the meta-type system before it can be a test column, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<QJsonObject>)

class TstPoolMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rxJobCheck_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("error");
        QTest::addColumn<quint64>("target");
        const QString invalid = QStringLiteral("Pool poslal neplatný mining job.");
        // The four bytes 00000040 are little-endian, so they read 0x40000000. They become the
        // upper half of a 64-bit target whose lower half is all ones.
        QTest::newRow("valid") << rxJob() << QString() << quint64(0x40000000FFFFFFFFULL);
        QTest::newRow("algo absent") << with(rxJob(), QStringLiteral("algo"), QJsonValue::Undefined) << QString()
                                     << quint64(0x40000000FFFFFFFFULL);
        // An empty algorithm counts as absent and is accepted, but a trailing blank is not trimmed
        // away and makes the name unsupported.
        QTest::newRow("algo empty") << with(rxJob(), QStringLiteral("algo"), QString()) << QString()
                                    << quint64(0x40000000FFFFFFFFULL);
        QTest::newRow("algo with a blank") << with(rxJob(), QStringLiteral("algo"), QStringLiteral("rx/0 "))
                                           << QStringLiteral("Pool poslal nepodporovaný algoritmus.") << quint64(0);
        // After widening, a zero 4-byte target is 0xFFFFFFFF and is accepted. An 8-byte target is
        // used as it is, so zero there stays zero and is refused with its own message.
        QTest::newRow("zero 4-byte target") << with(rxJob(), QStringLiteral("target"), QStringLiteral("00000000"))
                                            << QString() << quint64(0xFFFFFFFFULL);
        QTest::newRow("8-byte target") << with(rxJob(), QStringLiteral("target"), QStringLiteral("0100000000000000"))
                                       << QString() << quint64(1);
        QTest::newRow("zero 8-byte target") << with(rxJob(), QStringLiteral("target"), QString(16, QLatin1Char('0')))
                                            << QStringLiteral("Pool poslal nulový target.") << quint64(0);
        QTest::newRow("6-byte target") << with(rxJob(), QStringLiteral("target"), QString(12, QLatin1Char('1')))
                                       << invalid << quint64(0);
        QTest::newRow("blob of 42") << with(rxJob(), QStringLiteral("blob"), QString(84, QLatin1Char('a'))) << invalid
                                    << quint64(0);
        QTest::newRow("seed of 31") << with(rxJob(), QStringLiteral("seed_hash"), zarn_mainnet::genesis.left(62))
                                    << invalid << quint64(0);
        // The seed is compared without regard to case, yet it must be the expected one: a
        // well-formed but different hash is refused below.
        QTest::newRow("upper-case seed") << with(rxJob(), QStringLiteral("seed_hash"), zarn_mainnet::genesis.toUpper())
                                         << QString() << quint64(0x40000000FFFFFFFFULL);
        QTest::newRow("another seed") << with(rxJob(), QStringLiteral("seed_hash"), hashA) << invalid << quint64(0);
        QTest::newRow("empty job id") << with(rxJob(), QStringLiteral("job_id"), QString()) << invalid << quint64(0);
        QTest::newRow("empty object") << QJsonObject() << invalid << quint64(0);
    }

    void rxJobCheck()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QString, error);
        QFETCH(quint64, target);
        const zarn_pool::RxJobCheck checked = zarn_pool::checkRxJob(message, zarn_mainnet::genesis);
        QCOMPARE(checked.error, error);
        // The valid flag and the error text must agree, so a caller may test either.
        QCOMPARE(checked.job.valid, error.isEmpty());
        // The target given in refused rows is a filler and is not compared.
        if (error.isEmpty()) {
            QCOMPARE(checked.job.target, target);
            QCOMPARE(checked.job.blob.size(), 43);
        }
    }

    void heightForms()
    {
        // The height may also come as a decimal string. One that cannot be read gives 0.
        QCOMPARE(zarn_pool::checkRxJob(with(rxJob(), QStringLiteral("height"), QStringLiteral("77")),
                                       zarn_mainnet::genesis)
                     .job.height,
                 quint64(77));
        QCOMPARE(zarn_pool::checkRxJob(with(rxJob(), QStringLiteral("height"), QStringLiteral("x")),
                                       zarn_mainnet::genesis)
                     .job.height,
                 quint64(0));
    }

    void rxShare()
    {
        QByteArray hash(32, '\0');
        // The last eight hash bytes are read as a little-endian number, so 0x40 in byte 31 gives
        // 0x4000000000000000.
        hash[31] = 0x40;
        const auto *bytes = reinterpret_cast<const unsigned char *>(hash.constData());
        QVERIFY(zarn_pool::rxShare(bytes, 0x40000000FFFFFFFFULL));
        // A hash equal to the target counts as a share; with a target one lower it no longer does.
        QVERIFY(zarn_pool::rxShare(bytes, 0x4000000000000000ULL));
        QVERIFY(!zarn_pool::rxShare(bytes, 0x3FFFFFFFFFFFFFFFULL));
    }

    void errorText_data()
    {
        QTest::addColumn<QJsonValue>("error");
        QTest::addColumn<QString>("text");
        // Runs of blanks and line breaks shrink to single spaces, which keeps the pool's text on
        // one line.
        QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("message"), QStringLiteral("  Low \n diff ")}})
                                << QStringLiteral("Low diff");
        // In the array form the text is the second element, after the code.
        QTest::newRow("array") << QJsonValue(QJsonArray{23, QStringLiteral("Stale"), QJsonValue()})
                               << QStringLiteral("Stale");
        QTest::newRow("string") << QJsonValue(QStringLiteral("Banned")) << QStringLiteral("Banned");
        // A bare number carries no text, so the result is empty. Long texts are cut to 160
        // characters.
        QTest::newRow("number") << QJsonValue(5) << QString();
        QTest::newRow("long") << QJsonValue(QString(300, QLatin1Char('x'))) << QString(160, QLatin1Char('x'));
    }

    void errorText()
    {
        QFETCH(QJsonValue, error);
        QFETCH(QString, text);
        QCOMPARE(zarn_pool::errorText(error), text);
    }

    void fromHexStrict()
    {
        QCOMPARE(zarn_pool::fromHexStrict(QStringLiteral("0aFF"), -1), QByteArray("\x0a\xff", 2));
        // The length counts bytes here: four digits match 2 and fail for 3.
        QCOMPARE(zarn_pool::fromHexStrict(QStringLiteral("0aFF"), 2), QByteArray("\x0a\xff", 2));
        QVERIFY(zarn_pool::fromHexStrict(QStringLiteral("0aFF"), 3).isEmpty());
        QVERIFY(zarn_pool::fromHexStrict(QStringLiteral("0aF"), -1).isEmpty());
        QVERIFY(zarn_pool::fromHexStrict(QStringLiteral("0g"), -1).isEmpty());
        // Empty input and refused input both return an empty array, so a caller cannot tell them
        // apart by the result.
        QVERIFY(zarn_pool::fromHexStrict(QString(), -1).isEmpty());
    }

    // A sequence of feedback objects and the notices each one raises,
    // written "message|detail".
    void feedback_data()
    {
        QTest::addColumn<QList<QJsonObject>>("sequence");
        QTest::addColumn<QList<QStringList>>("notices");
        const QString won = QStringLiteral("Habemus blok! I viděl uzel, že hash je dobrý.");
        // Height 0 is a real height and must not be taken for a missing one.
        QTest::newRow("block at height 0") << QList<QJsonObject>{block(hashA, 0, won)}
                                           << QList<QStringList>{{won + QStringLiteral("|#0")}};
        // A pool repeats the same block in later replies, so the first sight raises a notice and
        // the repeats stay silent.
        QTest::newRow("block repeated in keepalives")
            << QList<QJsonObject>{block(hashA, 5, won), block(hashA, 5, won), block(hashA, 5, won)}
            << QList<QStringList>{{won + QStringLiteral("|#5")}, {}, {}};
        // The three faulty objects raise nothing and must not mark the hash as seen, or the
        // correct one that follows would be lost.
        QTest::newRow("negative height, short hash, no text, then text")
            << QList<QJsonObject>{block(hashA, -5, won), block(hashA.left(63), 5, won), block(hashA, 5, QString()),
                                  block(hashA, 5, won)}
            << QList<QStringList>{{}, {}, {}, {won + QStringLiteral("|#5")}};
        // A height of 1.5 is refused, not rounded to a nearby block.
        QTest::newRow("fractional height") << QList<QJsonObject>{block(hashB, 1.5, won)} << QList<QStringList>{{}};
        // The text sits under "message", but for a holiday it is read from messages.cs, so nothing
        // is announced.
        const QJsonObject holidayInMessage{
            {QStringLiteral("holiday_event"),
             QJsonObject{{QStringLiteral("hash"), hashA}, {QStringLiteral("height"), 3},
                         {QStringLiteral("message"), QStringLiteral("Tři králové")}}}};
        QTest::newRow("holiday text outside messages.cs") << QList<QJsonObject>{holidayInMessage}
                                                          << QList<QStringList>{{}};
        QJsonObject both = block(hashA, 7, won);
        both.insert(QStringLiteral("holiday_event"),
                    QJsonObject{{QStringLiteral("hash"), hashA},
                                {QStringLiteral("height"), 7},
                                {QStringLiteral("messages"),
                                 QJsonObject{{QStringLiteral("cs"), QStringLiteral("Tři králové přinesli své dary.")},
                                             {QStringLiteral("en"), QStringLiteral("Three Kings")}}}});
        // The two kinds are remembered apart: the block's notice does not silence the holiday with
        // the same hash, and the block comes first.
        QTest::newRow("block and holiday share a hash")
            << QList<QJsonObject>{both}
            << QList<QStringList>{{won + QStringLiteral("|#7"), QStringLiteral("Tři králové přinesli své dary.|#7")}};
        const QString angel = QStringLiteral("Padl ti anděl.");
        // Moving a receipt from pending to queued keeps the sum at 2 and raises nothing. One
        // confirmed receipt changes the state, so the same text is announced again. Receipts have
        // no detail, hence the bare bar at the end.
        QTest::newRow("receipts: same sum, then confirmed")
            << QList<QJsonObject>{receipts(angel, 2, 0, 0), receipts(angel, 1, 1, 0), receipts(angel, 1, 1, 1)}
            << QList<QStringList>{{angel + QLatin1Char('|')}, {}, {angel + QLatin1Char('|')}};
        // An object without text raises no notice but still replaces the remembered state, so the
        // first text counts as new when it returns.
        QTest::newRow("receipts without text change the key")
            << QList<QJsonObject>{receipts(angel, 1, 0, 0), receipts(QString(), 1, 0, 0), receipts(angel, 1, 0, 0)}
            << QList<QStringList>{{angel + QLatin1Char('|')}, {}, {angel + QLatin1Char('|')}};
        QString longText;
        // Builds 300 characters over 30 lines. Joining them by spaces leaves 299, which are then
        // cut to 160.
        for (int i = 0; i < 30; ++i)
            longText += QStringLiteral("abcdefghi\n");
        QTest::newRow("long text on one line") << QList<QJsonObject>{receipts(longText, 0, 0, 0)}
                                               << QList<QStringList>{{longText.simplified().left(160) + u'|'}};
        QTest::newRow("empty object") << QList<QJsonObject>{QJsonObject()} << QList<QStringList>{{}};
    }

    void feedback()
    {
        QFETCH(QList<QJsonObject>, sequence);
        QFETCH(QList<QStringList>, notices);
        // One object takes the whole sequence, since it is its memory of earlier replies that
        // decides which notices are new. Each row starts with an empty one.
        PoolFeedback feedback;
        for (int i = 0; i < sequence.size(); ++i) {
            QStringList raised;
            for (const auto &notice : feedback.take(sequence.at(i)))
                raised.append(notice.message + QLatin1Char('|') + notice.detail);
            // Compared after each step, so a notice raised one reply too early or too late fails
            // even if the total is right.
            QCOMPARE(raised, notices.at(i));
        }
    }
};

// The message functions work on values alone, so no application object or event loop is created.
QTEST_APPLESS_MAIN(TstPoolMessages)

#include "tst_poolmessages.moc"
