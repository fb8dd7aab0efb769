// The audio manager: settings, kit start-up with its fallbacks, the
// channel-group tree, per-frame update, pause, scheduling, devices, resets.
#include "Modules/Audio/Public/AudioManager.h"

#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioReverbZone.h"

#include "Modules/Audio/Public/AudioCustomFilter.h"

#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/text/PathText.h"
#include "engine/core/time/EngineClock.h"
#include "engine/files/DataFolders.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/objects/ClassIDs.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/transfer/AllTransfers.h"

#include <algorithm>
#include <cstring>

// The manager owns the kit's system object and decides when it is built, closed and rebuilt.
// Loading settings leads through AwakeAfterLoad to InitializeSoundSystem or, when a start-up
// setting differs from m_Applied, to ResetSoundSystem, which closes the system and initializes it
// again on the same object. Update then drives mixers, scheduled sources, listeners, active
// sources and reverb zones in that order before it lets the kit mix. Device events and failed
// switches only raise flags that Update acts on later. The file-wide host state carries sample
// rate, DSP tick and pause flags to the plug-in effects.
ORVEX_DEFINE_OBJECT_CLASS(AudioManager, "AudioManager", "", kClassID_AudioManager, false, true)

namespace
{
// It looks the manager up at call time instead of keeping a pointer, because the registration is
// made once per process and can outlast the manager that made it. With no manager alive it does
// nothing.
void RecreateScriptSampleBuffers()
{
    if (AudioManager* m = GetAudioManagerPtr())
        m->GetScriptSampleBuffers()->Resize();
}
} // namespace

namespace
{
const char* const kFile = "Modules/Audio/Public/AudioManager";
AudioPluginHostState s_HostState{};

// Only the low 16 bits of the type pick the memory label, so 0x10004 is counted as 4, a sample.
// The mapping must stay identical to KitLabel, because KitRealloc and KitFree hand the block back
// under the label found there.
void* KitAlloc(unsigned size, uint32_t type, const char*)
{
    return AllocateWithLabel(
        size, 16,
        [type]
        {
            switch (type & 0xFFFF)
            {
            case 1:
            case 2:
                return kMemFMODStream;
            case 4:
                return kMemFMODSample;
            case 8:
                return kMemFMODExtraDSP;
            default:
                return kMemFMOD;
            }
        }(),
        0, "", 0);
}

MemoryLabel KitLabel(uint32_t type)
{
    switch (type & 0xFFFF)
    {
    case 1:
    case 2:
        return kMemFMODStream;
    case 4:
        return kMemFMODSample;
    case 8:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}
void* KitRealloc(void* p, unsigned size, uint32_t type, const char*)
{
    return ReallocateWithLabel(p, size, 16, KitLabel(type), 0, "", 0);
}
// The kit passes the same type it allocated with, which is how the block's label is found again
// without storing it beside the block.
void KitFree(void* p, uint32_t type, const char*)
{
    FreeWithLabel(p, KitLabel(type));
}

// The engine's virtual file system behind every file the kit opens.
AudioKit::Result FileOpen(const char* name, int, unsigned* filesize, void** handle, void**)
{
    // The accessor is the kit's file handle from here on. FileOpen deletes it only when opening
    // fails; after a success FileClose has to.
    auto* accessor = NewWithLabel(FileAccessor, kMemAudio);
    if (!accessor)
        return AudioKit::kErrMemory;
    // Resource paths stored with clips are relative to the data folder.
    CoreString path = ResolvePath(name);
    // A relative name is tried as it resolves first, and gets the data folder in front only when
    // no such file exists. An absolute name is never redirected.
    if (name[0] != '/' && !FileExists(path.c_str()))
        path = JoinPath(GetDataFolderPath(), name);
    if (!accessor->Open(path.c_str(), kFileRead))
    {
        DeleteWithLabel(accessor, kMemAudio);
        return AudioKit::kErrFileNotFound;
    }
    // The kit takes a 32-bit size, so a file of 4 GiB or more is reported as 0xFFFFFFFF instead of
    // wrapping round to a small number.
    uint64_t size = accessor->Size();
    *filesize = unsigned(std::min<uint64_t>(size, 0xFFFFFFFFu));
    *handle = accessor;
    return AudioKit::kOK;
}
AudioKit::Result FileClose(void* handle, void*)
{
    if (!handle)
        return AudioKit::kErrFileBad;
    auto* accessor = static_cast<FileAccessor*>(handle);
    // The accessor is deleted even when closing fails, so the kit must not use the handle again
    // after either result.
    bool ok = accessor->Close();
    DeleteWithLabel(accessor, kMemAudio);
    return ok ? AudioKit::kOK : AudioKit::kErrFileBad;
}
AudioKit::Result FileRead(void* handle, void* buffer, unsigned size, unsigned* read, void*)
{
    if (!handle)
        return AudioKit::kErrInternal;
    uint64_t got = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &got))
        return AudioKit::kErrFileBad;
    *read = unsigned(got);
    // A short read still reports its byte count and returns the end-of-file code: asking for 4096
    // bytes with 1000 left gives 1000 and kErrFileEOF. The kit needs both to use the last partial
    // block.
    return got < size ? AudioKit::kErrFileEOF : AudioKit::kOK;
}
AudioKit::Result FileSeek(void* handle, unsigned pos, void*)
{
    if (!handle)
        return AudioKit::kErrInternal;
    // Positions are absolute from the start of the file, and the unsigned value is widened first
    // so that offsets above 2 GiB stay positive.
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(pos), kSeekBegin) ? AudioKit::kOK : AudioKit::kErrFileBad;
}

// The master pass-through, an effect like the plug-ins' made with the host
// state as its data: counts DSP ticks for the plug-ins and scheduling.
int32_t MasterDSPProcess(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                         int32_t)
{
    // The tick grows by frames, not by samples across channels: a 1024-frame block adds 1024
    // whether it is mono or stereo. InitializeSoundSystem seeds the counter from the kit's own DSP
    // clock, so both start from the same point.
    static_cast<AudioPluginHostState*>(state->effectData)->dspTick += length;
    // The sound passes through unchanged. A negative channel count is raised to 0 first, since
    // turned into size_t it would become an enormous copy length.
    std::memcpy(out, in, sizeof(float) * size_t(length) * size_t(std::max(0, inChannels)));
    return 0;
}

