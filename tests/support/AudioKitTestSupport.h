/*
 * Builds test audio and reads back what the kit mixes from it. Interleaved floats, from Sine or a
 * test's own, become WAV or Vorbis bytes, which go to MemorySound or, through WriteFile, to disk.
 * MixTo moves a ClockedSystem forward, and Finish closes it and returns the written file as 16-bit
 * samples, which can be compared with To16 of the expected values. Finish has to come last, as
 * MixTo needs the system it releases.
 */
#pragma once
// Clips made at test time (WAV bytes, Ogg Vorbis through libvorbisenc) and a
// kit system whose WAV output is paced by a clock the test moves.
#include "platform/audiokit/AudioKit.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace kittest
{
// Lowest byte first whatever the host's order, as WAV files need: 0x01020304 gives 04 03 02 01.
inline void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// A float WAV (format tag 3) of interleaved samples.
inline std::vector<uint8_t> FloatWav(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> v;
    uint32_t data = uint32_t(samples.size() * 4);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // Counts all that follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // chunk's header, then the samples.
    Put32(v, 36 + data);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 3);
    Put16(v, uint16_t(channels));
    Put32(v, uint32_t(rate));
    Put32(v, uint32_t(rate * channels * 4));
    Put16(v, uint16_t(channels * 4));
    Put16(v, 32);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, data);
    for (float f : samples)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(v, u);
    }
    return v;
}

// Each channel runs a quarter of a frame ahead of the one before it, so swapped channels can be
// told apart.
inline std::vector<float> Sine(int frames, int channels, double freq, int rate, float amplitude)
{
    std::vector<float> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] =
                amplitude * float(std::sin(2.0 * M_PI * freq * (i + 0.25 * c) / rate));
    return s;
}

// Ogg Vorbis bytes of interleaved float samples (quality 0.4).
inline std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page og;
    // Copies at once, since the page points into the stream's own memory, which later calls reuse.
    auto putPage = [&]
    {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    // Flushed so that the headers end their page: Vorbis audio has to start on a fresh one.
    while (ogg_stream_flush(&os, &og))
        putPage();
    size_t frames = samples.size() / size_t(channels);
    size_t pos = 0;
    bool eos = false;
    while (!eos)
    {
        size_t n = std::min<size_t>(1024, frames - pos);
        // Writing 0 frames tells the encoder that the input is over. 2500 frames go in as 1024,
        // 1024, 452 and then 0; empty input goes straight to 0.
        if (n == 0)
            vorbis_analysis_wrote(&vd, 0);
        else
        {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[(pos + i) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op))
            {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                {
                    putPage();
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        // Ends the loop after the 0 write even if no page carried the end mark, once the waiting
        // packets are out.
        if (n == 0 && !eos)
        {
            while (ogg_stream_flush(&os, &og))
                putPage();
            eos = true;
        }
    }
    // The info is cleared last, as the encoder state points to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A path in this process's own temporary folder, which goes when the process ends.
inline std::string TempPath(const std::string& name)
{
    static const std::filesystem::path dir = []
    {
        auto made = std::filesystem::temp_directory_path() / ("audiokit-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        // The handler is registered before dir is fully constructed, so at exit dir is destroyed
        // first and the path has to be built again here. The error_code forms are used because an
        // exception leaving the handler would call terminate.
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(
                    std::filesystem::temp_directory_path(ignored) / ("audiokit-" + std::to_string(getpid())), ignored);
            });
        return made;
    }();
    return (dir / name).string();
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The 16-bit samples of a WAV file the kit wrote.
inline std::vector<int16_t> ReadWav16(const std::string& path, int* channels = nullptr)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    // The fields are read at the fixed places of a plain 44-byte header; anything shorter gives no
    // samples and leaves channels as it was.
    if (b.size() < 44)
        return out;
    if (channels)
        *channels = b[22] | b[23] << 8;
    uint32_t data = uint32_t(b[40] | b[41] << 8 | b[42] << 16 | uint32_t(b[43]) << 24);
    // The header may claim more than the file holds; the smaller size keeps the reads inside the
    // buffer.
    data = std::min<uint32_t>(data, uint32_t(b.size() - 44));
    for (uint32_t i = 0; i + 1 < data; i += 2)
        out.push_back(int16_t(uint16_t(b[44 + i] | b[45 + i] << 8)));
    return out;
}

// The kit's 16-bit conversion, worked out here on its own.
inline int16_t To16(float x)
{
    // Clamping first keeps the result within -32767 to 32767. An input of 0.5 gives 16383.5, which
    // the default rounding mode takes to the even 16384.
    x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
    return int16_t(std::lrint(x * 32767.0f));
}

// A kit system writing a WAV file, moved by the test's clock.
struct ClockedSystem
{
    AudioKit::System* system = nullptr;
    double now = 0.0;
    std::string path;
    int rate = 48000;
    unsigned block = 256;

    static double Clock(void* user) { return static_cast<ClockedSystem*>(user)->now; }

    explicit ClockedSystem(const std::string& name, int maxChannels = 32)
    {
        path = TempPath(name);
        AudioKit::System_Create(&system);
        system->setOutput(AudioKit::kOutputWavWriter);
        system->setWavOutputPath(path.c_str());
        system->setDSPBufferSize(block, 4);
        system->setSoftwareFormat(rate, AudioKit::kFormatPCMFloat, 2, 8, 1);
        // The clock callback is given this object's address, so a ClockedSystem must stay where it
        // was built: not copied, not moved.
        system->setOutputClock(&ClockedSystem::Clock, this);
        init = system->init(maxChannels, 0, nullptr);
    }
    ~ClockedSystem()
    {
        if (system)
            system->release();
    }
    // Mixes up to the given frame count (a whole number of blocks).
    void MixTo(uint64_t frames)
    {
        // The count is a position from the start, not a step: at 48000, 12800 frames (50 blocks)
        // set the clock to about 0.267 seconds.
        now = double(frames) / rate;
        system->update();
    }
    std::vector<int16_t> Finish()
    {
        // Released before the file is read, so that its writer is done with it; the null pointer
        // then keeps the destructor from releasing it twice.
        system->release();
        system = nullptr;
        return ReadWav16(path);
    }
    AudioKit::Result init = AudioKit::kOK;
};

inline AudioKit::Sound* MemorySound(AudioKit::System* system, const std::vector<uint8_t>& bytes, uint32_t mode)
{
    // A bare pointer doesn't say where the bytes end, so their length goes along with it.
    AudioKit::CreateSoundExInfo ex{};
    ex.cbsize = sizeof(ex);
    ex.length = unsigned(bytes.size());
    AudioKit::Sound* s = nullptr;
    system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | AudioKit::kModeOpenMemory, &ex, &s);
    return s;
}
} // namespace kittest
