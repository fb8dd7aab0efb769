// Mixing many voices with pitch and panning: the audio kit's mixer against
// SDL2_mixer on the same voices, 10 seconds of 48 kHz stereo output each.
//
// The kit resamples every voice while mixing; SDL2_mixer has no per-voice
// pitch, so its voices are the same clip resampled ahead of time to each
// voice's pitch, and it pans with its panning effect. SDL2_mixer runs on
// SDL's disk output with no delay (written to /dev/null), so it mixes as fast
// as it can; the time is taken until its mix callback has produced 10 seconds.
// The kit's worst block time is reported as a counter.
#include "platform/audiokit/AudioKit.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr int kSeconds = 10;
constexpr int kClipFrames = kRate; // one second, looped

// The two amplitudes add up to at most 16000, well inside 16 bits. Both tones make whole numbers
// of cycles in the one-second clip, so it loops without a click.
std::vector<int16_t> Clip()
{
    std::vector<int16_t> s(kClipFrames);
    for (int i = 0; i < kClipFrames; ++i)
        s[size_t(i)] = int16_t(12000.0 * std::sin(2.0 * M_PI * 220.0 * i / kRate) +
                               4000.0 * std::sin(2.0 * M_PI * 1330.0 * i / kRate));
    return s;
}

// Spreads the voices from 0.75 up to just under 1.25. With 32 voices, voice 0 gets 0.75, voice 16
// gets 1.0 and voice 31 about 1.234.
float PitchOf(int voice, int voices)
{
    return 0.75f + 0.5f * float(voice) / float(voices);
}
// Runs from -1 (left) for the first voice to +1 (right) for the last. The lower bound of 1 avoids
// dividing by zero for a single voice, which ends up at -1.
float PanOf(int voice, int voices)
{
    return -1.0f + 2.0f * float(voice) / float(std::max(1, voices - 1));
}

// Wraps mono 16-bit samples in a 44-byte WAV header. The numbers are copied in the machine's own
// byte order, so this relies on a little-endian host. One second of clip is 96000 bytes of data,
// with 96036 in the RIFF size field.
std::vector<uint8_t> Wav16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> v(44 + samples.size() * 2);
    auto put32 = [&](size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); };
    auto put16 = [&](size_t at, uint16_t x) { std::memcpy(&v[at], &x, 2); };
    std::memcpy(&v[0], "RIFF", 4);
    put32(4, uint32_t(36 + samples.size() * 2));
    std::memcpy(&v[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&v[36], "data", 4);
    put32(40, uint32_t(samples.size() * 2));
    std::memcpy(&v[44], samples.data(), samples.size() * 2);
    return v;
}

// Time as the kit sees it, in seconds. It moves only when BM_KitMix sets it, so the amount to mix
// does not depend on real time.
double s_Clock = 0;
double Clock(void*)
{
    return s_Clock;
}

// Each iteration builds a new system and plays all voices, but only the update call is timed.
void BM_KitMix(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<uint8_t> wav = Wav16(Clip());
    double worst = 0;
    for (auto _ : state)
    {
        AudioKit::System* system = nullptr;
        AudioKit::System_Create(&system);
        system->setOutput(AudioKit::kOutputNoSound);
        system->setDSPBufferSize(1024, 4);
        system->setSoftwareFormat(kRate, AudioKit::kFormatPCMFloat, 2, 8, 1);
        system->setSoftwareChannels(voices);
        s_Clock = 0;
        system->setOutputClock(&Clock, nullptr);
        system->init(voices, 0, nullptr);
        AudioKit::CreateSoundExInfo ex{};
        ex.cbsize = sizeof(ex);
        ex.length = unsigned(wav.size());
        AudioKit::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(wav.data()),
                            AudioKit::kModeOpenMemory | AudioKit::kModeCreateSample | AudioKit::kMode2D |
                                AudioKit::kModeLoopNormal,
                            &ex, &sound);
        for (int v = 0; v < voices; ++v)
        {
            AudioKit::Channel* c = nullptr;
            // Started paused, so that pitch, pan and volume are in place before the voice is let
            // go.
            system->playSound(AudioKit::kChannelFree, sound, true, &c);
            // The frequency is absolute: a pitch of 0.75 becomes 36000 Hz.
            c->setFrequency(float(kRate) * PitchOf(v, voices));
            c->setPan(PanOf(v, voices));
            c->setVolume(1.0f / float(voices));
            c->setPaused(false);
        }
        auto t0 = std::chrono::steady_clock::now();
        // Jumps from 0 to the end at once, so the single update has to mix all ten seconds. The
        // extra millisecond, 48 frames, keeps rounding from leaving the clock just short.
        s_Clock = double(kSeconds) + 0.001;
        system->update();
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(spent);
        uint64_t frames = 0;
        system->getOutputSamplesWritten(&frames);
        // Allows for one missing block. In whole blocks of 1024, the 480048 frames asked for give
        // 468 blocks or 479232 frames, above the limit of 478976.
        if (frames < uint64_t(kRate) * kSeconds - 1024)
            state.SkipWithError("the kit mixed less than asked");
        double w = 0;
        system->getWorstBlockTime(&w);
        worst = std::max(worst, w);
        system->release();
    }
    state.counters["worst_block_ms"] = worst * 1000.0;
}

