/*
 * Turns WAV and Ogg Vorbis bytes into interleaved floats. A byte source over memory or a file is
 * passed to OpenDecoder, which looks at the first bytes, rewinds, and moves the source into the
 * matching decoder, its owner from then on. A decoder is handed out only after its Parse succeeds,
 * so the format fields are filled in before the first Read. Source and decoder each keep a cursor
 * that reads and seeks move, and neither takes a lock, so callers must not share one between
 * threads unguarded.
 */
#include "platform/audiokit/KitDecoders.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace AudioKit::detail
{
namespace
{
// The bytes are not copied, so they must outlive this source and any decoder that owns it.
class MemorySource final : public ByteSource
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    size_t Read(void* buffer, size_t size) override
    {
        // Seek keeps m_Pos at or below m_Size, so the subtraction cannot wrap. With 10 bytes and
        // the cursor at 8, a request for 4 yields 2.
        size_t n = std::min(size, m_Size - m_Pos);
        // An empty source may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n)
            std::memcpy(buffer, m_Data + m_Pos, n);
        m_Pos += n;
        return n;
    }
    bool Seek(uint64_t position) override
    {
        // Seeking exactly to the end is allowed; the next Read then returns 0.
        if (position > m_Size)
            return false;
        m_Pos = size_t(position);
        return true;
    }
    uint64_t Tell() const override { return m_Pos; }
    uint64_t Size() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

// A window of a file reached through the caller's callbacks.
class CallbackFileSource final : public ByteSource
{
public:
    // Once the file is open, the error returns in Open leave the closing to this destructor.
    ~CallbackFileSource() override
    {
        if (m_Close)
            m_Close(m_Handle, m_User);
        else if (m_Handle)
            std::fclose(static_cast<FILE*>(m_Handle));
    }
    Result Open(const std::string& name, uint32_t offset, uint32_t length, FileOpenCallback open,
                FileCloseCallback close, FileReadCallback read, FileSeekCallback seek)
    {
        unsigned int fileSize = 0;
        if (open)
        {
            // The callbacks come as a set: with an open callback, the other three are required.
            // Without one, stdio is used and the others are ignored.
            if (!close || !read || !seek)
                return kErrInvalidParam;
            Result r = open(name.c_str(), 0, &fileSize, &m_Handle, &m_User);
            if (r != kOK)
                return r;
            m_Close = close;
            m_ReadCb = read;
            m_SeekCb = seek;
        }
        else
        {
            FILE* f = std::fopen(name.c_str(), "rb");
            if (!f)
                return kErrFileNotFound;
            m_Handle = f;
            std::fseek(f, 0, SEEK_END);
            long size = std::ftell(f);
            std::fseek(f, 0, SEEK_SET);
            // ftell returns -1 on failure. Larger files are refused because sizes, offsets and the
            // seek callback work in 32 bits.
            if (size < 0 || uint64_t(size) > 0xFFFFFFFFu)
                return kErrFileBad;
            fileSize = unsigned(size);
        }
        if (offset > fileSize)
            return kErrFileBad;
        m_Offset = offset;
        uint64_t rest = fileSize - offset;
        // The window is cut to the file: with 1000 bytes and offset 900, a length of 500 gives
        // 100, and so does a length of 0. An offset of exactly 1000 gives an empty window.
        m_Size = length == 0 ? rest : std::min<uint64_t>(length, rest);
        // Read does not seek first, so the file must already stand at the window's start to match
        // m_Pos of 0.
        return RawSeek(m_Offset) ? kOK : kErrFileCouldNotSeek;
    }
    // Keeps asking until the request is met, because a callback may return fewer bytes than asked
    // without being at the end. The cursor moves by what was really read.
    size_t Read(void* buffer, size_t size) override
    {
        size_t want = size_t(std::min<uint64_t>(size, m_Size - m_Pos));
        size_t got = 0;
        while (got < want)
        {
            unsigned int n = 0;
            unsigned int chunk = unsigned(std::min<size_t>(want - got, 1u << 30));
            if (m_ReadCb)
            {
                Result r = m_ReadCb(m_Handle, static_cast<uint8_t*>(buffer) + got, chunk, &n, m_User);
                // An end-of-file result can come with the last bytes, so its count is still used.
                // Any other error ends the loop, and that call's bytes are not counted.
                if (r != kOK && r != kErrFileEOF)
                    break;
                // Stops a callback that reports too much from pushing got past the caller's
                // buffer.
                if (n > chunk)
                    n = chunk;
            }
            else
                n = unsigned(std::fread(static_cast<uint8_t*>(buffer) + got, 1, chunk, static_cast<FILE*>(m_Handle)));
            if (n == 0)
                break;
            got += n;
        }
        m_Pos += got;
        return got;
    }
    bool Seek(uint64_t position) override
    {
        // Positions are relative to the window: with an offset of 100, Seek(20) moves the file to
        // byte 120.
        if (position > m_Size || !RawSeek(m_Offset + position))
            return false;
        m_Pos = position;
        return true;
    }
    uint64_t Tell() const override { return m_Pos; }
    uint64_t Size() const override { return m_Size; }

private:
    bool RawSeek(uint64_t position)
    {
        // The seek callback takes 32 bits, and a larger position would wrap in the cast.
        if (position > 0xFFFFFFFFu)
            return false;
        if (m_SeekCb)
            return m_SeekCb(m_Handle, unsigned(position), m_User) == kOK;
        return std::fseek(static_cast<FILE*>(m_Handle), long(position), SEEK_SET) == 0;
    }
    void* m_Handle = nullptr;
    void* m_User = nullptr;
    FileCloseCallback m_Close = nullptr;
    FileReadCallback m_ReadCb = nullptr;
    FileSeekCallback m_SeekCb = nullptr;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
    uint64_t m_Pos = 0;
};

// Built from single bytes, so neither the machine's byte order nor the alignment of p matters. The
// bytes 44 AC 00 00 give 44100.
uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

class WavDecoder final : public Decoder
{
public:
    explicit WavDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}

    // Walks the chunks until it meets "data" and leaves the source at the first sample byte, so
    // Read can follow without a seek. The "fmt " chunk must come first. Every pass consumes at
    // least a chunk header, so the loop ends when the source runs out.
    Result Parse()
    {
        uint8_t head[12];
        if (m_Source->Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
            std::memcmp(head + 8, "WAVE", 4) != 0)
            return kErrFormat;
        bool haveFormat = false;
        for (;;)
        {
            uint8_t chunk[8];
            if (m_Source->Read(chunk, 8) != 8)
                return kErrFormat;
            uint32_t size = LE32(chunk + 4);
            uint64_t start = m_Source->Tell();
            if (std::memcmp(chunk, "fmt ", 4) == 0)
            {
                // 16 bytes are needed to reach the bit depth at offset 14, and 1024 is the size of
                // the buffer below.
                if (size < 16 || size > 1024)
                    return kErrFormat;
                uint8_t fmt[1024];
                if (m_Source->Read(fmt, size) != size)
                    return kErrFormat;
                uint16_t tag = LE16(fmt);
                channels = LE16(fmt + 2);
                frequency = int(LE32(fmt + 4));
                bits = LE16(fmt + 14);
                // With this tag the real format code sits at bytes 24 and 25, hence the need for
                // 26 bytes.
                if (tag == 0xFFFE && size >= 26)
                    tag = LE16(fmt + 24); // the sub-format's first two bytes
                // At least one channel keeps the frame size from being 0 in the divisions later
                // on. A rate too large for int turns negative and fails here too.
                if (channels < 1 || channels > 32 || frequency < 1 || frequency > 768000)
                    return kErrFormat;
                if (tag == 1 && bits == 8)
                    format = kFormatPCM8;
                else if (tag == 1 && bits == 16)
                    format = kFormatPCM16;
                else if (tag == 1 && bits == 24)
                    format = kFormatPCM24;
                else if (tag == 1 && bits == 32)
                    format = kFormatPCM32;
                else if (tag == 3 && bits == 32)
                    format = kFormatPCMFloat;
                else
                    return kErrFormat;
                haveFormat = true;
            }
            else if (std::memcmp(chunk, "data", 4) == 0)
            {
                if (!haveFormat)
                    return kErrFormat;
                uint64_t avail = m_Source->Size() - start;
                // The declared size may exceed what is there, as in a cut-off file. If 1000 bytes
                // are declared, 402 are present and a frame is 4 bytes, the length becomes 100
                // frames.
                uint64_t bytes = std::min<uint64_t>(size, avail);
                m_FrameBytes = uint32_t(BytesPerSample(format) * channels);
                m_DataStart = start;
                lengthFrames = bytes / m_FrameBytes;
                type = kTypeWav;
                return kOK;
            }
            // Chunks are padded to an even size: one of 5 bytes starting at 20 is followed by the
            // next at 26. The sum is 64-bit, so a huge size cannot wrap back to an earlier
            // position.
            uint64_t next = start + size + (size & 1);
            if (next > m_Source->Size() || !m_Source->Seek(next))
                return kErrFormat;
        }
    }

    int64_t Read(float* out, int64_t frames) override
    {
        int64_t left = int64_t(lengthFrames - m_Frame);
        frames = std::min(frames, left);
        int64_t done = 0;
        uint8_t buf[8192];
        // Each pass reads whole frames only. For 24-bit stereo that is 8192 / 6 = 1365 frames. The
        // largest frame Parse accepts, 32 channels of 4 bytes, fits easily.
        int64_t perChunk = std::max<int64_t>(1, int64_t(sizeof(buf) / m_FrameBytes));
        while (done < frames)
        {
            int64_t n = std::min(frames - done, perChunk);
            size_t bytes = size_t(n * m_FrameBytes);
            size_t got = m_Source->Read(buf, bytes);
            int64_t gotFrames = int64_t(got / m_FrameBytes);
            ConvertPCM(buf, size_t(gotFrames * m_FrameBytes), format, channels, out + done * channels);
            done += gotFrames;
            m_Frame += uint64_t(gotFrames);
            // The source gave less than asked, so stop with a short count; this decoder does not
            // return -1.
            if (size_t(gotFrames * m_FrameBytes) != bytes)
                break;
        }
        return done;
    }

    bool SeekFrame(uint64_t frame) override
    {
        // Seeking to lengthFrames itself is allowed and makes the next Read return 0. The frame
        // counter changes only once the source has moved.
        if (frame > lengthFrames || !m_Source->Seek(m_DataStart + frame * m_FrameBytes))
            return false;
        m_Frame = frame;
        return true;
    }

private:
    std::unique_ptr<ByteSource> m_Source;
    uint64_t m_DataStart = 0;
    uint32_t m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};

// Follows the fread contract that libvorbisfile expects: the result counts whole items, not bytes.
size_t VorbisRead(void* ptr, size_t size, size_t nmemb, void* source)
{
    if (size == 0)
        return 0;
    return static_cast<ByteSource*>(source)->Read(ptr, size * nmemb) / size;
}
int VorbisSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<ByteSource*>(source);
    // The offset is added to the start, the cursor or the end. With SEEK_END, -10 in a source of
    // 100 bytes goes to 90.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->Tell()) : int64_t(s->Size());
    int64_t target = base + offset;
    // A negative target would become a huge position in the unsigned cast.
    if (target < 0)
        return -1;
    return s->Seek(uint64_t(target)) ? 0 : -1;
}
long VorbisTell(void* source)
{
    return long(static_cast<ByteSource*>(source)->Tell());
}

