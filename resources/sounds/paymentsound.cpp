// Writes the built-in payment notification sound: a two-note chime, 0.75 s of
// mono 16-bit PCM at 22050 Hz in a WAV file. Run at build time, so the
// sound is made from this description rather than kept as a binary.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int sampleRate = 22050;
constexpr int sampleCount = sampleRate * 3 / 4;
constexpr double pi = 3.14159265358979323846;

// One struck note: a quick rise, then an exponential decay, with a quieter
// octave partial for a bell-like colour.
double note(double t, double start, double frequency)
{
    const double local = t - start;
    if (local < 0)
        return 0;
    const double attack = std::min(1.0, local / 0.008);
    const double decay = std::exp(-local * 6.0);
    const double phase = 2 * pi * frequency * local;
    return attack * decay * (std::sin(phase) + 0.25 * std::sin(2 * phase));
}

void put16(std::vector<unsigned char> &out, unsigned value)
{
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

void put32(std::vector<unsigned char> &out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void putTag(std::vector<unsigned char> &out, const char *tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    const std::uint32_t dataBytes = sampleCount * 2;
    std::vector<unsigned char> wav;
    putTag(wav, "RIFF");
    put32(wav, 36 + dataBytes);
    putTag(wav, "WAVE");
    putTag(wav, "fmt ");
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1); // mono
    put32(wav, sampleRate);
    put32(wav, sampleRate * 2); // bytes per second
    put16(wav, 2); // bytes per frame
    put16(wav, 16); // bits per sample
    putTag(wav, "data");
    put32(wav, dataBytes);
    for (int i = 0; i < sampleCount; ++i) {
        const double t = double(i) / sampleRate;
        // The last 40 ms fade to silence so the sound ends without a click.
        const double tail = std::min(1.0, (double(sampleCount - i) / sampleRate) / 0.04);
        const double value = 0.32 * tail * (note(t, 0.0, 880.0) + note(t, 0.13, 1318.51));
        put16(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
    }

    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
