// The game's music and effects: lengths and loop points as the scores give
// them, no clipping, loudness within a range, loops that turn without a click,
// effects that start at once and end in silence; the Ogg Vorbis files keep
// length and loop points and come out the same twice; the score reader and the
// description's multi-voice tones refuse what is malformed.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "tools/artgen/Sound.h"
#include "tools/datagen/ToneVoices.h"

namespace
{
using namespace artgen;

// Renders the game's scores once, on the first call, and shares the clips between the tests, which
// check lengths, loudness, loop seams, Ogg output and repeatability on the same samples. The
// static map is filled by whichever test asks first, so the tests may run alone or in any order,
// and none may change a clip. Malformed scores and the description's tones are rendered separately
// by their own tests.
const std::map<std::string, Clip>& AllClips()
{
    static const std::map<std::string, Clip> clips = []
    {
        std::map<std::string, Clip> out;
        for (const Score& s : GameScores())
        {
            Clip c;
            std::string error;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this lambda returns the map. A score that fails is reported in the first test that
            // asks for the clips, and its entry is stored all the same.
            EXPECT_TRUE(RenderScore(s.name, s.text, c, error)) << error;
            out[s.name] = std::move(c);
        }
        return out;
    }();
    return clips;
}

// Root mean square of the samples from "from" up to but not including "to", as a fraction of full
// scale: a steady 16384 gives 0.5. An empty range gives 0, since the divisor is at least 1.
double Rms(const std::vector<int16_t>& pcm, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(pcm[i]) * double(pcm[i]);
    return std::sqrt(sum / double(std::max<size_t>(1, to - from))) / 32768.0;
}

TEST(GameSound, MusicHasTheLengthAndLoopItsScoreGives)
{
    // Each track: an intro of 32 steps, then 64 and 64, looping back after the
    // intro; a step is a sixteenth, 15 / tempo seconds, at 32,000 a second.
    struct Track
    {
        const char* name;
        // The length is 160 steps * 15 / tempo * 32,000, and the loop starts after 32 of them, a
        // fifth of the way in. At 84 beats that is 914285.7 and 182857.1, rounded to 914286 and
        // 182857. The rounding is done on the total: at 144 a step is 3333.33 samples, and adding
        // up rounded steps would give 533280, not 533333.
        int64_t samples, loopStart;
    } tracks[] = {
        {"title", 768000, 153600},          // 100 beats a minute: 160 steps of 0.15 s
        {"newgame", 914286, 182857},        // 84
        {"opening", 1066667, 213333},       // 72
        {"field", 685714, 137143},          // 112
        {"story", 1010526, 202105},         // 76
        {"battle", 533333, 106667},         // 144
        {"battle_special1", 492308, 98462}, // 156
        {"battle_special2", 457143, 91429}, // 168
        {"panel_idle_a", 800000, 160000},   // 96
        {"panel_idle_b", 640000, 128000},   // 120
    };
    for (const Track& t : tracks)
    {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(AllClips().count(t.name));
        const Clip& c = AllClips().at(t.name);
        EXPECT_EQ(c.rate, 32000);
        EXPECT_EQ(int64_t(c.pcm.size()), t.samples);
        EXPECT_EQ(c.loopStart, t.loopStart);
        // loopEnd is one past the last sample of the loop, so a loop that runs to the end of the
        // track has it equal to the length.
        EXPECT_EQ(c.loopEnd, t.samples);
    }
    // The victory jingle plays once: 32 steps at 132 (3.636 s) and a 0.6 s tail.
    const Clip& jingle = AllClips().at("victory");
    // A loopStart of -1 marks a clip that plays once; the other tests tell loops from effects by
    // its sign.
    EXPECT_EQ(jingle.loopStart, -1);
    // 32 steps at 132 are 32 * 15 / 132 * 32,000 = 116363.6 samples, rounded up, and 0.6 s of tail
    // adds 19200.
    EXPECT_EQ(int64_t(jingle.pcm.size()), 116364 + 19200);
}

TEST(GameSound, NothingClipsAndLoudnessStaysInItsRange)
{
    for (const auto& [name, c] : AllClips())
    {
        SCOPED_TRACE(name);
        int32_t peak = 0;
        for (int16_t s : c.pcm)
            peak = std::max(peak, std::abs(int32_t(s)));
        // The cast cuts off the fraction, and with + 1 under a strict comparison a peak may reach
        // the whole-number ceiling but not pass it.
        EXPECT_LT(peak, int32_t(32767 * kCeiling) + 1);
        EXPECT_GT(peak, 3000); // and something is heard
        const double rms = Rms(c.pcm, 0, c.pcm.size());
        // Looping music is held to a narrower band than the clips that play once, which may run
        // from 0.05 to 0.2.
        if (c.loopStart >= 0)
        {
            EXPECT_GT(rms, 0.08);
            EXPECT_LT(rms, 0.16);
        }
        else
        {
            EXPECT_GT(rms, 0.05);
            EXPECT_LT(rms, 0.2);
        }
    }
}

TEST(GameSound, LoopsTurnWithoutAClick)
{
    for (const auto& [name, c] : AllClips())
    {
        if (c.loopStart < 0)
            continue;
        SCOPED_TRACE(name);
        // The step from the last sample to the loop's first is no larger than
        // the steps the music takes anywhere (99.9 % of them).
        std::vector<int32_t> steps;
        for (size_t i = 1; i < c.pcm.size(); ++i)
            steps.push_back(std::abs(int32_t(c.pcm[i]) - int32_t(c.pcm[i - 1])));
        // nth_element puts at this index the value a full sort would put there, without sorting
        // the rest. For the 767,999 steps of "title" the index is 767231, which leaves the 767
        // largest steps above the bound, so a few big jumps in the music cannot excuse a click at
        // the seam.
        std::nth_element(steps.begin(), steps.begin() + ptrdiff_t(steps.size() * 999 / 1000), steps.end());
        const int32_t bound = steps[steps.size() * 999 / 1000];
        // loopEnd - 1 is the last sample played before the jump and loopStart is the one heard
        // next.
        const int32_t seam = std::abs(int32_t(c.pcm[size_t(c.loopStart)]) - int32_t(c.pcm[size_t(c.loopEnd - 1)]));
        EXPECT_LE(seam, bound);
    }
}

TEST(GameSound, EffectsStartAtOnceAndEndInSilence)
{
    const char* const effects[] = {"click",       "confirm",     "cancel",      "hit",        "cast",         "block",
                                   "gather_mine", "gather_chop", "gather_pick", "hazard",     "coin",         "levelup",
                                   "achievement", "keysequence", "blip",        "pop",        "thud",         "jobdone",
                                   "great",       "poor",        "work_clink",  "work_swish", "work_sparkle", "voice_a",
                                   "voice_b",     "opening_a",   "opening_b",   "victory"};
    for (const char* name : effects)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(AllClips().count(name));
        const Clip& c = AllClips().at(name);
        EXPECT_EQ(c.loopStart, -1);
        size_t first = 0;
        // The size check ends the search in a clip that never reaches the threshold; first is then
        // the full length, which the limit below refuses for any clip of 5 ms or more.
        while (first < c.pcm.size() && std::abs(int32_t(c.pcm[first])) < 328) // 1 % of full scale
            ++first;
        EXPECT_LT(first, size_t(c.rate) * 5 / 1000); // within 5 ms
        // The last 20 ms are near silence and the very last sample is silent.
        const size_t tail = size_t(c.rate) / 50;
        EXPECT_LT(Rms(c.pcm, c.pcm.size() - tail, c.pcm.size()), 0.01);
        EXPECT_EQ(c.pcm.back(), 0);
    }
}

