// The node host's lock rule: a lock whose owner is gone, or that names none,
// is taken over; a living owner's lock and one being written are not.
#include "common/lockowner.h"
#include "common/stalelock.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>

using namespace Qt::StringLiterals;

class TstStaleLock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takeOver_data();
    void takeOver();
};

void TstStaleLock::takeOver_data()
{
    QTest::addColumn<QByteArray>("content"); // of the lock file found
    QTest::addColumn<bool>("natively"); // a program holds the file's native lock (it is writing its id now)
    QTest::addColumn<bool>("taken");

    const QByteArray ended = zarn_test::endedOwnerLock();
    QVERIFY(!ended.isEmpty());
    QTest::newRow("empty: killed before writing its id") << QByteArray() << false << true;
    QTest::newRow("no process id") << "\nzarn-wallet\n\n"_ba << false << true;
    QTest::newRow("garbage") << "\x89PNG\r\n\x1a\n"_ba << false << true;
    QTest::newRow("process id 0") << "0\nzarn-wallet\n\n"_ba << false << true;
    QTest::newRow("an owner that has ended") << ended << false << true;
    QTest::newRow("empty, being written") << QByteArray() << true << false;
    QTest::newRow("a living owner") << zarn_test::livingOwnerLock() << false << false;
}

void TstStaleLock::takeOver()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, natively);
    QFETCH(bool, taken);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"install.lock"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    int writer = -1;
    if (natively) {
        writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);
    }
    const auto release = qScopeGuard([writer] {
        if (writer >= 0)
            ::close(writer);
    });

    QLockFile lock(path);
    QCOMPARE(zarn_lock::takeLock(lock), taken);
    if (taken) {
        QVERIFY(lock.isLocked());
        lock.unlock();
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(lock.error(), QLockFile::LockFailedError);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content); // left as the owner wrote it
    }
}

QTEST_APPLESS_MAIN(TstStaleLock)

#include "tst_stalelock.moc"
