// Audio clips: the kit mode for each load type, requesting and releasing the
// shared sound, and channels on it.
#include "Modules/Audio/Public/AudioClip.h"

#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(SampleClip, "SampleClip", "", kClassID_SampleClip, false, false)
ORVEX_DEFINE_OBJECT_CLASS(AudioClip, "AudioClip", "", kClassID_AudioClip, false, true)

namespace
{
// Source name that CreateChannel passes along with __LINE__ when it reports a kit result.
const char* const kFile = "Modules/Audio/Public/AudioClip";
}

// The tests run in this order so that a missing manager is never dereferenced. Code below uses
// GetSoundManager() without a null check once this has returned true.
bool IsAudioEnabled()
{
    AudioManager* m = GetAudioManagerPtr();
    return m && !m->m_DisableAudio && m->GetFMODSystem() && m->GetSoundManager();
}

// ---- SampleClip ------------------------------------------------------------------

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Resource.m_Source.set_memory_label(label);
    // The clip holds one reference to this block, given back either in CleanupBeforeDestroy or in
    // the destructor.
    m_WeakBlock = WeakPtrBlock<SampleClip>::Create(this);
}

SampleClip::~SampleClip()
{
    // Null when CleanupBeforeDestroy has already run; the test keeps the block from being released
    // twice.
    if (m_WeakBlock)
    {
        m_WeakBlock->ClearObject();
        m_WeakBlock->Release();
    }
    m_Sound.Release();
}

void SampleClip::CleanupBeforeDestroy()
{
    // Takes the clip off the list its node is linked into, so the list keeps no pointer to a
    // destroyed clip.
    m_ModifiedNode.Unlink();
    if (m_WeakBlock)
    {
        m_WeakBlock->ClearObject();
        m_WeakBlock->Release();
        m_WeakBlock = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

int32_t SampleClip::GetLoadState() const
{
    if (!IsAudioEnabled())
        return 0;
    return m_Sound.GetLoadState();
}

// Compares instances, so a clip that has since moved to another sound keeps its handle.
void SampleClip::ReleaseSoundIfHandle(SoundHandle::Instance* instance)
{
    if (m_Sound.GetInstance() == instance)
        m_Sound.Release();
}

// Adds nothing to the base's data: the sample fields declared in SampleClip are transferred by
// AudioClip instead.
template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(SampleClip)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(SampleClip)

// ---- AudioClip -------------------------------------------------------------------

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    DestroyLegacyData(*this);
}

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping visits just the resource; the other fields are plain numbers and flags that hold
    // no references.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_Resource, "m_Resource");
        return;
    }
    else
    {
        // Load type and compression format go through local copies, which are stored back into the
        // members only when reading. The order of the calls is the order of the stored fields, so
        // it can't be changed freely.
        int32_t loadType = m_LoadType;
        transfer.Transfer(loadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Transfer(m_Ambisonic, "m_Ambisonic");
        // Follows the two bools above so that the integer after them starts on an aligned
        // position; the next Align does the same after three more bools.
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        int32_t compression = m_CompressionFormat;
        transfer.Transfer(compression, "m_CompressionFormat");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            m_LoadType = loadType;
            m_CompressionFormat = compression;
        }
    }
}
ORVEX_IMPLEMENT_TRANSFERS(AudioClip)

void AudioClip::CleanupBeforeDestroy()
{
    // The sound goes first, while the resource and the weak block are still intact, since the
    // sound manager is handed this clip. The destructor calls DestroyLegacyData again, so that
    // function must accept a clip whose legacy data is already gone.
    ReleaseSound();
    DestroyLegacyData(*this);
    Super::CleanupBeforeDestroy();
}

