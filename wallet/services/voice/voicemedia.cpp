/*
 * Accepts or refuses voice clips by their bytes alone. validMedia checks the size, then the
 * opening signature of Ogg and MPEG-4 data, and hands MP3 data to mp3Duration. That steps from
 * frame header to frame header, requires the frames to fill the space between the optional tags
 * exactly, and adds up their samples for the duration.
 */
#include "services/voice/voicemedia.h"

namespace zarn_voice {
namespace {

// MPEG audio Layer III header tables (ISO/IEC 11172-3, 13818-3; MPEG-2.5
// reuses the MPEG-2 bit rates at a quarter of the MPEG-1 sample rates).
constexpr int rates[3] = { 44100, 48000, 32000 };
// Bit rates in kbit/s by header index. Index 15 has no entry, so it must be refused before the
// lookup.
constexpr int br1[15] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
constexpr int br2[15] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };

quint8 byteAt(const QByteArray &data, qsizetype index)
{
    return static_cast<quint8>(data.at(index));
}

} // namespace

bool validMedia(const QByteArray &data, const QString &format)
{
    const bool mp3 = format == QLatin1String("mp3");
    if (data.size() < minimumSize || data.size() > (mp3 ? maximumMp3Size : maximumRecordingSize))
        return false;
    if (format == QLatin1String("ogg"))
        return data.startsWith("OggS");
    if (format == QLatin1String("m4a"))
        return data.mid(4, 4) == "ftyp";
    if (mp3)
        return mp3Duration(data, nullptr);
    return false;
}

bool mp3Duration(const QByteArray &data, qint64 *durationMs)
{
    const qsizetype size = data.size();
    if (size < minimumSize || size > maximumMp3Size)
        return false;

    qsizetype start = 0;
    if (data.startsWith("ID3")) {
        const quint8 major = byteAt(data, 3);
        if (major < 2 || major > 4 || byteAt(data, 4) == 0xFF)
            return false;
        qint64 tagSize = 0;
        for (int i = 6; i < 10; ++i) {
            if (byteAt(data, i) >= 0x80)
                return false;
            // Each byte carries seven bits: 0, 0, 2, 1 give 2 * 128 + 1 = 257, and with the
            // 10-byte header the audio starts at 267.
            tagSize = (tagSize << 7) | byteAt(data, i);
        }
        start = tagSize + 10;
        // This flag announces a 10-byte footer, which the tag size does not count.
        if (major == 4 && (byteAt(data, 5) & 0x10))
            start += 10;
        if (start >= size)
            return false;
    }
    qsizetype end = size;
    // The minimum size of 129 keeps this offset above zero.
    if (data.mid(size - 128, 3) == "TAG")
        end = size - 128;
    if (start >= end || end - start <= 3)
        return false;

    qsizetype pos = start;
    int firstRate = 0;
    int firstVersion = -1;
    qint64 samples = 0;
    while (true) {
        const quint8 h0 = byteAt(data, pos);
        const quint8 h1 = byteAt(data, pos + 1);
        const quint8 h2 = byteAt(data, pos + 2);
        // Needs eleven set sync bits and the layer code 1, Layer III.
        if (h0 != 0xFF || (h1 & 0xE0) != 0xE0 || ((h1 >> 1) & 3) != 1)
            return false;
        const int version = (h1 >> 3) & 3;
        if (version == 1)
            return false;
        const int rateIndex = (h2 >> 2) & 3;
        const int bitrateIndex = h2 >> 4;
        if (rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15)
            return false;
        const bool mpeg1 = version == 3;
        const int rate = rates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
        const int kbits = mpeg1 ? br1[bitrateIndex] : br2[bitrateIndex];
        // At 128 kbit/s and 44100 Hz an MPEG-1 frame has 144000 * 128 / 44100 = 417 bytes, or 418
        // with the padding bit.
        const qsizetype length = qsizetype(mpeg1 ? 144000 : 72000) * kbits / rate + ((h2 >> 1) & 1);
        if (length < 4 || length > end - pos)
            return false;
        if (firstVersion < 0) {
            firstVersion = version;
            firstRate = rate;
        } else if (version != firstVersion || rate != firstRate) {
            // The bit rate may change between frames, but one sample rate is needed to turn the
            // total into a duration.
            return false;
        }
        samples += mpeg1 ? 1152 : 576;
        // Multiplied out to avoid rounding: at 44100 Hz, 1148 MPEG-1 frames pass and 1149 exceed
        // 30 seconds.
        if (samples * 1000 > qint64(rate) * maximumDurationMs)
            return false;
        pos += length;
        if (pos >= end) {
            if (durationMs)
                *durationMs = (samples * 1000 + rate - 1) / rate;
            return true;
        }
        // Fewer than four bytes cannot hold another header, and reading on could pass the end of
        // the data.
        if (end - pos <= 3)
            return false;
    }
}

} // namespace zarn_voice