// The definition is built once, on first use, and stays at one address for the life of the
// process, so the effect reference made from it can outlive resets. The struct starts zeroed,
// which leaves every callback except process null and keeps the name terminated after strncpy.
const AudioPluginEffectDefinition& MasterDSPDefinition()
{
    static const AudioPluginEffectDefinition s_Definition = []
    {
        AudioPluginEffectDefinition d{};
        d.structSize = 136;
        d.paramStructSize = 64;
        std::strncpy(d.name, "MasterDSP", sizeof(d.name) - 1);
        d.process = &MasterDSPProcess;
        return d;
    }();
    return s_Definition;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}
} // namespace

// Both hooks stay null until something assigns them, so each call site tests them first.
void (*AudioManager::s_InvokeOnAudioManagerUpdate)() = nullptr;
void (*AudioManager::s_InvokeOnAudioConfigurationChanged)(bool) = nullptr;

// There is one host state for the whole process, and the master effect gets a pointer to this same
// object as its data. Resets refill it in place and never replace it.
AudioPluginHostState& GetAudioPluginHostState()
{
    return s_HostState;
}

AudioHostServices& GetAudioHostServices()
{
    static AudioHostServices s;
    return s;
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetGameManagerByIndex(kManagerAudioManager));
}

// The callback is registered only by the first manager built. Without the static flag, a second
// manager in the same process would register it again and the buffers would be resized twice per
// discard.
AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SpatializerPlugin(label), m_AmbisonicDecoderPlugin(label),
      m_LastErrorString(label)
{
    // A new scripting domain needs new managed sample arrays.
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        GetEngineEventCallbacks().discardScriptCaches().Register(&RecreateScriptSampleBuffers);
    }
}

// The buffers are made on first request, so a run that never asks for them pays nothing. The
// manager keeps ownership and CleanupBeforeDestroy deletes them; callers must not.
ScriptSampleBuffers* AudioManager::GetScriptSampleBuffers()
{
    if (!m_ScriptSampleBuffers)
        m_ScriptSampleBuffers = NewWithLabel(ScriptSampleBuffers, kMemAudio);
    return m_ScriptSampleBuffers;
}

// The kit objects are released in CleanupBeforeDestroy, not here, so that call has to come before
// destruction.
AudioManager::~AudioManager() = default;

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // None of the fields below refers to another object, so a pass that only remaps references has
    // nothing to visit.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        transfer.Transfer(m_Volume, "m_Volume");
        // These names, spaces included, and the order of the calls are the stored format. Renaming
        // a field in the class is harmless, but changing its string or position breaks the reading
        // of saved settings.
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
        transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
        transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
        transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin", kAlignAfter);
        transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin", kAlignAfter);
        transfer.Transfer(m_DisableAudio, "m_DisableAudio");
        transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
        // The two flags before this take a byte each, so the stream is padded here to put whatever
        // follows back on its boundary.
        transfer.Align();
    }
}
ORVEX_IMPLEMENT_TRANSFERS(AudioManager)

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1;
    m_RolloffScale = 1;
    m_DopplerFactor = 1;
    m_DefaultSpeakerMode = 2;
    // Zero means "no preference" for the next two settings: InitializeOutput then takes the
    // device's own rate and the kit's original buffer length.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(m_RequestedDevice, 0, 16);
    std::memset(m_CurrentDevice, 0, 16);
}

