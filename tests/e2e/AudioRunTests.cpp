// The player with audio in a headless run: the sample scene's chime, played
// on awake by the hero's source, is in the WAV mix from the first mixed
// sample on, exactly as the clip holds it (a 2D source at the centre), and
// the run writes the same mix every time.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace
{
std::vector<int16_t> ReadWav16(const std::string& path, int* rate)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    if (b.size() < 44)
        return out;
    *rate = int(b[24] | b[25] << 8 | b[26] << 16 | uint32_t(b[27]) << 24);
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        out.push_back(int16_t(uint16_t(b[i] | b[i + 1] << 8)));
    return out;
}

// The chime as the sample data stores it: 16-bit samples of a decaying tone.
int16_t ChimeSample(int i)
{
    double t = double(i) / 48000.0;
    double note = t < 0.15 ? 659.25 : 880.0;
    return int16_t(std::lrint(0.5 * std::exp(-4.0 * t) * std::cos(2.0 * M_PI * note * t) * 32767.0));
}

int16_t Out16(float x)
{
    x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
    return int16_t(std::lrint(x * 32767.0f));
}
} // namespace

TEST(AudioRun, SampleSceneChimeStartsOnTheFirstMixedSample)
{
    std::string work = MakeTempDir("audio");
    std::vector<std::string> wavs;
    for (const char* name : {"a", "b"})
    {
        std::string wav = work + "/" + name + ".wav";
        PlayerRun run =
            RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + work + "/home-" + name,
                       "--headless", "--frames=40", "--audio-wav=" + wav});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        wavs.push_back(wav);
    }
    int rate = 0;
    std::vector<int16_t> mix = ReadWav16(wavs[0], &rate);
    ASSERT_EQ(rate, 48000);
    const int chimeFrames = 24000;
    ASSERT_GE(mix.size(), size_t(chimeFrames + 1024) * 2) << "the run mixed less than the chime";
    // A mono source at the centre: each side gets cos(pi/4) of the sample.
    const float centre = std::cos(0.78539816f);
    int worst = 0;
    for (int i = 0; i < chimeFrames; ++i)
    {
        float x = float(ChimeSample(i)) / 32768.0f * centre;
        worst = std::max(worst, std::abs(mix[size_t(i) * 2] - Out16(x)));
        worst = std::max(worst, std::abs(mix[size_t(i) * 2 + 1] - Out16(x)));
    }
    EXPECT_LE(worst, 1);
    EXPECT_NE(mix[0], 0);
    for (size_t k = size_t(chimeFrames) * 2; k < mix.size(); ++k)
        ASSERT_EQ(mix[k], 0) << "after the chime, at sample " << k;
    EXPECT_EQ(ReadFile(wavs[0]), ReadFile(wavs[1]));
}
