// The update check against release pages served by an in-process HTTP server
// on 127.0.0.1, reached through the test-only constructor.
#include "eventloop.h"
#include "walletupdates.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Expected status texts in the source language. They match as long as no translator is installed;
// only statusTranslatedWhenSet installs one, and it takes it out again.
const QString failed = QStringLiteral("Vydání se nepodařilo ověřit. Zkus to znovu.");
const QString noNewer = QStringLiteral("Novější verze peněženky není dostupná.");
const QString checking = QStringLiteral("Kontroluji aktualizace…");
const QString notOpened = QStringLiteral("Stránku vydání se nepodařilo otevřít.");

QByteArray appImageLink(const QString &prefix, const QString &version)
{
    return QStringLiteral("<li><a href=\"%1/zarn/downloads/ZARN-Wallet-%2-Linux-x86_64.AppImage\">%2</a></li>\n")
        .arg(prefix, version)
        .toUtf8();
}

// Answers every request with the current plan: one HTTP/1.1 reply per
// connection, or nothing while held.
class ReleaseServer : public QTcpServer
{
public:
    // One received request. The head holds the request line and the headers without the blank line
    // that ends them, so the last header has no line break after it.
    struct Request
    {
        QByteArray line;
        QByteArray head;
    };

    int status = 200;
    QByteArray body;
    // Pasted in just before the blank line that ends the headers, so each header in it must bring
    // its own CRLF.
    QByteArray extraHeaders;
    // While set, requests are still read and recorded but wait for release(), which keeps a check
    // running for as long as a test needs.
    bool hold = false;
    QList<Request> requests;

    ReleaseServer()
    {
        // No port is given, so the system picks a free one; page() and origin() read it back. The
        // client shares this thread, so the server answers only while a test runs the event loop.
        QVERIFY(listen(QHostAddress::LocalHost));
        // One signal may stand for several queued connections, hence the loop until none is
        // pending.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                accept(socket);
        });
    }

    QUrl page() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/zarn/mainnet/").arg(serverPort())); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    // Answers the held requests with the current plan.
    void release()
    {
        // The flag drops first, so requests that arrive later are answered at once. The list is
        // copied and emptied before the first answer, so each held socket is answered at most
        // once.
        hold = false;
        const auto sockets = waiting;
        waiting.clear();
        for (const QPointer<QTcpSocket> &socket : sockets)
            if (socket)
                answer(socket);
    }

private:
    void accept(QTcpSocket *socket)
    {
        // A socket deletes itself once its connection ends. That turns its entry in the waiting
        // list to null, and destroyedWhileChecking relies on it to see when a connection is gone.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // TCP may deliver the head in pieces, so they are collected per socket until the blank
            // line shows up.
            QByteArray &received = incoming[socket];
            received += socket->readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // The head is copied out before the entry is removed, because the reference points
            // into the hash and dies with the entry.
            const QByteArray head = received.left(end);
            incoming.remove(socket);
            requests.append({head.left(head.indexOf("\r\n")), head});
            if (hold)
                waiting.append(socket);
            else
                answer(socket);
        });
    }

    void answer(QTcpSocket *socket)
    {
        // The reply declares the true body size, and every status code gets the same reason word.
        // Status, body and headers are read at answer time, so a held request gets the plan as it
        // stands at release().
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n"
            + "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
        socket->write(reply);
        // Closes only after the pending bytes are written, so even a body of 300000 bytes is sent
        // in full.
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> incoming;
    // Guarded pointers, because a client may drop its connection while its request is held;
    // release() skips those.
    QList<QPointer<QTcpSocket>> waiting;
};

// Stands in for the desktop's URL handler, so that nothing is ever opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Must stay a slot of this name: the URL handler is registered by the string "open" and
    // invoked through the meta-object.
    void open(const QUrl &url) { opened.append(url); }
};

// Runs the event loop until no check is running, for at most 10 seconds. It is true at once when
// none was running, so it does not show that a check took place; callers look at the request count
// or the status for that.
bool finishes(const WalletUpdates &updates)
{
    return QTest::qWaitFor([&updates] { return !updates.checking(); }, 10000);
}

// Finds the periodic timer by its object name, which lets a test inspect and shorten it without an
// accessor. It is null if no child has that name.
QTimer *checkTimerOf(WalletUpdates &updates)
{
    return updates.findChild<QTimer *>(QLatin1String(WalletUpdates::checkTimerName));
}

} // namespace

class TstWalletUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The baseline for every comparison here: 1.0.22 and 0.9.99 are older, 1.0.24 and 1.0.30
        // are newer.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.23"));
        // Every scheme that a test could open goes to the recorder, never to
        // the desktop.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    void init()
    {
        // Settings outlive a test. A leftover updates/automatic set to true would make the next
        // object start a check by itself and spoil its request and signal counts.
        QSettings().clear();
        recorder.opened.clear();
    }

    // Pins the exact set and order of what the meta-object exposes. The offsets skip what is
    // inherited from QObject. setAutomatic and androidDownloadFinished are not in the method list,
    // so they can be called from C++ but not by name.
    void interface()
    {
        const QMetaObject &meta = WalletUpdates::staticMetaObject;
        QStringList properties;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            properties.append(QLatin1String(meta.property(i).name()));
        QCOMPARE(properties,
                 QStringList({QStringLiteral("automatic"),
                              QStringLiteral("checking"),
                              QStringLiteral("downloading"),
                              QStringLiteral("updateReady"),
                              QStringLiteral("inAppInstallSupported"),
                              QStringLiteral("availableVersion"),
                              QStringLiteral("status")}));
        QStringList methods;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
        QCOMPARE(methods,
                 QStringList({QStringLiteral("changed()"),
                              QStringLiteral("checkNow()"),
                              QStringLiteral("openDownload()"),
                              QStringLiteral("downloadUpdate()"),
                              QStringLiteral("installUpdate()")}));
        // One signal serves every property that can change, so a binding to any of them is
        // refreshed by it. The constant one needs no signal.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            if (QLatin1String(property.name()) == QLatin1String("inAppInstallSupported"))
                QVERIFY(property.isConstant());
            else
                QCOMPARE(property.notifySignal().name(), QByteArray("changed"));
        }
        QVERIFY(meta.property(meta.indexOfProperty("automatic")).isWritable());
        QVERIFY(meta.property(meta.indexOfProperty("availableVersion")).isWritable());
        QVERIFY(meta.property(meta.indexOfProperty("status")).isWritable());
        // The running state can be read but not set from outside, unlike the version and status
        // above.
        QVERIFY(!meta.property(meta.indexOfProperty("checking")).isWritable());
    }

    void initialState()
    {
        ReleaseServer server;
        WalletUpdates updates(server.page());
        QVERIFY(!updates.automatic());
        QVERIFY(!updates.checking());
        QVERIFY(!updates.downloading());
        QVERIFY(!updates.updateReady());
        QVERIFY(!updates.inAppInstallSupported());
        QVERIFY(updates.property("availableVersion").toString().isEmpty());
        QVERIFY(updates.property("status").toString().isEmpty());
        QTimer *timer = checkTimerOf(updates);
        QVERIFY(timer);
        // 6 × 60 × 60 × 1000 ms, six hours. The interval is set although the timer is idle,
        // because automatic checks are off with empty settings.
        QCOMPARE(timer->interval(), 21600000);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(!timer->isActive());
        // A check starts by saying so: none has, at once or on a later turn.
        QVERIFY(zarn_test::settle());
        QVERIFY(!updates.checking());
        QCOMPARE(server.requests.size(), 0);
    }

    void newerVersionFound_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("root-relative links") << false;
        QTest::newRow("absolute links") << true;
    }

    // The page mixes candidates so that only the right rule picks 1.0.30. Compared as text, 1.0.4
    // would beat it, and it also comes later on the page; 1.00.31 is higher by number but has a
    // padded part; 1.0.99 is a Windows archive. Both link forms must give the same result.
    void newerVersionFound()
    {
        QFETCH(bool, absolute);
        ReleaseServer server;
        const QString prefix = absolute ? server.origin() : QString();
        server.body = "<!doctype html><ul>\n" + appImageLink(prefix, QStringLiteral("1.0.22"))
            + appImageLink(prefix, QStringLiteral("1.0.30")) + appImageLink(prefix, QStringLiteral("1.0.4"))
            + appImageLink(prefix, QStringLiteral("1.00.31"))
            + "<li><a href=\"/zarn/downloads/ZARN-Wallet-1.0.99-Windows-x64.zip\">Windows</a></li></ul>\n";
        WalletUpdates updates(server.page());
        QSignalSpy changed(&updates, &WalletUpdates::changed);

        updates.checkNow();
        QVERIFY(updates.checking());
        QCOMPARE(updates.property("status").toString(), checking);
        // One signal covers both the running state and the status text. The end of the check adds
        // the second, again a single one for all that changed.
        QCOMPARE(changed.count(), 1);
        QVERIFY(finishes(updates));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.30"));
        // With a version on offer the status is empty; text is left for the outcomes without one.
        QVERIFY(updates.property("status").toString().isEmpty());
        QVERIFY(!updates.updateReady());

        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].line, QByteArray("GET /zarn/mainnet/ HTTP/1.1"));
        // The leading line break ties the match to the start of a header line.
        QVERIFY(server.requests[0].head.contains("\r\nAccept: text/html"));

        // What is opened is a full URL in both rows: a root-relative link has been completed with
        // the origin of the page. A successful opening changes no property, so the signal count
        // stays at 2.
        updates.openDownload();
        QCOMPARE(recorder.opened,
                 QList<QUrl>({QUrl(server.origin() + QStringLiteral("/zarn/downloads/"
                                                                     "ZARN-Wallet-1.0.30-Linux-x86_64.AppImage"))}));
        QCOMPARE(changed.count(), 2);
    }

    void sameOrOlderVersion_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("same") << QStringList({QStringLiteral("1.0.23")});
        // 0.9.99 has the larger last parts but a smaller first one, so the parts must be compared
        // from the left.
        QTest::newRow("older") << QStringList({QStringLiteral("1.0.22"), QStringLiteral("0.9.99")});
    }

    // A page with valid links but nothing newer is a normal result with its own text, distinct
    // from the failure text for a page without any usable link.
    void sameOrOlderVersion()
    {
        QFETCH(QStringList, versions);
        ReleaseServer server;
        for (const QString &version : versions)
            server.body += appImageLink(QString(), version);
        WalletUpdates updates(server.page());
        updates.checkNow();
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("status").toString(), noNewer);
        QVERIFY(updates.property("availableVersion").toString().isEmpty());
        // With nothing on offer this neither opens a page nor touches the status.
        updates.openDownload();
        QVERIFY(recorder.opened.isEmpty());
        QCOMPARE(updates.property("status").toString(), noNewer);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headers");
        // The bad statuses other than 204, and the oversized pages, carry this valid link, so only
        // the status or the size can be the reason for failing.
        const QByteArray good = appImageLink(QString(), QStringLiteral("1.0.30"));
        QTest::newRow("page without links") << 200 << QByteArray("<html><p>No releases yet.</p></html>")
                                            << QByteArray();
        QTest::newRow("empty page") << 200 << QByteArray() << QByteArray();
        // 030 has a leading zero. As the only link it leaves no usable one, which counts as a
        // failure and not as "no newer version".
        QTest::newRow("only a non-canonical version") << 200 << appImageLink(QString(), QStringLiteral("1.0.030"))
                                                      << QByteArray();
        QTest::newRow("404") << 404 << good << QByteArray();
        QTest::newRow("500") << 500 << good << QByteArray();
        QTest::newRow("204") << 204 << QByteArray() << QByteArray();
        // The target is on the same server, so a followed redirect would show up as a second
        // request.
        QTest::newRow("302 not followed") << 302 << good << QByteArray("Location: /zarn/mainnet/elsewhere\r\n");
        QTest::newRow("301 not followed") << 301 << good << QByteArray("Location: /zarn/mainnet/elsewhere\r\n");
        QByteArray oversized = good;
        // Pads with spaces after the link up to exactly 300000 bytes. The link lies at the very
        // start, so a reader that merely cut the page short would still find it.
        oversized.append(300000 - oversized.size(), ' ');
        QTest::newRow("300000-byte page") << 200 << oversized << QByteArray();
        QByteArray justOver = good;
        // 262145 is 256 × 1024 + 1, one byte over the limit; pageAtTheLimitIsRead covers the other
        // side.
        justOver.append(262145 - justOver.size(), ' ');
        QTest::newRow("262145-byte page") << 200 << justOver << QByteArray();
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headers);
        ReleaseServer server;
        server.status = status;
        server.body = body;
        server.extraHeaders = headers;
        WalletUpdates updates(server.page());
        // A stale version is planted so that the clearing at the start can be seen, and so that a
        // failed check cannot leave an old offer behind.
        updates.setProperty("availableVersion", QStringLiteral("1.0.99"));
        updates.checkNow();
        QVERIFY(updates.property("availableVersion").toString().isEmpty()); // cleared when the check begins
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("status").toString(), failed);
        QVERIFY(updates.property("availableVersion").toString().isEmpty());
        QCOMPARE(server.requests.size(), 1); // no redirect followed
        updates.openDownload();
        QVERIFY(recorder.opened.isEmpty());
    }

    void pageAtTheLimitIsRead()
    {
        ReleaseServer server;
        server.body = appImageLink(QString(), QStringLiteral("1.0.30"));
        // Exactly 256 × 1024 bytes, so the limit itself is still allowed.
        server.body.append(262144 - server.body.size(), ' ');
        WalletUpdates updates(server.page());
        updates.checkNow();
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.30"));
    }

    void nonUtf8PageStillFindsTheLink()
    {
        ReleaseServer server;
        // The bytes ff and fe never occur in valid UTF-8, yet the link after them must be found.
        // The space after \xfe matters: without it the b of "broken" would be read as another hex
        // digit.
        server.body = QByteArray("<p>\xff\xfe broken</p>\n") + appImageLink(QString(), QStringLiteral("1.0.24"));
        WalletUpdates updates(server.page());
        updates.checkNow();
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.24"));
    }

    void networkError()
    {
        // Borrows a free port and gives it back when the inner scope closes, so the check finds
        // nobody listening there.
        quint16 port = 0;
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        WalletUpdates updates(QUrl(QStringLiteral("http://127.0.0.1:%1/zarn/mainnet/").arg(port)));
        updates.checkNow();
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("status").toString(), failed);
        QVERIFY(updates.property("availableVersion").toString().isEmpty());
    }

    // Covers a repeated call at two moments: right after the first, before the event loop has run,
    // and again once the server holds the request. Both must be ignored, neither queued nor
    // restarted.
    void checkWhileChecking()
    {
        ReleaseServer server;
        server.hold = true;
        server.body = appImageLink(QString(), QStringLiteral("1.0.24"));
        WalletUpdates updates(server.page());
        QSignalSpy changed(&updates, &WalletUpdates::changed);
        updates.checkNow();
        updates.checkNow();
        QVERIFY(QTest::qWaitFor([&server] { return !server.requests.isEmpty(); }, 10000));
        updates.checkNow();
        QVERIFY(zarn_test::settle());
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(changed.count(), 1); // a check that started would have said so
        QVERIFY(updates.checking());

        server.release();
        QVERIFY(finishes(updates));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.24"));

        // Once it ended, the next check goes out.
        updates.checkNow();
        QVERIFY(finishes(updates));
        QCOMPARE(server.requests.size(), 2);
    }

    void automaticSwitch()
    {
        ReleaseServer server;
        server.body = appImageLink(QString(), QStringLiteral("1.0.24"));
        WalletUpdates updates(server.page());
        QTimer *timer = checkTimerOf(updates);
        QSignalSpy changed(&updates, &WalletUpdates::changed);

        // Off is already the default, so this is no change: no signal, and nothing is written to
        // the settings.
        updates.setAutomatic(false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QSettings().contains(QStringLiteral("updates/automatic")));

        updates.setAutomatic(true);
        QVERIFY(updates.automatic());
        QCOMPARE(QSettings().value(QStringLiteral("updates/automatic")), QVariant(true));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 21600000);
        QVERIFY(updates.checking()); // checked at once
        QCOMPARE(changed.count(), 2); // the switch, then the check
        QVERIFY(finishes(updates));
        QCOMPARE(server.requests.size(), 1);

        // Switching on again starts no second check. The count of 3 is the switch, the start and
        // the end of the first check; a new start would have made it 4.
        updates.setAutomatic(true);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(changed.count(), 3);

        // Holds a request so that the switch goes off in the middle of a check. That stops the
        // timer and stores false, but the check under way keeps its result.
        server.hold = true;
        updates.checkNow();
        QVERIFY(QTest::qWaitFor([&server] { return server.requests.size() == 2; }, 10000));
        updates.setAutomatic(false);
        QVERIFY(!updates.automatic());
        QCOMPARE(QSettings().value(QStringLiteral("updates/automatic")), QVariant(false));
        QVERIFY(!timer->isActive());
        // The running request still ends.
        QVERIFY(updates.checking());
        server.release();
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.24"));

        // The setting outlives the object.
        updates.setAutomatic(true);
        QVERIFY(finishes(updates));
        // Reads the stored value in its constructor. It is destroyed before the event loop turns
        // again, so its own start-up check does not run.
        WalletUpdates again(server.page());
        QVERIFY(again.automatic());
    }

    // Shows that the timer really leads to checks, and that switching off ends them.
    void timerChecks()
    {
        ReleaseServer server;
        server.body = appImageLink(QString(), QStringLiteral("1.0.24"));
        WalletUpdates updates(server.page());
        updates.setAutomatic(true);
        QVERIFY(finishes(updates));
        QCOMPARE(server.requests.size(), 1);
        // Six hours are too long to wait: the same timer, sooner.
        checkTimerOf(updates)->start(20);
        // The first request came from the switch, so three mean at least two ticks: the timer
        // repeats.
        QVERIFY(QTest::qWaitFor([&server] { return server.requests.size() >= 3; }, 10000));
        updates.setAutomatic(false);
        QVERIFY(!checkTimerOf(updates)->isActive());
        // A tick may have begun a check just before the switch went off. It has to end before the
        // count is taken, or the comparison below would be unsettled.
        QVERIFY(finishes(updates));
        const qsizetype count = server.requests.size();
        QVERIFY(zarn_test::settle());
        QVERIFY(!updates.checking());
        QCOMPARE(server.requests.size(), count);
    }

    void startUpCheck()
    {
        // Must be stored before the object is built, because the constructor reads it.
        QSettings().setValue(QStringLiteral("updates/automatic"), true);
        ReleaseServer server;
        server.body = appImageLink(QString(), QStringLiteral("1.0.24"));
        WalletUpdates updates(server.page());
        QVERIFY(updates.automatic());
        QVERIFY(checkTimerOf(updates)->isActive());
        QVERIFY(!updates.checking()); // not before the event loop turns
        // The start-up check is deferred to the event loop, so one pass is enough to begin it.
        // That gap lets a caller switch it off first, as the next test does.
        QCoreApplication::processEvents();
        QVERIFY(updates.checking());
        QVERIFY(finishes(updates));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.24"));
        QVERIFY(zarn_test::settle());
        QVERIFY(!updates.checking());
        QCOMPARE(server.requests.size(), 1);
    }

    void startUpCheckSkippedWhenSwitchedOff()
    {
        QSettings().setValue(QStringLiteral("updates/automatic"), true);
        ReleaseServer server;
        WalletUpdates updates(server.page());
        updates.setAutomatic(false);
        QVERIFY(finishes(updates)); // the switch itself checked nothing
        // Nor does the start-up check, due on the first turn of the loop.
        QVERIFY(zarn_test::settle());
        QVERIFY(!updates.checking());
        QCOMPARE(server.requests.size(), 0);
        // The server's page is empty, and a check of it would have left the failure text; an empty
        // status confirms that none ran.
        QVERIFY(updates.property("status").toString().isEmpty());
    }

    void openDownloadRefused()
    {
        ReleaseServer server;
        server.body = appImageLink(QString(), QStringLiteral("1.0.24"));
        WalletUpdates updates(server.page());
        updates.checkNow();
        QVERIFY(finishes(updates));
        // Attached after the check has ended, so that it counts only what openDownload() emits.
        QSignalSpy changed(&updates, &WalletUpdates::changed);
        // A handler that cannot take the link: the desktop refused it.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "noSuchMethod");
        // Qt warns when the slot is missing. The warning is announced as expected, and the test
        // fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
        updates.openDownload();
        // Put back before the comparisons: a failing one returns from the function at once and
        // would leave the broken handler to later tests.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        QCOMPARE(updates.property("status").toString(), notOpened);
        QCOMPARE(changed.count(), 1);
        QVERIFY(recorder.opened.isEmpty());
        // A refused opening keeps the offer, so the user can try again.
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.24"));
    }

    // An offer is a link found by a check, not just a version text. Writing the version emits its
    // one signal, but openDownload() still has nothing to open and stays silent.
    void openDownloadWithoutAnOffer()
    {
        ReleaseServer server;
        WalletUpdates updates(server.page());
        QSignalSpy changed(&updates, &WalletUpdates::changed);
        updates.openDownload();
        // A version written from outside has no download link.
        updates.setProperty("availableVersion", QStringLiteral("1.0.99"));
        QCOMPARE(changed.count(), 1);
        updates.openDownload();
        QVERIFY(recorder.opened.isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY(updates.property("status").toString().isEmpty());
    }

    // Four writes, two signals: the second write of an equal value is dropped for both properties.
    void writtenPropertiesNotifyOnlyOnChange()
    {
        ReleaseServer server;
        WalletUpdates updates(server.page());
        QSignalSpy changed(&updates, &WalletUpdates::changed);
        updates.setProperty("status", QStringLiteral("x"));
        updates.setProperty("status", QStringLiteral("x"));
        updates.setProperty("availableVersion", QStringLiteral("1.0.30"));
        updates.setProperty("availableVersion", QStringLiteral("1.0.30"));
        QCOMPARE(changed.count(), 2);
    }

    // Where in-app installing is not supported, both mobile calls do nothing. The result handler
    // can still be called directly, which lets its state changes be tested without a download.
    void mobilePathOnTheDesktop()
    {
        ReleaseServer server;
        WalletUpdates updates(server.page());
        QSignalSpy changed(&updates, &WalletUpdates::changed);
        updates.downloadUpdate();
        updates.installUpdate();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!updates.downloading());
        QCOMPARE(server.requests.size(), 0);

        updates.androidDownloadFinished(false, QStringLiteral("1.0.30"));
        QCOMPARE(updates.property("status").toString(),
                 QStringLiteral("Stažení nebo ověření podpisu aktualizace selhalo."));
        QVERIFY(!updates.updateReady());
        // Success sets the status, the version and the ready flag under one signal, so with the
        // failure before it the count is 2.
        updates.androidDownloadFinished(true, QStringLiteral("1.0.30"));
        QCOMPARE(updates.property("status").toString(), QStringLiteral("Ověřená aktualizace je připravena."));
        QCOMPARE(updates.property("availableVersion").toString(), QStringLiteral("1.0.30"));
        QVERIFY(updates.updateReady());
        QCOMPARE(changed.count(), 2);
        // Readiness belongs to the version that was downloaded. Another version, here 1.0.31 after
        // 1.0.30, withdraws it.
        updates.setProperty("availableVersion", QStringLiteral("1.0.31"));
        QVERIFY(!updates.updateReady());
    }

    void statusTranslatedWhenSet()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/i18n/zarn_en.qm")));
        // Installed before the checks, because each status text is translated at the moment it is
        // set. The three English texts cover a running check, a page with only the current
        // version, and a failure.
        QCoreApplication::installTranslator(&english);
        ReleaseServer server;
        server.body = appImageLink(QString(), QStringLiteral("1.0.23"));
        WalletUpdates updates(server.page());
        updates.checkNow();
        QCOMPARE(updates.property("status").toString(), QStringLiteral("Checking for updates…"));
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("status").toString(), QStringLiteral("There is no newer wallet version available."));
        server.status = 404;
        updates.checkNow();
        QVERIFY(finishes(updates));
        QCOMPARE(updates.property("status").toString(), QStringLiteral("Could not check the release. Try again."));
        // Taken out so that later tests see the source texts again. Should a check above fail, the
        // destructor of the translator does the same.
        QCoreApplication::removeTranslator(&english);
    }

    void destroyedWhileChecking()
    {
        ReleaseServer server;
        server.hold = true;
        // On the heap, so that the test can destroy it at a chosen moment, here while its request
        // is held.
        auto updates = std::make_unique<WalletUpdates>(server.page());
        updates->checkNow();
        QVERIFY(QTest::qWaitFor([&server] { return !server.requests.isEmpty(); }, 10000));
        updates.reset();
        server.release();
        // The held request has ended at the server (answered, or its
        // connection gone with the checker), and what that set off here has
        // run: nothing may call into the checker that is gone.
        QTRY_VERIFY(server.findChildren<QTcpSocket *>().isEmpty());
        QVERIFY(zarn_test::settle());
    }

private:
    // Shared by all tests and emptied by init(). As a member it outlives each of them, which the
    // registered handlers need.
    UrlRecorder recorder;
};

// Supplies main(). The include after it is needed because classes with Q_OBJECT are defined in
// this source file.
QTEST_MAIN(TstWalletUpdates)
#include "tst_walletupdates.moc"