// It pulls loaded values into the ranges the rest of the code assumes. Zero is kept as a valid
// sample rate and buffer size because it selects the default, while voice counts are held to at
// least 1. A stored real voice count of 1000 becomes 255. InitializeOutput runs it again before
// any value reaches the kit.
void AudioManager::CheckConsistency()
{
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

// This is the check for steps that decide whether start-up may go on: it remembers the last error,
// logs the message with the kit's text joined to its end, and returns false so the caller can
// stop. Success leaves the earlier error in place, so the stored error is the latest failure and
// not the latest result.
bool AudioManager::CheckKitResult(AudioKit::Result result, const char* message)
{
    if (result == AudioKit::kOK)
        return true;
    m_LastErrorString = AudioKit::ResultText(result);
    m_LastErrorCode = result;
    CoreString text(message, kMemAudio);
    text += AudioKit::ResultText(result);
    LogReport(text.c_str(), 0, "", 0, kLogModeError);
    return false;
}

// The speaker mode is the index into the table: mode 5 gives 6 channels and mode 6 gives 8. Mode
// 7, any value out of range and a missing system all answer 2, so index 0 is never read.
int AudioManager::GetSpeakerModeChannelCount() const
{
    if (!m_FMODSystem)
        return 2;
    static const int kCounts[] = {2, 1, 2, 4, 5, 6, 8};
    return m_Applied.speakerMode >= 1 && m_Applied.speakerMode <= 6 ? kCounts[m_Applied.speakerMode] : 2;
}

// The kit calls this with the manager as user data and gets seconds since the origin: with an
// origin of 12.5 and a clock of 13.0 it returns 0.5. A negative origin means none has been taken
// yet, and the first call then sets it and returns 0.
double AudioManager::OutputClock(void* user)
{
    auto* self = static_cast<AudioManager*>(user);
    double now = ReadEngineClock();
    if (self->m_ClockOrigin < 0)
        self->m_ClockOrigin = now;
    return now - self->m_ClockOrigin;
}

// It builds everything that lives on the kit's system, in dependency order: allocator, system
// object, callbacks, output, master group, master effect, channel groups, sound layer. After a
// close the system object still exists, so creation is skipped and only the rest is redone.
// Callers must look at m_FMODSystem afterwards, since a failed output clears it.
bool AudioManager::InitializeSoundSystem()
{
    const char* kInitFailed = "FMOD failed to initialize ... ";
    const char* kGroupsFailed = "FMOD failed to setup channel groups ... ";
    if (m_DisableAudio)
        return false;
    if (!m_FMODSystem)
    {
        // The kit's allocator has to be in place before the first system is created, because
        // memory taken from one allocator cannot be handed back to another.
        AudioKit::Memory_Initialize(nullptr, 0, KitAlloc, KitRealloc, KitFree, AudioKit::kMemTypeAll);
        if (!CheckKitResult(AudioKit::System_Create(&m_FMODSystem), kInitFailed))
            return false;
        m_FMODSystem->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, -1);
    }
    unsigned version = 0;
    ReportKitResult(m_FMODSystem->getVersion(&version), kFile, __LINE__, "m_FMODSystem->getVersion(&version)");
    if (!CheckKitResult(m_FMODSystem->setStreamBufferSize(64000, AudioKit::kTimeUnitRawBytes), kInitFailed))
        return false;
    if (!CheckKitResult(m_FMODSystem->setCallback(&AudioManager::SystemEventHandler),
                        "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckKitResult(m_FMODSystem->set3DRolloffCallback(&SoundChannelRolloffCallback),
                        "FMOD failed to setup channel callbacks ... "))
        return false;
    // Headless outputs follow the engine clock, so a scripted run mixes the same way every time.
    m_ClockOrigin = ReadEngineClock();
    m_FMODSystem->setOutputClock(&AudioManager::OutputClock, this);
    // When even the null output fails, the system is thrown away and audio is switched off, so
    // later loads return early instead of repeating the failed start.
    if (!InitializeOutput())
    {
        CloseSoundSystem();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }
    if (!CheckKitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kGroupsFailed))
        return false;

    int rate = 0;
    // The rate and block length are read back from the kit because the device may have refused the
    // requested ones. Plug-ins must see what is really in use.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned blockLength = 0;
    m_FMODSystem->getDSPBufferSize(&blockLength, nullptr);
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    s_HostState.sampleRate = rate;
    s_HostState.dspBufferLength = blockLength;
    // The kit gives its 64-bit clock as two halves; high 1 and low 5 make 4294967301. This has to
    // be set before the master effect joins the graph and starts adding to it.
    s_HostState.dspTick = uint64_t(hi) << 32 | lo;

    // The effect reference is kept across resets and let go only in CleanupBeforeDestroy, while
    // the DSP unit made from it belongs to one run of the system and is made anew each time.
    if (!m_MasterEffect)
        m_MasterEffect = NewPluginEffectRef(MasterDSPDefinition());
    m_MasterDSP = InstantiatePluginEffect(*m_MasterEffect, m_FMODSystem, &s_HostState, nullptr, nullptr);
    // A missing master unit does not stop start-up. Sound still plays, but MasterDSPProcess then
    // never runs to advance the host state's tick.
    if (m_MasterDSP)
        ReportKitResult(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr), kFile, __LINE__,
                        "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

    // The tree has two branches under the master, FX and NoFX, and in each the UseVol group is a
    // child of the IgnoreVol group. AwakeAfterLoad sets the global volume on the UseVol groups
    // alone, so anything played directly into an IgnoreVol group keeps its level. The chain stops
    // at the first failure.
    if (!CheckKitResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVol),
                        kGroupsFailed) ||
        !CheckKitResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVol), kGroupsFailed) ||
        !CheckKitResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVol),
                        kGroupsFailed) ||
        !CheckKitResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVol), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVol), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FX_IgnoreVol->addGroup(m_ChannelGroup_FX_UseVol), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVol), kGroupsFailed) ||
        !CheckKitResult(m_ChannelGroup_NoFX_IgnoreVol->addGroup(m_ChannelGroup_NoFX_UseVol), kGroupsFailed))
        return false;
    // This needs the master effect already added, because the new place for the reverb units is
    // found by walking down from the head of the master group.
    RerouteReverbUnits();
    // The requested settings are recorded here, over the possibly lowered speaker mode that
    // InitializeOutput stored. AwakeAfterLoad compares these fields with the settings, so keeping
    // a lowered mode would cause a full reset on every later load.
    m_Applied.speakerMode = m_DefaultSpeakerMode;
    m_Applied.sampleRate = m_SampleRate;
    m_Applied.dspBufferSize = m_DSPBufferSize;
    m_Applied.virtualVoiceCount = m_VirtualVoiceCount;
    m_Applied.realVoiceCount = m_RealVoiceCount;
    m_SoundManager = NewWithLabel(SoundManager, kMemAudio, m_FMODSystem);
    return true;
}