class VorbisDecoder final : public Decoder
{
public:
    explicit VorbisDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~VorbisDecoder() override
    {
        // Only a file that opened may be cleared. This runs before m_Source is destroyed, so the
        // library never outlives its data.
        if (m_Open)
            ov_clear(&m_File);
    }
    Result Parse()
    {
        // The close callback is null because m_Source belongs to this object, not to the library.
        ov_callbacks cb{VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(m_Source.get(), &m_File, nullptr, 0, cb) != 0)
            return kErrFormat;
        // Set before the checks below, so that a refused stream is still cleared by the
        // destructor.
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels < 1 || info->channels > 255 || info->rate < 1 || info->rate > 768000)
            return kErrFormat;
        channels = info->channels;
        frequency = int(info->rate);
        ogg_int64_t total = ov_pcm_total(&m_File, -1);
        // The library reports an unknown total as a negative number, which is stored as 0.
        lengthFrames = total > 0 ? uint64_t(total) : 0;
        type = kTypeOggVorbis;
        // A nominal format for callers that ask; Read still yields floats straight from the
        // library.
        format = kFormatPCM16;
        bits = 16;
        return kOK;
    }
    // Frames already decoded are returned before an error is reported, so -1 means that this call
    // produced none.
    int64_t Read(float* out, int64_t frames) override
    {
        int64_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            // The cap of 4096 keeps the cast to int in range; the loop gathers the rest.
            long n = ov_read_float(&m_File, &pcm, int(std::min<int64_t>(frames - done, 4096)), &section);
            if (n == OV_HOLE)
                continue; // a gap in the stream: the decoder has resynchronised
            if (n < 0)
                return done > 0 ? done : -1;
            if (n == 0)
                break;
            vorbis_info* info = ov_info(&m_File, section);
            if (!info || info->channels != channels)
                return done > 0 ? done : -1; // a chained stream that changes layout is not played on
            // The library gives one array per channel, and these are interleaved here. In stereo,
            // the right sample of frame 5 lands in out[11].
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    out[(done + i) * channels + c] = pcm[c][i];
            done += n;
        }
        return done;
    }
    bool SeekFrame(uint64_t frame) override { return ov_pcm_seek(&m_File, ogg_int64_t(frame)) == 0; }

