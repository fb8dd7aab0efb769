/*
 * Runs client callbacks over blocks of planar float audio. AudioProcessingTapRun prepares the tap
 * for the format, exposes the input block through the source fields and calls process, which can
 * copy the input with AudioProcessingTapGetSourceAudio. The input can be fetched only during that
 * call. A reference count decides when the tap is unprepared, finalized and deleted.
 */
#include "platform/mediatoolbox/AudioProcessingTap.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace plat::mt
{
struct AudioProcessingTap
{
    AudioProcessingTapCallbacks callbacks;
    void* storage = nullptr;
    std::atomic<int> references{1};
    // The block Process may fetch.
    const float* source = nullptr;
    int sourceChannels = 0;
    long sourceFrames = 0;
    bool prepared = false;
    int preparedChannels = 0;
    double preparedRate = 0;
    std::vector<float> output;
};

int AudioProcessingTapCreate(void*, const AudioProcessingTapCallbacks* callbacks, uint32_t, AudioProcessingTapRef* out)
{
    if (callbacks == nullptr || out == nullptr || callbacks->process == nullptr)
        return -50;
    auto* tap = new AudioProcessingTap();
    // Copied, so the client's struct need not outlive this call.
    tap->callbacks = *callbacks;
    // init may set storage. The out pointer is written only afterwards, so init has to use the tap
    // it is given.
    if (tap->callbacks.init)
        tap->callbacks.init(tap, tap->callbacks.clientInfo, &tap->storage);
    *out = tap;
    return 0;
}

void AudioProcessingTapRetain(AudioProcessingTapRef tap)
{
    if (tap)
        tap->references.fetch_add(1, std::memory_order_relaxed);
}

void AudioProcessingTapRelease(AudioProcessingTapRef tap)
{
    // fetch_sub returns the count before the drop, so 1 marks the last reference; acq_rel makes
    // other threads' earlier writes visible before the teardown.
    if (tap == nullptr || tap->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (tap->prepared && tap->callbacks.unprepare)
        tap->callbacks.unprepare(tap);
    if (tap->callbacks.finalize)
        tap->callbacks.finalize(tap);
    delete tap;
}

void* AudioProcessingTapGetStorage(AudioProcessingTapRef tap)
{
    return tap ? tap->storage : nullptr;
}

int AudioProcessingTapGetSourceAudio(AudioProcessingTapRef tap, long numberFrames, AudioBufferList* list,
                                     uint32_t* flagsOut, cm::CMTimeRange*, long* framesOut)
{
    if (tap == nullptr || list == nullptr || tap->source == nullptr || numberFrames < 0)
        return -50;
    // A request beyond the block is cut short: 1024 frames asked of a 512-frame block give 512,
    // reported through framesOut.
    const long frames = numberFrames < tap->sourceFrames ? numberFrames : tap->sourceFrames;
    if (list->numberBuffers != static_cast<uint32_t>(tap->sourceChannels))
        return -50;
    for (uint32_t b = 0; b < list->numberBuffers; ++b)
    {
        AudioBuffer& buffer = list->buffers[b];
        if (buffer.data == nullptr || buffer.dataByteSize < frames * sizeof(float))
            return -50;
        // Channels lie one after another, sourceFrames apart even when fewer frames are copied: in
        // a 512-frame block channel 1 starts at float 512.
        std::memcpy(buffer.data, tap->source + static_cast<size_t>(b) * tap->sourceFrames, frames * sizeof(float));
        buffer.dataByteSize = static_cast<uint32_t>(frames * sizeof(float));
        buffer.numberChannels = 1;
    }
    if (flagsOut)
        *flagsOut = 0;
    if (framesOut)
        *framesOut = frames;
    return 0;
}

long AudioProcessingTapRun(AudioProcessingTapRef tap, const float* planar, int channels, long frames, double sampleRate,
                           long maxFrames)
{
    if (tap == nullptr || channels <= 0 || channels > static_cast<int>(kMaxAudioBuffers) || frames <= 0 ||
        frames > maxFrames)
        return 0;
    // A new channel count or rate ends the old preparation first, so prepare and unprepare stay
    // paired.
    if (!tap->prepared || tap->preparedChannels != channels || tap->preparedRate != sampleRate)
    {
        if (tap->prepared && tap->callbacks.unprepare)
            tap->callbacks.unprepare(tap);
        AudioStreamBasicDescription format;
        format.sampleRate = sampleRate;
        format.channelsPerFrame = static_cast<uint32_t>(channels);
        if (tap->callbacks.prepare)
            tap->callbacks.prepare(tap, maxFrames, &format);
        tap->prepared = true;
        tap->preparedChannels = channels;
        tap->preparedRate = sampleRate;
    }
    // Sized before the data pointers are taken, as growing the vector can move its memory. The
    // zeros leave silence wherever process writes nothing.
    tap->output.assign(static_cast<size_t>(channels) * static_cast<size_t>(frames), 0.0f);
    AudioBufferList list;
    list.numberBuffers = static_cast<uint32_t>(channels);
    for (int c = 0; c < channels; ++c)
    {
        list.buffers[c].numberChannels = 1;
        list.buffers[c].dataByteSize = static_cast<uint32_t>(frames * sizeof(float));
        list.buffers[c].data = tap->output.data() + static_cast<size_t>(c) * frames;
    }
    tap->source = planar;
    tap->sourceChannels = channels;
    tap->sourceFrames = frames;
    long framesOut = 0;
    uint32_t flagsOut = 0;
    tap->callbacks.process(tap, frames, 0, &list, &framesOut, &flagsOut);
    // Makes AudioProcessingTapGetSourceAudio refuse calls again, since planar is the caller's
    // memory and may be gone after the return.
    tap->source = nullptr;
    // Stays 0 unless process sets it.
    return framesOut;
}
} // namespace plat::mt
