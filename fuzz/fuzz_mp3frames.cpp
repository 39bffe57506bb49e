// libFuzzer target for the MP3 frame walk: whatever the bytes, mp3Duration()
// must not crash or read past the data, must leave the duration untouched
// when it refuses, and must agree with validMedia().
#include "services/voice/voicemedia.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fresh copy of exactly `size` bytes, so AddressSanitizer sees any read
    // past the end.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qint64 duration = -7;
    const bool accepted = zarn_voice::mp3Duration(bytes, &duration);
    if (accepted != zarn_voice::validMedia(bytes, QStringLiteral("mp3")))
        std::abort();
    if (accepted ? (duration <= 0 || duration > 30000) : duration != -7)
        std::abort();
    return 0;
}
