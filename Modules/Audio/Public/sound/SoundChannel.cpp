// The channel wrapper: buffered parameters, the apply order, the mix rules
// for volume and frequency, and destruction from the kit's end callback.
#include "Modules/Audio/Public/sound/SoundChannel.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const kFile = "Modules/Audio/Public/sound/SoundChannel";
// The text is passed apart from the expression, so a result already held in a variable can be
// reported under the wording of the call that gave it, without making that call again. A use
// inside BUFFERED reports the setter's line, not the macro's.
#define CHECK_KIT(call, text) ReportKitResult((call), kFile, __LINE__, text)
using PB = SoundChannelInstance::ParameterBuffer;
} // namespace

// ---- SoundChannel ----------------------------------------------------------------

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    // A handle holds a counted reference to the instance's block, not to the instance itself. A
    // null instance leaves the handle empty.
    if (instance && instance->m_Block)
    {
        m_Block = instance->m_Block;
        m_Block->AddRef();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Block(other.m_Block)
{
    if (m_Block)
        m_Block->AddRef();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // This also covers self-assignment and two empty handles, which leave the counts as they are.
    if (m_Block == other.m_Block)
        return *this;
    if (other.m_Block)
        other.m_Block->AddRef();
    if (m_Block)
        m_Block->Release();
    m_Block = other.m_Block;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Block)
        m_Block->Release();
}

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    // The returned handle does not own the instance. Dropping it gives back a block reference,
    // while the instance lives on until Stop or the kit's end callback frees it.
    auto* instance = NewWithLabel(SoundChannelInstance, kMemAudio, sound, paused);
    return SoundChannel(instance);
}

SoundChannelInstance* SoundChannel::GetInstance() const
{
    // Null for an empty handle and also once the instance is destroyed, because its destructor
    // clears the object in the shared block. A voice can end between two uses, so fetch the
    // pointer again rather than keep it.
    return m_Block ? m_Block->Get() : nullptr;
}

void SoundChannel::Release()
{
    if (m_Block)
        m_Block->Release();
    m_Block = nullptr;
}

void SoundChannel::ClearInstance()
{
    // Just this handle lets go; the voice and other handles to it go on.
    Release();
}

// ---- SoundChannelInstance ----------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused) : m_Sound(sound), m_Paused(paused)
{
    // The instance holds a reference of its own, given back in the destructor, so the block
    // outlives the instance as long as a handle still counts on it.
    m_Block = WeakPtrBlock<SoundChannelInstance>::Create(this);
    if (SoundManager* m = GetSoundManager())
        m->m_Channels.push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // Stop clears the field after its own release, so a decoder found here has not been released
    // yet, as when the voice ended by itself.
    if (m_AmbisonicDecoder)
    {
        CHECK_KIT(m_AmbisonicDecoder->release(), "m_AmbisonicDecoder->release()");
        m_AmbisonicDecoder = nullptr;
    }
    // A node in no list points at itself, so unlinking it changes nothing and no membership test
    // is needed.
    m_InstanceNode.Unlink();
    m_PendingNode.Unlink();
    m_ManagerNode.Unlink();
    // A finished stream of stored data leaves its clip, so the clip does not
    // hold a stream nobody plays.
    if (SoundHandle::Instance* s = m_Sound.GetInstance())
        if ((s->m_Mode & AudioKit::kModeCreateStream) && s->m_Resource.m_Size != 0)
            if (SampleClip* clip = s->GetClip())
                clip->ReleaseSoundIfHandle(s);
    if (m_Block)
    {
        // Clearing comes before the release: handles may keep the block alive, and they must not
        // find the address of freed memory in it.
        m_Block->ClearObject();
        m_Block->Release();
        m_Block = nullptr;
    }
}

void SoundChannelInstance::DestroyAndFree(SoundChannelInstance* instance)
{
    // The label has to match the one Create allocates with.
    if (instance)
        DeleteWithLabel(instance, kMemAudio);
}

// Ends a setter's body, since both paths return. The value is stored either way, so the buffer
// holds the last one set. Without a channel the bits are marked pending and the result is kOK;
// kitCall is not evaluated then, so it may use m_FMODChannel without a test. With a channel the
// bits are cleared first, so that an older request is not sent again later. Several assignments in
// store need parentheses, or their comma would split the macro's arguments.
#define BUFFERED(bit, store, kitCall, text)                                                                            \
    store;                                                                                                             \
    if (!m_FMODChannel)                                                                                                \
    {                                                                                                                  \
        m_Params.pending |= (bit) | PB::kAnyPending;                                                                   \
        return AudioKit::kOK;                                                                                          \
    }                                                                                                                  \
    m_Params.pending &= ~(bit);                                                                                        \
    {                                                                                                                  \
        AudioKit::Result r = (kitCall);                                                                                \
        CHECK_KIT(r, text);                                                                                            \
        return r;                                                                                                      \
    }

