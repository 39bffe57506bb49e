// Unpacking a release archive in one pass: the rules and limits hold while
// it unpacks, and the first breach stops it with nothing of the breaching
// entry (or anything after it) on disk.
#include "releaseunpack.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

using namespace Qt::StringLiterals;
using zarn_node::UnpackFault;
using zarn_node::UnpackLimits;

namespace {

// One archive member for the fixtures: `zeros` bytes of zeros (compressed
// away, so a large member costs nothing to make), or a link.
struct Member
{
    // Braced lists fill the fields in this order (name, zeros, type, link, perm), as dir(), file()
    // and the link rows do, so a new field belongs at the end or those lists shift.
    QByteArray name;
    qint64 zeros = 0;
    mode_t type = AE_IFREG;
    QByteArray link; // symbolic link target, or the hard link's member
    int perm = 0644;
};

using Members = QList<Member>;

Member dir(const QByteArray &name)
{
    return { name, 0, AE_IFDIR, {}, 0755 };
}

Member file(const QByteArray &name, qint64 zeros = 3)
{
    return { name, zeros, AE_IFREG, {}, 0644 };
}

// Writes the members in the given order into one gzip-compressed GNU tar and returns false if any
// step failed. The first failure clears ok, which skips the remaining headers and data, but the
// loop still runs on so that each entry is freed and the writer is closed and freed on the one way
// out.
bool writeArchive(const QString &path, const Members &members)
{
    archive *writer = archive_write_new();
    archive_write_set_format_gnutar(writer);
    archive_write_add_filter_gzip(writer);
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    // One shared megabyte of zeros feeds all the members, so a 64 MiB member takes 64 writes of
    // the same buffer and no large allocation.
    const QByteArray block(1 << 20, '\0');
    for (const Member &member : members) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.constData());
        archive_entry_set_perm(entry, member.perm);
        // A regular member with a link is written as a hard link: the type stays AE_IFREG and the
        // target goes in the hard link field. A symbolic link has a type of its own and takes the
        // other branch.
        if (member.type == AE_IFREG && !member.link.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, member.link.constData());
        } else {
            archive_entry_set_filetype(entry, member.type);
            if (member.type == AE_IFLNK)
                archive_entry_set_symlink(entry, member.link.constData());
        }
        // The tar header carries the size, so it has to be set before archive_write_header(). Only
        // plain files have data; folders, links and devices must say 0, or a reader would take the
        // next header for their content.
        archive_entry_set_size(entry, member.type == AE_IFREG && member.link.isEmpty() ? member.zeros : 0);
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        // The condition repeats the one for the header's size, so that exactly as many bytes
        // follow as were announced. A file of 3 zeros is one piece of 3; a short count from
        // archive_write_data() counts as a failure.
        for (qint64 left = member.type == AE_IFREG && member.link.isEmpty() ? member.zeros : 0; ok && left > 0;) {
            const qint64 piece = qMin<qint64>(left, block.size());
            ok = archive_write_data(writer, block.constData(), size_t(piece)) == piece;
            left -= piece;
        }
        archive_entry_free(entry);
    }
    // The close stands before "&& ok" so that it runs even after an earlier failure; closing is
    // what writes the end of the archive and flushes the gzip stream.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

// Everything below the folder: relative names, and the bytes of its files.
QStringList tree(const QString &folder, qint64 *bytes = nullptr)
{
    QStringList names;
    qint64 total = 0;
    // Hidden and System entries are included so that dot files, fifos, devices and dangling links
    // would show up too. Without them a refused special member could be left on disk unseen.
    QDirIterator walk(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        names.append(QDir(folder).relativeFilePath(walk.filePath()));
        if (walk.fileInfo().isFile())
            total += walk.fileInfo().size();
    }
    // A directory walk has no fixed order, so the names are sorted; the expected lists in the rows
    // are therefore written in sorted order.
    names.sort();
    if (bytes)
        *bytes = total;
    return names;
}

} // namespace

// Lets a member list be a column of the test tables. It stands outside the unnamed namespace
// because the macro specialises a template of the global one.
Q_DECLARE_METATYPE(Members)

