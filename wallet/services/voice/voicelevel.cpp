/*
 * Finds the peak of raw audio: the sample format picks a type and a scale to -1..1, and one shared
 * loop does the rest.
 */
#include "services/voice/voicelevel.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarn_voice {

namespace {

template<typename Sample, typename Scale>
double peakOf(const QByteArray &block, Scale scale)
{
    double peak = 0;
    // Rounds down, so a trailing partial sample is ignored: 5 bytes of Int16 hold 2 samples.
    const qsizetype count = block.size() / qsizetype(sizeof(Sample));
    const char *bytes = block.constData();
    for (qsizetype i = 0; i < count; ++i) {
        Sample sample;
        // Copied out because the bytes need not be aligned for Sample.
        std::memcpy(&sample, bytes + i * qsizetype(sizeof(Sample)), sizeof(Sample));
        const double value = scale(sample);
        // Float input can hold NaN or infinity, which must not set the peak.
        if (std::isfinite(value))
            peak = std::max(peak, std::abs(value));
    }
    // Float samples may exceed full scale.
    return std::min(peak, 1.0);
}

} // namespace

double peakLevel(const QByteArray &block, SampleFormat format)
{
    switch (format) {
    case SampleFormat::UInt8:
        // Unsigned silence lies at 128, so 0 gives -1 and 192 gives 0.5.
        return peakOf<quint8>(block, [](quint8 s) { return (double(s) - 128.0) / 128.0; });
    case SampleFormat::Int16:
        return peakOf<qint16>(block, [](qint16 s) { return double(s) / 32768.0; });
    case SampleFormat::Int32:
        return peakOf<qint32>(block, [](qint32 s) { return double(s) / 2147483648.0; });
    case SampleFormat::Float:
        return peakOf<float>(block, [](float s) { return double(s); });
    default:
        return 0;
    }
}

} // namespace zarn_voice
