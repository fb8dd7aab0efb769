#pragma once
// Byte sources and decoders: RIFF WAV (integer and float PCM) and Ogg Vorbis
// (libvorbisfile). Every header field read from the data is checked; a
// malformed file gives kErrFormat, never a read outside the data.
#include "platform/audiokit/AudioKit.h"

#include <cstdint>
#include <memory>
#include <string>

namespace AudioKit::detail
{

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes; returns the count read (0 at the end or on failure).
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
};

// A view of bytes owned by someone else.
std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size);
// A window [offset, offset + length) of a file opened through the callbacks
// (or stdio when they are null); length 0 means to the end of the file.
Result OpenFileSource(const std::string& name, uint32_t offset, uint32_t length, FileOpenCallback open,
                      FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                      std::unique_ptr<ByteSource>* out);

class Decoder
{
public:
    virtual ~Decoder() = default;
    int channels = 0;
    int frequency = 0;
    uint64_t lengthFrames = 0;
    SoundType type = kTypeUnknown;
    SoundFormat format = kFormatPCMFloat;
    int bits = 32;
    // Decodes up to frames frames of interleaved floats; returns the frames
    // written, 0 at the end, -1 on a decoding error.
    virtual int64_t Read(float* out, int64_t frames) = 0;
    virtual bool SeekFrame(uint64_t frame) = 0;
};

// Recognises the data by its first bytes (the hint breaks ties only).
Result OpenDecoder(std::unique_ptr<ByteSource> source, SoundType hint, std::unique_ptr<Decoder>* out);

// Converts one block of raw PCM of a given format to floats; returns frames.
int64_t ConvertPCM(const uint8_t* in, size_t bytes, SoundFormat format, int channels, float* out);
int BytesPerSample(SoundFormat format);

} // namespace AudioKit::detail
