// Outputs: a 16-bit PCM WAV file (headless runs) and the SDL2 audio device
// (windowed runs). The SDL callback runs the mixer on SDL's audio thread.
#include "platform/audiokit/KitInternal.h"
#include "platform/host/SdlLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AudioKit::detail
{
namespace
{
// Shifts the bytes out one at a time, so the file is little-endian whatever the host's byte order:
// 44100 (0xAC44) becomes 44 AC 00 00.
void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Samples are appended as they arrive while the header at offset 0 is rewritten in place. The
// object owns the FILE and closes it in its destructor.
class WavOutput final : public Output
{
public:
    WavOutput(FILE* file, int rate, int channels) : m_File(file), m_Rate(rate), m_Channels(channels) { WriteHeader(); }
    ~WavOutput() override
    {
        Flush();
        std::fclose(m_File);
    }
    // The channel count must match the constructor's, because the header describes the data by
    // that one alone.
    void Write(const float* block, unsigned frames, int channels) override
    {
        m_Samples.resize(size_t(frames) * size_t(channels) * 2);
        for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i)
        {
            float x = std::clamp(block[i], -1.0f, 1.0f);
            // The clamp keeps the product within int16_t. 1.0 gives 32767, -1.0 gives -32767, and
            // -32768 is never written.
            int16_t v = int16_t(std::lrint(x * 32767.0f));
            PutLE16(&m_Samples[i * 2], uint16_t(v));
        }
        std::fwrite(m_Samples.data(), 1, m_Samples.size(), m_File);
        m_DataBytes += m_Samples.size();
        m_Dirty = true;
    }
    // Keeps the header's sizes true, so that the file is readable while the
    // run goes on.
    void Flush() override
    {
        if (!m_Dirty)
            return;
        m_Dirty = false;
        // WriteHeader leaves the file position just past the header, so the append position is
        // saved here and restored afterwards; without that the next block would overwrite the
        // first samples.
        long here = std::ftell(m_File);
        WriteHeader();
        std::fseek(m_File, here, SEEK_SET);
        std::fflush(m_File);
    }

private:
    void WriteHeader()
    {
        uint8_t h[44];
        // The cap leaves room for the 36 header bytes counted in the RIFF size, so 36 + data
        // cannot wrap past 32 bits.
        uint32_t data = uint32_t(std::min<uint64_t>(m_DataBytes, 0xFFFFFFFFu - 36));
        std::memcpy(h, "RIFF", 4);
        PutLE32(h + 4, 36 + data);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE32(h + 16, 16);
        PutLE16(h + 20, 1);
        PutLE16(h + 22, uint16_t(m_Channels));
        PutLE32(h + 24, uint32_t(m_Rate));
        // Bytes per second: 48000 Hz in stereo gives 48000 x 2 x 2 = 192000.
        PutLE32(h + 28, uint32_t(m_Rate * m_Channels * 2));
        PutLE16(h + 32, uint16_t(m_Channels * 2));
        PutLE16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        PutLE32(h + 40, data);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof(h), m_File);
        // With no samples yet, the header goes to disk at once, as Flush returns early until
        // something has been written.
        if (m_DataBytes == 0)
            std::fflush(m_File);
    }
    FILE* m_File;
    int m_Rate;
    int m_Channels;
    uint64_t m_DataBytes = 0;
    bool m_Dirty = false;
    std::vector<uint8_t> m_Samples;
};