class TstReleaseUnpack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unpack_data();
    void unpack();
    void ownerOnly();
    void damagedArchives_data();
    void damagedArchives();
    void refusalTexts_data();
    void refusalTexts();
};

// Each row gives the archive, both limits, the expected fault and the tree left on disk. The tree
// is expected for refused rows as well: entries unpacked before the breach stay.
void TstReleaseUnpack::unpack_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<int>("entryLimit");
    QTest::addColumn<qint64>("byteLimit");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("written"); // what is on disk afterwards

    // node/lib has no folder member of its own, yet it is in the expected tree, because a file's
    // missing parents are made on the way.
    const Members good { dir("node/"), dir("node/bin/"), file("node/bin/ridor"), file("node/lib/x.so") };
    const QStringList goodTree { u"node"_s, u"node/bin"_s, u"node/bin/ridor"_s, u"node/lib"_s, u"node/lib/x.so"_s };
    const int none = int(UnpackFault::None);
    const int refused = int(UnpackFault::Refused);
    QTest::newRow("release") << good << 4096 << qint64(1 << 20) << none << goodTree;
    QTest::newRow("parents made for files") << Members { file("node/a/b/c") } << 4096 << qint64(100) << none
                                            << QStringList { u"node"_s, u"node/a"_s, u"node/a/b"_s, u"node/a/b/c"_s };

    // Limits: stop at the entry that breaks one; nothing of it or after it.
    const Members bomb { dir("node/"), file("node/small"), file("node/zeros", qint64(64) << 20), file("node/after") };
    // node/zeros is 64 MiB against a limit of 1 MiB, so it is too large by itself, whatever was
    // written before. The 3 bytes of node/small stay, and node/after is not reached.
    QTest::newRow("one entry beyond the bytes") << bomb << 4096 << qint64(1 << 20) << int(UnpackFault::FileTooLarge)
                                                << QStringList { u"node"_s, u"node/small"_s };
    // The sums run 600, 1200, 1800. With a limit of 1500 the third file breaks it, though each
    // file alone would fit, hence TotalTooLarge and not FileTooLarge.
    const Members total { file("node/a", 600), file("node/b", 600), file("node/c", 600) };
    QTest::newRow("entries together beyond the bytes")
        << total << 4096 << qint64(1500) << int(UnpackFault::TotalTooLarge)
        << QStringList { u"node"_s, u"node/a"_s, u"node/b"_s };
    // The byte limit is inclusive: 3 times 600 is exactly 1800 and passes.
    QTest::newRow("exactly the bytes") << total << 4096 << qint64(1800) << none
                                       << QStringList { u"node"_s, u"node/a"_s, u"node/b"_s, u"node/c"_s };
    // The limit of 2 is used up by node/a and node/b, so the third member is refused. The folder
    // node, made only as a parent, does not count as an entry.
    QTest::newRow("one entry too many") << total << 2 << qint64(1 << 20) << int(UnpackFault::TooManyEntries)
                                        << QStringList { u"node"_s, u"node/a"_s, u"node/b"_s };

    // Rules: the listing rules, now for each header.
    const auto hostile = [&](const char *row, const Member &bad) {
        // The bad member stands third of four. The expected tree thus shows both that what came
        // before it stays and that node/after, which would be fine by itself, is not written once
        // the run has stopped.
        QTest::newRow(row) << Members { dir("node/"), file("node/ok"), bad, file("node/after") } << 4096
                           << qint64(1 << 20) << refused << QStringList { u"node"_s, u"node/ok"_s };
    };
    hostile("absolute path", file("/tmp/zarn-unpack-escape"));
    hostile("dot dot", file("node/../zarn-unpack-escape"));
    hostile("dot", file("node/./x"));
    hostile("second top directory", file("other/x"));
    hostile("backslash", file("node/a\\b"));
    hostile("colon", file("node/a:b"));
    hostile("symbolic link out", { "node/escape", 0, AE_IFLNK, "/etc/passwd", 0777 });
    // From inside node the target ok is the file node/ok, so this link would stay within the tree.
    // It is refused all the same: the rule is about links as such and not about where they lead.
    hostile("symbolic link inside", { "node/again", 0, AE_IFLNK, "ok", 0777 });
    hostile("hard link", { "node/again", 0, AE_IFREG, "node/ok", 0644 });
    hostile("character device", { "node/null", 0, AE_IFCHR, {}, 0644 });
    hostile("fifo", { "node/fifo", 0, AE_IFIFO, {}, 0644 });
    // hostile() has already put node/ok in the archive, so this second one meets an existing file.
    // It counts as a breach and does not replace the first.
    hostile("the same file twice", file("node/ok"));
    hostile("a name too long", file("node/" + QByteArray(1100, 'n')));
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so the name cannot be turned into text
    // without loss.
    hostile("not UTF-8", file("node/\xff\xfe"));
    QTest::newRow("empty archive") << Members {} << 4096 << qint64(100) << refused << QStringList {};
}

