/*
 * Loads scripture editions from the program's resources as JSON maps and keeps the reading place
 * in the settings. The two are independent: no edition is cached between calls, and a place is
 * stored without reference to an edition.
 */
#include "biblereader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

const QString placeKey = QStringLiteral("bible/readingPlace");
// The editions are a few hundred kilobytes; anything far larger is not one.
constexpr qint64 maxEditionBytes = 16 * 1024 * 1024;

} // namespace

BibleReader::BibleReader(QObject *parent)
    : QObject(parent)
{
}

BibleReader::~BibleReader() = default;

QVariantMap BibleReader::edition(const QString &language) const
{
    // The code becomes part of a resource path, so just these three values pass.
    if (language != QLatin1String("cs") && language != QLatin1String("en") && language != QLatin1String("de"))
        return {};
    QFile file(QStringLiteral(":/biblia/") + language + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxEditionBytes)
        return {};
    // Malformed JSON gives a null document, which is no object and so ends as an empty map.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(maxEditionBytes));
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

QPoint BibleReader::savedPlace() const
{
    return QSettings().value(placeKey, QPoint(1, 0)).toPoint();
}

void BibleReader::remember(int book, int chapter)
{
    QSettings().setValue(placeKey, QPoint(book, chapter));
}

QString BibleReader::assetBase() const
{
    return QStringLiteral("qrc:/biblia/");
}