// The device pulls: its callback runs MixBlock, whose call to Write puts the block in m_Pending,
// and the callback then copies from there to the stream.
class SDLOutput final : public Output
{
public:
    SDLOutput(SystemImpl* system, int channels) : m_System(system), m_Channels(channels) {}
    ~SDLOutput() override { Stop(); }
    Result Open(int rate, unsigned blockFrames)
    {
        if (plat::host::LoadSdl() == nullptr)
            return kErrOutputInit;
        if (plat::host::Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0)
            return kErrOutputInit;
        // Set before the device is opened, so that Stop, run by the destructor, still releases the
        // subsystem if opening fails.
        m_Inited = true;
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = uint8_t(m_Channels);
        want.samples = uint16_t(std::min<unsigned>(blockFrames, 8192));
        want.callback = &SDLOutput::Callback;
        want.userdata = this;
        // The final 0 allows no format changes, so SDL converts where needed and the callback
        // deals in the requested floats. The device opens paused until Start.
        m_Device = plat::host::Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_Device == 0)
            return kErrOutputInit;
        return kOK;
    }
    void Write(const float* block, unsigned frames, int channels) override
    {
        m_Pending.insert(m_Pending.end(), block, block + size_t(frames) * size_t(channels));
    }
    bool RealTime() const override { return true; }
    void Start() override
    {
        if (m_Device)
            plat::host::Sdl().PauseAudioDevice(m_Device, 0);
    }
    // Closes the device before its subsystem. Both are marked as released, so the destructor can
    // call this again after an explicit Stop.
    void Stop() override
    {
        if (m_Device)
        {
            plat::host::Sdl().CloseAudioDevice(m_Device);
            m_Device = 0;
        }
        if (m_Inited)
        {
            plat::host::Sdl().QuitSubSystem(SDL_INIT_AUDIO);
            m_Inited = false;
        }
    }

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SDLOutput*>(user);
        size_t want = size_t(len) / sizeof(float);
        std::lock_guard<std::recursive_mutex> g(self->m_System->lock);
        // One callback may need several blocks or none. With 2048 floats per block and 1024
        // wanted, the first call mixes a block and the second uses up the rest.
        while (self->m_Pending.size() - self->m_Read < want && self->m_System->initialised && self->m_System->master)
            self->m_System->MixBlock();
        size_t have = std::min(want, self->m_Pending.size() - self->m_Read);
        std::memcpy(stream, self->m_Pending.data() + self->m_Read, have * sizeof(float));
        // Whatever could not be mixed, as when the system is not initialised, is played as
        // silence.
        std::memset(stream + have * sizeof(float), 0, (want - have) * sizeof(float));
        self->m_Read += have;
        if (self->m_Read == self->m_Pending.size())
        {
            self->m_Pending.clear();
            self->m_Read = 0;
        }
    }
    SystemImpl* m_System;
    int m_Channels;
    SDL_AudioDeviceID m_Device = 0;
    bool m_Inited = false;
    std::vector<float> m_Pending;
    // Index of the first unplayed float in m_Pending; it never exceeds the size, so the
    // subtractions in Callback cannot wrap.
    size_t m_Read = 0;
};
} // namespace

std::unique_ptr<Output> MakeWavOutput(const std::string& path, int rate, int channels, Result* result)
{
    // Truncates an existing file at this path.
    FILE* f = std::fopen(path.c_str(), "wb+");
    if (!f)
    {
        *result = kErrOutputInit;
        return nullptr;
    }
    *result = kOK;
    return std::make_unique<WavOutput>(f, rate, channels);
}

std::unique_ptr<Output> MakeSDLOutput(SystemImpl* system, int rate, int channels, unsigned blockFrames, Result* result)
{
    auto out = std::make_unique<SDLOutput>(system, channels);
    *result = out->Open(rate, blockFrames);
    // Returning here destroys the output, which undoes a partly completed Open.
    if (*result != kOK)
        return nullptr;
    return out;
}

int SDLDeviceCount()
{
    // No device unless SDL loads and can open its audio subsystem here.
    if (plat::host::LoadSdl() == nullptr)
        return 0;
    if (plat::host::Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    int n = plat::host::Sdl().GetNumAudioDevices(0);
    const char* driver = plat::host::Sdl().GetCurrentAudioDriver();
    // These SDL drivers produce no audible sound, so they count as having no device.
    bool dummy = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    // Balances the InitSubSystem above; SDL counts references, so an output already open keeps its
    // subsystem.
    plat::host::Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    if (dummy)
        return 0;
    // SDL gives a negative count when it cannot list the devices.
    return n < 0 ? 0 : n;
}

} // namespace AudioKit::detail