// It configures the output and then calls init, and the order is fixed: speaker mode, buffer size,
// format and voice count must be set before init. Steps with a sensible fallback try it and go on;
// the others return false, which makes InitializeSoundSystem give the system up.
bool AudioManager::InitializeOutput()
{
    CheckConsistency();
    int drivers = 0;
    AudioKit::Result r = m_FMODSystem->getNumDrivers(&drivers);
    if (r != AudioKit::kOK)
        CheckKitResult(r, "FMOD failed to get number of drivers ... ");
    // With no driver, or no way to count them, the null output is chosen up front, so the manager
    // and all sources still work without being heard.
    if (r != AudioKit::kOK || drivers == 0 || m_DisableAudio)
    {
        if (!CheckKitResult(m_FMODSystem->setOutput(AudioKit::kOutputNoSound),
                            "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    if (!CheckKitResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                        "FMOD failed to get driver capabilities ... "))
        return false;
    m_Applied.speakerMode = m_DefaultSpeakerMode;
    m_Applied.sampleRate = m_SampleRate;
    m_Applied.dspBufferSize = m_DSPBufferSize;
    m_Applied.virtualVoiceCount = m_VirtualVoiceCount;
    m_Applied.realVoiceCount = m_RealVoiceCount;
    // A driver with a lower mode number than the setting wins: a setting of 6 on a driver
    // reporting 2 asks the kit for 2. Mode 7 is exempt from this and is passed on as it is.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != 7)
        m_Applied.speakerMode = m_DriverSpeakerMode;

    // The audio-session options a phone output would take; the kit has no use
    // for them here.
    struct
    {
        int32_t category;
        uint8_t forceSpeakers;
        uint8_t mixWithOthers;
    } driverOptions;
    AudioHostServices& host = GetAudioHostServices();
    // Recording takes precedence over muting others: if both are set the category is 4, with
    // muting alone it is 2, and otherwise 1.
    driverOptions.category = host.prepareIOSForRecording ? 4 : host.muteOtherAudioSources ? 2 : 1;
    driverOptions.forceSpeakers = host.forceIOSSpeakersWhenRecording ? 1 : 0;
    driverOptions.mixWithOthers = host.muteOtherAudioSources ? 0 : 1;

    if (m_FMODSystem->setSpeakerMode(m_Applied.speakerMode) != AudioKit::kOK)
    {
        LogReport("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                  "stereo.",
                  0, "", 0, kLogModeScriptingWarning);
        if (!CheckKitResult(m_FMODSystem->setSpeakerMode(2), "FMOD failed to set speaker mode ... "))
            return false;
        m_Applied.speakerMode = 2;
    }
    // The kit's own block length is captured once, before the first change to it. After a reset
    // the kit would report the last custom length, and a setting of 0 could no longer return to
    // the default.
    if (m_DefaultDSPBufferLength == 0)
        m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBufferLength, nullptr);
    // Only the block length is configurable. The number of buffers is read so that it can be
    // passed back unchanged.
    int buffers = 0;
    if (!CheckKitResult(m_FMODSystem->getDSPBufferSize(nullptr, &buffers), "FMOD failed to get number of DSP buffers"))
        return false;
    if (!CheckKitResult(m_FMODSystem->setDSPBufferSize(
                            m_DSPBufferSize ? unsigned(m_DSPBufferSize) : m_DefaultDSPBufferLength, buffers),
                        "FMOD failed to set DSP Buffer size ... "))
        return false;
    int deviceRate = 0;
    AudioKit::SoundFormat format;
    int resampler = 0;
    if (!CheckKitResult(m_FMODSystem->getSoftwareFormat(&deviceRate, &format, nullptr, nullptr, &resampler, nullptr),
                        "FMOD failed to get driver capabilities ... "))
        return false;
    r = m_FMODSystem->setSoftwareFormat(m_Applied.sampleRate ? m_Applied.sampleRate : deviceRate, format, 0, 8,
                                        resampler);
    // A rate the kit rejects as invalid is replaced by the rate it reported itself; other errors
    // are not retried and end the start-up.
    if (r == AudioKit::kErrInvalidParam)
        r = m_FMODSystem->setSoftwareFormat(deviceRate, format, 0, 8, resampler);
    if (!CheckKitResult(r, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!CheckKitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount),
                        "FMOD failed to set software channel count ... "))
        return false;
    // The virtual voice count is the number of channels the kit manages, while the real voice
    // count set above limits how many are mixed at once. With 512 and 32, up to 512 can play and
    // 32 are heard.
    r = m_FMODSystem->init(m_VirtualVoiceCount, 0, &driverOptions);
    if (r != AudioKit::kOK)
    {
        LogReport("FMOD failed to initialize the output device, attempting to initialize the null output.", 0, "", 0,
                  kLogModeError);
        // A device that refuses to open gets one more attempt on the null output, with the same
        // voice count, so the game runs silent instead of without an audio system.
        m_FMODSystem->setOutput(AudioKit::kOutputNoSound);
        r = m_FMODSystem->init(m_VirtualVoiceCount, 0, &driverOptions);
    }
    return CheckKitResult(r, "FMOD failed to initialize ... ");
}

// It moves the kit's "SFX Reverb" units from the inputs of the master head's parent to a unit two
// steps below the head, so their output runs through the master group like other sound. If a link
// on the way is missing, it returns before changing the graph.
void AudioManager::RerouteReverbUnits()
{
    if (!m_ChannelGroup_FMODMaster)
        return;
    AudioKit::DSP* dspMaster = nullptr;
    if (!ReportKitResult(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster), kFile, __LINE__,
                         "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)") ||
        !dspMaster)
        return;
    AudioKit::DSP* parent = nullptr;
    ReportKitResult(dspMaster->getOutput(0, &parent, nullptr), kFile, __LINE__,
                    "dspMaster->getOutput(0, &dspMasterParent, NULL)");
    if (!parent)
        return;
    AudioKit::DSP* target = nullptr;
    // The walk goes down twice by first input, from the head to its input and then to that one's
    // input. The same variable holds both steps, so each has to be tested before the next.
    ReportKitResult(dspMaster->getInput(0, &target, nullptr), kFile, __LINE__,
                    "dspMaster->getInput(0, &dspTarget, NULL)");
    if (!target)
        return;
    ReportKitResult(target->getInput(0, &target, nullptr), kFile, __LINE__, "dspTarget->getInput(0, &dspTarget, NULL)");
    if (!target)
        return;
    int inputs = 0;
    ReportKitResult(parent->getNumInputs(&inputs), kFile, __LINE__, "dspMasterParent->getNumInputs(&numInputs)");
    for (int n = 0; n < inputs; ++n)
    {
        AudioKit::DSP* unit = nullptr;
        ReportKitResult(parent->getInput(n, &unit, nullptr), kFile, __LINE__,
                        "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)");
        if (!unit)
            continue;
        char name[32] = {};
        ReportKitResult(unit->getInfo(name, nullptr, nullptr, nullptr, nullptr), kFile, __LINE__,
                        "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)");
        if (std::strcmp(name, "SFX Reverb") == 0)
        {
            // Only the unit's outputs are cut; its inputs stay, so whatever feeds the reverb keeps
            // feeding it from the new place.
            ReportKitResult(unit->disconnectAll(false, true), kFile, __LINE__,
                            "dspToBeRerouted->disconnectAll(false, true)");
            ReportKitResult(target->addInput(unit, nullptr), kFile, __LINE__,
                            "dspTarget->addInput(dspToBeRerouted, NULL)");
        }
    }
}

