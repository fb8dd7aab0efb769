#pragma once
// The audio kit: a software mixer with the shape the engine's sound layer
// calls. One System owns sounds (decoded PCM, compressed Vorbis held in
// memory, or streams read through the caller's file callbacks), channels
// (voices playing a sound or a generator DSP), a tree of channel groups with
// DSP chains, and an output: none, a WAV file, or an SDL2 audio device.
//
// Mixing runs on the kit's own thread (or on the SDL audio thread) one DSP
// block at a time; every API call takes the mix lock, so a change lands
// between two blocks. Channel end callbacks run only on the caller's thread,
// from System::update and Channel::stop.
//
// Non-real-time outputs (none, WAV) can be paced by a clock the caller gives
// (setOutputClock): System::update then mixes exactly up to that clock and
// returns when the blocks are done, which makes a headless run's mix the same
// on every run.
//
// Index:
//   results and error texts, mode bits, records
//   DSP, DSPConnection, ChannelGroup, Channel, Sound, Reverb, System
//   process-wide defaults (the host's output choice)
#include <cstddef>
#include <cstdint>

namespace AudioKit
{

// ---- results ---------------------------------------------------------------
typedef int Result;
enum : int
{
    kOK = 0,
    kErrChannelAlloc = 10,
    kErrFileBad = 19,
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialized = 31,
    kErrInternal = 33,
    kErrInvalidFloat = 35,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrMemory = 43,
    kErrNotReady = 54,
    kErrOutputInit = 60,
    kErrUnsupported = 80,
    kErrUninitialized = 81,
};
// The kit's text for a result: 0..95 have their own, anything else reads
// "Unknown error.".
const char* ResultText(Result result);

// ---- mode bits -------------------------------------------------------------
enum : uint32_t
{
    kModeDefault = 0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeAccurateTime = 0x4000,
    kModeNonBlocking = 0x10000,
    kModeIgnoreTags = 0x2000000,
};

enum TimeUnit : uint32_t
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8,
};

enum OpenState : int
{
    kOpenReady = 0,
    kOpenLoading = 1,
    kOpenError = 2,
};

enum OutputType : int
{
    kOutputAutodetect = 0,
    kOutputUnknown = 1,
    kOutputNoSound = 2,
    kOutputWavWriter = 3,
    kOutputSDL = 4,
};

enum DelayType : int
{
    kDelayEndMS = 0,
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
    kDelayDSPClockPause = 3,
    kDelayMax = 4,
};

enum SoundFormat : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};

// The container types the kit recognises; kTypeUnknown lets it look at the data.
enum SoundType : int
{
    kTypeUnknown = 0,
    kTypeContainer = 8,
    kTypeOggVorbis = 14,
    kTypeRaw = 16,
    kTypeWav = 20,
};

enum ChannelCallbackType : int
{
    kChannelCallbackEnd = 0,
};

enum MemoryType : uint32_t
{
    kMemTypeNormal = 0,
    kMemTypeStreamFile = 1,
    kMemTypeStreamDecode = 2,
    kMemTypeSampledata = 4,
    kMemTypeDSPBuffer = 8,
    kMemTypeAll = 0xFFFFFFFF,
};

struct Vector
{
    float x, y, z;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

// File callbacks: every file the kit opens by name goes through these when set.
typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned int* filesize, void** handle,
                                   void** userdata);
typedef Result (*FileCloseCallback)(void* handle, void* userdata);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                   void* userdata);
typedef Result (*FileSeekCallback)(void* handle, unsigned int pos, void* userdata);

typedef void* (*MemoryAllocCallback)(unsigned int size, uint32_t type, const char* sourcestr);
typedef void* (*MemoryReallocCallback)(void* ptr, unsigned int size, uint32_t type, const char* sourcestr);
typedef void (*MemoryFreeCallback)(void* ptr, uint32_t type, const char* sourcestr);

typedef Result (*SoundPCMReadCallback)(Sound* sound, void* data, unsigned int datalen);
typedef Result (*SoundPCMSetPosCallback)(Sound* sound, int subsound, unsigned int position, TimeUnit postype);
typedef Result (*ChannelCallback)(Channel* channel, ChannelCallbackType type, void* commanddata1, void* commanddata2);
typedef Result (*SystemCallback)(System* system, int type, void* commanddata1, void* commanddata2);
// The 3D rolloff callback: the gain the channel's distance gives it.
typedef float (*RolloffCallback)(Channel* channel, float distance);

