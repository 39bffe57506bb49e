#pragma once

#include <QByteArray>

// Builds MPEG audio Layer III test data: back-to-back frames whose headers
// are real and whose bodies are zero. version: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5.
namespace mp3frames {

inline int frameLength(int version, int rateIndex, int bitrateIndex, bool padding)
{
    static const int rates[3] = { 44100, 48000, 32000 };
    static const int br1[15] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static const int br2[15] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    const bool mpeg1 = version == 3;
    const int rate = rates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
    return (mpeg1 ? 144000 : 72000) * (mpeg1 ? br1[bitrateIndex] : br2[bitrateIndex]) / rate + (padding ? 1 : 0);
}

inline QByteArray frame(int version, int rateIndex, int bitrateIndex, bool padding = false, int layer = 1)
{
    const int length = (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        ? 417
        : frameLength(version, rateIndex, bitrateIndex, padding);
    QByteArray bytes(length, '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(0xE0 | (version << 3) | (layer << 1) | 1);
    bytes[2] = char((bitrateIndex << 4) | (rateIndex << 2) | (padding ? 2 : 0));
    bytes[3] = char(0xC4);
    return bytes;
}

inline QByteArray frames(int count, int version = 3, int rateIndex = 0, int bitrateIndex = 9)
{
    QByteArray bytes;
    const QByteArray one = frame(version, rateIndex, bitrateIndex);
    for (int i = 0; i < count; ++i)
        bytes += one;
    return bytes;
}

// An ID3v2 tag of `bodySize` zero bytes (synchsafe size), optionally with the
// version-4 footer flag and its 10-byte footer.
inline QByteArray id3v2(int major, int bodySize, bool footer = false)
{
    QByteArray tag("ID3");
    tag += char(major);
    tag += char(0);
    tag += char(footer ? 0x10 : 0);
    tag += char((bodySize >> 21) & 0x7F);
    tag += char((bodySize >> 14) & 0x7F);
    tag += char((bodySize >> 7) & 0x7F);
    tag += char(bodySize & 0x7F);
    tag += QByteArray(bodySize, '\0');
    if (footer)
        tag += QByteArray("3DI") + QByteArray(7, '\0');
    return tag;
}

inline QByteArray id3v1()
{
    return QByteArray("TAG") + QByteArray(125, ' ');
}

} // namespace mp3frames