AudioKit::Result SoundChannelInstance::set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    // Each pointer is optional, and a vector that is not given keeps its stored value. Without a
    // channel, set3DAttributes(&p, nullptr) marks kPosition alone; with both null not even
    // kAnyPending is raised.
    uint32_t bits = (pos ? uint32_t(PB::kPosition) : 0u) | (vel ? uint32_t(PB::kVelocity) : 0u);
    if (pos)
        m_Params.position = *pos;
    if (vel)
        m_Params.velocity = *vel;
    if (!m_FMODChannel)
    {
        if (bits)
            m_Params.pending |= bits | PB::kAnyPending;
        return AudioKit::kOK;
    }
    m_Params.pending &= ~bits;
    AudioKit::Result r = m_FMODChannel->set3DAttributes(pos, vel);
    CHECK_KIT(r, "m_FMODChannel->set3DAttributes(pos, vel)");
    return r;
}

AudioKit::Result SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    // Keeps 0 <= minD <= maxD for the live call: (-2, -5) becomes (0, 0) and (10, 4) becomes (10,
    // 10).
    float minD = minDistance > 0 ? minDistance : 0.0f;
    float maxD = maxDistance > minD ? maxDistance : minD;
    BUFFERED(PB::kMinDistance | PB::kMaxDistance,
             (m_Params.minDistance = minDistance, m_Params.maxDistance = maxDistance),
             m_FMODChannel->set3DMinMaxDistance(minD, maxD), "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)")
}

AudioKit::Result SoundChannelInstance::set3DPanLevel(float level)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    BUFFERED(PB::kPanLevel, m_Params.panLevel = level, m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)),
             "m_FMODChannel->set3DPanLevel(panlevel)")
}

AudioKit::Result SoundChannelInstance::set3DSpread(float spread)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    BUFFERED(PB::kSpread, m_Params.spread = spread, m_FMODChannel->set3DSpread(std::clamp(spread, 0.0f, 360.0f)),
             "m_FMODChannel->set3DSpread(spread)")
}

AudioKit::Result SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup* group)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    // The group is buffered as a bare pointer, so one set before the voice starts must still exist
    // when Apply passes it on.
    BUFFERED(PB::kGroup, m_Params.group = group, m_FMODChannel->setChannelGroup(group),
             "m_FMODChannel->setChannelGroup(group)")
}

AudioKit::Result SoundChannelInstance::setDelay(AudioKit::DelayType type, unsigned hi, unsigned lo)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The range test must come before the shifts and array writes that use type as an index. Type
    // 2, for example, marks kDelayHi0 << 2 and kDelayLo0 << 2; the two words belong to one delay,
    // so their bits are set and cleared together.
    if (type < 0 || type > 3)
        return AudioKit::kErrInvalidParam;
    BUFFERED((PB::kDelayHi0 << type) | (PB::kDelayLo0 << type),
             (m_Params.delayHi[type] = hi, m_Params.delayLo[type] = lo), m_FMODChannel->setDelay(type, hi, lo),
             "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)")
}

AudioKit::Result SoundChannelInstance::setMute(bool mute)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    BUFFERED(PB::kMute, m_Params.mute = mute, m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)")
}

AudioKit::Result SoundChannelInstance::setPan(float pan)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    BUFFERED(PB::kPan, m_Params.pan = pan, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)")
}

AudioKit::Result SoundChannelInstance::setPriority(int priority)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    BUFFERED(PB::kPriority, m_Params.priority = priority, m_FMODChannel->setPriority(priority),
             "m_FMODChannel->setPriority(priority)")
}

AudioKit::Result SoundChannelInstance::setReverbProperties(const AudioKit::ReverbChannelProperties* props)
{
    CheckAudioMainThread(
        "FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    if (!props)
    {
        // Nothing to keep: it goes to the kit as it came, when there is one.
        if (!m_FMODChannel)
            return AudioKit::kOK;
        AudioKit::Result r = m_FMODChannel->setReverbProperties(props);
        CHECK_KIT(r, "m_FMODChannel->setReverbProperties(reverbproperties)");
        return r;
    }
    BUFFERED(PB::kReverb, m_Params.reverb = *props, m_FMODChannel->setReverbProperties(props),
             "m_FMODChannel->setReverbProperties(reverbproperties)")
}

AudioKit::Result SoundChannelInstance::SetLoop(bool loop)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    BUFFERED(PB::kLoop, m_Params.loop = loop,
             m_FMODChannel->setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff),
             "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)")
}

