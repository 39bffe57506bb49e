#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace zarn_voice {

// The loudest sample of a block of raw audio as a share of full scale,
// 0 to 1, whatever the channel count. An unknown sample format or a block
// without a whole sample gives 0.
double peakLevel(const QByteArray &block, QAudioFormat::SampleFormat format);

} // namespace zarn_voice
