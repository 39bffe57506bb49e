#pragma once

#include <QByteArray>
#include <QString>

// The one rule every voice clip passes, whether recorded, imported as MP3,
// sealed into a payment or received: a small Ogg, MPEG-4 audio or MP3 file,
// the MP3 a clean run of Layer III frames of at most 30 seconds. Clips are
// never decoded: only signatures and frame headers are read.
namespace zarn_voice {

inline constexpr qsizetype minimumSize = 129;
inline constexpr qsizetype maximumMp3Size = 512000;
inline constexpr qsizetype maximumRecordingSize = 256000; // "ogg" and "m4a"
inline constexpr qint64 maximumDurationMs = 30000;

// Whether `data` is acceptable media of the exactly spelled, lower-case
// format name "ogg", "m4a" or "mp3".
bool validMedia(const QByteArray &data, const QString &format);

// Walks the MP3 frames; true when `data` is an acceptable MP3, and then the
// duration in milliseconds, rounded up, goes to `durationMs` when given. On
// false `durationMs` is left untouched.
bool mp3Duration(const QByteArray &data, qint64 *durationMs);

} // namespace zarn_voice