AudioKit::Result SoundChannelInstance::SetPositionPCM(unsigned samples)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Params.positionPCM = samples;
    if (!m_FMODChannel)
    {
        m_Params.pending |= PB::kPlayPosition | PB::kAnyPending;
        return AudioKit::kOK;
    }
    m_Params.pending &= ~PB::kPlayPosition;
    AudioKit::Result result = m_FMODChannel->setPosition(samples, AudioKit::kTimeUnitPCM);
    // A channel that is not ready is no failure: the request is marked pending again and Update
    // retries it. Other errors are logged. The caller gets kOK in either case, so a failed seek
    // shows only in the log.
    if (result == AudioKit::kErrNotReady)
        m_Params.pending |= PB::kPlayPosition | PB::kAnyPending;
    else
        CHECK_KIT(result, "result");
    return AudioKit::kOK;
}

// Answers from the buffer alone, with the words last passed to setDelay, and does not ask the kit.
// Either output pointer may be null.
AudioKit::Result SoundChannelInstance::getDelay(AudioKit::DelayType type, unsigned* hi, unsigned* lo)
{
    if (type < 0 || type > 3)
        return AudioKit::kErrInvalidParam;
    if (hi)
        *hi = m_Params.delayHi[type];
    if (lo)
        *lo = m_Params.delayLo[type];
    return AudioKit::kOK;
}

AudioKit::Result SoundChannelInstance::getReverbProperties(AudioKit::ReverbChannelProperties* props)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (!props)
        return AudioKit::kErrInvalidParam;
    *props = m_Params.reverb;
    // The buffered properties are already in props, so before the voice starts the caller reads
    // back what was last set. With a channel, the kit fills in its own answer.
    if (!m_FMODChannel)
        return AudioKit::kOK;
    AudioKit::Result r = m_FMODChannel->getReverbProperties(props);
    CHECK_KIT(r, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return r;
}

AudioKit::Result SoundChannelInstance::isPlaying(bool* playing)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (!m_FMODChannel)
    {
        *playing = false;
        return AudioKit::kOK;
    }
    AudioKit::Result r = m_FMODChannel->isPlaying(playing);
    CHECK_KIT(r, "m_FMODChannel->isPlaying(playing)");
    return r;
}

AudioKit::Result SoundChannelInstance::isVirtual(bool* isVirtual)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    // Without a channel there is no voice to hear, so the wrapper counts as virtual, while
    // isPlaying answers false in the same state.
    if (!m_FMODChannel)
    {
        *isVirtual = true;
        return AudioKit::kOK;
    }
    AudioKit::Result r = m_FMODChannel->isVirtual(isVirtual);
    CHECK_KIT(r, "m_FMODChannel->isVirtual(isVirtual)");
    return r;
}

AudioKit::DSP* SoundChannelInstance::AttachAmbisonicDecoder(uint64_t effectFlag, AudioSpatializerData* data)
{
    // A wrapper has one decoder at a time: a repeated call returns the existing one and ignores
    // its effectFlag and data.
    if (m_AmbisonicDecoder)
        return m_AmbisonicDecoder;
    AudioPluginEffectRef* decoder = FindAmbisonicDecoderPlugin(effectFlag);
    AudioManager* manager = GetAudioManagerPtr();
    // Leaving the field null here means that a later call tries again, once a plug-in and the
    // manager are there.
    if (!decoder || !manager)
        return nullptr;
    m_AmbisonicDecoder = InstantiatePluginEffect(*decoder, manager->GetFMODSystem(), nullptr, nullptr, nullptr, nullptr,
                                                 reinterpret_cast<float*>(data));
    // If there is no channel yet, the decoder waits in the field and SetFMODChannel adds it when
    // the voice arrives.
    if (m_AmbisonicDecoder && m_FMODChannel)
        m_FMODChannel->addDSP(m_AmbisonicDecoder, nullptr);
    return m_AmbisonicDecoder;
}

