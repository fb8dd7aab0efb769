// Arbitrary bytes opened as a movie through the media layer's byte-source
// path (as a clip stored inside another file is read): open, list tracks,
// decode some frames and audio blocks, seek, decode again.
// fuzz-libs: plat_avfoundation videogen_lib
// fuzz-seeds
// fuzz-covers: platform/avfoundation
#include "fuzz/SeedCorpus.h"
#include "platform/avfoundation/MediaFile.h"
#include "tools/videogen/VideoGen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
// Holds the input bytes in a bounds-checked byte source and drives the movie reader over it with a
// fixed amount of work. The reader pulls data through the source's read, which hands out what lies
// inside the buffer and nothing beyond. The source borrows the pointer without copying, so the
// input has to outlive the opened file. Before any fuzzing, the initializer may write a small
// generated clip as a seed and end the process.
class MemorySource final : public plat::av::ByteSource
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    int64_t size() override { return static_cast<int64_t>(m_Size); }
    int64_t read(int64_t position, void* dst, int64_t length) override
    {
        if (position < 0 || length < 0 || static_cast<uint64_t>(position) >= m_Size)
            return 0;
        // The check above has put position below the size, so the subtraction cannot wrap. A read
        // over the end is shortened: with 100 bytes, position 90 and length 64, it copies 10.
        const size_t n = std::min<size_t>(static_cast<size_t>(length), m_Size - static_cast<size_t>(position));
        std::memcpy(dst, m_Data + position, n);
        return static_cast<int64_t>(n);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    // The process id keeps runs started side by side from sharing one temporary clip.
    const std::string tmp = "/tmp/orvex-fuzz-video-" + std::to_string(getpid()) + ".mp4";
    videogen::ClipOptions o;
    o.width = 16;
    o.height = 16;
    o.frames = 3;
    o.keyFrameInterval = 2;
    std::string error;
    if (videogen::WriteClip(tmp, o, &error))
    {
        std::ifstream f(tmp, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        WriteSeed(dir, 0, s.str());
    }
    std::remove(tmp.c_str());
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto file = plat::av::MediaFile::OpenSource(std::make_shared<MemorySource>(data, size), &error);
    if (!file)
        return 0;
    plat::av::VideoFrame frame;
    // The cap bounds the time spent on inputs that claim very many frames.
    for (int i = 0; i < 8 && file->nextVideoFrame(&frame); ++i)
    {
    }
    plat::av::AudioBlock block;
    for (int i = 0; i < 8 && file->nextAudioBlock(&block); ++i)
    {
    }
    file->seekVideo(0.5);
    for (int i = 0; i < 4 && file->nextVideoFrame(&frame); ++i)
    {
    }
    return 0;
}
