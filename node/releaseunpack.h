#pragma once

#include "common/statustext.h"

#include <QString>

#include <atomic>

// Unpacking a node release archive in one pass: each entry's header is
// checked before a byte of it reaches the disk, so an archive that breaks a
// rule or a limit stops at that entry. A small archive that expands to
// gigabytes writes at most the limit, never the gigabytes.
//
// Only regular files and directories below one shared top directory are
// written; names follow the listing rules (zarn_node::safeArchiveName).
// Links, devices and repeated files are refused, never resolved. Everything
// is written owner-only (directories 0700, files 0600 or 0700), with
// O_NOFOLLOW and O_EXCL, into a target folder that must be empty.
namespace zarn_node {

struct UnpackLimits
{
    int entries = 4096; // as the listing limit
    qint64 bytes = 536870912; // 512 MiB of regular files in all
};

enum class UnpackFault {
    None,
    Unreadable, // not an archive, damaged, or cut short
    Refused, // a name or type the rules do not allow
    TooManyEntries, // more entries than the limit
    FileTooLarge, // one file beyond the byte limit by itself, or beyond the size its header declared
    TotalTooLarge, // the files together beyond the byte limit
    WriteFailed, // the target folder refused a directory or a file
    Cancelled,
};

struct UnpackResult
{
    UnpackFault fault = UnpackFault::None;
    QString top; // the shared top directory, on success
    int entries = 0; // entries written
    qint64 bytes = 0; // bytes of regular files written
};

// Why the node host refuses a release that ended in the fault, for the
// user; empty for None and Cancelled.
StatusText unpackFaultText(UnpackFault fault);

// Blocking; runs on a worker thread. `cancel`, when given, is checked
// between blocks.
UnpackResult unpackArchive(const QString &archive,
    const QString &target,
    const UnpackLimits &limits = {},
    const std::atomic<bool> *cancel = nullptr);

} // namespace zarn_node
