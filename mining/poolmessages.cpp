/*
 * Turns the pool's JSON into checked values. A job message is decoded field by field and refused
 * at the first failing check with a Czech reason; otherwise it becomes a MiningJob whose target is
 * the one rxShare() compares hashes with. Error and notice texts taken from the pool pass through
 * poolText() first. Only PoolFeedback keeps something between calls: the last block and holiday
 * hashes and the last receipt state, so that replies repeating the same news give no new notice.
 */
#include "poolmessages.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace zarn_pool {

namespace {

// Texts that only the pool supplies, in its feedback; listed here so that the
// interface's catalogue (context "Runtime") carries their translations.
[[maybe_unused]] constexpr const char *poolOnlyTexts[] = {
    QT_TRANSLATE_NOOP("Runtime", "Habemus blok! I viděl uzel, že hash je dobrý."),
    QT_TRANSLATE_NOOP("Runtime", "Tři králové přinesli své dary."),
    QT_TRANSLATE_NOOP("Runtime", "Padl ti anděl."),
};

const QRegularExpression &hexPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]*$"));
    return pattern;
}

const QRegularExpression &hashPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return pattern;
}

// Accepts a JSON number or a decimal string and gives 0 for anything else, so an odd height does
// not make a job invalid.
quint64 heightOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The bound is 2^64, the first value that no longer fits; converting a double outside the
        // range would be undefined. A fraction is cut off: 12.7 gives 12.
        return number >= 0 && number < 18446744073709551616.0 ? quint64(number) : 0;
    }
    bool ok = false;
    const quint64 parsed = value.toString().toULongLong(&ok);
    return ok ? parsed : 0;
}

} // namespace

QString poolText(const QString &text)
{
    return text.simplified().left(textLimit);
}

QByteArray fromHexStrict(const QString &text, int length)
{
    // Checked beforehand because QByteArray::fromHex skips characters it does not know and would
    // turn damaged text into shorter but plausible bytes.
    if (text.size() % 2 != 0 || !hexPattern().match(text).hasMatch())
        return {};
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (length != -1 && bytes.size() != length)
        return {};
    return bytes;
}

QString errorText(const QJsonValue &error)
{
    // A missing value, a number or an array with fewer than two elements ends as an empty text,
    // since the JSON conversions fall back to an empty string.
    QString text;
    if (error.isObject())
        text = error.toObject().value(QStringLiteral("message")).toString();
    else if (error.isArray())
        text = error.toArray().at(1).toString();
    else
        text = error.toString();
    return poolText(text);
}

RxJobCheck checkRxJob(const QJsonObject &message, const QString &genesis)
{
    RxJobCheck result;
    const QString algo = message.value(QStringLiteral("algo")).toString();
    // A job that names no algorithm is taken as rx/0.
    if (!algo.isEmpty() && algo != QLatin1String("rx/0")) {
        result.error = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool poslal nepodporovaný algoritmus."));
        return result;
    }
    const QByteArray blob = fromHexStrict(message.value(QStringLiteral("blob")).toString(), -1);
    const QByteArray seed = fromHexStrict(message.value(QStringLiteral("seed_hash")).toString(), 32);
    const QString jobId = message.value(QStringLiteral("job_id")).toString();
    const QByteArray target = fromHexStrict(message.value(QStringLiteral("target")).toString(), -1);
    // The seed is compared after decoding, so the pool may send it in upper case; a seed of the
    // wrong length is empty by now and cannot match. The minimum blob size guarantees that the
    // nonce bytes 39 to 42 exist.
    if (blob.size() < minimumBlobSize || QString::fromLatin1(seed.toHex()) != genesis
        || (target.size() != 4 && target.size() != 8) || jobId.isEmpty()) {
        result.error = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool poslal neplatný mining job."));
        return result;
    }
    const quint64 shareTarget = rxTarget(target);
    // Only eight zero bytes get here: a 4-byte target always has its lower half filled with ones.
    if (shareTarget == 0) {
        result.error = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool poslal nulový target."));
        return result;
    }
    result.job.blob = blob;
    result.job.seed = seed;
    result.job.jobId = jobId;
    result.job.target = shareTarget;
    result.job.height = heightOf(message.value(QStringLiteral("height")));
    result.job.valid = true;
    return result;
}

quint64 rxTarget(const QByteArray &bytes)
{
    if (bytes.size() == 8)
        return qFromLittleEndian<quint64>(bytes.constData());
    // The bytes ff ff 00 00 read as 0x0000FFFF and become 0x0000FFFFFFFFFFFF. Filling the lower
    // half with ones lets a hash pass whenever its upper 32 bits are at most the short target.
    if (bytes.size() == 4)
        return (quint64(qFromLittleEndian<quint32>(bytes.constData())) << 32) | 0xFFFFFFFFULL;
    return 0;
}

bool rxShare(const unsigned char *hash, quint64 target)
{
    // The caller must supply at least 32 bytes. A hash equal to the target counts as a share.
    return qFromLittleEndian<quint64>(hash + 24) <= target;
}

QList<PoolFeedback::Notice> PoolFeedback::take(const QJsonObject &feedback)
{
    QList<Notice> out;
    if (feedback.isEmpty())
        return out;
    // A missing member reads as an empty object, which announce() ignores.
    const QJsonObject block = feedback.value(QStringLiteral("confirmed_block")).toObject();
    announce(block, poolText(block.value(QStringLiteral("message")).toString()), lastConfirmedHash, out);
    const QJsonObject holiday = feedback.value(QStringLiteral("holiday_event")).toObject();
    const QString holidayText = poolText(
        holiday.value(QStringLiteral("messages")).toObject().value(QStringLiteral("cs")).toString());
    announce(holiday, holidayText, lastHolidayHash, out);

    const QString text = poolText(feedback.value(QStringLiteral("message")).toString());
    const QJsonObject receipts = feedback.value(QStringLiteral("receipts")).toObject();
    // Pending and queued receipts are summed, so one moving between the two states is no news.
    // With the text "ok", 3 confirmed, 1 pending and 2 queued the key is "ok|3|3".
    const qint64 waiting = receipts.value(QStringLiteral("pending")).toInteger()
        + receipts.value(QStringLiteral("queued")).toInteger();
    const QString key = text + QLatin1Char('|') + QString::number(receipts.value(QStringLiteral("confirmed")).toInteger())
        + QLatin1Char('|') + QString::number(waiting);
    if (!text.isEmpty() && key != lastReceipts)
        out.append({text, QString()});
    // Stored even when the text is empty, so the same text counts as new again after a reply
    // without one.
    lastReceipts = key;
    return out;
}

void PoolFeedback::announce(const QJsonObject &object, const QString &text, QString &key, QList<Notice> &out)
{
    const QString hash = object.value(QStringLiteral("hash")).toString();
    const QJsonValue heightValue = object.value(QStringLiteral("height"));
    // Stays -1, and so blocks the notice, when the height is missing, not a number, fractional or
    // outside 9e18 either way; that bound keeps the conversion within qint64.
    qint64 height = -1;
    if (heightValue.isDouble()) {
        const double number = heightValue.toDouble();
        if (std::floor(number) == number && number >= -9e18 && number <= 9e18)
            height = qint64(number);
    }
    if (height < 0 || !hashPattern().match(hash).hasMatch() || hash == key || text.isEmpty())
        return;
    // Taken over only after all checks pass, so an incomplete object does not hide a later
    // complete one with the same hash.
    key = hash;
    out.append({text, QStringLiteral("#%1").arg(height)});
}

} // namespace zarn_pool
