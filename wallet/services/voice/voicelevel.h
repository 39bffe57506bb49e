#pragma once

#include <QByteArray>

namespace zarn_voice {

// How the samples of raw audio are stored, as the sound input gives them.
enum class SampleFormat { Unknown, UInt8, Int16, Int32, Float };

// The loudest sample of a block of raw audio as a share of full scale,
// 0 to 1, whatever the channel count. An unknown sample format or a block
// without a whole sample gives 0.
double peakLevel(const QByteArray &block, SampleFormat format);

} // namespace zarn_voice