// Runs one row: write the archive, unpack it into an empty target folder beside it, then compare
// the fault and the whole tree. The archive lies outside the target, so it does not appear in that
// tree.
void TstReleaseUnpack::unpack()
{
    QFETCH(Members, members);
    QFETCH(int, entryLimit);
    QFETCH(qint64, byteLimit);
    QFETCH(int, fault);
    QFETCH(QStringList, written);
    QTemporaryDir work;
    const QString archive = work.filePath(u"release.tar.gz"_s);
    QVERIFY(writeArchive(archive, members));
    QVERIFY(QDir().mkpath(work.filePath(u"target"_s)));
    const zarn_node::UnpackResult result
        = zarn_node::unpackArchive(archive, work.filePath(u"target"_s), { entryLimit, byteLimit });
    QCOMPARE(int(result.fault), fault);
    qint64 bytes = 0;
    QCOMPARE(tree(work.filePath(u"target"_s), &bytes), written);
    // Checked for refused rows as well, since a limit has to hold while data is being written and
    // not just in the final verdict.
    QVERIFY(bytes <= byteLimit);
    QVERIFY(!QFileInfo::exists(u"/tmp/zarn-unpack-escape"_s));
    QVERIFY(!QFileInfo::exists(work.filePath(u"zarn-unpack-escape"_s)));
    // The top folder and the byte count are compared for complete releases only; the byte count
    // must equal what the files on disk add up to.
    if (fault == int(UnpackFault::None)) {
        QCOMPARE(result.top, u"node"_s);
        QCOMPARE(result.bytes, bytes);
    }
}

void TstReleaseUnpack::ownerOnly()
{
    QTemporaryDir work;
    const QString archive = work.filePath(u"release.tar.gz"_s);
    Member daemon = file("node/bin/ridor");
    daemon.perm = 04755; // set-user-id and world bits go
    QVERIFY(writeArchive(archive, { dir("node/"), dir("node/bin/"), daemon, file("node/lib/x.so") }));
    const zarn_node::UnpackResult result = zarn_node::unpackArchive(archive, work.path());
    QCOMPARE(int(result.fault), int(UnpackFault::None));
    const auto mode = [&work](const QString &name) {
        return QFileInfo(work.filePath(name)).permissions()
            & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser); // the owner's bits, as seen by this user
    };
    // Group and other bits are left in by mode(), so one that survived makes the comparison fail.
    // The owner's execute bit follows the archive: 04755 becomes 0700 for the daemon, while 0644
    // becomes 0600 for the library.
    const QFile::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QCOMPARE(mode(u"node"_s), folder);
    QCOMPARE(mode(u"node/bin"_s), folder);
    QCOMPARE(mode(u"node/lib"_s), folder);
    QCOMPARE(mode(u"node/bin/ridor"_s), folder);
    QCOMPARE(mode(u"node/lib/x.so"_s), QFile::ReadOwner | QFile::WriteOwner);
}

void TstReleaseUnpack::damagedArchives_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::newRow("not an archive") << QByteArray("<html>moved</html>");
    QTest::newRow("cut short") << QByteArray("cut");
    QTest::newRow("empty file") << QByteArray();
}