// It takes down everything built on the system, users before the things they use: sources and
// listeners, mixers, zones, custom filters, groups, then clips' sounds and the sound layer. The
// system object itself survives closed, which lets InitializeSoundSystem reuse it. Callers that
// want it gone must release it and clear the pointer.
void AudioManager::CloseSoundSystem()
{
    if (!m_FMODSystem)
        return;
    // The bypass states are saved first because the units that hold them are released further
    // down. ResetSoundSystem restores them once the filters exist again.
    SaveAudioCustomFilterBypassStates();
    // Every live source and listener, not only the registered ones: a source
    // that never played still holds the groups this layer made for it.
    {
        dynamic_array<Object*> live(kMemTempAlloc);
        Object::FindAllObjectsOfType(&AudioSource::s_TypeRecord, live, false);
        for (Object* o : live)
        {
            // A video's output plays on a channel of this layer: it stays
            // with its source, silent, until the source goes.
            static_cast<AudioSource*>(o)->ReleaseVideoAudioProviderUnits();
            static_cast<AudioSource*>(o)->ReleaseKitObjects();
        }
        live.clear();
        Object::FindAllObjectsOfType(&AudioListener::s_TypeRecord, live, false);
        for (Object* o : live)
            static_cast<AudioListener*>(o)->ReleaseFilterDSPs();
    }
    // This walk and the zones' walk read the next link after the call, so neither DestroyRuntime
    // nor Release may unlink its entry. Entries stay listed on purpose: ResetSoundSystem goes
    // through the zones again to recreate them.
    for (auto* n = m_Mixers.root.next; n != &m_Mixers.root; n = n->next)
        n->owner->DestroyRuntime();
    for (auto* n = m_ReverbZones.root.next; n != &m_ReverbZones.root; n = n->next)
        n->owner->Release();
    ReleaseAudioCustomFilterUnits();
    // The pointer is taken by reference and cleared, so closing a second time, or after a start-up
    // that made only some groups, finds null and skips it.
    auto releaseGroup = [](AudioKit::ChannelGroup*& g)
    {
        if (g)
            g->release();
        g = nullptr;
    };
    releaseGroup(m_ChannelGroup_FX_IgnoreVol);
    releaseGroup(m_ChannelGroup_NoFX_IgnoreVol);
    releaseGroup(m_ChannelGroup_FX_UseVol);
    releaseGroup(m_ChannelGroup_NoFX_UseVol);
    if (m_MasterDSP)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    ClearPluginEffects();
    // The master group belongs to the kit's system, so the pointer is only dropped, not released.
    m_ChannelGroup_FMODMaster = nullptr;
    // Every clip gives up its sound before the sound layer goes.
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindAllObjectsOfType(&AudioClip::s_TypeRecord, clips, false);
    for (Object* o : clips)
        static_cast<AudioClip*>(o)->ReleaseSound();
    if (m_SoundManager)
        DeleteWithLabel(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    m_FMODSystem->close();
}

// Final teardown, after which no kit object of the manager remains. The source and listener lists
// are emptied first, and the mixers only after closing, because CloseSoundSystem needs that list
// to destroy their run-time states.
void AudioManager::CleanupBeforeDestroy()
{
    DeleteWithLabel(m_ScriptSampleBuffers, kMemAudio);
    m_ScriptSampleBuffers = nullptr;
    m_ActiveSources.clear();
    m_Listeners.clear();
    m_PendingSources.clear();
    if (m_FMODSystem)
    {
        // Closing releases the zones' reverbs and the mixers' run-time
        // states first, so no entry keeps a kit object the release frees.
        CloseSoundSystem();
        m_Mixers.clear();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    m_ReverbZones.clear();
    ReleasePluginEffectRef(m_MasterEffect);
    m_MasterEffect = nullptr;
    Super::CleanupBeforeDestroy();
}

// Changed settings take effect here. A new speaker mode, rate, buffer size or voice count needs a
// full reset, since those are fixed when the output is initialized; volume and rolloff are simply
// set on the running system. Changing real voices from 32 to 64 resets everything, while a volume
// change does not.
void AudioManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_DisableAudio)
        return;
    if (!m_FMODSystem)
    {
        InitializeSoundSystem();
        // A fresh start clears a listener pause left from before. The reset branch does not, so a
        // pause survives a settings change.
        m_ListenerPause = false;
        if (!m_FMODSystem)
            return;
    }
    else if (m_Applied.speakerMode != m_DefaultSpeakerMode || m_Applied.sampleRate != m_SampleRate ||
             m_Applied.dspBufferSize != m_DSPBufferSize || m_Applied.virtualVoiceCount != m_VirtualVoiceCount ||
             m_Applied.realVoiceCount != m_RealVoiceCount)
    {
        ResetSoundSystem();
        // A reset can end with the system released and the pointer null, so it is tested again
        // before the calls below.
        if (!m_FMODSystem)
            return;
    }
    m_AppliedVolume = m_Volume;
    // The groups are tested one by one because start-up can stop after the system exists but
    // before they do.
    if (m_ChannelGroup_FX_UseVol)
        m_ChannelGroup_FX_UseVol->setVolume(m_Volume);
    if (m_ChannelGroup_NoFX_UseVol)
        m_ChannelGroup_NoFX_UseVol->setVolume(m_Volume);
    // Doppler goes to the kit as 0, so m_DopplerFactor has no effect through this call.
    m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale);
}

