#pragma once
// The kit's own records behind the public classes. Everything here is
// guarded by SystemImpl::lock (recursive): the API takes it for each call,
// the mixing thread for each block.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/KitDecoders.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AudioKit::detail
{
struct SystemImpl;
struct ChannelGroupImpl;
struct ChannelImpl;

// Kit memory through the callbacks given to Memory_Initialize (plain malloc
// otherwise).
void* KitAlloc(size_t size, uint32_t type);
void KitFree(void* block, uint32_t type);

struct DSPConnectionImpl final : DSPConnection
{
    float mix = 1.0f;
};

struct DSPImpl final : DSP
{
    SystemImpl* system = nullptr;
    DSPDescription desc{};
    DSPState state{};
    void* userdata = nullptr;
    bool bypass = false;
    bool active = true;
    int builtinType = 0; // createDSPByType: 0 = none
    std::vector<float> params;
    ChannelGroupImpl* group = nullptr; // chain it sits in, or null
    ChannelImpl* channel = nullptr;    // or the channel chain
    ChannelImpl* generatorOf = nullptr;
    DSPConnectionImpl input;  // the mix of its input
    DSPConnectionImpl output; // the mix of what it hands its output (wet)
    // A connection from this unit's input straight to its output (dry),
    // made by DSP::addInput across it; null when there is none.
    std::unique_ptr<DSPConnectionImpl> dry;
    bool groupInput = false; // a group's input point, owned by the group
    std::vector<DSPImpl*> extraInputs;
    std::vector<float> scratch;
};

struct ChannelGroupImpl final : ChannelGroup
{
    SystemImpl* system = nullptr;
    std::string name;
    ChannelGroupImpl* parent = nullptr;
    std::vector<ChannelGroupImpl*> children;
    std::vector<ChannelImpl*> channels;
    std::vector<DSPImpl*> dsps; // applied in order (the last added is the head)
    // Stands for the group's summed input where its first unit asks for an
    // input, so a connection can skip the first unit too.
    std::unique_ptr<DSPImpl> inputPoint;
    float volume = 1.0f;
    float pitch = 1.0f;
    float audibility = 1.0f;
    bool mute = false;
    bool isMaster = false;
    std::vector<float> mixBuffer;
};

struct SoundImpl final : Sound
{
    SystemImpl* system = nullptr;
    uint32_t mode = 0;
    std::atomic<int> openState{kOpenLoading};
    Result openResult = kOK;
    SoundType type = kTypeUnknown;
    SoundFormat format = kFormatPCMFloat;
    int channels = 0;
    int frequency = 0;
    uint64_t lengthFrames = 0; // UINT64_MAX for an endless user stream
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // inclusive last frame
    void* userdata = nullptr;
    // Decoded samples (create-sample), interleaved floats.
    float* pcm = nullptr;
    size_t pcmFloats = 0;
    // Encoded bytes kept in memory (compressed sample).
    std::vector<uint8_t> encoded;
    // Streams re-open their data per channel.
    bool stream = false;
    std::string fileName;
    uint32_t fileOffset = 0;
    uint32_t fileLength = 0;
    FileOpenCallback useropen = nullptr;
    FileCloseCallback userclose = nullptr;
    FileReadCallback userread = nullptr;
    FileSeekCallback userseek = nullptr;
    // User-opened sounds.
    SoundPCMReadCallback pcmread = nullptr;
    SoundPCMSetPosCallback pcmsetpos = nullptr;
    SoundFormat userFormat = kFormatPCMFloat;
    int playingChannels = 0;
    CreateSoundExInfo pendingEx{}; // a non-blocking open's options, for the loader
};

struct ChannelImpl final : Channel
{
    SystemImpl* system = nullptr;
    int index = 0;
    bool inUse = false;
    bool ended = false;
    bool paused = true;
    bool mute = false;
    bool isVirtual = false;
    SoundImpl* sound = nullptr;
    DSPImpl* generator = nullptr;
    std::unique_ptr<Decoder> decoder; // compressed samples and streams
    std::vector<float> window;        // decoded frames [windowStart, windowStart + windowFrames)
    uint64_t windowStart = 0;
    uint64_t windowFrames = 0;
    uint64_t decoderFrame = 0; // next frame the decoder yields
    bool decoderEnded = false;
    uint64_t position = 0; // 32.32 fixed-point frame position
    uint32_t mode = 0;
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    int priority = 128;
    unsigned int delayHi[kDelayMax] = {};
    unsigned int delayLo[kDelayMax] = {};
    ChannelGroupImpl* group = nullptr;
    ChannelCallback callback = nullptr;
    void* userdata = nullptr;
    Vector pos3D{0, 0, 0};
    Vector vel3D{0, 0, 0};
    Vector cone{0, 0, 1};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float panLevel3D = 1.0f;
    float spread = 0.0f;
    ReverbChannelProperties reverb{0, 0, 0, nullptr};
    std::vector<DSPImpl*> dsps;
    std::vector<float> scratch;
    float audibility = 1.0f;
};

struct ReverbImpl final : Reverb
{
    SystemImpl* system = nullptr;
    bool active = false;
    Vector position{0, 0, 0};
    float minDistance = 0, maxDistance = 0;
    ReverbProperties properties{};
};

// Output devices.
class Output
{
public:
    virtual ~Output() = default;
    // Takes one mixed block (frames x channels interleaved floats).
    virtual void Write(const float* block, unsigned frames, int channels) = 0;
    virtual void Flush() {}
    virtual bool RealTime() const { return false; }
    virtual void Start() {}
    virtual void Stop() {}
};
std::unique_ptr<Output> MakeWavOutput(const std::string& path, int rate, int channels, Result* result);
std::unique_ptr<Output> MakeSDLOutput(SystemImpl* system, int rate, int channels, unsigned blockFrames, Result* result);
int SDLDeviceCount();

struct SystemImpl final : System
{
    std::recursive_mutex lock;
    std::condition_variable_any mixed;
    bool initialised = false;
    OutputType output = kOutputAutodetect;
    std::string wavPath;
    int driver = 0;
    int speakerMode = 2;
    unsigned blockLength = 1024;
    int numBuffers = 4;
    int sampleRate = 48000;
    int outputChannels = 2;
    int softwareChannels = 64;
    unsigned streamBufferSize = 16384;
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
    SystemCallback callback = nullptr;
    unsigned deviceListSeen = 0; // the device-list generation last reported
    RolloffCallback rolloff = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    Vector listenerPos{0, 0, 0}, listenerVel{0, 0, 0}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    void* userdata = nullptr;

    ChannelGroupImpl* master = nullptr;
    std::vector<ChannelGroupImpl*> groups;
    std::vector<std::unique_ptr<ChannelImpl>> channelPool;
    std::vector<SoundImpl*> sounds;
    std::vector<DSPImpl*> dspList;
    std::vector<ReverbImpl*> reverbs;

    std::unique_ptr<Output> out;
    uint64_t dspClock = 0; // frames mixed
    uint64_t framesWritten = 0;
    std::vector<float> masterBuffer;
    std::vector<float> outBuffer;
    std::vector<ChannelImpl*> playing;

    // Mixing thread (non-real-time outputs).
    std::thread mixThread;
    bool stopMixer = false;
    double (*clock)(void*) = nullptr;
    void* clockUser = nullptr;
    uint64_t targetClock = 0;
    std::chrono::steady_clock::time_point realStart;
    double worstBlock = 0.0;

    // Non-blocking opens.
    std::thread loaderThread;
    std::deque<SoundImpl*> loadQueue;
    std::condition_variable_any loaded;
    bool stopLoader = false;

    void MixBlock(); // lock held
    void MixerThreadMain();
    void LoaderThreadMain();
    Result OpenSound(SoundImpl* sound, const char* nameOrData, CreateSoundExInfo* ex);
    ChannelImpl* AllocateChannel();
    void FreeChannel(ChannelImpl* channel, bool runCallback);
    void DetachDSP(DSPImpl* dsp);
};

inline SystemImpl* Impl(System* s)
{
    return static_cast<SystemImpl*>(s);
}
inline SoundImpl* Impl(Sound* s)
{
    return static_cast<SoundImpl*>(s);
}
inline ChannelImpl* Impl(Channel* s)
{
    return static_cast<ChannelImpl*>(s);
}
inline ChannelGroupImpl* Impl(ChannelGroup* s)
{
    return static_cast<ChannelGroupImpl*>(s);
}
inline DSPImpl* Impl(DSP* s)
{
    return static_cast<DSPImpl*>(s);
}
inline ReverbImpl* Impl(Reverb* s)
{
    return static_cast<ReverbImpl*>(s);
}

} // namespace AudioKit::detail
