/*
 * Unpacks a tar archive, plain or gzip-compressed, into an existing directory in one forward pass.
 * unpackArchive checks the name, type and size in each header before it creates the entry, makes
 * missing parents with makeDirectories and copies the data blocks through writeAll. Paths are
 * resolved relative to one open directory descriptor. The first fault ends the run, and what was
 * written until then stays on disk.
 */
#include "releaseunpack.h"

#include "noderules.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn_node {

namespace {

// libarchive reads the file in blocks of this size.
constexpr size_t readBlock = 1 << 20;

// As the deleter of a unique_ptr this frees the reader on each early return.
struct ArchiveFree
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};

// Owns one descriptor and closes it on scope exit; -1 stands for a failed open. Copying is deleted
// because two owners would close the same number twice.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

// Creates the directories of `path` (relative to `root`) that are missing.
// Only directories this unpacking made can lie on the way: the target starts
// empty and no link is ever written.
bool makeDirectories(int root, const QByteArray &path)
{
    QByteArray sofar;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty())
            continue;
        // The path grows by one component per turn: "a/b/c" makes "a", then "a/b", then "a/b/c".
        // Empty parts from doubled or trailing slashes were skipped.
        sofar += sofar.isEmpty() ? part : '/' + part;
        if (::mkdirat(root, sofar.constData(), 0700) == 0)
            continue;
        struct stat info
        {
        };
        // EEXIST alone does not prove a directory, as a file or link of that name reports it too.
        // AT_SYMLINK_NOFOLLOW looks at the entry itself, so a link to a directory also fails.
        if (errno != EEXIST || ::fstatat(root, sofar.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}

bool writeAll(int fd, const char *data, size_t size, qint64 offset)
{
    while (size > 0) {
        // pwrite may take fewer bytes than asked, hence the loop. The explicit offset leaves gaps
        // between the blocks of a sparse file unwritten.
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure, since retrying it could loop forever.
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
        offset += written;
    }
    return true;
}

} // namespace

StatusText unpackFaultText(UnpackFault fault)
{
    // QT_TRANSLATE_NOOP only marks a literal for the translation tools and returns it unchanged,
    // so the context here must match the one in the macros below.
    const auto text = [](const char *source) { return StatusText("ZarnNodeHost", source); };
    switch (fault) {
    case UnpackFault::None:
    case UnpackFault::Cancelled:
        return {};
    case UnpackFault::Unreadable:
        return text(QT_TRANSLATE_NOOP("ZarnNodeHost", "Ověřený archiv uzlu nelze přečíst."));
    case UnpackFault::Refused:
        return text(QT_TRANSLATE_NOOP("ZarnNodeHost", "Archiv uzlu obsahuje nepovolené cesty nebo odkazy."));
    case UnpackFault::TooManyEntries:
        return text(QT_TRANSLATE_NOOP("ZarnNodeHost", "Archiv uzlu má příliš mnoho souborů a složek."));
    case UnpackFault::FileTooLarge:
        return text(QT_TRANSLATE_NOOP("ZarnNodeHost", "Soubor v archivu uzlu je příliš velký."));
    case UnpackFault::TotalTooLarge:
        return text(QT_TRANSLATE_NOOP("ZarnNodeHost", "Soubory v archivu uzlu jsou dohromady příliš velké."));
    case UnpackFault::WriteFailed:
        return text(QT_TRANSLATE_NOOP("ZarnNodeHost", "Ověřený archiv uzlu se nepodařilo rozbalit."));
    }
    return {};
}