// The kit calls this from inside its own work, so it never rebuilds the system directly. It tries
// to move to the stored device and otherwise raises m_ResetRequested, which Update handles after
// the kit has returned.
AudioKit::Result AudioManager::SystemEventHandler(AudioKit::System* system, int type, void*, void* b)
{
    if (type == 0)
    {
        int drivers = 0;
        AudioKit::Result r = system->getNumDrivers(&drivers);
        // With no driver left there is nothing to switch to, and the current output is left as it
        // is.
        if (r != AudioKit::kOK || drivers == 0)
            return r;
        if (AudioManager* m = GetAudioManagerPtr())
        {
            // The flags are set here as well because SetOutputDevice raises them only when it
            // finds and selects a listed device, not when it takes the default or is already on
            // the right one.
            if (m->SetOutputDevice(m->m_CurrentDevice))
                m->m_ConfigurationChanged = m->m_DeviceChanged = true;
            else
            {
                char text[256];
                std::snprintf(text, sizeof(text),
                              "Default audio device was changed, but the audio system failed to initialize it (%s). "
                              "Attempting to reset sound system.",
                              AudioKit::ResultText(m->m_LastDeviceSwitchResult));
                LogReport(text, 0, "", 0, kLogModeScriptingWarning);
                m->m_ResetRequested = true;
            }
        }
        return AudioKit::kOK;
    }
    if (type == 7)
        return b ? AudioKit::kErrInvalidParam : AudioKit::kOK;
    return AudioKit::kOK;
}

// ---- per-frame work ------------------------------------------------------------

void AudioManager::FixedUpdate()
{
    // The next link is read before the call, so a listener that unlinks itself during its update
    // does not cut the walk short. The other walks of this shape do it for the same reason.
    for (auto* n = m_Listeners.root.next; n != &m_Listeners.root;)
    {
        auto* next = n->next;
        n->owner->FixedUpdate();
        n = next;
    }
    for (auto* n = m_ActiveSources.root.next; n != &m_ActiveSources.root;)
    {
        auto* next = n->next;
        n->owner->FixedUpdate();
        n = next;
    }
}

void AudioManager::Update()
{
    if (!m_FMODSystem)
        return;
    AudioHostServices& services = GetAudioHostServices();
    const float delta = services.deltaTime ? services.deltaTime() : 0.0f;
    // Without a separate unscaled clock the scaled delta stands in, and with no clock at all both
    // are 0, so mixers are updated but do not advance.
    const float unscaled = services.unscaledDeltaTime ? services.unscaledDeltaTime() : delta;
    for (auto* n = m_Mixers.root.next; n != &m_Mixers.root;)
    {
        auto* next = n->next;
        n->owner->Update(n->owner->m_UpdateUnscaled ? unscaled : delta);
        n = next;
    }
    // Scheduled sources are started before the walk over active sources, so a source that joins in
    // this frame also gets its first Update in this frame.
    ProcessScheduledSources();
    for (auto* n = m_Listeners.root.next; n != &m_Listeners.root;)
    {
        auto* next = n->next;
        n->owner->Update();
        n = next;
    }
    for (auto* n = m_ActiveSources.root.next; n != &m_ActiveSources.root;)
    {
        auto* next = n->next;
        n->owner->Update();
        n = next;
    }
    for (auto* n = m_ReverbZones.root.next; n != &m_ReverbZones.root;)
    {
        auto* next = n->next;
        n->owner->Update();
        n = next;
    }
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The rate is refreshed each frame, since a device change can alter it without passing through
    // InitializeSoundSystem.
    s_HostState.sampleRate = rate;
    AudioHostServices& host = GetAudioHostServices();
    bool appPaused = host.playerPauseState && host.playerPauseState() == 2;
    // Bit 0 is always set and bit 1 follows the application pause, while higher bits are kept:
    // flags of 5 become 7 when paused and 5 again when not.
    s_HostState.flags = (s_HostState.flags & ~3u) | 1u | (appPaused ? 2u : 0u);
    m_FMODSystem->update();
    // This comes after the kit's update, so a device event raised during it is answered in the
    // same frame. The request is cleared before the reset, so one raised while resetting is kept
    // for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    NotifyConfigurationChanged();
    if (s_InvokeOnAudioManagerUpdate)
        s_InvokeOnAudioManagerUpdate();
}

// It empties the pending list each frame, turning every source's stored time into a start tick on
// its channel and moving the source to the active list. All sources handled in one call share one
// clock reading, so equal relative delays start on the same sample.
void AudioManager::ProcessScheduledSources()
{
    uint64_t clock = GetDSPClock();
    while (AudioListNode<AudioSource>* n = m_PendingSources.first())
    {
        AudioSource* source = n->owner;
        n->Unlink();
        double t = source->m_ScheduledDelay;
        if (t != 0.0)
        {
            double rate = double(GetOutputSampleRate());
            // A positive time is a point on the audio timeline, which stands still during pauses,
            // so paused ticks are added: 2.0 s at 48000 Hz with 24000 paused ticks gives 120000. A
            // negative time is a delay from now: -0.5 at clock 100000 gives 124000. Zero sets no
            // delay.
            uint64_t tick = t > 0 ? uint64_t(t * rate) + m_PausedDSPTicks : uint64_t(-t * rate) + clock;
            if (SoundChannelInstance* c = source->m_Channel.GetInstance())
                c->setDelay(AudioKit::kDelayDSPClockStart, unsigned(tick >> 32), unsigned(tick));
            source->m_HasScheduledStart = true;
        }
        AddActiveSource(source);
        source->UpdatePauseState();
    }
}

void AudioManager::SetListenerPause(bool paused)
{
    if (m_ListenerPause == paused)
        return;
    m_ListenerPause = paused;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool paused)
{
    if (m_ApplicationPause == paused)
        return;
    m_ApplicationPause = paused;
    UpdatePauseState();
}

// Ignoring the listener pause exempts a source from that pause alone; an application pause still
// holds it.
bool AudioManager::IsPausedFor(bool ignoreListenerPause) const
{
    return m_ApplicationPause || (m_ListenerPause && !ignoreListenerPause);
}