// Builds the kit mode from compression format, tracker flag, background loading and load type.
// Tracker files never get the non-blocking flag; asking for it logs an error instead.
uint32_t AudioClip::ComputeSoundMode() const
{
    uint32_t mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8) ? 0x32u : 0x52u;
    if (m_IsTrackerFormat)
    {
        mode |= AudioKit::kModeAccurateTime;
        if (m_LoadInBackground)
            LogReport("At present background loading of tracked music files is not supported and will therefore "
                      "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                      "when the scene is initialized.",
                      0, "", 0, kLogModeError, GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= AudioKit::kModeNonBlocking;
    // Works on a copy, so the adjustments below change the mode but not the stored load type. With
    // one or two channels, a streaming clip under half a second is kept compressed in memory: 0.3
    // s turns 2 into 1, while exactly 0.5 s still streams. With three or more channels, a
    // compressed-in-memory clip streams instead, unless its compression format is 0.
    int32_t loadType = m_LoadType;
    if (m_Channels < 3)
    {
        if (loadType == 2 && m_Length < 0.5f)
            loadType = 1;
    }
    else if (loadType == 1 && m_CompressionFormat != 0)
        loadType = 2;
    if (loadType == 2)
        mode |= AudioKit::kModeCreateStream;
    else if (loadType == 1)
        mode |= AudioKit::kModeCreateCompressedSample;
    else
        mode |= AudioKit::kModeCreateSample;
    return mode;
}

// Asks the computed mode, not m_LoadType, so a 0.3 s stereo clip set to streaming gives false. A
// tracker file also counts when its load type is 1, even if the mode has no stream flag.
bool AudioClip::IsDecodedWhilePlaying() const
{
    uint32_t mode = ComputeSoundMode();
    if (m_IsTrackerFormat)
        return (mode & AudioKit::kModeCreateStream) || m_LoadType == 1;
    return (mode & AudioKit::kModeCreateStream) != 0;
}

// Without audio or a source path the current handle stays as it is; otherwise the new handle
// replaces it.
void AudioClip::RequestSound()
{
    if (!IsAudioEnabled() || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, ComputeSoundMode(), IsDecodedWhilePlaying() ? 1u : 0u,
                                 this, false);
}

// Returns true even when audio is off, so the result doesn't say whether the data is there;
// IsAudioDataLoaded does.
bool AudioClip::LoadAudioData()
{
    if (!IsAudioEnabled())
        return true;
    RequestSound();
    // Loading by hand departs from the clip's preload setting, so the clip is registered and
    // OnSoundManagerExitPlayMode can undo it. UnloadAudioData registers in the opposite case.
    if (!m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (!IsAudioEnabled())
        return true;
    // Read before the unload below, so the warning describes the sound as it was. A failed sound
    // counts as finished and doesn't warn.
    SoundHandle::LoadState state = m_Sound.GetLoadState();
    if (m_Sound.IsValid() && state != SoundHandle::kLoaded && state != SoundHandle::kFailed)
        LogReport("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some "
                  "scripts may be doing too many dynamic load/unload operations which will negatively affect "
                  "performance.",
                  0, "", 0, kLogModeScriptingWarning, GetInstanceID());
    GetSoundManager()->UnloadClip(this);
    if (m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::IsAudioDataLoaded() const
{
    return m_Sound.GetLoadState() == SoundHandle::kLoaded;
}

// Drops the handle in both branches. The manager is told to unload only if audio is enabled and
// the clip has a source path.
void AudioClip::ReleaseSound()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !m->GetSoundManager())
    {
        m_Sound.Release();
        return;
    }
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        m->GetSoundManager()->UnloadClip(this);
}

// Brings the clip back to its preload setting. The unload branch runs with preload off, so
// UnloadAudioData doesn't register the clip again.
void AudioClip::OnSoundManagerExitPlayMode()
{
    if (m_PreloadAudioData)
        AwakeAfterLoad(kAwakeCreatedFromCode);
    else
        UnloadAudioData();
}

// Returns the length stored with the asset, so it works without audio or a loaded sound.
float AudioClip::GetLengthSeconds() const
{
    return m_Length;
}

void AudioClip::AwakeFromLoadOnLoadingThread()
{
    // The loading thread opens the sound ahead of time for clips that load with the scene.
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !m->GetFMODSystem() || !m_PreloadAudioData || m_LoadType == 2 ||
        m_Resource.m_Source.empty())
        return;
    // The result waits in m_PendingSound, and AwakeAfterLoad later turns it into the clip's
    // handle.
    CreateSoundInstance(&m_PendingSound, m_Resource.m_Source.c_str(), ComputeSoundMode(), this,
                        uint32_t(m_Resource.m_Size), uint32_t(m_Resource.m_Offset), nullptr);
}

void AudioClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (!IsAudioEnabled())
        return;
    // With this bit set, the clip takes over what the loading thread opened and returns even if
    // nothing is pending. A streaming clip, for example, then gets its sound from the first
    // CreateChannel.
    if (mode & 2)
    {
        if (m_PendingSound)
        {
            m_Sound =
                GetSoundManager()->IntegrateFMODSound(m_PendingSound, m_Resource, IsDecodedWhilePlaying() ? 1u : 0u,
                                                      m_SubsoundIndex, SoundHandle::kLoadingContainer);
            // The sound now belongs to the handle; clearing the pointer keeps it from being
            // integrated twice.
            m_PendingSound = nullptr;
        }
        return;
    }
    // Streaming clips are left alone here, and clips with legacy data rebuild their sound from
    // that. The rest release the old sound before requesting it anew.
    if (m_PreloadAudioData && m_LoadType != 2)
    {
        if (m_LegacyData)
        {
            ReloadLegacySound(*this);
            return;
        }
        ReleaseSound();
        RequestSound();
    }
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startClock)
{
    if (!IsAudioEnabled())
        return SoundChannel();
    // Loads on demand, which covers clips that don't preload and streaming clips.
    if (!m_Sound.IsValid())
        RequestSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The kit takes the 64-bit clock as two 32-bit halves, high one first: 4294967301 is passed as
    // 1 and 5. A clock of 0 sets no delay, and a channel without an instance is returned as it is.
    if (SoundChannelInstance* c = channel.GetInstance(); c && startClock != 0)
        ReportKitResult(c->setDelay(AudioKit::kDelayDSPClockStart, unsigned(startClock >> 32), unsigned(startClock)),
                        kFile, __LINE__,
                        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(startClock >> 32), "
                        "(unsigned)startClock)");
    return channel;
}
