// libFuzzer target for the attachment envelope decoder: the first byte picks
// the format name the plaintext came with, the rest is the opened plaintext.
// decode() must not crash, must refuse with the empty record, and whatever
// it accepts must hold a valid text or a valid clip and survive encode().
#include "fuzzcheck.h"
#include "services/inbox/attachment.h"
#include "services/voice/voicemedia.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString formats[]
        = { QStringLiteral("payment-v1"), QStringLiteral("ogg"), QStringLiteral("m4a"), QStringLiteral("mp3") };
    const QString format = formats[data[0] % 4];
    const QByteArray plaintext(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const zarn_attachment::Decoded decoded = zarn_attachment::decode(plaintext, format);
    if (!decoded.ok) {
        zarn_fuzz::check(decoded.text.isEmpty() && decoded.format.isEmpty() && decoded.audio.isEmpty());
        return 0;
    }
    zarn_fuzz::check(decoded.text.isEmpty() || zarn_attachment::validText(decoded.text));
    zarn_fuzz::check(decoded.audio.isEmpty() == decoded.format.isEmpty());
    zarn_fuzz::check(decoded.audio.isEmpty() || zarn_voice::validMedia(decoded.audio, decoded.format));
    zarn_fuzz::check(!decoded.text.isEmpty() || !decoded.audio.isEmpty());

    // What was accepted encodes again and decodes to the same parts.
    QJsonObject attachment;
    if (!decoded.text.isEmpty())
        attachment.insert(QStringLiteral("text"), decoded.text);
    if (!decoded.audio.isEmpty()) {
        attachment.insert(QStringLiteral("format"), decoded.format);
        attachment.insert(QStringLiteral("data"), QString::fromLatin1(decoded.audio.toBase64()));
    }
    const zarn_attachment::Encoded encoded = zarn_attachment::encode(attachment);
    zarn_fuzz::check(encoded.ok);
    const zarn_attachment::Decoded again = zarn_attachment::decode(encoded.payload, encoded.format);
    zarn_fuzz::check(again.ok && again.text == decoded.text && again.format == decoded.format && again.audio == decoded.audio);
    return 0;
}