// It keeps the total of paused ticks and passes the new state to the active sources. Listener and
// application pause count as one: if the second begins during the first, the start mark stays, and
// the time is added only when both have ended. A pause from tick 1000 to 49000 adds 48000.
void AudioManager::UpdatePauseState()
{
    if (!m_FMODSystem)
        return;
    uint64_t clock = GetDSPClock();
    bool paused = m_ListenerPause || m_ApplicationPause;
    // A flag of its own marks the pause, so that one that starts at DSP tick 0 is counted too.
    if (paused && !m_PauseActive)
    {
        m_PauseStartDSPClock = clock;
        m_PauseActive = true;
    }
    else if (!paused && m_PauseActive)
    {
        m_PausedDSPTicks += clock - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
        m_PauseActive = false;
    }
    for (auto* n = m_ActiveSources.root.next; n != &m_ActiveSources.root;)
    {
        auto* next = n->next;
        n->owner->UpdatePauseState();
        n = next;
    }
}

// Both flags are cleared before anyone is told, so a change made by a callback is seen as new and
// not lost.
void AudioManager::NotifyConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    bool deviceWasChanged = m_DeviceChanged;
    m_ConfigurationChanged = m_DeviceChanged = false;
    int depth = m_NotificationDepth++;
    // A callback may reset the system, which leads back here. The outer call and one nested call
    // are delivered; the third level only logs, which ends an endless loop of resets.
    if (depth < 2)
    {
        GetEngineEventCallbacks().audioConfigurationChanged().Invoke<>();
        if (s_InvokeOnAudioConfigurationChanged)
            s_InvokeOnAudioConfigurationChanged(deviceWasChanged);
    }
    else
        LogReport("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                  "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                  "AudioSettings.SetConfiguration in response to device changes.",
                  0, "", 0, kLogModeError);
    --m_NotificationDepth;
}

// It closes the system, starts it again and gives every object its kit state back. Clips come
// before sources so that the sounds exist when the sources wake, and custom filters' bypass states
// are restored after the listeners' filters are applied. Listeners for the change are told last,
// when all of it is in place.
void AudioManager::ResetSoundSystem()
{
    if (!m_FMODSystem)
        return;
    CloseSoundSystem();
    InitializeSoundSystem();
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(&AudioClip::s_TypeRecord, objects, false);
    for (Object* o : objects)
    {
        auto* clip = static_cast<AudioClip*>(o);
        clip->m_ModifiedNode.Unlink();
        // A clip from a file is read again from it, which opens its sound on
        // the new system; one made by code has no file, so it only asks for
        // its sound again (left alone it would stay silent after every reset).
        PersistentManager* files = GetPersistentManagerPtr();
        if (!(clip->IsPersistent() && files && files->ReloadFromDisk(*clip)))
            clip->AwakeAfterLoad(kAwakeCreatedFromCode);
    }
    objects.clear();
    Object::FindAllObjectsOfType(&AudioSource::s_TypeRecord, objects, false);
    for (Object* o : objects)
        static_cast<AudioSource*>(o)->AwakeAfterLoad(AwakeFromLoadMode(0));
    for (auto* n = m_Listeners.root.next; n != &m_Listeners.root; n = n->next)
        n->owner->ApplyFilters();
    RestoreAudioCustomFilterBypassStates();
    for (auto* n = m_ReverbZones.root.next; n != &m_ReverbZones.root; n = n->next)
        n->owner->Create();
    // Only the general flag is raised, so a reset asked for by code reports deviceWasChanged as
    // false unless a device switch had already set the other one.
    m_ConfigurationChanged = true;
    NotifyConfigurationChanged();
}

// ---- registries ----------------------------------------------------------------

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    // Unlinking first makes a repeated schedule replace the earlier one: the source is in the list
    // once, with the latest time.
    source->m_PendingNode.Unlink();
    source->m_ScheduledDelay = time;
    m_PendingSources.push_back(source->m_PendingNode);
}

void AudioManager::AddActiveSource(AudioSource* source)
{
    m_ActiveSources.push_back(source->m_ActiveNode);
}

// A source may be in either list or in neither, and both nodes are unlinked so that no walk can
// reach it afterwards.
void AudioManager::RemoveSource(AudioSource* source)
{
    source->m_PendingNode.Unlink();
    source->m_ActiveNode.Unlink();
}

void AudioManager::AddListener(AudioListener* listener)
{
    // New listeners go to the front, so GetFirstListener returns the one added last.
    m_Listeners.push_front(listener->m_ListNode);
}

void AudioManager::RemoveListener(AudioListener* listener)
{
    listener->m_ListNode.Unlink();
}

AudioListener* AudioManager::GetFirstListener()
{
    AudioListNode<AudioListener>* n = m_Listeners.first();
    return n ? n->owner : nullptr;
}

bool AudioManager::IsSourcePending(const AudioSource* source) const
{
    for (auto* n = m_PendingSources.root.next; n != &m_PendingSources.root; n = n->next)
        if (n->owner == source)
            return true;
    return false;
}

// It returns 0 without a system, so a clock of 0 can mean either no audio or the very start of it.
uint64_t AudioManager::GetDSPClock()
{
    if (!m_FMODSystem)
        return 0;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    return uint64_t(hi) << 32 | lo;
}

