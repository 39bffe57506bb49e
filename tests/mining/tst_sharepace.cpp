// The pace of shares sent to the pool, the notices gathered per kind, and
// the pool's lines cut from the receive buffer with the limit on one line.
#include "sharepace.h"

#include <QTest>

#include <chrono>

using namespace std::chrono;
using zarn_pool::NoticeBatch;
using zarn_pool::SharePace;

// QFETCH and addColumn keep the values in QVariant, so the list type is registered here. The macro
// specialises a template of Qt's and has to stand at global scope.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// One notice handed to the batch.
struct Entry
{
    // Entries with equal message text are gathered into one notice, so this string also acts as
    // the kind.
    QString message;
    QString detail;
    // Rows that leave the number out pass -1 to the batch, and their expected detail then has no
    // "#" part.
    int number = -1;
};

} // namespace

// Entry must be complete before it is registered, and the macro must stand outside the unnamed
// namespace, so it follows both.
Q_DECLARE_METATYPE(QList<Entry>)

class TstSharePace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pace_data()
    {
        // times: milliseconds at which threads found shares; admitted: how
        // many of them may go to the pool.
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<int>("admitted");
        QTest::newRow("a burst of eight at once") << QList<qint64>(8, 1000) << 8;
        QTest::newRow("a ninth at the same moment waits") << QList<qint64>(9, 1000) << 8;
        QTest::newRow("every hash a share: 5000 in one second")
            << [] {
                   QList<qint64> times;
                   // Integer division puts five shares on each millisecond from 1000 to 1999. The
                   // last one comes 999 ms after the first, and 999 / 125 leaves 7 whole refills.
                   for (int i = 0; i < 5000; ++i)
                       times.append(1000 + i / 5);
                   return times;
               }()
            << 8 + 7; // the burst, then one per 125 ms of the 999 ms
        QTest::newRow("a share now and then always goes")
            << QList<qint64>{1000, 2000, 3000, 4000, 5000} << 5;
        QTest::newRow("a quiet spell refills the bucket, no further")
            << [] {
                   // The first 20 shares get 8 through. The 59 seconds that follow would earn 472
                   // at one per 125 ms, but the bucket holds 8, so the second 20 also get 8
                   // through: 16 of 40.
                   QList<qint64> times(20, 1000);
                   times += QList<qint64>(20, 60000);
                   return times;
               }()
            << 16;
    }

    void pace()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(int, admitted);
        SharePace pace;
        int count = 0;
        // Time points are built from the row's numbers, so the test never sleeps and its result
        // does not depend on the machine's speed. Each true from admit adds one to the count.
        for (const qint64 at : times)
            count += pace.admit(steady_clock::time_point(milliseconds(at)));
        QCOMPARE(count, admitted);
        // A share is either admitted or counted as withheld. Nine at the same moment give 8 and 1.
        QCOMPARE(pace.withheld(), quint64(times.size() - admitted));
        pace.reset();
        QCOMPARE(pace.withheld(), quint64(0));
        // The last time of a row may just have been refused, as the ninth share at 1000 is. Its
        // admission now shows that reset refills the bucket as well as clearing the counter.
        // constLast needs a row with at least one time.
        QVERIFY(pace.admit(steady_clock::time_point(milliseconds(times.constLast()))));
    }

    void batch_data()
    {
        QTest::addColumn<QList<Entry>>("added");
        // Each expected string is the message, a bar and the detail, joined as batch() does it. A
        // string ending in the bar stands for an empty detail.
        QTest::addColumn<QStringList>("taken");
        const QString accepted = QStringLiteral("Podíl přijat.");
        const QString rejected = QStringLiteral("Podíl odmítnut.");
        const QString refused = QStringLiteral("Pool odmítl požadavek.");
        QTest::newRow("one accepted share, numbered")
            << QList<Entry>{{accepted, QString(), 313}} << QStringList{QStringLiteral("Podíl přijat.|#313")};
        QTest::newRow("twelve accepted shares, one line")
            << [&] {
                   QList<Entry> out;
                   // Both ends are included, so 302 to 313 makes the twelve shares of the expected
                   // "12×".
                   for (int i = 302; i <= 313; ++i)
                       out.append({accepted, QString(), i});
                   return out;
               }()
            << QStringList{QStringLiteral("Podíly přijaty.|12× · #302–#313")};
        QTest::newRow("one rejected share keeps the pool's reason")
            << QList<Entry>{{rejected, QStringLiteral("Low difficulty share")}}
            << QStringList{QStringLiteral("Podíl odmítnut.|Low difficulty share")};
        QTest::newRow("rejected shares: the count and the last reason")
            << QList<Entry>{{rejected, QStringLiteral("Job not found")}, {rejected, QStringLiteral("Duplicate share")}}
            << QStringList{QStringLiteral("Podíly odmítnuty.|2× · Duplicate share")};
        // The second accepted share arrives after the refusal but joins the first one's notice, so
        // the order stays accepted, refused, rejected. Kinds with one entry keep the singular
        // text.
        QTest::newRow("kinds in the order of their first notice")
            << QList<Entry>{{accepted, QString(), 1}, {refused, QStringLiteral("a")}, {accepted, QString(), 2},
                            {rejected, QString()}, {refused, QStringLiteral("b")}}
            << QStringList{QStringLiteral("Podíly přijaty.|2× · #1–#2"), QStringLiteral("Pool odmítl požadavek.|2× · b"),
                           QStringLiteral("Podíl odmítnut.|")};
        // A text without a plural form stays as it is, and with no detail to add the count stands
        // alone, without the separating dot.
        QTest::newRow("a pool message several times, no detail")
            << QList<Entry>{{QStringLiteral("Padl ti anděl."), QString()}, {QStringLiteral("Padl ti anděl."), QString()}}
            << QStringList{QStringLiteral("Padl ti anděl.|2×")};
        QTest::newRow("ever new texts: the kinds beyond the limit are dropped")
            << [] {
                   QList<Entry> out;
                   // Each text differs, so each is a kind of its own. The first kindLimit stay and
                   // the four after them are lost, rather than pushing out older ones.
                   for (int i = 0; i < NoticeBatch::kindLimit + 4; ++i)
                       out.append({QStringLiteral("m%1").arg(i), QString()});
                   return out;
               }()
            << [] {
                   QStringList out;
                   for (int i = 0; i < NoticeBatch::kindLimit; ++i)
                       out.append(QStringLiteral("m%1|").arg(i));
                   return out;
               }();
    }

    void batch()
    {
        QFETCH(QList<Entry>, added);
        QFETCH(QStringList, taken);
        NoticeBatch notices;
        QVERIFY(notices.isEmpty());
        for (const Entry &entry : added)
            notices.add(entry.message, entry.detail, entry.number);
        QStringList out;
        for (const auto &notice : notices.take())
            out.append(notice.message + QLatin1Char('|') + notice.detail);
        QCOMPARE(out, taken);
        QVERIFY(notices.isEmpty());
        // The first take emptied the batch, so a second one must not repeat the notices.
        QVERIFY(notices.take().isEmpty());
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("lines"); // lines taken
        QTest::addColumn<QByteArray>("rest"); // what stays in the buffer
        QTest::addColumn<bool>("overflow");
        // One such line is 52 bytes with its newline, so 8000 of them make 416000 bytes. The limit
        // applies to each line and not to the buffer as a whole.
        const QByteArray notify = "{\"id\":null,\"method\":\"mining.notify\",\"params\":[\"j\"]}\n";
        QTest::newRow("a burst of short lines far over the limit")
            << notify.repeated(8000) << 8000 << QByteArray() << false;
        QTest::newRow("a burst with an unfinished line behind")
            << notify.repeated(4000) + "{\"id\"" << 4000 << QByteArray("{\"id\"") << false;
        // The space and the carriage returns are trimmed away, and lines left empty by that are
        // not reported, which leaves two.
        QTest::newRow("CRLF and blank lines") << QByteArray(" {\"a\":1}\r\n\r\n\n{\"b\":2}\n") << 2 << QByteArray()
                                              << false;
        // The newline itself does not count towards the limit.
        QTest::newRow("a line of exactly the limit")
            << QByteArray(zarn_pool::lineLimit, 'x') + '\n' << 1 << QByteArray() << false;
        QTest::newRow("a line one over the limit")
            << QByteArray(zarn_pool::lineLimit + 1, 'x') + '\n' << 0 << QByteArray() << true;
        // A newline may still arrive as the next byte, so this is no overflow yet and the bytes
        // stay in the buffer.
        QTest::newRow("an unfinished line at the limit waits")
            << QByteArray(zarn_pool::lineLimit, 'x') << 0 << QByteArray(zarn_pool::lineLimit, 'x') << false;
        QTest::newRow("an unfinished line over the limit")
            << notify + QByteArray(zarn_pool::lineLimit + 1, 'x') << 1 << QByteArray() << true;
    }

    void lines()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, lines);
        QFETCH(QByteArray, rest);
        QFETCH(bool, overflow);
        // takeLines cuts the lines out of the buffer passed to it, which is why the buffer is
        // compared with the rest afterwards.
        const zarn_pool::PoolLines taken = zarn_pool::takeLines(buffer);
        QCOMPARE(taken.overflow, overflow);
        // After an overflow just the flag is compared; the lines and rest columns of those rows
        // are not looked at.
        if (overflow)
            return;
        QCOMPARE(taken.lines.size(), lines);
        for (const QByteArray &line : taken.lines)
            QVERIFY(!line.isEmpty() && line == line.trimmed());
        QCOMPARE(buffer, rest);
    }
};

// No application object is created, as none of these tests needs an event loop.
QTEST_APPLESS_MAIN(TstSharePace)

#include "tst_sharepace.moc"