void SoundChannelInstance::SetFMODChannel(AudioKit::Channel* channel)
{
    CheckAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    // Null just detaches: setters go back to buffering, and the previous channel is not touched.
    m_FMODChannel = channel;
    if (!channel)
        return;
    if (m_AmbisonicDecoder)
        channel->addDSP(m_AmbisonicDecoder, nullptr);
    // The order matters. The callback finds the wrapper through the user data, so that is set
    // first. The base frequency must be read before ApplyBufferedParameters, because UpdatePitch
    // multiplies it and writes the product to the channel; read afterwards, it would already
    // contain the pitch.
    CHECK_KIT(channel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    CHECK_KIT(channel->setCallback(&SoundChannelInstance::FMODChannelCallback),
              "fmodchannel->setCallback(FMODChannelCallback)");
    CHECK_KIT(channel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ParameterBuffer::Apply(AudioKit::Channel* channel)
{
    // Setters raise kAnyPending together with their own bit, so one test settles the common case
    // of nothing to send. A mute and a pan set before the start give kMute | kPan | kAnyPending;
    // this sends those two values and clears the three bits.
    if (!(pending & kAnyPending))
        return;
    pending &= ~kAnyPending;
    // Tells whether a bit was set and clears it in the same step, so a buffered value is sent once
    // and not again for the next channel.
    auto take = [this](uint32_t bit)
    {
        bool was = (pending & bit) != 0;
        pending &= ~bit;
        return was;
    };
    if (take(kMute))
        CHECK_KIT(channel->setMute(mute), "channel->setMute(mute)");
    if (take(kLoop))
        channel->setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    if (take(kPlayPosition))
        CHECK_KIT(channel->setPosition(positionPCM, AudioKit::kTimeUnitPCM),
                  "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    if (take(kGroup))
        CHECK_KIT(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
    if (take(kPriority))
        CHECK_KIT(channel->setPriority(priority), "channel->setPriority(priority)");
    if (take(kReverb))
        CHECK_KIT(channel->setReverbProperties(&reverb), "channel->setReverbProperties(&reverbproperties)");
    static const char* const kDelayTexts[4] = {
        "",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    // The loop starts at type 1; the empty entry 0 lets a type index its own text. Testing the
    // high word's bit is enough, since setDelay marks both words together.
    for (int type = 1; type <= 3; ++type)
        if (pending & (kDelayHi0 << type))
        {
            pending &= ~((kDelayHi0 << type) | (kDelayLo0 << type));
            CHECK_KIT(channel->setDelay(AudioKit::DelayType(type), delayHi[type], delayLo[type]), kDelayTexts[type]);
        }
    if (take(kPan))
        CHECK_KIT(channel->setPan(pan), "channel->setPan(pan)");
    // The position bit decides, and both vectors go out in one call. If just a position was set,
    // the velocity already in the buffer goes with it.
    if (pending & kPosition)
    {
        pending &= ~(kPosition | kVelocity);
        CHECK_KIT(channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
    }
    // Both distance bits are marked by the same setter, so testing the minimum covers the pair.
    if (pending & kMinDistance)
    {
        pending &= ~(kMinDistance | kMaxDistance);
        CHECK_KIT(channel->set3DMinMaxDistance(minDistance, maxDistance),
                  "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (take(kPanLevel))
        CHECK_KIT(channel->set3DPanLevel(panLevel), "channel->set3DPanLevel(panlevel)");
    if (take(kSpread))
        CHECK_KIT(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (!m_FMODChannel)
        return;
    // Volume, pitch and pause have no pending bits; they are worked out from their fields and sent
    // each time. The pause state comes last, so a voice handed over paused starts to sound only
    // after its group, position, volume and frequency have been sent.
    m_Params.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::UpdateVolume()
{
    if (!m_FMODChannel)
        return;
    float mixVolume = m_SourceVolume;
    // The extra scale counts only while bit 0 of m_Flags is set: a source volume of 0.5 with a
    // scale of 0.5 then gives 0.25, otherwise 0.5.
    if (m_Flags & 1u)
        mixVolume *= m_OneShotVolumeScale;
    CHECK_KIT(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    if (!m_FMODChannel)
        return;
    // The kit takes a frequency, not a ratio: with a base of 48000, a pitch of 1.5 and a Doppler
    // factor of 1, it gets 72000. Starting from the stored base each time keeps repeated calls
    // from compounding.
    CHECK_KIT(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency),
              "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    // As with volume and pitch, returning here loses nothing, because ApplyBufferedParameters
    // sends the current field once a channel is set.
    if (!m_FMODChannel)
        return;
    CHECK_KIT(m_FMODChannel->setPaused(m_Paused), "m_FMODChannel->setPaused(paused)");
}

// Treat the object as gone when this returns. A caller that needs to know should go through a
// SoundChannel handle and not keep the raw pointer.
void SoundChannelInstance::Stop()
{
    CheckAudioMainThread("void SoundChannelInstance::Stop()");
    // The decoder goes first, because the members may no longer exist after channel->stop().
    // Clearing the field keeps the destructor from releasing it a second time.
    if (m_AmbisonicDecoder)
    {
        CHECK_KIT(m_AmbisonicDecoder->release(), "m_AmbisonicDecoder->release()");
        m_AmbisonicDecoder = nullptr;
    }
    if (!m_FMODChannel)
    {
        DestroyAndFree(this);
        return;
    }
    // The kit reports the end through the callback, which frees this wrapper
    // before stop returns.
    AudioKit::Channel* channel = m_FMODChannel;
    AudioKit::Result r = channel->stop();
    // After a successful stop only the local r may be read, since this can already be freed.
    if (r != AudioKit::kOK)
    {
        CHECK_KIT(r, "m_FMODChannel->stop()");
        DestroyAndFree(this); // the voice is gone already; nobody else will free the wrapper
    }
}

void SoundChannelInstance::Update()
{
    CheckAudioMainThread("void SoundChannelInstance::Update()");
    // Retries a seek that SetPositionPCM had to leave pending, using the latest positionPCM. The
    // bit is cleared only on kOK, so a channel that is still not ready is tried again at the next
    // Update. A refusal writes nothing to the log.
    if (m_FMODChannel && (m_Params.pending & PB::kPlayPosition))
        if (m_FMODChannel->setPosition(m_Params.positionPCM, AudioKit::kTimeUnitPCM) == AudioKit::kOK)
            m_Params.pending &= ~PB::kPlayPosition;
}

void SoundChannelInstance::Refresh3DState(int32_t stamp)
{
    // The orientation is written back unchanged, so what counts is the act of setting it. The
    // stamp limits this to one time per value: repeated calls with the same stamp do nothing.
    if (stamp != m_RefreshStamp && m_FMODChannel)
    {
        AudioKit::Vector v{0, 0, 0};
        CHECK_KIT(m_FMODChannel->get3DConeOrientation(&v), "m_FMODChannel->get3DConeOrientation(&vec)");
        CHECK_KIT(m_FMODChannel->set3DConeOrientation(&v), "m_FMODChannel->set3DConeOrientation(&vec)");
    }
    // Recorded even without a channel, so a channel that arrives later under the same stamp is not
    // refreshed until the stamp changes.
    m_RefreshStamp = stamp;
}

AudioKit::Result SoundChannelInstance::FMODChannelCallback(AudioKit::Channel* channel,
                                                           AudioKit::ChannelCallbackType type, void*, void*)
{
    CheckAudioMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, "
                         "FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    void* userData = nullptr;
    CHECK_KIT(channel->getUserData(&userData), "fmodchannel->getUserData((void**)&userData)");
    auto* record = SoundUserDataGeneric<SoundChannelInstance>::From(userData);
    // Only the end of a channel that still has its wrapper leads to work here. Other events, and
    // channels whose user data was cleared, are answered with kOK.
    if (!record || type != AudioKit::kChannelCallbackEnd || !record->owner)
        return AudioKit::kOK;
    // The user data points to m_UserData inside the wrapper, so it is cleared before the wrapper
    // is freed; otherwise a later lookup through this channel would read freed memory.
    CHECK_KIT(channel->setUserData(nullptr), "fmodchannel->setUserData(NULL)");
    SoundChannelInstance* owner = record->owner;
    owner->m_FMODChannel = nullptr;
    DestroyAndFree(owner);
    return AudioKit::kOK;
}

// Hands the kit the wrapper's stored attenuation and ignores the distance passed in. Unlike the
// channel callback, it makes no main-thread check, and the value is read with an atomic load, so
// another thread may store a new one meanwhile. Relaxed order is enough because the number is used
// by itself. A channel without a wrapper gets 1, which leaves its level unchanged.
float SoundChannelRolloffCallback(AudioKit::Channel* channel, float)
{
    void* userData = nullptr;
    if (channel->getUserData(&userData) != AudioKit::kOK)
        return 1.0f;
    auto* record = SoundUserDataGeneric<SoundChannelInstance>::From(userData);
    if (!record || !record->owner)
        return 1.0f;
    return record->owner->m_DistanceAttenuation.load(std::memory_order_relaxed);
}