private:
    std::unique_ptr<ByteSource> m_Source;
    OggVorbis_File m_File{};
    bool m_Open = false;
};
} // namespace

int BytesPerSample(SoundFormat format)
{
    switch (format)
    {
    case kFormatPCM8:
        return 1;
    case kFormatPCM16:
        return 2;
    case kFormatPCM24:
        return 3;
    case kFormatPCM32:
    case kFormatPCMFloat:
        return 4;
    // Unknown formats give 0, so a caller must check before dividing by the result.
    default:
        return 0;
    }
}

int64_t ConvertPCM(const uint8_t* in, size_t bytes, SoundFormat format, int channels, float* out)
{
    int bps = BytesPerSample(format);
    if (bps == 0 || channels < 1)
        return 0;
    size_t samples = bytes / size_t(bps);
    // Drops an incomplete last frame: 11 bytes of 16-bit stereo hold 5 samples, of which 4 are
    // kept, giving 2 frames.
    samples -= samples % size_t(channels);
    for (size_t i = 0; i < samples; ++i)
    {
        const uint8_t* p = in + i * size_t(bps);
        switch (format)
        {
        case kFormatPCM8:
            // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 becomes
            // about 0.992.
            out[i] = (float(p[0]) - 128.0f) * (1.0f / 128.0f);
            break;
        case kFormatPCM16:
            out[i] = float(int16_t(LE16(p))) * (1.0f / 32768.0f);
            break;
        case kFormatPCM24:
        {
            // The three bytes fill the top of the word, so that the shift back down extends the
            // sign: FF FF FF becomes -1, not 16777215.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            out[i] = float(v) * (1.0f / 8388608.0f);
            break;
        }
        case kFormatPCM32:
            // Double holds every 32-bit integer exactly, so rounding happens once, in the final
            // cast to float.
            out[i] = float(double(int32_t(LE32(p))) * (1.0 / 2147483648.0));
            break;
        case kFormatPCMFloat:
        {
            // The bits are copied rather than cast through a pointer, which the aliasing rules
            // forbid. Values are not limited to the range -1 to 1.
            uint32_t u = LE32(p);
            float f;
            std::memcpy(&f, &u, 4);
            out[i] = f;
            break;
        }
        default:
            break;
        }
    }
    return int64_t(samples / size_t(channels));
}

