#pragma once
// Audio processing taps: a client's callbacks that see (and may replace)
// the decoded audio of one track before the player outputs it. The player
// calls Prepare before the first block of a format and Process for each
// block; inside Process the client fetches the source audio with
// AudioProcessingTapGetSourceAudio. Taps are reference counted; Finalize
// runs when the last reference goes.
#include "platform/coremedia/CMTime.h"

#include <cstdint>

namespace plat::mt
{
struct AudioBuffer
{
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};

constexpr uint32_t kMaxAudioBuffers = 16;
struct AudioBufferList
{
    uint32_t numberBuffers = 0;
    AudioBuffer buffers[kMaxAudioBuffers];
};

// Linear PCM, 32-bit float, one buffer per channel.
struct AudioStreamBasicDescription
{
    double sampleRate = 0;
    uint32_t formatID = 0x6C70636D; // 'lpcm'
    uint32_t formatFlags = 1 | 32;  // float, non-interleaved
    uint32_t bytesPerPacket = 4;
    uint32_t framesPerPacket = 1;
    uint32_t bytesPerFrame = 4;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 32;
};

struct AudioProcessingTap;
using AudioProcessingTapRef = AudioProcessingTap*;

struct AudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    void (*init)(AudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut) = nullptr;
    void (*finalize)(AudioProcessingTapRef tap) = nullptr;
    void (*prepare)(AudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* format) = nullptr;
    void (*unprepare)(AudioProcessingTapRef tap) = nullptr;
    void (*process)(AudioProcessingTapRef tap, long numberFrames, uint32_t flags, AudioBufferList* bufferListInOut,
                    long* numberFramesOut, uint32_t* flagsOut) = nullptr;
};

enum : uint32_t
{
    kAudioProcessingTapCreationFlagPreEffects = 1,
    kAudioProcessingTapCreationFlagPostEffects = 2,
};

// 0 on success; -50 for missing callbacks or output.
int AudioProcessingTapCreate(void* allocator, const AudioProcessingTapCallbacks* callbacks, uint32_t flags,
                             AudioProcessingTapRef* tapOut);
void AudioProcessingTapRetain(AudioProcessingTapRef tap);
void AudioProcessingTapRelease(AudioProcessingTapRef tap);
void* AudioProcessingTapGetStorage(AudioProcessingTapRef tap);
// Copies the block being processed into the list (one float buffer per
// channel); -50 outside Process or when the list cannot hold it.
int AudioProcessingTapGetSourceAudio(AudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferListInOut,
                                     uint32_t* flagsOut, cm::CMTimeRange* timeRangeOut, long* numberFramesOut);

// The player's side: runs one block of planar float audio through the tap
// (Prepare first when the format changed). Answers the frames the tap
// handed on to the output.
long AudioProcessingTapRun(AudioProcessingTapRef tap, const float* planar, int channels, long frames, double sampleRate,
                           long maxFrames);
} // namespace plat::mt
