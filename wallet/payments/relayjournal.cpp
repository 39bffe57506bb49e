#include "payments/relayjournal.h"

#include "payments/splitpayment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace zarn_journal {

bool write(const QString &path, const QJsonObject &record)
{
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (bytes.size() > sizeLimit)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file gets the permissions before any byte of the record;
    // the rename at commit keeps them.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

Journal read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly) || file.size() > sizeLimit)
        return { Outcome::Unreadable, {} };
    // One byte over the limit is asked for, so that a file that grew since
    // the size check is refused too.
    const QByteArray bytes = file.read(sizeLimit + 1);
    if (bytes.size() > sizeLimit)
        return { Outcome::Unreadable, {} };
    return { Outcome::Read, QJsonDocument::fromJson(bytes).object() };
}

bool trusted(const QJsonObject &record, const QString &address)
{
    const QJsonValue owner = record.value(QLatin1String("owner"));
    const QJsonValue metadata = record.value(QLatin1String("metadata"));
    if (!owner.isString() || owner.toString() != address || address.isEmpty())
        return false;
    if (!metadata.isString() || metadata.toString().isEmpty())
        return false;
    return !record.contains(QLatin1String("parts")) || zarn_split::validJournal(record);
}

bool remove(const QString &path)
{
    return QFile::remove(path) || !QFileInfo(path).exists();
}

qint64 retryDelay(int failures)
{
    if (failures <= 1)
        return 60;
    if (failures == 2)
        return 120;
    return 240;
}

} // namespace zarn_journal