std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size)
{
    return std::make_unique<MemorySource>(data, size);
}

Result OpenFileSource(const std::string& name, uint32_t offset, uint32_t length, FileOpenCallback open,
                      FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                      std::unique_ptr<ByteSource>* out)
{
    auto src = std::make_unique<CallbackFileSource>();
    Result r = src->Open(name, offset, length, open, close, read, seek);
    if (r != kOK)
        return r;
    *out = std::move(src);
    return kOK;
}

// Takes the source over even when it fails, so a caller who wants to try again must open a new
// one. The out pointer is written only on success.
Result OpenDecoder(std::unique_ptr<ByteSource> source, SoundType hint, std::unique_ptr<Decoder>* out)
{
    uint8_t magic[12] = {};
    size_t got = source->Read(magic, sizeof(magic));
    // Parse reads the header from the start, so the bytes consumed by the check must be given
    // back.
    if (!source->Seek(0))
        return kErrFileCouldNotSeek;
    (void)hint;
    // The count is tested as well, so data shorter than the 12-byte header is not taken for a WAV.
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
    {
        auto d = std::make_unique<WavDecoder>(std::move(source));
        Result r = d->Parse();
        if (r != kOK)
            return r;
        *out = std::move(d);
        return kOK;
    }
    if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0)
    {
        auto d = std::make_unique<VorbisDecoder>(std::move(source));
        Result r = d->Parse();
        if (r != kOK)
            return r;
        *out = std::move(d);
        return kOK;
    }
    return kErrFormat;
}

} // namespace AudioKit::detail
