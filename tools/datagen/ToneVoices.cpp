/*
 * Turns one JSON tone description into the bytes of a WAV file. Checks run from the outside in:
 * the tone's keys, its numbers, then each voice and its notes just before that voice is rendered.
 * Every voice is rendered into a buffer of its own and added to a shared float mix; after the last
 * one the mix is scaled, clamped and stored as 16-bit samples. The first failed check ends the
 * work with a line-numbered reason, and `out` is not touched until all voices have passed.
 */
#include "tools/datagen/ToneVoices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/artgen/Sound.h"

namespace
{
std::string At(const JsonNode& node)
{
    return "line " + std::to_string(node.line) + ": ";
}

// An absent key is a success that leaves `value` alone, so callers put the default there first and
// test for required keys themselves. Both bounds are accepted. The finite test is needed because
// NaN would pass both comparisons.
bool Number(const JsonNode& owner, const char* key, double lo, double hi, double& value, std::string& error)
{
    const JsonNode* v = owner.Find(key);
    if (v == nullptr)
        return true;
    if (v->kind != JsonNode::Kind::Number || !std::isfinite(v->number) || v->number < lo || v->number > hi)
        return error = At(*v) + "\"" + key + "\" is a number from " + std::to_string(lo) + " to " + std::to_string(hi),
               false;
    value = v->number;
    return true;
}
} // namespace

// Expects `tone` to hold a "voices" key, as the lookup is dereferenced at once.
bool MakeVoicedToneWav(const JsonNode& tone, std::vector<uint8_t>& out, std::string& error)
{
    for (const JsonMember& m : tone.members)
        if (m.first != "rate" && m.first != "frames" && m.first != "amplitude" && m.first != "voices")
            return error = At(m.second) + "a tone with voices has \"rate\", \"frames\", \"amplitude\" and \"voices\"",
                   false;
    double rate = 0, frames = 0, amplitude = 1;
    if (!tone.Find("rate") || !tone.Find("frames"))
        return error = At(tone) + "a tone needs its \"rate\" and \"frames\"", false;
    // The frame limit is 192000 * 600 = 115200000, so the data size of two bytes a frame still
    // fits in 32 bits. A negative amplitude flips the waveform.
    if (!Number(tone, "rate", 1, 192000, rate, error) || !Number(tone, "frames", 1, 192000.0 * 600, frames, error) ||
        !Number(tone, "amplitude", -1, 1, amplitude, error))
        return false;
    if (rate != std::floor(rate) || frames != std::floor(frames))
        return error = At(tone) + "\"rate\" and \"frames\" are whole numbers", false;
    const JsonNode* voices = tone.Find("voices");
    if (voices->kind != JsonNode::Kind::Array || voices->items.empty())
        return error = At(*voices) + "\"voices\" is a list of voices", false;
    std::vector<float> mix(size_t(frames), 0.f);
    // Voices get seeds 1, 2, 3... in list order, so a seed depends only on the voice's place in
    // the description.
    uint64_t seed = 1;
    for (const JsonNode& v : voices->items)
    {
        if (v.kind != JsonNode::Kind::Object)
            return error = At(v) + "a voice is an object", false;
        for (const JsonMember& m : v.members)
            if (m.first != "wave" && m.first != "volume" && m.first != "attack" && m.first != "decay" &&
                m.first != "duty" && m.first != "notes")
                return error = At(m.second) +
                               "a voice has \"wave\", \"volume\", \"attack\", \"decay\", \"duty\" and \"notes\"",
                       false;
        const JsonNode* waveName = v.Find("wave");
        artgen::Wave wave;
        if (!waveName || waveName->kind != JsonNode::Kind::String || !artgen::WaveByName(waveName->text, wave))
            return error = At(waveName ? *waveName : v) +
                           "a voice's \"wave\" is sine, square, triangle, noise, pulse, saw, pluck or bell",
                   false;
        double volume = 0.5, attack = 0.005, decay = 0.2, duty = 0.5;
        if (!Number(v, "volume", 0, 1, volume, error) || !Number(v, "attack", 0, 60, attack, error) ||
            !Number(v, "decay", 0, 60, decay, error) || !Number(v, "duty", 0.01, 0.99, duty, error))
            return false;
        const JsonNode* notes = v.Find("notes");
        if (!notes || notes->kind != JsonNode::Kind::Array)
            return error = At(v) + "a voice needs its \"notes\"", false;
        std::vector<artgen::Note> list;
        for (const JsonNode& n : notes->items)
        {
            // `numbers` starts as `shape`, so an entry of the wrong kind or length skips the loop
            // and the test below stops before it indexes `items`.
            const bool shape = n.kind == JsonNode::Kind::Array && (n.items.size() == 2 || n.items.size() == 3);
            bool numbers = shape;
            for (size_t i = 0; numbers && i < n.items.size(); ++i)
                numbers = n.items[i].kind == JsonNode::Kind::Number && std::isfinite(n.items[i].number);
            if (!numbers || n.items[0].number < 0 || n.items[1].number <= 0 || n.items[1].number > rate / 2 ||
                (n.items.size() == 3 && (n.items[2].number < 0 || n.items[2].number > 600)))
                return error = At(n) +
                               "a note is [start seconds (0 or more), hertz (above 0, at most half the rate)] or "
                               "[start, hertz, held seconds]",
                       false;
            artgen::Note note;
            note.start = n.items[0].number;
            note.frequency = n.items[1].number;
            // The length covers the rise and the held time but not the fall: attack 0.005 with 0.3
            // held seconds gives 0.305, and a two-number note lasts just its attack.
            note.length = attack + (n.items.size() == 3 ? n.items[2].number : 0.0);
            list.push_back(note);
        }
        // Attack, the held time, then the decay to silence.
        artgen::Envelope env;
        // The description's "decay" becomes the envelope's release. The envelope's own decay is
        // zero at full sustain, so the level does not drop before the held time ends.
        env.attack = attack;
        env.decay = 0;
        env.sustain = 1;
        env.release = decay;
        std::vector<float> voice(mix.size(), 0.f);
        artgen::RenderVoice(wave, duty, env, volume, list, int32_t(rate), seed++, voice);
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += voice[i];
    }
    const uint32_t count = uint32_t(frames), dataBytes = count * 2;
    out.assign(44 + size_t(dataBytes), 0);
    // Writes the low `bytes` bytes of `x`, lowest first, whatever the host's byte order: 22050
    // (0x5622) in four bytes is 22 56 00 00.
    auto put = [&](size_t at, uint32_t x, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out[at + size_t(i)] = uint8_t(x >> (8 * i));
    };
    std::memcpy(&out[0], "RIFF", 4);
    // The RIFF size leaves out the eight bytes up to and including itself: 11025 frames make a
    // file of 22094 bytes and store 22086.
    put(4, uint32_t(out.size() - 8), 4);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2); // PCM
    put(22, 1, 2); // mono
    put(24, uint32_t(rate), 4);
    put(28, uint32_t(rate) * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(&out[36], "data", 4);
    put(40, dataBytes, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Clamping comes after the sum and the scaling, so "amplitude" can bring a loud mix back
        // into range: voices adding up to 1.6 at amplitude 0.5 give 0.8, uncut. Full scale is
        // 32767 on both sides, so -32768 is not produced.
        const double x = std::clamp(double(mix[i]) * amplitude, -1.0, 1.0);
        put(44 + size_t(i) * 2, uint16_t(int16_t(std::lrint(x * 32767.0))), 2);
    }
    return true;
}