int AudioManager::GetOutputSampleRate()
{
    if (!m_FMODSystem)
        return 0;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

int AudioManager::GetDSPBufferLength()
{
    if (!m_FMODSystem)
        return 0;
    unsigned blockSize = 0;
    ReportKitResult(m_FMODSystem->getDSPBufferSize(&blockSize, nullptr), kFile, __LINE__,
                    "m_FMODSystem->getDSPBufferSize(&blockSize, NULL)");
    return int(blockSize);
}

int AudioManager::GetDriverCount()
{
    if (!m_FMODSystem)
        return 0;
    int numDrivers = 0;
    ReportKitResult(m_FMODSystem->getNumDrivers(&numDrivers), kFile, __LINE__,
                    "m_FMODSystem->getNumDrivers(&numDrivers)");
    return numDrivers;
}

// It selects the driver with the given 16-byte identifier; null or all zeros selects driver 0. A
// false result can leave m_LastDeviceSwitchResult at kOK, as when there is no system or no driver
// matches, so test the return value first. SystemEventHandler uses the stored result for its
// warning.
bool AudioManager::SetOutputDevice(const uint8_t* identifier)
{
    static const uint8_t kZero[16] = {};
    m_LastDeviceSwitchResult = AudioKit::kOK;
    if (!m_FMODSystem)
        return false;
    if (!identifier || std::memcmp(identifier, kZero, 16) == 0)
    {
        std::memset(m_CurrentDevice, 0, 16);
        m_LastDeviceSwitchResult = m_FMODSystem->setDriver(0);
        return m_LastDeviceSwitchResult == AudioKit::kOK;
    }
    int count = 0, current = -1;
    if (m_FMODSystem->getNumDrivers(&count) != AudioKit::kOK || m_FMODSystem->getDriver(&current) != AudioKit::kOK)
        return false;
    uint8_t guid[16];
    char name[64];
    // Being on the requested device already is a success without a switch, and it raises no change
    // flags, so nobody is notified for nothing.
    if (m_FMODSystem->getDriverInfo(current, name, 64, guid) == AudioKit::kOK && std::memcmp(guid, identifier, 16) == 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, 64, guid) != AudioKit::kOK || std::memcmp(guid, identifier, 16) != 0)
            continue;
        AudioKit::Result r = m_FMODSystem->setDriver(i);
        m_LastDeviceSwitchResult = r;
        if (r == AudioKit::kOK)
        {
            m_ConfigurationChanged = m_DeviceChanged = true;
            std::memcpy(m_CurrentDevice, identifier, 16);
            return true;
        }
        // When the new device cannot be opened, the previous driver is selected again and
        // m_CurrentDevice keeps its old value.
        if (r == AudioKit::kErrOutputInit)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::StoreRequestedDevice(const uint8_t* identifier)
{
    // This only records the wish and switches nothing. Null is stored as zeros, the form
    // SetOutputDevice reads as the default device.
    if (identifier)
        std::memcpy(m_RequestedDevice, identifier, 16);
    else
        std::memset(m_RequestedDevice, 0, 16);
}

// ---- reverb zones ----------------------------------------------------------------

void AudioManager::AddReverbZone(AudioReverbZoneEntry* zone)
{
    if (!zone)
        return;
    // The zone is listed even if there is no running system, because ResetSoundSystem creates the
    // reverb of every zone in this list.
    m_ReverbZones.push_back(zone->node);
    zone->Create();
}

void AudioManager::RemoveReverbZone(AudioReverbZoneEntry* zone)
{
    if (!zone)
        return;
    // The reverb is released while the zone is still listed; after unlinking, CloseSoundSystem
    // would no longer find it to release.
    zone->Release();
    zone->node.Unlink();
}

// ---- mixers ----------------------------------------------------------------------

void AudioManager::AddMixer(AudioMixer* mixer)
{
    if (mixer)
        m_Mixers.push_back(mixer->m_ListNode);
}

void AudioManager::RemoveMixer(AudioMixer* mixer)
{
    if (!mixer)
        return;
    // The mixer leaves the list first, so FindMixerOfGroup cannot return it when the sources are
    // routed again below.
    mixer->m_ListNode.Unlink();
    mixer->DestroyRuntime();
    // what played into it goes back to the device output
    for (auto* n = m_Mixers.root.next; n != &m_Mixers.root; n = n->next)
        if (n->owner->GetOutputMixer() == mixer)
            n->owner->SetOutput(nullptr, -1);
    RerouteMixerOutputs(nullptr);
}

// The mixer is routed before those that play into it, so its own path is set when they connect. A
// null mixer reroutes everything.
void AudioManager::ConnectMixer(AudioMixer* mixer)
{
    if (m_DisableAudio)
        return;
    if (mixer)
        mixer->Route();
    RerouteMixerOutputs(mixer);
}

// With a mixer given, only the sources and mixers that play into it are routed again; with null,
// all active sources and all initialized mixers are. The given mixer is skipped in the second
// walk, since ConnectMixer has already routed it.
void AudioManager::RerouteMixerOutputs(AudioMixer* mixer)
{
    for (auto* n = m_ActiveSources.root.next; n != &m_ActiveSources.root;)
    {
        auto* next = n->next;
        AudioSource* source = n->owner;
        AudioMixer* target = FindMixerOfGroup(source->m_OutputAudioMixerGroup, nullptr);
        if (!mixer || (target && target == mixer))
            source->UpdateGroupRouting();
        n = next;
    }
    for (auto* n = m_Mixers.root.next; n != &m_Mixers.root; n = n->next)
        if (n->owner != mixer && n->owner->IsInitialized() && (!mixer || n->owner->GetOutputMixer() == mixer))
            n->owner->Route();
}

// It asks each mixer in list order and returns the first that knows the group. Group 0 means no
// group. The index is written only on a hit, so callers that need it must start it with a value of
// their own.
AudioMixer* AudioManager::FindMixerOfGroup(InstanceID group, int32_t* index)
{
    if (group == 0)
        return nullptr;
    for (auto* n = m_Mixers.root.next; n != &m_Mixers.root; n = n->next)
    {
        const int32_t g = n->owner->FindGroupByInstanceID(group);
        if (g >= 0)
        {
            if (index)
                *index = g;
            return n->owner;
        }
    }
    return nullptr;
}

AudioKit::ChannelGroup* AudioManager::GetMixerGroupChannelGroup(InstanceID group)
{
    int32_t index = -1;
    AudioMixer* mixer = FindMixerOfGroup(group, &index);
    // Closing the system destroys the mixers' run-time states, so the mixer is initialized on
    // demand here before one of its channel groups is handed out. Null tells the caller that there
    // is no mixer group to play into.
    if (!mixer || m_DisableAudio || !mixer->EnsureInitialized())
        return nullptr;
    return mixer->GetGroupChannelGroup(index);
}

void AudioManager::RefreshMixerGroup(InstanceID group)
{
    if (AudioMixer* mixer = FindMixerOfGroup(group, nullptr); mixer && !m_DisableAudio)
        mixer->WakeChain();
}