// Counted up on SDL's audio thread and polled by the benchmark thread. Relaxed order is enough,
// because no other data is handed over through it.
std::atomic<uint64_t> s_SDLFrames{0};
void PostMix(void*, Uint8*, int len)
{
    // A stereo 16-bit frame takes 4 bytes, so a buffer of 4096 bytes counts as 1024 frames.
    s_SDLFrames.fetch_add(uint64_t(len) / 4, std::memory_order_relaxed);
}

// Linear resampling to a pitch, as the kit does while mixing.
std::vector<int16_t> Resampled(const std::vector<int16_t>& clip, float pitch)
{
    // A lower pitch gives a longer clip: 48000 frames at 0.75 become 64000, which then play at the
    // normal rate.
    size_t frames = size_t(double(clip.size()) / pitch);
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        double pos = double(i) * pitch;
        size_t f = size_t(pos);
        double frac = pos - double(f);
        // Both indices wrap, so a position after the last sample blends towards the first one, as
        // in a loop.
        double a = clip[f % clip.size()], b = clip[(f + 1) % clip.size()];
        out[i] = int16_t(a + (b - a) * frac);
    }
    return out;
}

void BM_SDLMixerMix(benchmark::State& state)
{
    const int voices = int(state.range(0));
    // SDL picks its audio driver during SDL_Init, so the variables must be set before it.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
    {
        state.SkipWithError("SDL audio did not start");
        return;
    }
    std::vector<int16_t> clip = Clip();
    std::vector<std::vector<int16_t>> pitched;
    // Outside the timed loop, so SDL2_mixer's time holds no resampling.
    for (int v = 0; v < voices; ++v)
        pitched.push_back(Resampled(clip, PitchOf(v, voices)));
    for (auto _ : state)
    {
        if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0)
        {
            state.SkipWithError("SDL2_mixer did not open");
            break;
        }
        Mix_AllocateChannels(voices);
        std::vector<Mix_Chunk*> chunks;
        Mix_Pause(-1);
        for (int v = 0; v < voices; ++v)
        {
            // SDL2_mixer takes chunks in the output's format: stereo 16-bit.
            std::vector<int16_t>& mono = pitched[size_t(v)];
            auto* buf = static_cast<int16_t*>(SDL_malloc(mono.size() * 4));
            for (size_t i = 0; i < mono.size(); ++i)
                buf[2 * i] = buf[2 * i + 1] = mono[i];
            Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(buf), Uint32(mono.size() * 4));
            // Mix_QuickLoad_RAW leaves the buffer with the caller. Setting this flag makes
            // Mix_FreeChunk release it too, which is why it came from SDL_malloc.
            chunk->allocated = 1;
            chunks.push_back(chunk);
            // Integer volume out of 128: 32 voices get 4 each and 128 voices get 1. With more
            // voices the division gives 0, and the floor of 1 keeps them audible.
            Mix_Volume(v, MIX_MAX_VOLUME / voices > 0 ? MIX_MAX_VOLUME / voices : 1);
            float p = PanOf(v, voices);
            // Only the far side is turned down: pan -1 gives 255 left and 0 right, pan 0 gives 255
            // on both, pan 0.5 gives 127 left and 255 right.
            Mix_SetPanning(v, Uint8(p > 0 ? 255 * (1 - p) : 255), Uint8(p < 0 ? 255 * (1 + p) : 255));
            Mix_PlayChannel(v, chunk, -1);
        }
        Mix_SetPostMix(&PostMix, nullptr);
        // Drops what was mixed during the setup, so the count begins together with the clock
        // below.
        s_SDLFrames = 0;
        auto t0 = std::chrono::steady_clock::now();
        Mix_Resume(-1);
        // Waits for 480000 frames. The 200-microsecond sleep limits how finely the end is seen, a
        // small error next to the whole mix.
        while (s_SDLFrames.load(std::memory_order_relaxed) < uint64_t(kRate) * kSeconds)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(spent);
        Mix_HaltChannel(-1);
        Mix_SetPostMix(nullptr, nullptr);
        // The device is closed before the chunks are freed, so the audio thread can no longer be
        // reading them.
        Mix_CloseAudio();
        for (Mix_Chunk* c : chunks)
            Mix_FreeChunk(c);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
} // namespace

// Manual time means only the values given to SetIterationTime count, which leaves setup and
// teardown out for both mixers.
BENCHMARK(BM_KitMix)->Arg(32)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SDLMixerMix)->Arg(32)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