void TstReleaseUnpack::damagedArchives()
{
    QFETCH(QByteArray, damage);
    QTemporaryDir work;
    const QString archive = work.filePath(u"release.tar.gz"_s);
    QVERIFY(writeArchive(archive, { dir("node/"), file("node/zeros", 4 << 20) }));
    QFile bytes(archive);
    QVERIFY(bytes.open(QIODevice::ReadWrite));
    // "cut" is a keyword and not content: the valid archive loses its second half, so the gzip
    // stream breaks off. The other rows empty the file and write their bytes in its place; the
    // empty row leaves a file of length 0.
    if (damage == "cut") {
        QVERIFY(bytes.resize(bytes.size() / 2));
    } else {
        QVERIFY(bytes.resize(0));
        bytes.write(damage);
    }
    bytes.close();
    QVERIFY(QDir().mkpath(work.filePath(u"target"_s)));
    const zarn_node::UnpackResult result = zarn_node::unpackArchive(archive, work.filePath(u"target"_s));
    QCOMPARE(int(result.fault), int(UnpackFault::Unreadable));
}

void TstReleaseUnpack::refusalTexts_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<int>("entryLimit");
    QTest::addColumn<qint64>("byteLimit");
    QTest::addColumn<QString>("text"); // why the release is refused; empty: it is not

    const QString tooMany = u"Archiv uzlu má příliš mnoho souborů a složek."_s;
    const QString fileTooLarge = u"Soubor v archivu uzlu je příliš velký."_s;
    const QString allTooLarge = u"Soubory v archivu uzlu jsou dohromady příliš velké."_s;
    const QString forbidden = u"Archiv uzlu obsahuje nepovolené cesty nebo odkazy."_s;
    const UnpackLimits release;
    // The folder and 100,000 files make 100,001 members. The files hold no data, so only the
    // number of entries can break the release's own limits.
    Members crowd { dir("node/") };
    for (int index = 0; index < 100000; ++index)
        crowd.append(file("node/f" + QByteArray::number(index), 0));
    QTest::newRow("100,000 members") << crowd << release.entries << release.bytes << tooMany;
    QTest::newRow("one member too many") << Members { file("node/a"), file("node/b"), file("node/c") } << 2
                                         << qint64(100) << tooMany;
    QTest::newRow("a file beyond the whole limit")
        << Members { file("node/a"), file("node/big", 2000) } << 4096 << qint64(1500) << fileTooLarge;
    QTest::newRow("files together beyond the limit")
        << Members { file("node/a", 600), file("node/b", 600), file("node/c", 600) } << 4096 << qint64(1500)
        << allTooLarge;
    QTest::newRow("a link") << Members { file("node/a"), { "node/escape", 0, AE_IFLNK, "/etc/passwd", 0777 } } << 4096
                            << qint64(100) << forbidden;
    // Both limits are met exactly, 2 entries and 1200 bytes, so this row also pins that reaching a
    // limit is not a refusal.
    QTest::newRow("a release within the limits")
        << Members { file("node/a", 600), file("node/b", 600) } << 2 << qint64(1200) << QString();
}

void TstReleaseUnpack::refusalTexts()
{
    QFETCH(Members, members);
    QFETCH(int, entryLimit);
    QFETCH(qint64, byteLimit);
    QFETCH(QString, text);
    QTemporaryDir work;
    const QString archive = work.filePath(u"release.tar.gz"_s);
    QVERIFY(writeArchive(archive, members));
    QVERIFY(QDir().mkpath(work.filePath(u"target"_s)));
    const zarn_node::UnpackResult result
        = zarn_node::unpackArchive(archive, work.filePath(u"target"_s), { entryLimit, byteLimit });
    // No translator is installed in this program, so the fault's text reads as its Czech source
    // string and can be compared with the literals above.
    QCOMPARE(zarn_node::unpackFaultText(result.fault).toString(), text);
}

QTEST_APPLESS_MAIN(TstReleaseUnpack)

#include "tst_releaseunpack.moc"
