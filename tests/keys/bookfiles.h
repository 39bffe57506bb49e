#pragma once

// Files and index entries for the tests of the wallet books.

#include "common/zarnmainnet.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>

#include <sys/stat.h>

namespace zarn_test {

// A main-network address that differs from the others in its last character.
inline QString bookAddress(int n)
{
    return zarn_mainnet::founder.left(94) + QStringLiteral("23456789ABCDEFGH").at(n);
}

inline QJsonObject bookEntry(const QString &id, const QString &address)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("address"), address } };
}

inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The file's POSIX permission bits; -1 when it cannot be read.
inline int fileMode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace zarn_test
