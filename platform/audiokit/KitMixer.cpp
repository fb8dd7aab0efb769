// The mixer: one DSP block at a time, voices into their groups, groups
// through their DSP chains into their parents, the master into the output.
//
// Voice arithmetic (the tests rely on it):
//   position: 32.32 fixed-point frames; step = round(frequency / rate x 2^32)
//   sample  = a + (b - a) x frac   (a, b the frames at and after the position)
//   mono    : left = cos(t), right = sin(t), t = (pan + 1) x pi / 4
//   stereo+ : left x (1 - max(pan, 0)), right x (1 + min(pan, 0)); channels
//             past the second are not heard
//   gain    = volume x ((1 - level) + level x attenuation) for 3D voices,
//             level = the 3D pan level, attenuation = the rolloff callback's
//             answer (min / max(distance, min) without one)
//   pitch   = the voice's frequency times the pitch of each group above it
//   group   = sum of its voices and child groups, through its DSPs, times
//             volume (0 when muted); a unit hands on wet x unit(input) +
//             dry x input (wet = its output connection's mix, dry = that of
//             a connection across it, 0 without one); a group whose head
//             unit is inactive is suspended and hands on nothing
//   output  = 16-bit: lrint(clamp(x, -1, 1) x 32767)
#include "platform/audiokit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace AudioKit::detail
{
namespace
{
constexpr unsigned kWindowFrames = 4096;

uint64_t DelayClock(const ChannelImpl* c, int type)
{
    return uint64_t(c->delayHi[type]) << 32 | c->delayLo[type];
}

bool Looping(const ChannelImpl* c)
{
    return (c->mode & kModeLoopNormal) && !(c->mode & kModeLoopOff);
}

struct LoopRange
{
    uint64_t start, end; // inclusive end
};

LoopRange LoopOf(const ChannelImpl* c)
{
    const SoundImpl* s = c->sound;
    uint64_t last = s->lengthFrames == 0 ? 0 : s->lengthFrames - 1;
    uint64_t end = s->loopEnd != 0 ? std::min<uint64_t>(s->loopEnd, last) : last;
    uint64_t start = std::min<uint64_t>(s->loopStart, end);
    return {start, end};
}

// Refills a decoding voice's window so that it holds frame; keeps the last
// frame of the previous window so interpolation never seeks back.
bool FillWindow(ChannelImpl* c, uint64_t frame)
{
    const int ch = c->sound->channels;
    if (c->window.size() < size_t(kWindowFrames + 1) * size_t(ch))
        c->window.assign(size_t(kWindowFrames + 1) * size_t(ch), 0.0f);
    uint64_t windowEnd = c->windowStart + c->windowFrames;
    uint64_t keep = 0;
    if (c->windowFrames > 0 && frame == windowEnd && c->decoderFrame == windowEnd)
    {
        std::memmove(c->window.data(), c->window.data() + size_t(c->windowFrames - 1) * size_t(ch),
                     sizeof(float) * size_t(ch));
        keep = 1;
    }
    else if (c->decoderFrame != frame)
    {
        if (!c->decoder->SeekFrame(frame))
            return false;
        c->decoderFrame = frame;
        c->decoderEnded = false;
    }
    if (c->decoderEnded)
        return false;
    int64_t got = c->decoder->Read(c->window.data() + keep * size_t(ch), kWindowFrames);
    if (got <= 0)
    {
        c->decoderEnded = true;
        return false;
    }
    c->windowStart = frame - keep;
    c->windowFrames = uint64_t(got) + keep;
    c->decoderFrame = frame + uint64_t(got);
    return true;
}

// One frame of the voice's sound (zeros past the data). Returns false when
// the data has run out before that frame.
bool FetchFrame(ChannelImpl* c, uint64_t frame, float* out)
{
    const SoundImpl* s = c->sound;
    const int ch = s->channels;
    if (c->decoder)
    {
        if (frame < c->windowStart || frame >= c->windowStart + c->windowFrames)
            if (!FillWindow(c, frame))
            {
                std::fill(out, out + ch, 0.0f);
                return false;
            }
        std::memcpy(out, c->window.data() + size_t(frame - c->windowStart) * size_t(ch), sizeof(float) * size_t(ch));
        return true;
    }
    if (frame >= s->lengthFrames)
    {
        std::fill(out, out + ch, 0.0f);
        return false;
    }
    std::memcpy(out, s->pcm + size_t(frame) * size_t(ch), sizeof(float) * size_t(ch));
    return true;
}

// Plays frames [begin, end) of the block into out (stereo). Returns false
// when the sound ended (not looping) inside the block.
bool RenderSound(ChannelImpl* c, float* out, unsigned begin, unsigned end, float gl, float gr, uint64_t step,
                 bool silent)
{
    SoundImpl* s = c->sound;
    const int ch = s->channels;
    const bool loop = Looping(c) && s->lengthFrames != UINT64_MAX && s->lengthFrames > 0;
    const LoopRange range = loop ? LoopOf(c) : LoopRange{0, s->lengthFrames == 0 ? 0 : s->lengthFrames - 1};
    const uint64_t loopLen = range.end - range.start + 1;
    float a[32], b[32];
    unsigned i = begin;
    while (i < end)
    {
        uint64_t frame = c->position >> 32;
        if (!loop && s->lengthFrames != UINT64_MAX && frame >= s->lengthFrames)
            return false;
        if (silent)
        {
            // A virtual voice keeps time without being heard.
            uint64_t n = end - i;
            c->position += step * n;
            i = end;
        }
        else
        {
            // Contiguous data around the position, if any.
            const float* data = nullptr;
            uint64_t dataStart = 0, dataEnd = 0;
            if (c->decoder)
            {
                if (frame >= c->windowStart && frame < c->windowStart + c->windowFrames)
                {
                    data = c->window.data();
                    dataStart = c->windowStart;
                    dataEnd = c->windowStart + c->windowFrames;
                }
            }
            else
            {
                data = s->pcm;
                dataEnd = s->lengthFrames;
            }
            // frames below this limit can read their next frame from the same data
            uint64_t fastLimit = dataEnd == 0 ? 0 : std::min(dataEnd - 1, range.end);
            uint64_t n = 0;
            if (data && frame < fastLimit && frame >= dataStart)
            {
                uint64_t limitPos = fastLimit << 32;
                n = step == 0 ? (end - i) : (limitPos - c->position + step - 1) / step;
                n = std::min<uint64_t>(n, end - i);
            }
            if (n > 0)
            {
                uint64_t pos = c->position;
                float* o = out + size_t(i) * 2;
                if (ch == 1)
                {
                    const float* d = data - dataStart;
                    for (uint64_t k = 0; k < n; ++k)
                    {
                        uint64_t f = pos >> 32;
                        float frac = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
                        float x0 = d[f];
                        float v = x0 + (d[f + 1] - x0) * frac;
                        o[0] += v * gl;
                        o[1] += v * gr;
                        o += 2;
                        pos += step;
                    }
                }
                else
                {
                    const float* d = data - size_t(dataStart) * size_t(ch);
                    for (uint64_t k = 0; k < n; ++k)
                    {
                        uint64_t f = pos >> 32;
                        float frac = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
                        const float* p = d + size_t(f) * size_t(ch);
                        float l = p[0] + (p[ch] - p[0]) * frac;
                        float r = p[1] + (p[ch + 1] - p[1]) * frac;
                        o[0] += l * gl;
                        o[1] += r * gr;
                        o += 2;
                        pos += step;
                    }
                }
                c->position = pos;
                i += unsigned(n);
            }
            else
            {
                // Slow path: the loop seam, a window edge or the last frame.
                uint64_t next = frame + 1;
                if (loop && next > range.end)
                    next = range.start;
                bool haveA = FetchFrame(c, frame, a);
                FetchFrame(c, next, b);
                if (!haveA && (c->decoderEnded || !loop))
                {
                    if (s->lengthFrames == UINT64_MAX || c->decoder)
                        return false;
                }
                float frac = float(uint32_t(c->position)) * (1.0f / 4294967296.0f);
                float l, r;
                if (ch == 1)
                {
                    float v = a[0] + (b[0] - a[0]) * frac;
                    l = v * gl;
                    r = v * gr;
                }
                else
                {
                    l = (a[0] + (b[0] - a[0]) * frac) * gl;
                    r = (a[1] + (b[1] - a[1]) * frac) * gr;
                }
                out[size_t(i) * 2] += l;
                out[size_t(i) * 2 + 1] += r;
                c->position += step;
                ++i;
            }
        }
        if (loop)
        {
            uint64_t f = c->position >> 32;
            if (f > range.end)
                c->position -= ((f - range.start) / loopLen) * loopLen << 32;
        }
    }
    if (!loop && s->lengthFrames != UINT64_MAX && (c->position >> 32) >= s->lengthFrames)
        return false;
    return true;
}

void RunChain(std::vector<DSPImpl*>& chain, float* buffer, unsigned frames, int channels)
{
    for (size_t k = 0; k < chain.size(); ++k)
    {
        DSPImpl* d = chain[k];
        const bool run = !d->bypass && d->active && d->desc.read;
        const float wet = d->output.mix;
        const float dry = d->dry ? d->dry->mix : 0.0f;
        if (!run && wet + dry == 1.0f)
            continue;
        size_t n = size_t(frames) * size_t(channels);
        if (d->scratch.size() < n)
            d->scratch.resize(n);
        std::memcpy(d->scratch.data(), buffer, n * sizeof(float));
        // scratch holds what the unit makes of the buffer (its input when it does not run)
        if (run && d->desc.read(&d->state, buffer, d->scratch.data(), frames, channels, channels) != kOK)
            std::memcpy(d->scratch.data(), buffer, n * sizeof(float));
        if (wet == 1.0f && dry == 0.0f)
            std::memcpy(buffer, d->scratch.data(), n * sizeof(float));
        else
            for (size_t i = 0; i < n; ++i)
                buffer[i] = d->scratch[i] * wet + buffer[i] * dry;
    }
}

float Length(const Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

void SystemImpl::MixBlock()
{
    auto t0 = std::chrono::steady_clock::now();
    const unsigned L = blockLength;
    const uint64_t blockClock = dspClock;
    const double rate = double(sampleRate);

    // Which voices are heard: all of them up to the real-voice count, else the
    // most important (lowest priority value, then loudest).
    playing.clear();
    for (auto& cp : channelPool)
    {
        ChannelImpl* c = cp.get();
        if (!c->inUse || c->ended)
            continue;
        c->isVirtual = false;
        if (c->paused)
            continue;
        uint64_t start = DelayClock(c, kDelayDSPClockStart);
        if (start >= blockClock + L)
            continue;
        c->audibility = c->mute ? 0.0f : std::fabs(c->volume);
        playing.push_back(c);
    }
    if (playing.size() > size_t(softwareChannels))
    {
        std::stable_sort(playing.begin(), playing.end(),
                         [](const ChannelImpl* x, const ChannelImpl* y)
                         {
                             if (x->priority != y->priority)
                                 return x->priority < y->priority;
                             return x->audibility > y->audibility;
                         });
        for (size_t k = size_t(softwareChannels); k < playing.size(); ++k)
            playing[k]->isVirtual = true;
    }

    // Listener frame for 3D panning.
    Vector fwd = listenerForward, up = listenerUp;
    Vector right{up.y * fwd.z - up.z * fwd.y, up.z * fwd.x - up.x * fwd.z, up.x * fwd.y - up.y * fwd.x};

    // Groups are mixed children first: walk the tree depth-first from the master.
    std::vector<ChannelGroupImpl*> order;
    order.reserve(groups.size());
    {
        std::vector<ChannelGroupImpl*> stack{master};
        while (!stack.empty())
        {
            ChannelGroupImpl* g = stack.back();
            stack.pop_back();
            order.push_back(g);
            for (ChannelGroupImpl* child : g->children)
                stack.push_back(child);
        }
    }
    for (ChannelGroupImpl* g : order)
        g->mixBuffer.assign(size_t(L) * 2, 0.0f);

    for (ChannelImpl* c : playing)
    {
        ChannelGroupImpl* g = c->group ? c->group : master;
        unsigned begin = 0, end = L;
        uint64_t start = DelayClock(c, kDelayDSPClockStart);
        if (start > blockClock)
            begin = unsigned(start - blockClock);
        uint64_t stopAt = DelayClock(c, kDelayDSPClockEnd);
        bool endsHere = false;
        if (stopAt != 0)
        {
            if (stopAt <= blockClock + begin)
            {
                c->ended = true;
                continue;
            }
            if (stopAt < blockClock + L)
            {
                end = unsigned(stopAt - blockClock);
                endsHere = true;
            }
        }

        float volume = c->mute ? 0.0f : c->volume;
        float pan = c->pan;
        if ((c->mode & kMode3D) && !(c->mode & kMode2D))
        {
            float level = c->panLevel3D;
            Vector rel{c->pos3D.x - listenerPos.x, c->pos3D.y - listenerPos.y, c->pos3D.z - listenerPos.z};
            float dist = Length(rel);
            float att = rolloff ? rolloff(c, dist) : c->minDistance / std::max(dist, std::max(c->minDistance, 1e-6f));
            volume *= (1.0f - level) + level * att;
            float x = rel.x * right.x + rel.y * right.y + rel.z * right.z;
            float z = rel.x * fwd.x + rel.y * fwd.y + rel.z * fwd.z;
            float flat = std::sqrt(x * x + z * z);
            float pan3D = flat > 0 ? x / flat : 0.0f;
            pan3D *= 1.0f - std::min(c->spread, 360.0f) / 180.0f;
            pan = (1.0f - level) * pan + level * pan3D;
        }
        pan = std::clamp(pan, -1.0f, 1.0f);

        float* target = g->mixBuffer.data();
        bool ownChain = !c->dsps.empty() && !c->isVirtual;
        if (ownChain)
        {
            c->scratch.assign(size_t(L) * 2, 0.0f);
            target = c->scratch.data();
        }
        bool alive = true;
        if (c->generator)
        {
            DSPImpl* d = c->generator;
            if (!c->isVirtual && d->desc.read && !d->bypass && d->active)
            {
                int dch = d->desc.channels > 0 ? std::min(d->desc.channels, 8) : 2;
                size_t n = size_t(L) * size_t(dch);
                if (d->scratch.size() < n * 2)
                    d->scratch.resize(n * 2);
                float* in = d->scratch.data();
                float* outBuf = in + n;
                std::fill(in, in + n, 0.0f);
                std::fill(outBuf, outBuf + n, 0.0f);
                d->desc.read(&d->state, in, outBuf, L, dch, dch);
                float gl = 1, gr = 1;
                if (dch == 1)
                {
                    float t = (pan + 1.0f) * 0.78539816f;
                    gl = std::cos(t) * volume;
                    gr = std::sin(t) * volume;
                }
                else
                {
                    gl = volume * (1.0f - std::max(pan, 0.0f));
                    gr = volume * (1.0f + std::min(pan, 0.0f));
                }
                for (unsigned i = begin; i < end; ++i)
                {
                    const float* f = outBuf + size_t(i) * size_t(dch);
                    target[size_t(i) * 2] += f[0] * gl;
                    target[size_t(i) * 2 + 1] += (dch == 1 ? f[0] : f[1]) * gr;
                }
            }
        }
        else if (c->sound)
        {
            const int ch = c->sound->channels;
            float gl, gr;
            if (ch == 1)
            {
                float t = (pan + 1.0f) * 0.78539816f;
                gl = std::cos(t) * volume;
                gr = std::sin(t) * volume;
            }
            else
            {
                gl = volume * (1.0f - std::max(pan, 0.0f));
                gr = volume * (1.0f + std::min(pan, 0.0f));
            }
            double pitch = 1.0;
            for (const ChannelGroupImpl* up = g; up; up = up->parent)
                pitch *= double(up->pitch);
            double ratio = double(c->frequency) * pitch / rate;
            uint64_t step = uint64_t(std::llround(ratio * 4294967296.0));
            alive = RenderSound(c, target, begin, end, gl, gr, step, c->isVirtual);
        }
        if (ownChain)
        {
            RunChain(c->dsps, target, L, 2);
            float* dst = g->mixBuffer.data();
            for (size_t k = 0; k < size_t(L) * 2; ++k)
                dst[k] += target[k];
        }
        if (!alive || endsHere)
            c->ended = true;
    }

    // Children into parents, deepest first.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        ChannelGroupImpl* g = *it;
        if (!g->dsps.empty() && !g->dsps.back()->active)
            continue; // suspended: neither its units nor its input run
        RunChain(g->dsps, g->mixBuffer.data(), L, 2);
        float gain = g->mute ? 0.0f : g->volume;
        if (g->parent)
        {
            float* dst = g->parent->mixBuffer.data();
            const float* src = g->mixBuffer.data();
            for (size_t k = 0; k < size_t(L) * 2; ++k)
                dst[k] += src[k] * gain;
        }
        else if (gain != 1.0f)
        {
            for (float& v : g->mixBuffer)
                v *= gain;
        }
    }

    if (out)
    {
        const float* m = master->mixBuffer.data();
        if (outputChannels == 1)
        {
            outBuffer.resize(L);
            for (unsigned i = 0; i < L; ++i)
                outBuffer[i] = (m[2 * i] + m[2 * i + 1]) * 0.5f;
            out->Write(outBuffer.data(), L, 1);
        }
        else
            out->Write(m, L, 2);
    }
    dspClock += L;
    framesWritten += L;
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worstBlock = std::max(worstBlock, spent);
}

void SystemImpl::MixerThreadMain()
{
    std::unique_lock<std::recursive_mutex> g(lock);
    const double rate = double(sampleRate);
    while (!stopMixer)
    {
        if (clock)
        {
            if (dspClock >= targetClock)
            {
                mixed.wait(g);
                continue;
            }
        }
        else
        {
            // Paced by the wall clock, a few blocks ahead of it.
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
            uint64_t due = uint64_t(elapsed * rate) + uint64_t(blockLength) * uint64_t(numBuffers);
            if (dspClock >= due)
            {
                mixed.wait_for(g, std::chrono::duration<double>(double(blockLength) / rate / 2));
                continue;
            }
        }
        MixBlock();
        mixed.notify_all();
    }
}

} // namespace AudioKit::detail
