#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The plaintext of a payment attachment. A clip without text travels as the
// raw media file under its own format name; anything with text travels as a
// small JSON envelope named "payment-v1":
//   {"audio":{"data":"<base64>","format":"ogg"},"text":"...","version":1}
// with "audio" optional. The functions are pure: the callers choose the texts
// they show for a refusal.
namespace zarn_attachment {

extern const QString EnvelopeFormat; // "payment-v1"

inline constexpr qsizetype maximumEnvelopeSize = 704000;
inline constexpr qsizetype maximumTextBytes = 4096; // UTF-8

struct Encoded
{
    QString format;
    QByteArray payload;
    bool ok = false;
};

struct Decoded
{
    QString text;
    QString format;
    QByteArray audio;
    bool ok = false;
};

// A message: not blank, at most 4096 bytes of UTF-8 that decode back to the
// same text, and no control character other than TAB, LF and CR.
bool validText(const QString &text);

// From the send form's {"text", "format", "data" (Base64)} to the plaintext
// to seal and its format name; the empty record when refused.
Encoded encode(const QJsonObject &attachment);

// From an opened plaintext and the format name that came with it to its text
// and clip; the empty record when refused.
Decoded decode(const QByteArray &plaintext, const QString &format);

} // namespace zarn_attachment
