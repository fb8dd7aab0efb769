/*
 * Turns a text score into a 16-bit mono clip. The score is read line by line into voices, patterns
 * and a song order, so a name has to be defined before a later statement uses it. The song is then
 * walked pattern by pattern to give each voice its list of notes, and RenderVoice adds those lists
 * one after another into a shared float mix. The mix is last folded into a loop or padded with a
 * tail, brought to a set loudness, limited and rounded to samples. Noise is drawn from seeds made
 * of the score's name and the voice's index.
 */
#include "tools/artgen/Sound.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "tools/artgen/Palette.h"

namespace artgen
{
namespace
{
constexpr double kTau = 6.283185307179586;

// The level at `t` seconds into a note held for `held` seconds. With the default envelope and a
// note of 0.055 s, the decay is half done at release, so the level there is 0.85, and 0.025 s
// later it is 0.425.
double Level(const Envelope& e, double t, double held)
{
    // Attack to 1, decay to sustain while held, then release from where it stands.
    auto during = [&](double x)
    {
        if (x < e.attack)
            return e.attack > 0 ? x / e.attack : 1.0;
        x -= e.attack;
        if (x < e.decay)
            return 1.0 + (e.sustain - 1.0) * (x / e.decay);
        return e.sustain;
    };
    if (t < held)
        return during(t);
    // The release starts from the level reached at the end of the hold, not from sustain, so a
    // note shorter than its attack and decay lets go without a jump.
    const double from = during(held);
    const double r = t - held;
    return r >= e.release ? 0.0 : from * (1.0 - r / std::max(e.release, 1e-6));
}

// Our own 15-bit noise register, stepped at a rate set by the note.
struct NoiseRegister
{
    // The register must not become zero: the feedback bit would then stay 0 and the output would
    // stay at -1.
    uint32_t bits = 0x4001;
    int Step()
    {
        // The two lowest bits are XORed and fed back in at bit 14. From 0x4001 the new bit is 1,
        // the register becomes 0x6000 and the step gives -1.
        const uint32_t b = (bits ^ (bits >> 1)) & 1u;
        bits = (bits >> 1) | (b << 14);
        return (bits & 1u) ? 1 : -1;
    }
};
} // namespace

// Names match exactly, in lower case; `out` keeps its value when none matches.
bool WaveByName(const std::string& name, Wave& out)
{
    static const std::pair<const char*, Wave> names[] = {
        {"pulse", Wave::Pulse}, {"triangle", Wave::Triangle}, {"square", Wave::Square}, {"sine", Wave::Sine},
        {"saw", Wave::Saw},     {"noise", Wave::Noise},       {"pluck", Wave::Pluck},   {"bell", Wave::Bell},
    };
    for (const auto& [n, w] : names)
        if (name == n)
            return out = w, true;
    return false;
}

void RenderVoice(Wave wave, double duty, const Envelope& env, double volume, const std::vector<Note>& notes,
                 int32_t rate, uint64_t seed, std::vector<float>& out)
{
    const double dt = 1.0 / double(rate);
    Rng rng(seed);
    for (const Note& n : notes)
    {
        // Start and count are rounded to whole samples; the count takes in the release, so the
        // sound runs on past the held length.
        const int64_t first = int64_t(std::llround(n.start * rate));
        const int64_t count = int64_t(std::ceil((n.length + env.release) * rate));
        // Written as !(x > 0) so that a NaN frequency is skipped too.
        if (first < 0 || count <= 0 || !(n.frequency > 0))
            continue;
        // The mix grows to hold the last release. RenderScore relies on this: whatever lies past
        // the song's end is what it folds into the loop or keeps as the effect's ending.
        if (size_t(first + count) > out.size())
            out.resize(size_t(first + count), 0.f);
        double phase = 0;
        NoiseRegister noise;
        // Drawn for every note whatever the wave, so adding or removing a note changes the noise
        // of the later notes in the same voice. The mask covers the low 14 bits, which leaves bit
        // 14 set and the register nonzero.
        noise.bits = 0x4001u ^ uint32_t(rng.Below(0x3FFF));
        double noiseClock = 0;
        int noiseValue = 1;
        // The plucked string: a delay line filled with our noise, averaged as it turns.
        std::vector<float> line;
        size_t at = 0;
        if (wave == Wave::Pluck)
        {
            // One turn of the line is about one period of the note: 72 samples for 440 Hz at
            // 32000. Two is the least that lets a sample be averaged with a neighbour.
            line.resize(std::max<size_t>(2, size_t(double(rate) / n.frequency)));
            for (float& v : line)
                v = float(rng.Below(2001) - 1000) / 1000.f;
        }
        for (int64_t i = 0; i < count; ++i)
        {
            const double t = double(i) * dt;
            const double level = Level(env, t, n.length) * volume * n.volume;
            // The level is also 0 on the first sample of an attack, so silence ends the note only
            // once the hold is over.
            if (level <= 0 && t > n.length)
                break;
            double s = 0;
            switch (wave)
            {
            case Wave::Pulse:
                // `duty` is the part of the period spent high: at 0.25 a quarter is +1 and the
                // rest -1.
                s = phase < duty ? 1.0 : -1.0;
                break;
            case Wave::Square:
                s = phase < 0.5 ? 1.0 : -1.0;
                break;
            case Wave::Triangle:
                // Starts at +1, reaches -1 at half the period and climbs back.
                s = 4.0 * std::fabs(phase - 0.5) - 1.0;
                break;
            case Wave::Saw:
                s = 2.0 * phase - 1.0;
                break;
            case Wave::Sine:
                s = std::sin(kTau * phase);
                break;
            case Wave::Noise:
                // The note's frequency is the number of register steps per second; at 440 Hz and a
                // rate of 32000 each value is held for about 73 samples. The loop allows several
                // steps in one sample when the frequency is above the rate.
                noiseClock += n.frequency * dt;
                while (noiseClock >= 1.0)
                    noiseClock -= 1.0, noiseValue = noise.Step();
                s = noiseValue;
                break;
            case Wave::Pluck:
            {
                const size_t next = (at + 1) % line.size();
                const float v = line[at];
                // Averaging with the next sample takes off the high partials first. The factor is
                // just under one half, so even the slowest movement loses about 0.4 % a turn and
                // the string dies away.
                line[at] = 0.498f * (line[at] + line[next]);
                at = next;
                s = v;
                break;
            }
            // The modulation depth falls from 1.2 to about 0.06 in half a second, so a bright
            // strike settles towards a plain sine.
            case Wave::Bell:
                // Two partials, the upper one out of tune and dying faster.
                s = std::sin(kTau * phase + 1.2 * std::exp(-t * 6.0) * std::sin(kTau * phase * 3.5)) * 0.8 +
                    0.2 * std::sin(kTau * phase * 2.76) * std::exp(-t * 3.0);
                break;
            }
            out[size_t(first + i)] += float(s * level);
            phase += n.frequency * dt;
            // Keeps the phase in 0..1, the range the pulse, square, triangle and saw formulas
            // expect.
            phase -= std::floor(phase);
        }
    }
}

namespace
{
struct VoiceDef
{
    std::string name;
    Wave wave = Wave::Pulse;
    double duty = 0.5, volume = 0.5;
    Envelope env;
    std::vector<Note> notes;
};

// `lines` maps a voice's name to its tokens, one token per step; `steps` stays 0 until a line has
// been read.
struct PatternDef
{
    std::string name;
    int32_t steps = 0;
    std::map<std::string, std::vector<std::string>> lines;
};

// A letter, an optional # or b, then one octave digit from 0 to 8. A first b is the note and a
// second one the flat: "bb3" gives 12 * 4 + 10 = 58, about 233 Hz. `hz` is set only on success.
bool NoteFrequency(const std::string& token, double& hz)
{
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (token.size() < 2 || token[0] < 'a' || token[0] > 'g')
        return false;
    int semi = semis[token[0] - 'a'];
    size_t i = 1;
    if (token[i] == '#')
        ++semi, ++i;
    else if (token[i] == 'b')
        --semi, ++i;
    // The digit has to be the last character. The length is tested first, so "c#" is refused
    // before a digit is looked for.
    if (i + 1 != token.size() || token[i] < '0' || token[i] > '8')
        return false;
    const int octave = token[i] - '0';
    // Counts semitones so that c4 is 60 and a4 is 69, the 440 Hz reference of the next step.
    // Accidentals may cross the octave: "cb4" is 59, the same as b3.
    const int midi = 12 * (octave + 1) + semi;
    hz = 440.0 * std::pow(2.0, double(midi - 69) / 12.0);
    return true;
}
} // namespace

bool RenderScore(const std::string& name, const std::string& score, Clip& out, std::string& error)
{
    out = Clip{};
    out.name = name;
    double tempo = 120, tail = 0;
    int32_t steps = 4;
    std::vector<VoiceDef> voices;
    std::vector<PatternDef> patterns;
    std::vector<std::string> song;
    std::string loop;
    std::istringstream in(score);
    std::string line;
    int number = 0;
    PatternDef* open = nullptr;
    // Returns false so that a caller can report and leave in one statement. After the reading
    // loop, `number` is still the last line read.
    auto fail = [&](const std::string& why)
    {
        error = name + ": line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line))
    {
        ++number;
        // A comment starts with '#' at the start of a word (f#4 is a note).
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            {
                line.erase(i);
                break;
            }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        // While a pattern is open its lines are not looked up as statements, so a voice may share
        // its name with a keyword.
        if (open)
        {
            if (word == "end")
            {
                open = nullptr;
                continue;
            }
            if (word.back() != ':')
                return fail("a pattern line is \"VOICE: notes\", and a pattern closes with \"end\"");
            const std::string voice = word.substr(0, word.size() - 1);
            if (std::none_of(voices.begin(), voices.end(), [&](const VoiceDef& v) { return v.name == voice; }))
                return fail("no voice named \"" + voice + "\"");
            // Bar lines are dropped before counting: "c4 - | e4 ." is four steps.
            std::vector<std::string> tokens;
            for (std::string t; words >> t;)
                if (t != "|")
                    tokens.push_back(t);
            for (const std::string& t : tokens)
            {
                // The tokens are checked here, where the line number is known; the song walk below
                // can then ignore NoteFrequency's result.
                double hz;
                if (t != "-" && t != "." && !NoteFrequency(t, hz))
                    return fail("\"" + t + "\" is no note (c4, f#5, eb3), '-' or '.'");
            }
            if (open->lines.count(voice))
                return fail("voice \"" + voice + "\" has two lines in pattern \"" + open->name + "\"");
            if (open->steps && int32_t(tokens.size()) != open->steps)
                return fail("every line of pattern \"" + open->name + "\" has " + std::to_string(open->steps) +
                            " steps");
            // The shared step count is how far the song moves on after this pattern, also for
            // voices that have no line in it.
            open->steps = int32_t(tokens.size());
            open->lines[voice] = std::move(tokens);
            continue;
        }
        if (word == "rate" || word == "tempo" || word == "steps" || word == "tail")
        {
            double v = 0;
            if (!(words >> v) || !std::isfinite(v))
                return fail("\"" + word + "\" takes a number");
            if (word == "rate")
            {
                if (v < 8000 || v > 48000 || v != std::floor(v))
                    return fail("the rate is a whole number from 8000 to 48000");
                out.rate = int32_t(v);
            }
            else if (word == "tempo")
            {
                if (v < 20 || v > 400)
                    return fail("the tempo is from 20 to 400 beats a minute");
                tempo = v;
            }
            else if (word == "steps")
            {
                if (v < 1 || v > 16 || v != std::floor(v))
                    return fail("a beat has from 1 to 16 steps");
                steps = int32_t(v);
            }
            else
            {
                if (v < 0 || v > 10)
                    return fail("the tail is from 0 to 10 seconds");
                tail = v;
            }
        }
        else if (word == "voice")
        {
            VoiceDef v;
            std::string wave;
            if (!(words >> v.name >> wave) || !WaveByName(wave, v.wave))
                return fail("a voice is \"voice NAME WAVE key=value...\" with WAVE pulse, triangle, square, sine, "
                            "saw, noise, pluck or bell");
            for (std::string kv; words >> kv;)
            {
                const size_t eq = kv.find('=');
                char* end = nullptr;
                const double x = eq == std::string::npos ? 0 : std::strtod(kv.c_str() + eq + 1, &end);
                const std::string key = kv.substr(0, eq);
                // Refuses a missing '=', an empty value, text after the number, and values outside
                // 0 to 10. The narrower ranges of duty and sustain are part of the key tests, so a
                // value outside them ends in the final else.
                if (eq == std::string::npos || end == kv.c_str() + eq + 1 || *end || !std::isfinite(x) || x < 0 ||
                    x > 10)
                    return fail("\"" + kv + "\" is no key=value with a value from 0 to 10");
                if (key == "volume")
                    v.volume = x;
                else if (key == "duty" && x > 0 && x < 1)
                    v.duty = x;
                else if (key == "attack")
                    v.env.attack = x;
                else if (key == "decay")
                    v.env.decay = x;
                else if (key == "sustain" && x <= 1)
                    v.env.sustain = x;
                else if (key == "release")
                    v.env.release = x;
                else
                    return fail("a voice takes volume, duty (0-1), attack, decay, sustain (0-1) and release");
            }
            if (std::any_of(voices.begin(), voices.end(), [&](const VoiceDef& o) { return o.name == v.name; }))
                return fail("a second voice named \"" + v.name + "\"");
            voices.push_back(v);
        }
        else if (word == "pattern")
        {
            PatternDef p;
            if (!(words >> p.name))
                return fail("a pattern has a name");
            if (std::any_of(patterns.begin(), patterns.end(), [&](const PatternDef& o) { return o.name == p.name; }))
                return fail("a second pattern named \"" + p.name + "\"");
            patterns.push_back(p);
            // The pointer stays valid because no pattern can be added before "end" clears it.
            open = &patterns.back();
        }
        else if (word == "song")
        {
            for (std::string p; words >> p;)
            {
                if (std::none_of(patterns.begin(), patterns.end(), [&](const PatternDef& o) { return o.name == p; }))
                    return fail("the song names no pattern \"" + p + "\"");
                // Several song statements add up to one order.
                song.push_back(p);
            }
        }
        else if (word == "loop")
        {
            if (!(words >> loop) || std::find(song.begin(), song.end(), loop) == song.end())
                return fail("\"loop\" names a pattern of the song, after the song");
        }
        else
            return fail("\"" + word + "\" is no statement (rate, tempo, steps, voice, pattern, song, loop, tail)");
    }
    if (open)
        return fail("pattern \"" + open->name + "\" has no \"end\"");
    if (song.empty() || voices.empty())
        return fail("a score has voices and a song");
    // The notes of the song, voice by voice.
    const double stepSeconds = 60.0 / tempo / double(steps);
    int64_t step = 0, loopStep = -1;
    for (const std::string& pname : song)
    {
        // The search cannot come up empty: the song statement checked each name, and patterns are
        // not removed.
        const PatternDef& p =
            *std::find_if(patterns.begin(), patterns.end(), [&](const PatternDef& o) { return o.name == pname; });
        // Only the first appearance sets the loop point. Without a loop statement `loop` is empty
        // and matches no pattern, as names read as words have at least one character.
        if (pname == loop && loopStep < 0)
            loopStep = step;
        for (VoiceDef& v : voices)
        {
            auto it = p.lines.find(v.name);
            if (it == p.lines.end())
                continue;
            // Starts afresh in each pattern, so a '-' at the beginning of a line is silence and
            // does not prolong a note from the pattern before. In "c4 - . -" the note lasts two
            // steps and the last '-' is silent.
            bool holding = false;
            for (size_t i = 0; i < it->second.size(); ++i)
            {
                const std::string& t = it->second[i];
                // Taken from the step number instead of a running sum, so rounding errors do not
                // pile up over a long song.
                const double at = double(step + int64_t(i)) * stepSeconds;
                if (t == "-")
                {
                    if (holding && !v.notes.empty())
                        v.notes.back().length += stepSeconds;
                    continue;
                }
                holding = false;
                if (t == ".")
                    continue;
                Note n;
                NoteFrequency(t, n.frequency);
                n.start = at;
                n.length = stepSeconds;
                v.notes.push_back(n);
                holding = true;
            }
        }
        step += p.steps;
    }
    const int64_t end = int64_t(std::llround(double(step) * stepSeconds * out.rate));
    // Checked before the mix is allocated, so the length of the song bounds its first size.
    if (end <= 0 || end > int64_t(out.rate) * 600)
        return fail("a song lasts from one step to ten minutes");
    std::vector<float> mix(size_t(end), 0.f);
    for (size_t i = 0; i < voices.size(); ++i)
        RenderVoice(voices[i].wave, voices[i].duty, voices[i].env, voices[i].volume, voices[i].notes, out.rate,
                    SeedOf(name, i), mix);
    // A looping clip is cut at the song's end and ignores the tail. Any other clip keeps the
    // longer of the rendered releases and the song plus its tail.
    const bool looping = loopStep >= 0;
    const int64_t loopAt = looping ? int64_t(std::llround(double(loopStep) * stepSeconds * out.rate)) : -1;
    // With a loop from 16000 to 32000, sample 50000 lands on 16000 + 18000 % 16000 = 18000.
    if (looping)
    {
        // What rings on past the end is heard after the jump back: folded onto
        // the loop's start, so the loop turns without a click.
        for (size_t i = size_t(end); i < mix.size(); ++i)
            mix[size_t(loopAt) + (i - size_t(end)) % size_t(end - loopAt)] += mix[i];
        mix.resize(size_t(end));
    }
    else
        mix.resize(std::max(mix.size(), size_t(end + int64_t(tail * out.rate))), 0.f);
    // Brought to the set loudness, then limited: a soft knee above 60 % of the
    // ceiling that never reaches the ceiling (stateless, so the loop stays whole).
    double sum = 0;
    for (float s : mix)
        sum += double(s) * double(s);
    // Measured over the whole clip, silence included, so a longer silent tail lowers the RMS and
    // raises the gain. A silent mix keeps a gain of 1, which avoids dividing by zero.
    const double rms = std::sqrt(sum / double(std::max<size_t>(1, mix.size())));
    const double gain = rms > 0 ? (looping ? kMusicRms : kEffectRms) / rms : 1.0;
    const double knee = 0.6 * kCeiling;
    out.pcm.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
    {
        double x = double(mix[i]) * gain;
        const double a = std::fabs(x);
        // The knee is at 0.534. A sample of 0.89 becomes 0.534 + 0.356 * tanh(1), about 0.805. The
        // curve leaves the knee with slope 1, so there is no corner in the sound.
        if (a > knee)
            x = std::copysign(knee + (kCeiling - knee) * std::tanh((a - knee) / (kCeiling - knee)), x);
        // The ceiling of 0.89 keeps the value within about 29163, so the cast cannot overflow.
        out.pcm[i] = int16_t(std::lrint(x * 32767.0));
    }
    if (!looping)
    {
        // An effect ends in silence: the last 10 ms fade out whatever remains.
        const size_t fade = std::min(out.pcm.size(), size_t(out.rate / 100));
        // At 32000 the fade is 320 samples, scaled by 319/320 down to exactly 0 for the last one.
        for (size_t i = 0; i < fade; ++i)
        {
            const size_t at = out.pcm.size() - fade + i;
            out.pcm[at] = int16_t(std::lrint(double(out.pcm[at]) * double(fade - 1 - i) / double(fade)));
        }
    }
    out.loopStart = loopAt;
    out.loopEnd = looping ? end : -1;
    return true;
}
} // namespace artgen