// A read position over bytes held elsewhere, standing in for a file. The vector is not owned and
// must outlive the decoder. "at" stays between 0 and the size, which the subtraction in ReadMemory
// depends on.
struct Memory
{
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};
// Follows the fread contract that vorbisfile expects: it copies what is left when less remains
// than was asked for, moves on, and returns the number of whole items, so 0 at the end of the
// data. With 10 bytes left, a request for 4096 items of size 1 returns 10. A size of 0 returns 0
// instead of dividing by it.
size_t ReadMemory(void* dst, size_t size, size_t count, void* source)
{
    Memory& m = *static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m.bytes->size() - m.at);
    std::memcpy(dst, m.bytes->data() + m.at, n);
    m.at += n;
    return size ? n / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    Memory& m = *static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m.at) : int64_t(m.bytes->size());
    const int64_t to = base + offset;
    // The position just past the last byte is allowed, because the decoder seeks to the end to
    // learn the length. A refused seek leaves the position as it was.
    if (to < 0 || to > int64_t(m.bytes->size()))
        return -1;
    m.at = size_t(to);
    return 0;
}
long TellMemory(void* source)
{
    return long(static_cast<Memory*>(source)->at);
}

TEST(GameSound, OggFilesKeepLengthAndLoopAndComeOutTheSameTwice)
{
    // One clip that plays once and one that loops, so both branches of the tag check below are
    // taken.
    for (const char* name : {"coin", "battle_special2"})
    {
        SCOPED_TRACE(name);
        const Clip& c = AllClips().at(name);
        std::vector<uint8_t> ogg, again;
        std::string error;
        ASSERT_TRUE(EncodeOggVorbis(c, 0.2f, ogg, error)) << error;
        ASSERT_TRUE(EncodeOggVorbis(c, 0.2f, again, error)) << error;
        // Byte for byte, so anything that varied between two encodings, such as a random stream
        // serial number, would show here.
        EXPECT_EQ(ogg, again);
        Memory m{&ogg};
        OggVorbis_File file;
        // There is no close callback because Memory holds nothing to release. Seek and tell make
        // the stream seekable, which ov_pcm_total needs to give a length.
        ov_callbacks callbacks{&ReadMemory, &SeekMemory, nullptr, &TellMemory};
        ASSERT_EQ(ov_open_callbacks(&m, &file, nullptr, 0, callbacks), 0);
        EXPECT_EQ(ov_pcm_total(&file, -1), int64_t(c.pcm.size()));
        vorbis_comment* comment = ov_comment(&file, -1);
        // The query returns null for an absent tag. The text belongs to the open file, so it has
        // to be read before ov_clear.
        const char* begin = vorbis_comment_query(comment, "LOOP_BEGIN", 0);
        const char* end = vorbis_comment_query(comment, "LOOP_END", 0);
        if (c.loopStart >= 0)
        {
            ASSERT_TRUE(begin && end);
            EXPECT_EQ(std::atoll(begin), c.loopStart);
            EXPECT_EQ(std::atoll(end), c.loopEnd);
        }
        else
            EXPECT_EQ(begin, nullptr);
        // Decoded, it still never reaches full scale.
        int64_t decoded = 0;
        float peak = 0;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            // Returns how many samples per channel were decoded, often fewer than asked for, then
            // 0 at the end or a negative number on an error. Both end the loop, and the total
            // below shows whether it stopped early. The buffers belong to the decoder and hold
            // only until the next read.
            const long n = ov_read_float(&file, &pcm, 4096, &section);
            if (n <= 0)
                break;
            for (long i = 0; i < n; ++i)
                peak = std::max(peak, std::fabs(pcm[0][i]));
            decoded += n;
        }
        EXPECT_EQ(decoded, int64_t(c.pcm.size()));
        // The limit is on the decoded signal because lossy coding can push a peak above that of
        // the source samples.
        EXPECT_LT(peak, 0.99f);
        ov_clear(&file);
    }
}