UnpackResult unpackArchive(
    const QString &archivePath, const QString &target, const UnpackLimits &limits, const std::atomic<bool> *cancel)
{
    UnpackResult result;
    // The returned copy carries the counts reached so far beside the fault. Its `top` is still
    // empty, because that is set only at the very end.
    const auto failed = [&result](UnpackFault fault) {
        result.fault = fault;
        return result;
    };
    // Later creations go through this descriptor, so renaming the target path meanwhile does not
    // redirect them. O_NOFOLLOW refuses a target that is itself a link.
    const Descriptor root(
        ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd < 0)
        return failed(UnpackFault::WriteFailed);

    std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    // Only tar, plain or compressed by a library libarchive links: a filter
    // that would run an outside program is never registered.
    archive_read_support_format_tar(reader.get());
    // libarchive answers ARCHIVE_WARN when it would fall back to an external gzip program, so
    // anything but ARCHIVE_OK ends here. Formats and filters have to be registered before the file
    // is opened.
    if (archive_read_support_filter_gzip(reader.get()) != ARCHIVE_OK
        || archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), readBlock)
            != ARCHIVE_OK)
        return failed(UnpackFault::Unreadable);

    QString top;
    int seen = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        if (cancel && cancel->load())
            return failed(UnpackFault::Cancelled);
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        // Warnings are tolerated; ARCHIVE_FAILED and ARCHIVE_FATAL lie below ARCHIVE_WARN.
        if (next < ARCHIVE_WARN)
            return failed(UnpackFault::Unreadable);
        // Counted before the entry is examined: with a limit of 4096 the 4097th header stops the
        // run.
        if (++seen > limits.entries)
            return failed(UnpackFault::TooManyEntries);
        const char *rawName = archive_entry_pathname(entry);
        const QByteArray path(rawName ? rawName : "");
        const QString name = QString::fromUtf8(path);
        // Bytes that are not valid UTF-8 change in the round trip and are refused, so the name
        // that was checked is exactly the one used on disk. Hard links need their own test because
        // they can carry the type of a regular file.
        if (name.toUtf8() != path || !safeArchiveName(name, top) || archive_entry_hardlink(entry))
            return failed(UnpackFault::Refused);

        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            if (!makeDirectories(root.fd, path))
                return failed(UnpackFault::WriteFailed);
            ++result.entries;
            continue;
        }
        if (type != AE_IFREG || path.endsWith('/'))
            return failed(UnpackFault::Refused);
        // The header tells the size before any data: an entry that would break
        // the limit stops the unpacking here, with nothing of it written.
        const qint64 size = archive_entry_size(entry);
        if (!archive_entry_size_is_set(entry) || size < 0 || size > limits.bytes)
            return failed(UnpackFault::FileTooLarge);
        // Subtracting avoids an overflowing sum, and result.bytes never exceeds the limit. With a
        // limit of 100 and 70 used, a file of 40 is refused because only 30 remain.
        if (size > limits.bytes - result.bytes)
            return failed(UnpackFault::TotalTooLarge);
        const qsizetype slash = path.lastIndexOf('/');
        // An archive need not list its directories, so missing parents are made here; they do not
        // add to `entries`.
        if (slash > 0 && !makeDirectories(root.fd, path.left(slash)))
            return failed(UnpackFault::WriteFailed);
        // Only the owner's execute bit is taken over: 0755 becomes 0700 and 0644 becomes 0600.
        const mode_t mode = 0600 | (archive_entry_perm(entry) & 0100);
        const Descriptor file(
            ::openat(root.fd, path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        // With O_EXCL an existing name gives EEXIST, which here points to a repeated entry rather
        // than a disk fault.
        if (file.fd < 0)
            return failed(errno == EEXIST ? UnpackFault::Refused : UnpackFault::WriteFailed);
        for (;;) {
            if (cancel && cancel->load())
                return failed(UnpackFault::Cancelled);
            const void *block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(reader.get(), &block, &length, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read < ARCHIVE_WARN)
                return failed(UnpackFault::Unreadable);
            // A block beyond the size the header declared is a lie about it.
            if (offset < 0 || qint64(length) > size - offset)
                return failed(UnpackFault::FileTooLarge);
            if (!writeAll(file.fd, static_cast<const char *>(block), length, offset))
                return failed(UnpackFault::WriteFailed);
        }
        // Sparse members end in a hole that no block wrote.
        if (::ftruncate(file.fd, size) != 0)
            return failed(UnpackFault::WriteFailed);
        result.bytes += size;
        ++result.entries;
    }
    // An archive without entries has no top directory to report, so it does not count as a
    // success.
    if (seen == 0)
        return failed(UnpackFault::Refused);
    result.top = top;
    return result;
}

} // namespace zarn_node
