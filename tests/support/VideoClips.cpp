#include "tests/support/VideoClips.h"

#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "tools/videogen/VideoGen.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace
{
void MakeOrThrow(const std::string& path, const videogen::ClipOptions& o)
{
    std::string error;
    if (!videogen::WriteClip(path, o, &error))
        throw std::runtime_error("cannot make the test clip " + path + ": " + error);
}
} // namespace

const VideoClips& TestVideoClips()
{
    static VideoClips clips;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       char pattern[] = "/tmp/orvex-video-XXXXXX";
                       const char* dir = mkdtemp(pattern);
                       if (dir == nullptr)
                           throw std::runtime_error("cannot make the clip folder");
                       clips.dir = dir;
                       clips.bars = clips.dir + "/bars.mp4";
                       clips.tone = clips.dir + "/tone.mp4";
                       clips.embedded = clips.dir + "/data.bin";
                       clips.audioOnly = clips.dir + "/audio-only.mp4";
                       clips.corrupt = clips.dir + "/corrupt.mp4";
                       clips.garbage = clips.dir + "/garbage.mp4";
                       clips.missing = clips.dir + "/missing.mp4";
                       videogen::ClipOptions bars;
                       MakeOrThrow(clips.bars, bars);
                       videogen::ClipOptions tone;
                       tone.tone = true;
                       MakeOrThrow(clips.tone, tone);
                       videogen::ClipOptions embedded = tone;
                       embedded.prefixBytes = 5000;
                       embedded.suffixBytes = 3000;
                       MakeOrThrow(clips.embedded, embedded);
                       clips.embeddedOffset = 5000;
                       clips.embeddedSize = std::filesystem::file_size(clips.embedded) - 5000 - 3000;
                       videogen::ClipOptions audio = tone;
                       audio.video = false;
                       MakeOrThrow(clips.audioOnly, audio);
                       // The bars with everything after the first kilobyte overwritten.
                       std::filesystem::copy_file(clips.bars, clips.corrupt);
                       {
                           FILE* f = std::fopen(clips.corrupt.c_str(), "r+b");
                           const auto size = std::filesystem::file_size(clips.corrupt);
                           std::fseek(f, 1024, SEEK_SET);
                           for (uint64_t i = 1024; i < size; ++i)
                               std::fputc(static_cast<int>((i * 131) & 0xFF), f);
                           std::fclose(f);
                       }
                       {
                           FILE* f = std::fopen(clips.garbage.c_str(), "wb");
                           for (int i = 0; i < 4096; ++i)
                               std::fputc((i * 37 + 11) & 0xFF, f);
                           std::fclose(f);
                       }
                   });
    return clips;
}

namespace
{
std::shared_ptr<plat::darwin::VirtualClock> g_Clock;
}

void UseVirtualVideoClock()
{
    plat::darwin::MarkMainThread();
    if (!g_Clock)
        g_Clock = std::make_shared<plat::darwin::VirtualClock>(60);
    plat::darwin::SetClock(g_Clock);
}

void AdvanceVideoClock(double seconds)
{
    g_Clock->AdvanceNanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
}

bool PumpMainQueueUntil(const std::function<bool()>& done, double realSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        plat::darwin::DrainMainQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BarsColumnColour(const plat::cv::PixelBuffer& frame, int column, uint8_t bgra[4])
{
    const uint32_t x = frame.width() / 8 + static_cast<uint32_t>(column) * frame.width() / 4;
    const uint32_t y = frame.height() / 2;
    const uint8_t* p = const_cast<plat::cv::PixelBuffer&>(frame).baseAddress() + y * frame.bytesPerRow() + x * 4;
    for (int i = 0; i < 4; ++i)
        bgra[i] = p[i];
}

int BarsFrameIndex(const plat::cv::PixelBuffer& frame)
{
    uint8_t c[4];
    BarsColumnColour(frame, 0, c);
    // Grey 16 + 10 i, read back within a few levels.
    const double i = (c[1] - 16) / 10.0;
    const long r = std::lround(i);
    return std::fabs(i - r) < 0.35 ? static_cast<int>(r) : -1;
}