TEST(GameSound, TwoRendersGiveTheSameSamples)
{
    // A hash per clip over its samples and loop points, from a second render.
    auto hash = [](const Clip& c)
    {
        uint64_t h = 0xcbf29ce484222325ull;
        // The cast to uint16_t keeps a negative sample to its 16 bits: -1 goes in as 65535 rather
        // than with all its upper bits set. Multiplying after each sample makes their order count
        // as well as their values.
        for (int16_t s : c.pcm)
            h = (h ^ uint16_t(s)) * 0x100000001b3ull;
        // The multiplication binds before the exclusive or. A loopStart of -1 wraps to a large
        // unsigned value, which is well defined and the same each time.
        return h ^ uint64_t(c.loopStart) * 31 ^ uint64_t(c.loopEnd);
    };
    for (const Score& s : GameScores())
    {
        Clip again;
        std::string error;
        ASSERT_TRUE(RenderScore(s.name, s.text, again, error)) << error;
        EXPECT_EQ(hash(again), hash(AllClips().at(s.name))) << s.name;
    }
}

TEST(GameSound, MalformedScoresNameTheirLine)
{
    const std::string head = "tempo 120\nvoice a pulse\n";
    struct Case
    {
        std::string text;
        const char* message;
    } cases[] = {
        {head + "pattern p\n  b: c4\nend\nsong p\n", "line 4: no voice named \"b\""},
        {head + "pattern p\n  a: c4 h4\nend\nsong p\n", "line 4: \"h4\" is no note"},
        {head + "voice b triangle\npattern p\n  a: c4 d4\n  b: c4\nend\nsong p\n", "line 6: every line of pattern"},
        {head + "pattern p\n  a: c4\n", "pattern \"p\" has no \"end\""},
        {"tempo 1000\n", "line 1: the tempo is from 20 to 400"},
        {head + "pattern p\n  a: c4\nend\nsong p\nloop q\n", "line 7: \"loop\" names a pattern of the song"},
        {head + "pattern p\n  a: c4\nend\nsong q\n", "the song names no pattern \"q\""},
        {head + "swing 3\n", "line 3: \"swing\" is no statement"},
        {"voice a organ\n", "WAVE pulse, triangle"},
        {"voice a pulse volume=x\n", "\"volume=x\" is no key=value"},
        {"voice a pulse\nvoice a sine\n", "a second voice named \"a\""},
        {"rate 100\n", "the rate is a whole number from 8000 to 48000"},
        {"tempo 120\n", "a score has voices and a song"},
    };
    for (const Case& c : cases)
    {
        Clip clip;
        std::string error;
        EXPECT_FALSE(RenderScore("bad", c.text, clip, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n" << error;
        // rfind from position 0 can only match at the very start: the error has to open with the
        // name that was passed to RenderScore.
        EXPECT_EQ(error.rfind("bad: ", 0), 0u) << error;
    }
}

std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> out;
    // The samples begin after the 44 bytes of header, and a lone last byte would be ignored.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        out.push_back(int16_t(uint16_t(wav[i]) | uint16_t(wav[i + 1]) << 8));
    return out;
}

TEST(GameSound, DescriptionTonesSumTheirVoices)
{
    // Two voices at 1,000 a second: a square of 100 Hz (period 10 samples) at
    // 0.5 from 0 held 0.1 s, and a noise voice starting at 0.2 s.
    const char* text = R"({"rate": 1000, "frames": 400, "voices": [
      {"wave": "square", "volume": 0.5, "attack": 0, "decay": 0.05, "notes": [[0, 100, 0.1]]},
      {"wave": "noise", "volume": 0.25, "attack": 0, "decay": 0.05, "notes": [[0.2, 400]]}]})";
    JsonNode tone;
    std::string error;
    ASSERT_TRUE(ParseJsonText(text, tone, error)) << error;
    std::vector<uint8_t> wav, again;
    ASSERT_TRUE(MakeVoicedToneWav(tone, wav, error)) << error;
    ASSERT_TRUE(MakeVoicedToneWav(tone, again, error));
    // The second rendering shows that the noise voice, too, gives the same samples each time.
    EXPECT_EQ(wav, again);
    // 400 frames of two bytes each, in one channel, after the header.
    ASSERT_EQ(wav.size(), 44u + 800u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    const std::vector<int16_t> s = WavSamples(wav);
    // Held at full level for 0.1 s: +0.5 for half a period, then -0.5.
    EXPECT_EQ(s[0], 16384);
    EXPECT_EQ(s[4], 16384);
    // At 100 Hz and 1,000 samples a second a period is 10 samples, so the square changes sign at
    // sample 5.
    EXPECT_EQ(s[5], -16384);
    EXPECT_EQ(s[99], -16384);
    // Then the decay: 25 samples later it stands at half its level.
    EXPECT_EQ(s[125], 8192);
    // Silence between the voices, the noise after 0.2 s, silence at the end.
    for (int i = 151; i < 200; ++i)
        EXPECT_EQ(s[size_t(i)], 0) << i;
    // 0.25 of full scale is 8192. Only the size is checked, since the sign of a noise sample is
    // not part of the promise. This note gives no hold time, so its decay of 50 samples starts at
    // 200 and the rest is silent from 251.
    EXPECT_EQ(std::abs(int32_t(s[200])), 8192);
    for (int i = 251; i < 400; ++i)
        EXPECT_EQ(s[size_t(i)], 0) << i;

    // Each description breaks one rule and is otherwise well formed. The note of 600 Hz, for one,
    // lies above half the rate of 1,000.
    const char* bad[][2] = {
        {R"({"rate": 1000, "frames": 10, "voices": [{"wave": "organ", "notes": []}]})", "\"wave\" is sine"},
        {R"({"rate": 1000, "frames": 10, "voices": [{"wave": "sine", "notes": [[0, 600]]}]})", "a note is"},
        {R"({"rate": 1000, "frames": 10, "voices": [{"wave": "sine", "notes": [[-1, 60]]}]})", "a note is"},
        {R"({"rate": 1000, "frames": 10, "voices": [{"wave": "sine", "volume": 3, "notes": []}]})", "\"volume\""},
        {R"({"rate": 1000, "frames": 10, "voices": []})", "\"voices\" is a list"},
        {R"({"rate": 1000, "voices": [{"wave": "sine", "notes": []}]})", "needs its \"rate\" and \"frames\""},
        {R"({"rate": 1000, "frames": 10, "decay": 1, "voices": [{"wave": "sine", "notes": []}]})",
         "a tone with voices"},
        {R"({"rate": 1000, "frames": 10, "voices": [{"wave": "sine", "pitch": 2, "notes": []}]})", "a voice has"},
    };
    for (const auto& [t, message] : bad)
    {
        JsonNode node;
        // The text has to parse, so that the refusal checked next comes from the tone maker and
        // not from the JSON reader.
        ASSERT_TRUE(ParseJsonText(t, node, error)) << t;
        EXPECT_FALSE(MakeVoicedToneWav(node, wav, error)) << t;
        EXPECT_NE(error.find(message), std::string::npos) << t << "\n" << error;
    }
}
} // namespace
