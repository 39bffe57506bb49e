/*
 * Reads and writes the JSON index of books, with stateless helpers for its files, paths and word
 * lists. Parsing is all or nothing: one bad entry makes the whole index untrusted and leaves its
 * book list empty. File reads and parsing report failure through an empty or untrusted result, so
 * callers must look at that before using the content.
 */
#include "booksindex.h"

#include "common/zarnmainnet.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace zarn_books {

bool validId(const QString &id)
{
    // Anchored at the very end: "$" alone would let a trailing line break
    // through.
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("book-[A-Za-z0-9]{6,32}")));
    return id == originalId || safe.match(id).hasMatch();
}

bool validAddress(const QString &address)
{
    return zarn_mainnet::isMainnetAddress(address);
}

Index parseIndex(const QByteArray &bytes)
{
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QJsonArray books = root.value(QLatin1String("books")).toArray();
    Index index;
    index.active = root.value(QLatin1String("active")).toString();
    // Malformed JSON ends up here as an empty object, whose version reads as 0, so it needs no
    // check of its own.
    bool trusted = root.value(QLatin1String("version")).toInt(0) == 1 && !books.isEmpty();
    QSet<QString> ids;
    QSet<QString> addresses;
    for (const QJsonValue &value : books) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QLatin1String("id")).toString();
        const QString address = entry.value(QLatin1String("address")).toString();
        if (!validId(id) || !validAddress(address) || ids.contains(id) || addresses.contains(address))
            trusted = false;
        ids.insert(id);
        addresses.insert(address);
    }
    // The active id stays filled in even when trust is refused.
    index.trusted = trusted && ids.contains(index.active);
    if (index.trusted)
        index.books = books;
    return index;
}

QByteArray serializeIndex(const QJsonArray &books, const QString &active)
{
    const QJsonObject root {
        { QStringLiteral("version"), 1 },
        { QStringLiteral("active"), active },
        { QStringLiteral("books"), books },
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray readFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte past the limit tells a full file from an oversized one: with limit 10, an 11-byte
    // file yields 11 bytes and is refused. An empty file returns the same as a failure.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError || !file.atEnd())
        return {};
    return bytes;
}

bool privateWrite(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Permissions are narrowed before any data is written, and the target is replaced only on
    // commit.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString normalizeWords(const QString &words)
{
    // Composing first makes both spellings of an accented letter equal.
    return words.normalized(QString::NormalizationForm_C).simplified();
}

qsizetype wordCount(const QString &words)
{
    return words.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

bool insideFolder(const QString &folder, const QString &dataFolder)
{
    if (folder.isEmpty() || dataFolder.isEmpty())
        return false;
    // The slash keeps "/data2" out of "/data". Only text is compared, so both paths must already
    // be in the same clean form.
    return folder == dataFolder || folder.startsWith(dataFolder + QLatin1Char('/'));
}

} // namespace zarn_books