// The state a DSP callback receives: the DSP and its plug-in data slot.
struct DSPState
{
    DSP* instance;
    void* plugindata;
};
typedef Result (*DSPCreateCallback)(DSPState* state);
typedef Result (*DSPReleaseCallback)(DSPState* state);
typedef Result (*DSPResetCallback)(DSPState* state);
typedef Result (*DSPReadCallback)(DSPState* state, float* inbuffer, float* outbuffer, unsigned int length,
                                  int inchannels, int outchannels);
typedef Result (*DSPSetPositionCallback)(DSPState* state, unsigned int pos);
typedef Result (*DSPSetParamCallback)(DSPState* state, int index, float value);
typedef Result (*DSPGetParamCallback)(DSPState* state, int index, float* value, char* valuestr);

struct DSPParameterDesc
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct DSPDescription
{
    char name[32];
    unsigned int version;
    int channels; // 0 = any
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setposition;
    int numparameters;
    DSPParameterDesc* paramdesc;
    DSPSetParamCallback setparameter;
    DSPGetParamCallback getparameter;
    void* userdata;
};

// Sound creation options; cbsize must be sizeof(CreateSoundExInfo).
struct CreateSoundExInfo
{
    int cbsize;
    unsigned int length;     // bytes of the file range (0 = to the end), or of a user-opened sound's data
    unsigned int fileoffset; // where the data starts in the file
    int numchannels;         // user-opened and raw sounds
    int defaultfrequency;    // user-opened and raw sounds
    SoundFormat format;      // user-opened and raw sounds
    unsigned int decodebuffersize;
    SoundPCMReadCallback pcmreadcallback;
    SoundPCMSetPosCallback pcmsetposcallback;
    SoundType suggestedsoundtype;
    void* userdata;
    FileOpenCallback useropen;
    FileCloseCallback userclose;
    FileReadCallback userread;
    FileSeekCallback userseek;
};

struct ReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned int Flags;
    DSP* ConnectionPoint;
};

struct ReverbProperties
{
    int Instance;
    int Environment;
    float EnvSize;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
};

// ---- DSP -------------------------------------------------------------------
class DSP
{
public:
    Result release();
    Result remove();
    Result getInput(int index, DSP** input, DSPConnection** connection);
    Result getOutput(int index, DSP** output, DSPConnection** connection);
    Result getNumInputs(int* numinputs);
    Result addInput(DSP* target, DSPConnection** connection);
    Result disconnectAll(bool inputs, bool outputs);
    Result getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valuestr, int valuestrlen);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result getSystemObject(System** system);

protected:
    DSP() = default;
    ~DSP() = default;
};

