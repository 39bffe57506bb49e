#include "services/inbox/attachmentfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int mode(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TstAttachmentFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void privateAndRemovedWithTheObject();
    void defaultUnderTheRuntimeDirectory();
    void leftoversOfAKilledRunGoAtTheNextStart();
    void baseThatIsNoDirectory();
};

// The folder and its base are closed to everyone else; the folder and the
// clips in it go with the object.
void TstAttachmentFolder::privateAndRemovedWithTheObject()
{
    QTemporaryDir scratch;
    const QString base = scratch.filePath(u"opened"_s);
    QString clip;
    {
        AttachmentFolder folder(base);
        QVERIFY(folder.isValid());
        QCOMPARE(QFileInfo(folder.path()).absolutePath(), QFileInfo(base).absoluteFilePath());
        QCOMPARE(mode(base), 0700);
        QCOMPARE(mode(folder.path()), 0700);
        clip = folder.filePath(u"received.ogg"_s);
        QVERIFY(writeFile(clip, "clip"));
        AttachmentFolder other(base);
        QVERIFY(other.isValid());
        QVERIFY(other.path() != folder.path());
        // A second run leaves the running one's folder alone.
        QVERIFY(QFile::exists(clip));
    }
    QVERIFY(!QFile::exists(clip));
    QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TstAttachmentFolder::defaultUnderTheRuntimeDirectory()
{
    QTemporaryDir runtime;
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        AttachmentFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(folder.path().startsWith(runtime.path() + u'/'));
    }
    qputenv("XDG_RUNTIME_DIR", previous);
}

// A run that is killed cannot remove its folder; its lock ends with the
// process, and the next start removes what it left.
void TstAttachmentFolder::leftoversOfAKilledRunGoAtTheNextStart()
{
    QTemporaryDir scratch;
    const QString base = scratch.filePath(u"opened"_s);
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipe[0]);
        auto *folder = new AttachmentFolder(base);
        const QByteArray path = QFile::encodeName(folder->filePath(u"received.m4a"_s));
        if (!folder->isValid() || !writeFile(folder->filePath(u"received.m4a"_s), "decrypted"))
            ::_exit(1);
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], path.constData(), size_t(path.size()));
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    ::close(pipe[1]);
    QByteArray leftover;
    char buffer[512];
    ssize_t count;
    while ((count = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        leftover.append(buffer, count);
    ::close(pipe[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    const QString clip = QFile::decodeName(leftover);
    QVERIFY(QFile::exists(clip));

    AttachmentFolder next(base);
    QVERIFY(next.isValid());
    QVERIFY(!QFile::exists(clip));
    QVERIFY(!QFileInfo::exists(QFileInfo(clip).absolutePath()));
    QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2); // its own
}

// Root ignores permission bits: a file where the base must be is what makes
// the folder impossible here. Nothing is opened then.
void TstAttachmentFolder::baseThatIsNoDirectory()
{
    QTemporaryDir scratch;
    const QString base = scratch.filePath(u"opened"_s);
    QVERIFY(writeFile(base, "not a folder"));
    AttachmentFolder folder(base);
    QVERIFY(!folder.isValid());
    QVERIFY(folder.path().isEmpty());
}

QTEST_GUILESS_MAIN(TstAttachmentFolder)
#include "tst_attachmentfolder.moc"
