/*
 * Turns a send form into a payload with a format name, and such a payload back into text and clip.
 * encode() and decode() put text through validText() and Base64 clips through canonicalBase64()
 * and validMedia(), so both directions hold content to the same rules. The format name picks the
 * path: EnvelopeFormat means JSON, anything else a raw clip. Callers must look at ok first, since
 * a refusal is an empty record without a reason.
 */
#include "services/inbox/attachment.h"

#include "services/voice/voicemedia.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

namespace zarn_attachment {

const QString EnvelopeFormat = QStringLiteral("payment-v1");

namespace {

QString stringMember(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString(); // another JSON type reads as empty
}

// Strict, canonical Base64: the bytes only when re-encoding them gives the
// very same text, so line breaks, missing padding and the URL-safe alphabet
// are all refused.
std::optional<QByteArray> canonicalBase64(const QString &text)
{
    const QByteArray latin1 = text.toLatin1();
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(latin1, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // "TQ==" decodes to "M" and passes; "TQ" and "TR==" may decode to the same byte but re-encode
    // as "TQ==", so they are refused. Comparing with the original text also catches characters
    // that Latin-1 cannot hold.
    if (decoded.decoded.toBase64() != latin1 || QString::fromLatin1(latin1) != text)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

bool validText(const QString &text)
{
    if (text.trimmed().isEmpty()) // QChar::isSpace covers every Unicode space, line and paragraph separator
        return false;
    const QByteArray utf8 = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters, so "é" costs two. An unpaired surrogate has no
    // UTF-8 form, comes back changed and is refused.
    if (utf8.size() > maximumTextBytes || QString::fromUtf8(utf8) != text)
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

Encoded encode(const QJsonObject &attachment)
{
    const QString text = stringMember(attachment, QLatin1String("text"));
    const QString format = stringMember(attachment, QLatin1String("format"));
    const QString data = stringMember(attachment, QLatin1String("data"));
    // Presence counts, not content: a form with an empty "data" member must still pass the clip
    // checks and cannot go out as text alone.
    const bool carriesMedia
        = attachment.contains(QLatin1String("data")) || attachment.contains(QLatin1String("format"));

    if (carriesMedia) {
        const std::optional<QByteArray> media = canonicalBase64(data);
        if (!media || !zarn_voice::validMedia(*media, format))
            return {};
        if (text.isEmpty())
            return { format, *media, true };
    } else if (text.isEmpty()) {
        return {};
    }
    if (!validText(text))
        return {};

    QJsonObject envelope { { QStringLiteral("version"), 1 }, { QStringLiteral("text"), text } };
    if (carriesMedia)
        envelope.insert(QStringLiteral("audio"),
            QJsonObject { { QStringLiteral("format"), format }, { QStringLiteral("data"), data } });
    const QByteArray json = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    // Checked on the finished JSON because Base64 grows a clip by a third: 512000 bytes become
    // 682668 characters, leaving 21332 for the text and the JSON around it.
    if (json.size() > maximumEnvelopeSize)
        return {};
    return { EnvelopeFormat, json, true };
}

Decoded decode(const QByteArray &plaintext, const QString &format)
{
    if (format != EnvelopeFormat) {
        if (zarn_voice::validMedia(plaintext, format))
            return { QString(), format, plaintext, true };
        return {};
    }

    if (plaintext.size() > maximumEnvelopeSize || QString::fromUtf8(plaintext).toUtf8() != plaintext)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plaintext, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject envelope = document.object();

    const bool withAudio = envelope.contains(QLatin1String("audio"));
    // The exact count together with the required names refuses unknown members: an extra key
    // beside version and text makes 3 where 2 are expected.
    if (envelope.size() != (withAudio ? 3 : 2) || !envelope.contains(QLatin1String("version"))
        || !envelope.contains(QLatin1String("text")))
        return {};
    const QJsonValue version = envelope.value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() != 1.0)
        return {};
    const QJsonValue text = envelope.value(QLatin1String("text"));
    if (!text.isString() || !validText(text.toString()))
        return {};
    if (!withAudio)
        return { text.toString(), QString(), QByteArray(), true };

    const QJsonValue audioValue = envelope.value(QLatin1String("audio"));
    if (!audioValue.isObject())
        return {};
    const QJsonObject audio = audioValue.toObject();
    const QJsonValue audioFormat = audio.value(QLatin1String("format"));
    const QJsonValue audioData = audio.value(QLatin1String("data"));
    // An absent member is not a string, so two members that are both strings here can only be
    // format and data.
    if (audio.size() != 2 || !audioFormat.isString() || !audioData.isString())
        return {};
    const std::optional<QByteArray> media = canonicalBase64(audioData.toString());
    if (!media || !zarn_voice::validMedia(*media, audioFormat.toString()))
        return {};
    return { text.toString(), audioFormat.toString(), *media, true };
}

} // namespace zarn_attachment