class DSPConnection
{
public:
    Result setMix(float volume);
    Result getMix(float* volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

// ---- channel groups ----------------------------------------------------------
class ChannelGroup
{
public:
    Result release();
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    Result getNumGroups(int* numgroups);
    Result getGroup(int index, ChannelGroup** group);
    Result getNumChannels(int* numchannels);
    Result getChannel(int index, Channel** channel);
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result getDSPHead(DSP** dsp);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPitch(float pitch);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setAudibilityFactor(float factor);
    Result getName(char* name, int namelen);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// ---- channels --------------------------------------------------------------
class Channel
{
public:
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result setMute(bool mute);
    Result setPriority(int priority);
    Result setDelay(DelayType type, unsigned int hi, unsigned int lo);
    Result getDelay(DelayType type, unsigned int* hi, unsigned int* lo);
    Result setPosition(unsigned int position, TimeUnit unit);
    Result getPosition(unsigned int* position, TimeUnit unit);
    Result setMode(uint32_t mode);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result set3DAttributes(const Vector* pos, const Vector* vel);
    Result set3DMinMaxDistance(float mindistance, float maxdistance);
    Result set3DPanLevel(float level);
    Result set3DSpread(float angle);
    Result set3DConeOrientation(Vector* orientation);
    Result get3DConeOrientation(Vector* orientation);
    Result setReverbProperties(const ReverbChannelProperties* prop);
    Result getReverbProperties(ReverbChannelProperties* prop);
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result isPlaying(bool* isplaying);
    Result isVirtual(bool* isvirtual);
    Result getCurrentSound(Sound** sound);

protected:
    Channel() = default;
    ~Channel() = default;
};

// ---- sounds ------------------------------------------------------------------
class Sound
{
public:
    Result release();
    Result getOpenState(OpenState* state, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    Result getNumSubSounds(int* numsubsounds);
    Result getSubSound(int index, Sound** subsound);
    Result getLength(unsigned int* length, TimeUnit unit);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result getDefaults(float* frequency, int* priority);
    Result setLoopPoints(unsigned int loopstart, TimeUnit startunit, unsigned int loopend, TimeUnit endunit);
    Result getLoopPoints(unsigned int* loopstart, TimeUnit startunit, unsigned int* loopend, TimeUnit endunit);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result getMode(uint32_t* mode);

protected:
    Sound() = default;
    ~Sound() = default;
};

class Reverb
{
public:
    Result release();
    Result setActive(bool active);
    Result set3DAttributes(const Vector* position, float mindistance, float maxdistance);
    Result setProperties(const ReverbProperties* properties);
    Result getActive(bool* active);
    Result get3DAttributes(Vector* position, float* mindistance, float* maxdistance);
    Result getProperties(ReverbProperties* properties);

protected:
    Reverb() = default;
    ~Reverb() = default;
};

// ---- the system --------------------------------------------------------------
enum : int
{
    kChannelFree = -1,
    kChannelReuse = -2,
};

class System
{
public:
    Result release();
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getNumDrivers(int* numdrivers);
    Result getDriver(int* driver);
    Result setDriver(int driver);
    // name (up to namelen bytes), 16-byte identifier
    Result getDriverInfo(int id, char* name, int namelen, uint8_t guid[16]);
    Result getDriverCaps(int id, uint32_t* caps, int* controlpaneloutputrate, int* controlpanelspeakermode);
    Result setSpeakerMode(int speakermode);
    Result getSpeakerMode(int* speakermode);
    Result setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    Result getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    Result setSoftwareFormat(int samplerate, SoundFormat format, int numoutputchannels, int maxinputchannels,
                             int resamplemethod);
    Result getSoftwareFormat(int* samplerate, SoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                             int* resamplemethod, int* bits);
    Result setSoftwareChannels(int numsoftwarechannels);
    Result setStreamBufferSize(unsigned int filebuffersize, TimeUnit unit);
    Result setFileSystem(FileOpenCallback useropen, FileCloseCallback userclose, FileReadCallback userread,
                         FileSeekCallback userseek, int blockalign);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    Result set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                   const Vector* up);
    Result getVersion(unsigned int* version);
    Result init(int maxchannels, uint32_t flags, void* extradriverdata);
    Result close();
    Result update();
    Result getDSPClock(unsigned int* hi, unsigned int* lo);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createSound(const char* name_or_data, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* name_or_data, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(int type, DSP** dsp);
    Result createDSPByPlugin(unsigned int handle, DSP** dsp);
    Result createReverb(Reverb** reverb);
    Result playSound(int channelid, Sound* sound, bool paused, Channel** channel);
    Result playDSP(int channelid, DSP* dsp, bool paused, Channel** channel);
    Result getChannelsPlaying(int* channels);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);

    // Kit extensions the engine's hosts use.
    // The WAV writer's file; taken at init.
    Result setWavOutputPath(const char* path);
    // Paces a non-real-time output: update() mixes up to clock() x rate.
    Result setOutputClock(double (*clock)(void* user), void* user);
    // Mixes every block that the clock allows and waits for them (no-op for
    // real-time outputs and without a clock).
    Result mixToClock();
    // Samples the output wrote so far.
    Result getOutputSamplesWritten(uint64_t* frames);
    // The mixing thread's worst time for one block, in seconds, since init.
    Result getWorstBlockTime(double* seconds);

protected:
    System() = default;
    ~System() = default;
};

Result System_Create(System** system);
Result Memory_Initialize(void* poolmem, int poollen, MemoryAllocCallback useralloc, MemoryReallocCallback userrealloc,
                         MemoryFreeCallback userfree, uint32_t memtypeflags);

// ---- process-wide defaults ------------------------------------------------
// The host decides which output a new System uses before the engine starts:
// none, a WAV file (headless runs) or the SDL2 device (windowed runs).
void SetDefaultOutput(OutputType output, const char* wavPath);
OutputType GetDefaultOutput();
const char* GetDefaultWavPath();
// A device that goes away or refuses to open makes a driver switch fail; a
// host (or a test) that knows its device is gone sets the result the next
// switches to a present driver return (kOK clears it).
void SetDriverSwitchResult(Result result);
// The host saw its output device list change (a device plugged in or gone):
// the next update of every system calls its system callback with type 0.
void NotifyDeviceListChanged();

} // namespace AudioKit
