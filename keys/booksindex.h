#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// The rules of the wallet books index "books.json" and of the files around
// it, free of any wallet core or event loop.
namespace zarn_books {

// The id of the wallet that lives in the data folder itself.
inline const QString originalId = QStringLiteral("original");
// The wallet keys file whose presence marks a folder as holding a wallet.
inline const QString keysFile = QStringLiteral("zarn.keys");
inline const QString indexFile = QStringLiteral("books.json");
inline const QString lockFile = QStringLiteral("books.lock");
// Read limits: the index, and a wallet keys file or its backup copy.
inline constexpr qint64 indexLimit = 1048576;
inline constexpr qint64 keysLimit = 4194304;
// The most characters of own words that a book accepts.
inline constexpr qsizetype wordsLimit = 2048;

// "original", or "book-" followed by 6 to 32 ASCII letters or digits.
bool validId(const QString &id);
// A main-network address: the network's leading character and 94 more
// base58 characters.
bool validAddress(const QString &address);

struct Index
{
    // Version 1, a non-empty books array, valid and unique ids and
    // addresses, and an active id among them.
    bool trusted = false;
    QString active;
    QJsonArray books;
};

// Parses the bytes of an index; whether the active book's folder holds a
// wallet is for the caller to check.
Index parseIndex(const QByteArray &bytes);
// The compact, key-sorted form of an index.
QByteArray serializeIndex(const QJsonArray &books, const QString &active);

// The file's bytes when it could be read whole within `limit`; empty for a
// missing, unreadable, too large or empty file alike.
QByteArray readFile(const QString &path, qint64 limit);
// Writes `data` through an atomic save file readable by the owner only; the
// target keeps its old content unless everything was written and committed.
bool privateWrite(const QString &path, const QByteArray &data);

// Unicode normalisation form C, then trimmed with inner white space runs
// made single spaces.
QString normalizeWords(const QString &words);
// The words of a simplified text, split at spaces.
qsizetype wordCount(const QString &words);
// Whether a folder (canonical path, empty when it does not exist) lies in
// the data folder (canonical path) or below it.
bool insideFolder(const QString &folder, const QString &dataFolder);

} // namespace zarn_books
