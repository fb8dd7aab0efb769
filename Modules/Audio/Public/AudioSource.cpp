// The audio source: playback through its own channel groups, the per-frame
// 3D update (attenuation, pan, spread, doppler, reverb), its stored record
// and how it joins and leaves the audio manager.
//
// Index: playback; groups; per-frame update; record and life cycle.
#include "Modules/Audio/Public/AudioSource.h"

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/CurveSerialization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// Plays a clip, or without one the first script filter of the game object, through a dry channel
// group nested in a wet one, and keeps its channels in step with the moving object. Playback
// starts with SetupGroups, because a new channel needs the dry group to join, and then hands the
// source to the audio manager. After that Update or FixedUpdate, whichever suits how the object
// moves, leads to DoUpdate. There UpdateParameters must run first: it works out distance,
// attenuation, pan, doppler and reverb into m_Cache, which UpdateChannel then copies to the
// channels and plug-in blocks. Stop releases the channels, and a source left idle takes its
// filters off the wet group and leaves the manager.
ORVEX_DEFINE_OBJECT_CLASS(AudioBehaviour, "AudioBehaviour", "", kClassID_AudioBehaviour, true, false)
ORVEX_DEFINE_OBJECT_CLASS(AudioSource, "AudioSource", "", kClassID_AudioSource, false, true)

namespace
{
const char* const kFile = "Modules/Audio/Public/AudioSource";
// The macro expands GetInstanceID(), so it works only inside members of an object class. It has no
// branch of its own: code after a failed call still runs, and output pointers have to be tested
// separately.
#define SOURCE_CHECK(call, text) ReportKitResult((call), kFile, __LINE__, text, GetInstanceID())

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// A curve's value at a distance: normalised by the max distance unless the
// curve has one key.
float CurveAt(const AnimationCurve& curve, float distance, float maxDistance)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // With a maximum distance of 500, a distance of 125 reads the curve at 0.25. A single key is a
    // constant, so its value is taken without evaluating, and a maximum of zero falls back to the
    // first key as well, which avoids the division.
    if (maxDistance > 0 && curve.GetKeyCount() != 1)
        return curve.Evaluate(distance / maxDistance);
    return curve.GetKey(0).value;
}

AudioKit::Vector ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
} // namespace

// The body class derives from the component alone, so the component is the
// body; null without 3D physics or without a body on the object itself.
static Orvex::Component* RigidbodyOf(GameObject* gameObject)
{
    static const TypeRecord* rigidbody = TypeRegistry::FindByName("Rigidbody", false);
    return rigidbody && gameObject ? gameObject->QueryComponent(rigidbody) : nullptr;
}

// Decides which of Update and FixedUpdate does the per-frame work. Both keep the answer in
// m_VelocityUpdateMode and ask again only while that is kVelocityUpdateAuto, so a body added later
// has no effect until the mode is put back to auto.
int32_t ChooseVelocityUpdateMode(GameObject* gameObject)
{
    // Without 3D physics no body can move the object between fixed steps.
    if (!GetPhysicsInterface() || !gameObject)
        return kVelocityUpdateDynamic;
    const TypeRecord* rigidbody = TypeRegistry::FindByName("Rigidbody", false);
    if (!rigidbody)
        return kVelocityUpdateDynamic;
    // The walk goes up through the parents because a body on an ancestor moves this object in
    // fixed steps too. Measuring such motion per rendered frame would give zero on frames without
    // a step and too much on the others.
    for (Transform* t = gameObject->GetTransformPtr(); t; t = t->GetParent())
        if (t->GetGameObject().QueryComponent(rigidbody))
            return kVelocityUpdateFixed;
    return kVelocityUpdateDynamic;
}

// Removes every entry of the given name by overwriting it with the last entry and shortening the
// array, so the order of the remaining entries is not kept.
void ClearExtensionPropertiesOf(dynamic_array<ExtensionProperty>& entries, int32_t extensionName)
{
    // Going backwards makes the overwrite correct: the entry moved in from the end has already
    // been tested. For names A, B, A, C with A cleared, index 2 takes C, then index 0 takes C
    // again, leaving C, B.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].extensionName == extensionName)
        {
            entries[i] = entries[entries.size() - 1];
            entries.resize_uninitialized(entries.size() - 1);
        }
}

// ---- construction ----------------------------------------------------------------

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PanLevelCustomCurve(label), m_ReverbZoneMixCustomCurve(label),
      m_SpreadCustomCurve(label), m_RolloffCustomCurve(label), m_ExtensionProperties(label)
{
    ResetCurvesToDefaults(true);
}

// The nodes are unlinked first so that the manager's pending and active lists never point at a
// destroyed source. The ambisonic block may go only after every decoder that was given its
// address.
AudioSource::~AudioSource()
{
    m_PendingNode.Unlink();
    m_ActiveNode.Unlink();
    if (m_AmbisonicData)
    {
        // A decoder still reading the block goes first.
        auto dropDecoder = [](SoundChannel& channel)
        {
            // The instance pointer can be null when the channel has already ended, in which case
            // no decoder is left to drop here.
            SoundChannelInstance* c = channel.GetInstance();
            if (c && c->m_AmbisonicDecoder)
            {
                c->m_AmbisonicDecoder->release();
                // Clearing the pointer keeps the later release of the channel from touching the
                // decoder a second time.
                c->m_AmbisonicDecoder = nullptr;
            }
        };
        dropDecoder(m_Channel);
        for (auto* n = m_OneShots.root.next; n != &m_OneShots.root; n = n->next)
            dropDecoder(n->owner->channel);
        DeleteWithLabel(m_AmbisonicData, kMemAudio);
    }
    m_Channel.Release();
    m_OneShots.clear();
}

// Empties all four curves; only construction puts keys back here. The rolloff curve stays empty in
// both cases and is filled by CheckConsistency.
void AudioSource::ResetCurvesToDefaults(bool constructing)
{
    for (AnimationCurve* c :
         {&m_PanLevelCustomCurve, &m_ReverbZoneMixCustomCurve, &m_SpreadCustomCurve, &m_RolloffCustomCurve})
        c->EraseKeys(0, size_t(c->GetKeyCount()));
    // The two paths end differently. A constructed source starts with pan level 1, whereas Reset
    // leaves that curve empty and CheckConsistency then gives it a single key of 0. Spread 0 and
    // reverb mix 1 come out the same either way.
    if (constructing)
    {
        m_PanLevelCustomCurve.AddKey(Keyframe(0, 1));
        m_SpreadCustomCurve.AddKey(Keyframe(0, 0));
        m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0, 1));
    }
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Pitch = 1;
    m_Volume = 1;
    m_Priority = 128;
    m_DopplerLevel = 1;
    m_MinDistance = 1;
    m_MaxDistance = 500;
    m_Pan2D = 0;
    m_RolloffMode = 0;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = m_BypassEffects = m_BypassListenerEffects =
        m_BypassReverbZones = m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    ResetCurvesToDefaults(false);
    m_Cache = AudioSourceCache();
    m_ExtensionProperties.clear();
    // This call is needed, not just a precaution: the curves are empty at this point, and the
    // single-key edits and lookups elsewhere count on at least one key.
    CheckConsistency();
}

// Brings stored or scripted values into range and guarantees that each curve has a key. Curves
// with several keys are not clamped here; UpdateParameters and ComputeAttenuation clamp what they
// evaluate to instead.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = Clamp(m_Volume, 0, 1);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = Clamp(m_Pitch, -3, 3);
    m_DopplerLevel = Clamp(m_DopplerLevel, 0, 5);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // The small margin is meant to keep the maximum above the minimum. Next to a large minimum it
    // is lost in float rounding, so ComputeAttenuation still handles a range of zero.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 1e-6f);
    auto clampOne = [](AnimationCurve& c, float hi)
    {
        auto& keys = c.GetKeysForEditing();
        // The key is changed in place, behind the curve's back, so the curve's caches have to be
        // invalidated or evaluation could return the old value.
        keys[0].value = Clamp(keys[0].value, 0, hi);
        c.InvalidateCaches();
    };
    // An empty rolloff curve becomes a fall from 1 at the source to 0 at the maximum distance,
    // since its time axis is the distance divided by that maximum.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0, 1));
        m_RolloffCustomCurve.AddKey(Keyframe(1, 0));
    }
    else if (m_RolloffCustomCurve.GetKeyCount() == 1)
        clampOne(m_RolloffCustomCurve, 1);
    for (AnimationCurve* c : {&m_PanLevelCustomCurve, &m_SpreadCustomCurve})
    {
        if (c->GetKeyCount() == 0)
            c->AddKey(Keyframe(0, 0));
        else if (c->GetKeyCount() == 1)
            clampOne(*c, 1);
    }
    // The reverb mix may reach 1.1 rather than 1, because UpdateParameters turns the part above 1
    // into a boost of the room level.
    if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 0)
        m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0, 1));
    else if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 1)
        clampOne(m_ReverbZoneMixCustomCurve, 1.1f);
    // Applies to sources read from an older record whose clip is not marked as 3D: blend and
    // reverb mix become 0, so the clip plays flat. Indexing key 0 of the reverb curve is valid
    // because the step above has just made sure that it has one. A pan curve with several keys is
    // left as stored.
    if (m_NeedsLegacyUpgrade && m_PanLevelCustomCurve.GetKeyCount() == 1)
        if (AudioClip* clip = m_AudioClip; clip && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 0;
            m_PanLevelCustomCurve.InvalidateCaches();
            m_ReverbZoneMixCustomCurve.GetKeysForEditing()[0].value = 0;
            m_ReverbZoneMixCustomCurve.InvalidateCaches();
        }
}

namespace
{
// The output group reference, stored under its own class's name although no
// mixer group class is built here.
struct MixerGroupReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<AudioMixerGroup>"; }
    InstanceID GetInstanceID() const { return id; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
} // namespace

// One function describes the stored record for every kind of transfer. The order of the calls, the
// names and the Align calls are the format itself, so moving or renaming one changes how existing
// data is read.
template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // The reference travels through a local wrapper that supplies the stored type name. The
    // wrapper is a copy, so the id has to be written back to the member afterwards, which is done
    // only for transfers that read.
    MixerGroupReference mixerGroup{m_OutputAudioMixerGroup};
    transfer.Transfer(mixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    if constexpr (TransferFunction::kIsReading)
        m_OutputAudioMixerGroup = mixerGroup.GetInstanceID();
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Only noted here, because the clip reference may not be resolvable while reading;
        // CheckConsistency acts on the flag later.
        if (!transfer.IsCurrentVersion())
            m_NeedsLegacyUpgrade = true;
        if (transfer.IsStoredVersion(1))
        {
            // The first layout had volume limits and a rolloff factor in place
            // of the curves; the rolloff curve is rebuilt from them.
            float rolloffFactor = 1.0f, minVolume = 0.0f, maxVolume = 1.0f;
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            UpgradeFromVersion1(rolloffFactor, minVolume, maxVolume);
            // The first layout ends with these fields, so the reading of the current layout below
            // must be skipped.
            return;
        }
    }
    // Both object references have been visited by now. What follows is plain values and curves,
    // which hold nothing to remap.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        // The flag before this takes a single byte, so the stream is padded before the floats. The
        // same goes for the runs of flags further down.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Transfer(m_Spatialize, "Spatialize");
        transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan2D, "Pan2D");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
        transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        {
            // The second layout kept these curves over distance; they now run
            // over 0..1 of the maximum distance. A stored maximum distance that
            // is not a positive number cannot be divided by and leaves them as read.
            if (transfer.IsStoredVersion(2) && m_MaxDistance > 0 && std::isfinite(m_MaxDistance))
            {
                // A key stored at distance 250 with a maximum of 500 moves to 0.5. The maximum
                // distance has to be read before this point, which the order of the transfers
                // above ensures.
                const float factor = 1.0f / m_MaxDistance;
                m_RolloffCustomCurve.StretchTime(factor);
                m_PanLevelCustomCurve.StretchTime(factor);
                m_SpreadCustomCurve.StretchTime(factor);
            }
        }
    }
}
ORVEX_IMPLEMENT_TRANSFERS(AudioSource)

void AudioSource::UpgradeFromVersion1(float r, float vmin, float vmax)
{
    auto V = [&](float d)
    {
        // With a factor of 1 the gain is the inverse of the distance: 0.25 at distance 4. At
        // distance 0 the denominator is 0, and the gain falls back to 1 instead of dividing.
        float denom = (d - 1) * r + 1;
        float g = denom > 0 ? 1 / denom : 1;
        return std::min(vmax, m_Volume * g);
    };
    // The floor is applied last, so the minimum volume wins even where the falloff has dropped
    // below it.
    auto W = [&](float d) { return std::max(vmin, V(d)); };
    m_RolloffCustomCurve.EraseKeys(0, size_t(m_RolloffCustomCurve.GetKeyCount()));
    m_RolloffCustomCurve.AddKey(Keyframe(0, W(0)));
    // The spacing doubles because the falloff is steep near the source and flat far away. With a
    // maximum of 500 the samples run 0.1, 0.2, 0.4 and so on up to 409.6, and a closing key sits
    // at 500.
    for (float t = 0.1f; t < m_MaxDistance; t *= 2)
    {
        Keyframe k(t, W(t));
        // The slopes are taken separately over a tenth of the distance on each side, so a kink
        // where a volume limit sets in survives. With factor 1 and volume 1, the key at 1.6 has
        // value 0.625, an incoming slope of about -0.43 and an outgoing one of about -0.36.
        k.inSlope = (W(t) - W(t - t / 10)) / (t / 10);
        k.outSlope = (W(t + t / 10) - W(t)) / (t / 10);
        m_RolloffCustomCurve.AddKey(k);
    }
    m_RolloffCustomCurve.AddKey(Keyframe(m_MaxDistance, W(m_MaxDistance)));
    // Mode 2 is the one in which ComputeAttenuation evaluates the custom curve; under any other
    // mode the rebuilt keys would be ignored.
    m_RolloffMode = 2;
}

// ---- life cycle ------------------------------------------------------------------

void AudioSource::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (IsAddedToManager())
    {
        // The cached position is set to the current one so that the velocity measured in
        // ValidateSettings starts from zero instead of treating the placement as a sudden
        // movement.
        if (mode & (1 | 4 | 8))
            if (Transform* t = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr)
                m_Cache.position = t->GetPosition();
        ValidateSettings();
    }
    else if (GetGameObjectPtr() && GetGameObject().GetTransformPtr())
    {
        AudioManager* m = GetAudioManagerPtr();
        if (m && m->GetFirstListener())
            UpdateParameters();
    }
    Super::AwakeAfterLoad(mode);
}

void AudioSource::CleanupBeforeDestroy()
{
    // Video outputs are taken down first, because RemoveFromManagerWhenIdle looks only at the main
    // channel and the one-shots.
    ReleaseVideoAudioProviders();
    RemoveFromManagerWhenIdle(true);
    Super::CleanupBeforeDestroy();
}

// Starts play-on-awake sources and brings video outputs back after a time disabled. Without an
// audio manager it does nothing.
void AudioSource::AddToManager()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m)
        return;
    if (m_PlayOnAwake && IsInPlayMode())
    {
        if (m->GetFirstListener())
        {
            m_PlayOnAwakePending = false;
            Play(0);
        }
        else
        {
            // With no listener yet the start is put off. The source joins the active list so that
            // Update gets called and can do the delayed Play, and the clip's data is requested now
            // so that it may be ready by then.
            m_PlayOnAwakePending = true;
            if (AudioClip* clip = m_AudioClip)
                clip->LoadAudioData();
            m->AddActiveSource(this);
        }
    }
    // Video outputs muted while the source was disabled play through the new groups.
    if (!m_VideoAudioProviders.empty())
    {
        SetupGroups();
        for (auto* n = m_VideoAudioProviders.root.next; n != &m_VideoAudioProviders.root; n = n->next)
        {
            SoundChannelInstance* c = n->owner->channel.GetInstance();
            if (!c)
                continue;
            // RemoveFromManager released the old groups, so running video channels are moved into
            // the ones SetupGroups has just made.
            if (m_dryGroup)
                c->setChannelGroup(m_dryGroup);
            UpdateChannel(n->owner->channel);
            c->setMute(m_Mute);
        }
        ApplyFilters();
        ValidateSettings();
    }
}

// Takes the source out of playback in a fixed order: stop the channels, free the ambisonic block
// they read, clean up the script filters, and only then release the groups and the spatializer.
void AudioSource::RemoveFromManager()
{
    Stop(true);
    // The channels and their decoders are gone: the block goes with them.
    if (m_AmbisonicData)
    {
        DeleteWithLabel(m_AmbisonicData, kMemAudio);
        m_AmbisonicData = nullptr;
    }
    // The script filters on the game object give up their units; enabling
    // the source again makes them anew.
    if (GameObject* go = GetGameObjectPtr())
    {
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            auto* behaviour = dynamic_object_cast<Behaviour>(go->GetComponentAtIndex(i));
            if (AudioCustomFilter* filter =
                    behaviour && behaviour != this ? GetAudioCustomFilter(behaviour, false) : nullptr)
                filter->Cleanup();
        }
    }
    ReleaseKitObjects();
    // A disabled source's video outputs keep running, silent.
    for (auto* n = m_VideoAudioProviders.root.next; n != &m_VideoAudioProviders.root; n = n->next)
        if (SoundChannelInstance* c = n->owner->channel.GetInstance())
            c->setMute(true);
    RemoveFromManagerWhenIdle(true);
}

// Releases the spatializer and both groups and clears the pointers, so that the next SetupGroups
// builds everything anew. The data pointer is dropped first because its block belongs to the
// spatializer unit.
void AudioSource::ReleaseKitObjects()
{
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP)
    {
        SOURCE_CHECK(m_SpatializerDSP->release(), "m_SpatializerDSP->release()");
        m_SpatializerDSP = nullptr;
    }
    if (m_dryGroup)
        SOURCE_CHECK(m_dryGroup->release(), "m_dryGroup->release()");
    if (m_wetGroup)
        SOURCE_CHECK(m_wetGroup->release(), "m_wetGroup->release()");
    m_dryGroup = m_wetGroup = nullptr;
    // The scratch list holds channel handles, which should not outlast the groups.
    m_ChannelScratch.clear();
}

// Does nothing while the main channel is valid or a one-shot remains, so callers may use it after
// any partial stop. The argument is not read.
void AudioSource::RemoveFromManagerWhenIdle(bool)
{
    if (m_Channel.IsValid() || !m_OneShots.empty())
        return;
    // An idle source leaves no filter on its wet group.
    std::vector<AudioKit::DSP*> dsps;
    // Units are collected without creating new ones, since a filter that has never had a unit
    // cannot be attached to the group.
    CollectFilterDSPs(false, dsps);
    for (AudioKit::DSP* dsp : dsps)
        SOURCE_CHECK(dsp->remove(), "dsp->remove()");
    if (AudioManager* m = GetAudioManagerPtr())
        m->RemoveSource(this);
    else
    {
        // Without a manager nobody else would take the source off its lists, so the nodes unlink
        // themselves.
        m_PendingNode.Unlink();
        m_ActiveNode.Unlink();
    }
}

void (*AudioSource::s_InvokeOnAudioSourcePlay)(AudioSource* source) = nullptr;

void AudioSource::SendStartNotification()
{
    // Scripts hear of every start through AudioSettings when the scripting side is present.
    if (s_InvokeOnAudioSourcePlay)
        s_InvokeOnAudioSourcePlay(this);
}

// ---- groups ----------------------------------------------------------------------

AudioKit::ChannelGroup* AudioSource::OutputGroup() const
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m)
        return nullptr;
    if (m_OutputAudioMixerGroup != 0)
        if (AudioKit::ChannelGroup* group = m->GetMixerGroupChannelGroup(m_OutputAudioMixerGroup))
            return group;
    return m_BypassListenerEffects ? m->GetChannelGroup_NoFX_UseVolume() : m->GetChannelGroup_FX_UseVolume();
}

// Creates whatever kit objects are missing and may be called again at any time, since existing
// groups and an existing spatializer are kept. It also drops the spatializer when spatialization
// has been turned off.
void AudioSource::SetupGroups()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || !m->GetFMODSystem())
        return;
    // Both groups are made and released together, so testing the dry one stands for the pair.
    if (!m_dryGroup)
    {
        SOURCE_CHECK(m->GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup),
                     "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
        SOURCE_CHECK(m->GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup),
                     "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    }
    if (!m_Spatialize)
    {
        // The block belongs to the unit and goes with it.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP)
        {
            SOURCE_CHECK(m_SpatializerDSP->release(), "m_SpatializerDSP->release()");
            m_SpatializerDSP = nullptr;
        }
    }
    // An empty plug-in name means that no spatializer is chosen, and the source then plays without
    // one and without a warning. A failed creation leaves the pointer null, so the next call tries
    // again and warns again.
    if (m_Spatialize && !m_SpatializerDSP && !m->m_SpatializerPlugin.empty())
    {
        if (AudioPluginEffectRef* plugin = FindSpatializerPlugin())
        {
            float* data = nullptr;
            m_SpatializerDSP = InstantiatePluginEffect(*plugin, m->GetFMODSystem(), nullptr, nullptr, this, &data);
            if (m_SpatializerDSP)
            {
                m_SpatializerData = reinterpret_cast<AudioSpatializerData*>(data);
                ApplyFilters();
            }
            else
                LogReport("Audio source failed to initialize audio spatializer. Please check that the project audio "
                          "settings and make sure that the selected spatializer is compatible with the target.",
                          0, "", 0, kLogModeScriptingWarning, GetInstanceID());
        }
        else
            LogReport("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the "
                      "audio project settings, but the associated plugin was not found or initialized properly. "
                      "Please make sure that the selected spatializer is compatible with the target.",
                      0, "", 0, kLogModeScriptingWarning, GetInstanceID());
    }
    UpdateGroupRouting();
    if (m_OutputAudioMixerGroup != 0)
        m->RefreshMixerGroup(m_OutputAudioMixerGroup);
}

// Normally the dry group feeds the wet group, which carries the filters and feeds the output. With
// effects bypassed the dry group connects straight to the output, so the sound goes around the
// filters while the wet group stays in place.
void AudioSource::UpdateGroupRouting()
{
    if (!m_dryGroup || !m_wetGroup)
        return;
    AudioKit::ChannelGroup* out = OutputGroup();
    if (!out)
        return;
    AudioKit::ChannelGroup* parent = nullptr;
    m_dryGroup->getParentGroup(&parent);
    if (m_BypassEffects)
    {
        // Groups are re-parented only when the parent really differs, which keeps repeated calls
        // from ValidateSettings from disturbing the running graph.
        if (parent != out)
            SOURCE_CHECK(out->addGroup(m_dryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else if (parent != m_wetGroup)
        SOURCE_CHECK(m_wetGroup->addGroup(m_dryGroup), "m_wetGroup->addGroup(m_dryGroup)");
    m_wetGroup->getParentGroup(&parent);
    if (parent != out)
        SOURCE_CHECK(out->addGroup(m_wetGroup), "newParentGroup->addGroup(m_wetGroup)");
    // Filters are applied again because the bypass setting also decides which group the
    // spatializer sits on.
    ApplyFilters();
}

// Lists the filter units of the game object's other behaviours in component order, replacing what
// the vector held. With create set, missing filters and units are made; without it, only existing
// ones are returned.
void AudioSource::CollectFilterDSPs(bool create, std::vector<AudioKit::DSP*>& out) const
{
    out.clear();
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        auto* behaviour = dynamic_object_cast<Behaviour>(go->GetComponentAtIndex(i));
        if (!behaviour || behaviour == this)
            continue;
        AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, create);
        AudioKit::DSP* dsp = filter ? (create ? filter->GetDSP() : filter->GetDSPIfExists()) : nullptr;
        if (dsp)
            out.push_back(dsp);
    }
}

// Rebuilds the chain on the wet group. Each unit is removed before it is added, so calling this
// repeatedly neither stacks duplicates nor loses the component order.
void AudioSource::ApplyFilters()
{
    if (!m_wetGroup)
        return;
    std::vector<AudioKit::DSP*> dsps;
    CollectFilterDSPs(true, dsps);
    for (AudioKit::DSP* dsp : dsps)
    {
        // This unit is playing as the sound itself on the main channel; moving it to the wet group
        // would cut it off from that channel.
        if (dsp == m_PlayingDSP)
            continue;
        SOURCE_CHECK(dsp->remove(), "dsp->remove()");
        SOURCE_CHECK(m_wetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
        // The behaviour's enabled state decides whether its filter runs.
        void* user = nullptr;
        dsp->getUserData(&user);
        if (auto* filter = static_cast<AudioCustomFilter*>(user))
            dsp->setBypass(!filter->GetOwner()->GetEnabled());
    }
    if (m_SpatializerDSP)
    {
        SOURCE_CHECK(m_SpatializerDSP->remove(), "m_SpatializerDSP->remove()");
        // After the effects means on the wet group, which works only when the dry group feeds it.
        // With effects bypassed nothing from the dry group passes there, so the spatializer goes
        // on the dry group whatever the setting.
        if (m_SpatializePostEffects && !m_BypassEffects)
            SOURCE_CHECK(m_wetGroup->addDSP(m_SpatializerDSP, nullptr), "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
        else
            SOURCE_CHECK(m_dryGroup->addDSP(m_SpatializerDSP, nullptr), "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
        // The unit's active state is put back to what DoUpdate last decided, so that re-attaching
        // does not wake a spatializer whose channels are all virtual.
        SOURCE_CHECK(m_SpatializerDSP->setActive(!m_EffectsVirtualized), "m_SpatializerDSP->setActive(active)");
    }
}

namespace
{
// A component added to the game object may bring a script filter, so the chain is rebuilt at once
// instead of waiting for the next Play.
void OnComponentAdded(void* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}
} // namespace

void AudioSource::InitializeClass()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidAddComponent, &OnComponentAdded, nullptr,
                                               &Orvex::Component::s_TypeRecord);
}

// ---- playback --------------------------------------------------------------------

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

// Starts the main channel, or resumes it if it is paused. A resume keeps the position, ignores the
// time argument and sends no start notification. One-shots are left alone in either case.
void AudioSource::Play(double time)
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio)
        return;
    if (!(IsActive() && GetEnabled()))
    {
        LogReport("Can not play a disabled audio source", 0, "", 0, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    AudioClip* clip = m_AudioClip;
    if (clip && clip->m_Ambisonic && m_Spatialize)
        LogReport("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, "
                  "distance attenuation, and SetSpatializerFloat script calls may not work as expected.",
                  0, "", 0, kLogModeScriptingWarning, GetInstanceID());
    SetupGroups();
    if (clip && !clip->IsAudioDataLoaded())
        clip->LoadAudioData();
    // The channel may still sit in an older group, so it is moved to the dry group before the
    // decision to resume or restart.
    if (SoundChannelInstance* c = m_Channel.GetInstance())
    {
        c->setChannelGroup(m_dryGroup);
        if (c->m_Paused)
        {
            ValidateSettings();
            UpdateChannel(m_Channel);
            // Only the user's pause is lifted here. UpdatePauseState combines it with the
            // manager's pause, so the channel stays silent while the listener is paused.
            m_UserPaused = false;
            UpdatePauseState();
            return;
        }
        // Restarting gives up the old channel first. If no one-shot is playing, this also takes
        // the filters off the wet group and the source out of the manager, which is why
        // ApplyFilters and ScheduleSource follow below.
        Stop(false);
    }
    if (clip)
    {
        m_Channel = clip->CreateChannel(true, 0);
        if (!m_Channel.IsValid())
        {
            // Scripts are told of the start even though no channel could be made.
            SendStartNotification();
            return;
        }
        clip->m_PlayCount.fetch_add(1);
    }
    else
    {
        // Without a clip the first script filter of the game object is the sound.
        std::vector<AudioKit::DSP*> dsps;
        CollectFilterDSPs(true, dsps);
        if (!dsps.empty() && !PlayFilterAsSound(dsps[0]))
            return;
    }
    if (SoundChannelInstance* c = m_Channel.GetInstance())
    {
        c->setChannelGroup(m_dryGroup);
        // The decoder is attached before ValidateSettings and UpdateChannel, because UpdateChannel
        // sets pan, reverb and volume differently for a decoded channel.
        if (clip && clip->m_Ambisonic)
            SetupAmbisonicDecoder(m_Channel);
        ApplyFilters();
        ValidateSettings();
        UpdateChannel(m_Channel);
        m_UserPaused = false;
        c->SetPositionPCM(0);
        m->ScheduleSource(this, time);
    }
    SendStartNotification();
}

// Turns a script filter's unit into the sound of the main channel. Returns false when the unit
// belongs to a listener or the kit cannot play it, and Play then ends without a start
// notification.
bool AudioSource::PlayFilterAsSound(AudioKit::DSP* dsp)
{
    AudioManager* m = GetAudioManagerPtr();
    void* user = nullptr;
    dsp->getUserData(&user);
    auto* filter = static_cast<AudioCustomFilter*>(user);
    if (!filter)
        return false;
    if (filter->m_OwningListener)
    {
        LogReport("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                  "lowpass are instantiated separately, the custom script DSP filter components may only be used by "
                  "either the AudioSource or AudioListener at a time. In this case it was attached to the "
                  "AudioListener first, so it remains connected to this.",
                  0, "", 0, kLogModeScriptingWarning, GetInstanceID());
        return false;
    }
    // The filter records this source as its owner and m_PlayingDSP keeps ApplyFilters away from
    // the unit. Stop undoes both.
    filter->m_OwningSource = this;
    m_PlayingDSP = dsp;
    // The unit may still be attached to the wet group from SetupGroups, and it has to leave there
    // before it can be played on a channel.
    SOURCE_CHECK(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
    AudioKit::Channel* kitChannel = nullptr;
    // It starts paused so that mode, frequency and group can be set before anything is heard.
    AudioKit::Result r = m->GetFMODSystem()->playDSP(AudioKit::kChannelFree, dsp, true, &kitChannel);
    if (r != AudioKit::kOK || !kitChannel)
    {
        if (r == AudioKit::kErrChannelAlloc)
            LogReport("Ran out of virtual channels. Sound will not be played.", 0, "", 0, kLogModeScriptingWarning,
                      GetInstanceID());
        else
        {
            char message[256];
            std::snprintf(message, sizeof(message), "Sound could not be played. FMOD Error: %s",
                          AudioKit::ResultText(r));
            LogReport(message, 0, "", 0, kLogModeError, GetInstanceID());
        }
        return false;
    }
    SOURCE_CHECK(kitChannel->setMode(AudioKit::kModeLoopNormal | AudioKit::kMode3D | AudioKit::kModeSoftware),
                 "fmodChannel->setMode(mode)");
    // The channel runs at the mixer's own output rate, so the filter's samples are played one to
    // one without resampling.
    int rate = 0;
    SOURCE_CHECK(m->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                 "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    SOURCE_CHECK(kitChannel->setFrequency(float(rate)), "fmodChannel->setFrequency(samplerate)");
    // The filter reads its input from nothing: what it writes is the sound.
    dsp->setBypass(false);
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetFMODChannel(kitChannel);
    return true;
}

// Creates a channel whose samples come from a video track through the provider's read callback.
// Returns null without audio, with a channel count or rate of zero or less, or when any kit object
// cannot be made; a half-built provider is deleted before that.
VideoAudioProvider* AudioSource::CreateVideoAudioProvider(int32_t channels, int32_t sampleRate)
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !m->GetFMODSystem() || channels <= 0 || sampleRate <= 0)
        return nullptr;
    SetupGroups();
    AudioKit::System* system = m->GetFMODSystem();
    auto* provider = NewWithLabel(VideoAudioProvider, kMemVideo, channels, sampleRate);
    if (!provider)
        return nullptr;
    AudioKit::DSPDescription desc{};
    std::strncpy(desc.name, "Video Audio", sizeof(desc.name) - 1);
    desc.channels = channels;
    desc.read = &VideoAudioProvider::ReadCallback;
    desc.userdata = provider;
    AudioKit::DSP* dsp = nullptr;
    AudioKit::Channel* kitChannel = nullptr;
    // Without data in the ring no unit is created, and the test for a null unit below cleans up
    // for this case and for a failed creation alike.
    if (provider->ring.HasData())
        SOURCE_CHECK(system->createDSP(&desc, &dsp), "system->createDSP(&dspDesc, &customdsp)");
    if (dsp)
    {
        SOURCE_CHECK(system->playDSP(AudioKit::kChannelFree, dsp, true, &kitChannel),
                     "system->playDSP(FMOD_CHANNEL_FREE, customdsp, true, &customchannel)");
        if (!kitChannel)
        {
            dsp->release();
            dsp = nullptr;
        }
    }
    if (!dsp)
    {
        DeleteWithLabel(provider, kMemVideo);
        return nullptr;
    }
    SOURCE_CHECK(kitChannel->setMode(AudioKit::kModeLoopNormal | AudioKit::kMode3D | AudioKit::kModeSoftware),
                 "customchannel->setMode(mode)");
    SOURCE_CHECK(kitChannel->setFrequency(float(sampleRate)), "customchannel->setFrequency(sampleRate)");
    // From here the provider carries the unit and the channel, and ReleaseVideoAudioProviderUnits
    // gives them back.
    provider->dsp = dsp;
    provider->channel = SoundChannel::Create(SoundHandle(), true);
    provider->channel->SetFMODChannel(kitChannel);
    // The output runs from now on.
    provider->channel->m_Paused = false;
    provider->channel->UpdatePauseState();
    m_VideoAudioProviders.push_back(provider->node);
    if (m_dryGroup)
        provider->channel->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ValidateSettings();
    UpdateChannel(provider->channel);
    // The source is made active even if it plays no clip, since its video channel needs the
    // per-frame update for position and volume.
    m->AddActiveSource(this);
    return provider;
}

bool AudioSource::HasPlayingVideoOutput()
{
    for (auto* n = m_VideoAudioProviders.root.next; n != &m_VideoAudioProviders.root; n = n->next)
        if (n->owner->channel.IsValid())
            return true;
    return false;
}

// Gives back channels and units but leaves the providers linked, so their owner can still find
// them. The channel is stopped before its unit is released, because it is still playing that unit.
void AudioSource::ReleaseVideoAudioProviderUnits()
{
    for (auto* n = m_VideoAudioProviders.root.next; n != &m_VideoAudioProviders.root; n = n->next)
    {
        VideoAudioProvider* provider = n->owner;
        if (SoundChannelInstance* instance = provider->channel.GetInstance())
            instance->Stop();
        provider->channel.Release();
        if (provider->dsp)
            SOURCE_CHECK(provider->dsp->release(), "dsp->release()");
        provider->dsp = nullptr;
    }
}

// Releases the units first and then lets go of each provider. The loop takes the first node every
// time, so unlinking is what makes it end.
void AudioSource::ReleaseVideoAudioProviders()
{
    ReleaseVideoAudioProviderUnits();
    while (AudioListNode<VideoAudioProvider>* n = m_VideoAudioProviders.first())
    {
        VideoAudioProvider* provider = n->owner;
        n->Unlink();
        // The flag is set before the source gives up its reference, because afterwards the
        // provider may already be gone.
        provider->detached = true;
        // A video track that still writes to it sees it detached and lets go last.
        provider->Release();
    }
}

// Prepares the ambisonic block shared by all channels of this source and attaches a decoder to the
// given channel if it has none. The block has to exist first because the decoder receives its
// address.
void AudioSource::SetupAmbisonicDecoder(SoundChannel& channel)
{
    if (!m_AmbisonicData)
    {
        m_AmbisonicData = NewWithLabel(AudioAmbisonicData, kMemAudio);
        // Every fifth element is the diagonal of a 4 by 4 matrix (0, 5, 10, 15), so both matrices
        // start as identity until DoUpdate copies in real ones.
        for (int i = 0; i < 4; ++i)
            m_AmbisonicData->block.listenerMatrix[i * 5] = m_AmbisonicData->block.sourceMatrix[i * 5] = 1.0f;
        m_AmbisonicData->block.spatialBlend = 1.0f;
    }
    std::vector<float>& values = m_AmbisonicData->parameters;
    if (AudioPluginEffectRef* decoder = FindAmbisonicDecoderPlugin(kAudioPluginAmbisonicDecoder))
    {
        // Infinity stands for a value not set yet: the decoder's own is read.
        const size_t count = GetEffectDefinition(*decoder).parameterCount;
        if (values.size() != count)
            values.resize(count, std::numeric_limits<float>::infinity());
    }
    SoundChannelInstance* instance = channel.GetInstance();
    if (!instance)
        return;
    if (!instance->m_AmbisonicDecoder)
        instance->AttachAmbisonicDecoder(kAudioPluginAmbisonicDecoder, &m_AmbisonicData->block);
    AudioKit::DSP* dsp = instance->m_AmbisonicDecoder;
    if (!dsp)
    {
        LogReport("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created "
                  "successfully. Make sure an ambisonic decoder is selected in the audio settings.",
                  0, "", 0, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    // Values already set are pushed to the new decoder. Unset ones are read from it and
    // remembered, so decoders attached later to this source start with the same settings.
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (values[i] != std::numeric_limits<float>::infinity())
            dsp->setParameter(int(i), values[i]);
        else
        {
            float value = 0;
            if (dsp->getParameter(int(i), &value, nullptr, 0) == AudioKit::kOK)
                values[i] = value;
        }
    }
}

// Plays a clip on a channel of its own beside the main one, so several can overlap. The OneShot
// record belongs to the source and is deleted by Stop(true), or by DoUpdate once its channel is no
// longer valid.
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio || !clip)
        return;
    if (!(IsActive() && GetEnabled()))
    {
        LogReport("Can not play a disabled audio source", 0, "", 0, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    if (clip->m_Ambisonic && m_Spatialize)
        LogReport("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, "
                  "distance attenuation, and SetSpatializerFloat script calls will not work as expected.",
                  0, "", 0, kLogModeScriptingWarning, GetInstanceID());
    SetupGroups();
    if (!clip->IsAudioDataLoaded())
        clip->LoadAudioData();
    auto* shot = NewWithLabel(OneShot, kMemAudio);
    shot->source = this;
    shot->channel = clip->CreateChannel(true, 0);
    SoundChannelInstance* c = shot->channel.GetInstance();
    if (!c)
    {
        // The record is not in the list yet, so it has to be deleted here. Unlike Play, a failed
        // channel sends no start notification.
        DeleteWithLabel(shot, kMemAudio);
        return;
    }
    clip->m_PlayCount.fetch_add(1);
    c->m_Flags |= 1u;
    // The scale is kept on the channel, apart from the source volume, so the per-frame volume
    // update does not overwrite it.
    c->m_OneShotVolumeScale = volumeScale;
    c->UpdateVolume();
    // A looping one-shot would never finish and so never be collected; SetLoop turns looping off
    // for one-shots for the same reason.
    c->SetLoop(false);
    if (clip->m_Ambisonic)
        SetupAmbisonicDecoder(shot->channel);
    ApplyFilters();
    c->setChannelGroup(m_dryGroup);
    AudioKit::Vector pos{0, 0, 0};
    if (GetGameObjectPtr() && GetGameObject().GetTransformPtr())
        pos = ToKit(GetGameObject().GetTransformPtr()->GetPosition());
    c->set3DAttributes(&pos, nullptr);
    m_OneShots.push_back(shot->node);
    CheckConsistency();
    // The cache has to be fresh before UpdateChannel, as the source may have been idle and not
    // updated for a long time.
    UpdateParameters();
    UpdateChannel(shot->channel);
    m->AddActiveSource(this);
    // The user's pause covers the whole source, so starting a one-shot also resumes a main channel
    // that Pause was holding.
    m_UserPaused = false;
    UpdatePauseState();
    SendStartNotification();
}

// Ends the main channel and, on request, the one-shots, and cancels a delayed or scheduled start.
// Calling it on a silent source is harmless, since each step tests for something to stop. Video
// outputs keep their channels.
void AudioSource::Stop(bool stopOneShots)
{
    m_PlayOnAwakePending = m_HasScheduledStart = m_HasScheduledEnd = false;
    if (SoundChannelInstance* c = m_Channel.GetInstance())
        c->Stop();
    m_Channel.Release();
    if (stopOneShots)
        while (AudioListNode<OneShot>* n = m_OneShots.first())
        {
            OneShot* shot = n->owner;
            if (SoundChannelInstance* c = shot->channel.GetInstance())
                c->Stop();
            n->Unlink();
            shot->channel.Release();
            DeleteWithLabel(shot, kMemAudio);
        }
    if (m_PlayingDSP)
    {
        SOURCE_CHECK(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        void* user = nullptr;
        SOURCE_CHECK(m_PlayingDSP->getUserData(&user), "m_PlayingDSP->getUserData((void**)&filter)");
        // Clearing the owner lets a listener or a later Play take the filter over.
        if (auto* filter = static_cast<AudioCustomFilter*>(user))
            filter->m_OwningSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    RemoveFromManagerWhenIdle(false);
}

void AudioSource::Pause()
{
    m_UserPaused = true;
    UpdatePauseState();
}

// Joins the manager's pause and the user's pause into one state for the main channel and the
// one-shots. It also moves scheduled times forward by the length of a manager pause.
void AudioSource::UpdatePauseState()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m)
        return;
    bool managerPaused = m->IsPausedFor(m_IgnoreListenerPause);
    uint64_t clock = m->GetDSPClock();
    // The clock is recorded only when the manager's pause begins. Later calls during the same
    // pause must not move that mark, or the shift would come out too short.
    if (managerPaused && !m_ManagerPauseActive)
    {
        m_PauseStartDSPClock = clock;
        m_ManagerPauseActive = true;
    }
    else if (!managerPaused && m_ManagerPauseActive)
    {
        m_ManagerPauseActive = false;
        if (SoundChannelInstance* c = m_Channel.GetInstance(); c && (m_HasScheduledStart || m_HasScheduledEnd))
        {
            // Scheduled times are absolute clock values and the clock keeps running during the
            // pause. Paused at 1000 and resumed at 5000, the shift is 4000, so a start planned for
            // 3000 moves to 7000.
            uint64_t shift = clock - m_PauseStartDSPClock;
            for (AudioKit::DelayType type : {AudioKit::kDelayDSPClockStart, AudioKit::kDelayDSPClockEnd})
            {
                unsigned hi = 0, lo = 0;
                c->getDelay(type, &hi, &lo);
                // The kit hands the 64-bit clock over as two 32-bit halves. Zero means that no
                // time is set and must stay zero, or the shift would turn it into a real one.
                uint64_t when = (uint64_t(hi) << 32 | lo);
                if (when == 0)
                    continue;
                when += shift;
                c->setDelay(type, unsigned(when >> 32), unsigned(when));
            }
        }
        m_PauseStartDSPClock = 0;
    }
    bool paused = managerPaused || m_UserPaused;
    if (SoundChannelInstance* c = m_Channel.GetInstance())
    {
        c->m_Paused = paused;
        c->UpdatePauseState();
    }
    for (auto* n = m_OneShots.root.next; n != &m_OneShots.root; n = n->next)
        if (SoundChannelInstance* c = n->owner->channel.GetInstance())
        {
            c->m_Paused = paused;
            c->UpdatePauseState();
        }
}

// A source waiting in the manager's pending list counts as playing, and so does one with one-shots
// still listed, unless the user has paused it. Finished one-shots are only unlisted by DoUpdate,
// so the answer can stay true until then.
bool AudioSource::IsPlaying()
{
    AudioManager* m = GetAudioManagerPtr();
    if (m && m->IsSourcePending(this) && !m_UserPaused)
        return true;
    if (!m_OneShots.empty() && !m_UserPaused)
        return true;
    SoundChannelInstance* c = m_Channel.GetInstance();
    if (!c || c->m_Paused)
        return false;
    bool playing = false;
    if (c->isPlaying(&playing) == AudioKit::kOK && playing)
        return true;
    return c->GetFMODChannel() == nullptr; // still waiting for its kit channel
}

// Stores the pitch and passes it straight to the running channels. A rejected value changes
// nothing, so the earlier pitch stays in force.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        LogReport("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", 0, "", 0,
                  kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        LogReport("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", 0, "", 0,
                  kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    AudioClip* clip = m_AudioClip;
    if (clip && pitch < 0 && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
    {
        LogReport("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported "
                  "for AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
                  0, "", 0, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    // A streamed sound cannot run backwards, so its pitch is held to 0..3. For other clips the
    // value is stored as given, and the wider limits are applied in CheckConsistency.
    if (clip)
        if (SoundHandle::Instance* s = clip->m_Sound.GetInstance(); s && (s->m_Mode & AudioKit::kModeCreateStream))
            pitch = Clamp(pitch, 0, 3);
    m_Pitch = pitch;
    // The kit plays forwards only; a negative pitch is kept but heard as silence.
    if (SoundChannelInstance* c = m_Channel.GetInstance())
    {
        c->m_Pitch = pitch;
        c->UpdatePitch();
    }
    for (auto* n = m_OneShots.root.next; n != &m_OneShots.root; n = n->next)
        if (SoundChannelInstance* c = n->owner->channel.GetInstance())
        {
            c->m_Pitch = pitch;
            c->UpdatePitch();
        }
}

// Only stores the value. Running channels hear it after the next UpdateParameters and
// UpdateChannel, unlike pitch and looping, which take effect at once.
void AudioSource::SetVolume(float volume)
{
    m_Volume = Clamp(volume, 0, 1);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* c = m_Channel.GetInstance())
        c->SetLoop(loop);
    for (auto* n = m_OneShots.root.next; n != &m_OneShots.root; n = n->next)
        if (SoundChannelInstance* c = n->owner->channel.GetInstance())
            c->SetLoop(false);
}

// Compares the setting with whether a spatializer really exists, because the plug-in may have
// failed or the groups may have been rebuilt. Before the groups exist nothing is created; the next
// playback does that.
void AudioSource::SetSpatialize(bool on)
{
    bool changed = on != m_Spatialize;
    m_Spatialize = on;
    bool mismatch = on != (m_SpatializerDSP != nullptr);
    if (mismatch && m_dryGroup)
        SetupGroups();
    // The counter is handed to each channel's Refresh3DState, which is how channels learn that the
    // spatialization has changed.
    if (changed || mismatch)
        ++m_Cache.spatializationChangeCounter;
}

// The ids are compared first, so assigning the same clip again does not interrupt it. A different
// or null clip stops everything, one-shots included, before the reference changes.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    InstanceID id = clip ? clip->GetInstanceID() : 0;
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(id);
}

void AudioSource::ClearExtensionProperties(int32_t extensionName)
{
    ClearExtensionPropertiesOf(m_ExtensionProperties, extensionName);
}

// ---- per-frame update ------------------------------------------------------------

void AudioSource::Update()
{
    // Carries out a start that AddToManager put off for lack of a listener. The flag is cleared
    // first, so that the attempt is made once whatever its outcome.
    if (m_PlayOnAwakePending)
    {
        m_PlayOnAwakePending = false;
        // Measuring here records the current position, so for an object without a body the
        // measurement inside Play sees no movement and the sound does not start with a doppler
        // jump.
        UpdateParameters();
        Play(0);
        if (!IsPlaying())
        {
            // Nothing came of the start, so the source leaves the list it had joined only to wait.
            if (AudioManager* m = GetAudioManagerPtr())
                m->RemoveSource(this);
            return;
        }
    }
    if (m_VelocityUpdateMode == kVelocityUpdateAuto)
        m_VelocityUpdateMode = ChooseVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic)
        DoUpdate();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUpdateAuto)
        m_VelocityUpdateMode = ChooseVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        DoUpdate();
}

// The update proper: refresh the cache, gather the live channels and drop finished one-shots, push
// the cache to each channel, then settle the spatializer's state and the plug-in matrices.
void AudioSource::DoUpdate()
{
    if (!(IsActive() && GetEnabled()))
        return;
    UpdateParameters();
    AudioManager* m = GetAudioManagerPtr();
    if (m_Channel.IsValid())
        m_ChannelScratch.push_back(m_Channel);
    else
    {
        // With no main channel left, a schedule has nothing to act on, and the source gives up its
        // place among the pending ones.
        m_HasScheduledStart = m_HasScheduledEnd = false;
        m_PendingNode.Unlink();
    }
    for (auto* n = m_OneShots.root.next; n != &m_OneShots.root;)
    {
        // The next node is read before the record that contains the current one may be deleted.
        auto* next = n->next;
        OneShot* shot = n->owner;
        if (shot->channel.IsValid())
            m_ChannelScratch.push_back(shot->channel);
        else
        {
            n->Unlink();
            shot->channel.Release();
            DeleteWithLabel(shot, kMemAudio);
        }
        n = next;
    }
    for (auto* n = m_VideoAudioProviders.root.next; n != &m_VideoAudioProviders.root; n = n->next)
        if (n->owner->channel.IsValid())
            m_ChannelScratch.push_back(n->owner->channel);
    // UpdateChannel stands first in the condition so that it runs for every channel. The other way
    // round, the first audible channel would end the evaluation and leave the rest without an
    // update. With no channels at all the result stays true.
    bool allVirtual = true;
    for (SoundChannel& c : m_ChannelScratch)
        allVirtual = UpdateChannel(c) && allVirtual;
    m_ChannelScratch.clear();
    allVirtual = allVirtual && m && m->m_VirtualizeEffects;
    // The spatializer is switched only when the state changes: off once every channel is virtual
    // and the manager allows it, on again as soon as one is audible.
    if (allVirtual != m_EffectsVirtualized)
    {
        if (m_SpatializerDSP)
            SOURCE_CHECK(m_SpatializerDSP->setActive(!allVirtual), "m_SpatializerDSP->setActive(active)");
        m_EffectsVirtualized = allVirtual;
    }
    if (m_SpatializerDSP && m_SpatializerData)
    {
        std::memcpy(m_SpatializerData->listenerMatrix, m_Cache.listenerMatrix.m_Data, sizeof(float) * 16);
        std::memcpy(m_SpatializerData->sourceMatrix, m_Cache.sourceMatrix.m_Data, sizeof(float) * 16);
    }
    if (m_AmbisonicData)
    {
        std::memcpy(m_AmbisonicData->block.listenerMatrix, m_Cache.listenerMatrix.m_Data, sizeof(float) * 16);
        std::memcpy(m_AmbisonicData->block.sourceMatrix, m_Cache.sourceMatrix.m_Data, sizeof(float) * 16);
        m_AmbisonicData->outputChannelCount = m_Cache.outputChannelCount;
    }
    // A source with nothing left to play (no channel, one-shot or video
    // output) leaves the active list.
    if (!m_Channel.IsValid() && m_OneShots.empty() && !HasPlayingVideoOutput() && !m_PlayOnAwakePending && m)
        m->RemoveSource(this);
}

// Brings the settings into range and applies them to what is already running. The setters are
// called with the stored values on purpose: this pushes pitch and looping to the channels and
// rebuilds a missing spatializer. UpdateParameters comes last so that the cache sees the corrected
// values.
void AudioSource::ValidateSettings()
{
    UpdateGroupRouting();
    m_DopplerLevel = Clamp(m_DopplerLevel, 0, 5);
    SetPitch(m_Pitch);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Pan2D = Clamp(m_Pan2D, -1, 1);
    m_Volume = Clamp(m_Volume, 0, 1);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    UpdateParameters();
}

// Returns the gain for a distance, held to 0..1 in every mode. An unknown mode gives 1, so the
// source does not fade.
float AudioSource::ComputeAttenuation(float d) const
{
    float result = 1.0f;
    switch (m_RolloffMode)
    {
    case 0:
    {
        AudioManager* m = GetAudioManagerPtr();
        float s = m ? m->m_RolloffScale : 1.0f;
        // The scale stretches only the part beyond the minimum distance. With minimum 1, scale 2
        // and distance 4, the distance used is 7 and the gain 1/7; without the scale it would be
        // 1/4. Closer than the minimum the ratio exceeds 1 and the final clamp makes it 1.
        if (s != 1.0f && m_MinDistance < d)
            d = m_MinDistance + s * (d - m_MinDistance);
        result = m_MinDistance / std::max(d, 1e-6f);
        break;
    }
    case 1:
    {
        float range = m_MaxDistance - m_MinDistance;
        // With minimum 1 and maximum 5, a distance of 2 gives 0.75. ValidateSettings lets the two
        // be equal, and that empty range counts as full volume instead of dividing by zero.
        result = range <= 0 ? 1.0f : (m_MaxDistance - d) / range;
        break;
    }
    case 2:
        result = m_MaxDistance <= 0 ? 1.0f : m_RolloffCustomCurve.Evaluate(d / m_MaxDistance);
        break;
    default:
        result = 1.0f;
        break;
    }
    return Clamp(result, 0, 1);
}

// Fills m_Cache for all channels at once. It changes the source's own cache, the spatializer's
// input mix and the dry group, but no channel, so UpdateChannel has to follow before the channels
// hear any of it.
void AudioSource::UpdateParameters()
{
    AudioManager* m = GetAudioManagerPtr();
    Transform* t = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    Vector3f position = t ? t->GetPosition() : Vector3f(0, 0, 0);
    AudioHostServices& host = GetAudioHostServices();
    float inverseDelta = host.inverseDeltaTime ? host.inverseDeltaTime() : 1.0f;
    // A body's own velocity is exact; measuring the transform's motion would
    // lag a frame and miss what the fixed steps did in between.
    IPhysics* physics = GetPhysicsInterface();
    Orvex::Component* body = physics ? RigidbodyOf(GetGameObjectPtr()) : nullptr;
    Vector3f velocity = body ? physics->GetBodyVelocity(*reinterpret_cast<Rigidbody*>(body))
                             : (position - m_Cache.position) * inverseDelta;
    // Stored after the velocity has been taken, since that measures from the previous position. A
    // second call before the object moves therefore measures no motion unless a body supplies the
    // velocity.
    m_Cache.position = position;
    m_Cache.velocity = velocity;
    AudioListener* listener = m ? m->GetFirstListener() : nullptr;
    if (listener)
    {
        m_Cache.relativePosition = position - listener->GetPosition();
        m_Cache.relativeVelocity = velocity - listener->GetVelocity();
        m_Cache.distance = Magnitude(m_Cache.relativePosition);
    }
    else
    {
        // Without a listener the source counts as being at distance 0 with no relative motion, so
        // distance has no effect and doppler stays neutral. The offset of one unit ahead keeps the
        // direction from being a zero vector.
        m_Cache.relativeVelocity = Vector3f(0, 0, 0);
        m_Cache.relativePosition = Vector3f(0, 0, 1);
        m_Cache.distance = 0;
    }
    float d = m_Cache.distance;
    m_Cache.spatialBlendLevel = Clamp(CurveAt(m_PanLevelCustomCurve, d, m_MaxDistance), 0, 1);
    // The curve gives a fraction of a full circle: 0.5 becomes a spread of 180 degrees.
    m_Cache.spread = Clamp(CurveAt(m_SpreadCustomCurve, d, m_MaxDistance), 0, 1) * 360.0f;
    m_Cache.stereoPan = Clamp(m_Pan2D, -1, 1);
    m_Cache.minDistance = m_MinDistance;
    m_Cache.maxDistance = m_MaxDistance;
    float mix = m_BypassReverbZones ? 0.0f : Clamp(CurveAt(m_ReverbZoneMixCustomCurve, d, m_MaxDistance), 0, 1.1f);
    m_Cache.reverbZoneMix = mix;
    // Converts the mix to a room level in hundredths of a decibel. A mix of 0.5 gives about -602
    // and 1 gives 0; above 1 the scale is linear, so 1.1 gives about 1000. Zero has no logarithm
    // and is set to -10000 directly.
    double room = mix > 1 ? (mix - 1) * 10000.0 : mix > 0 ? std::log10(double(mix)) * 2000.0 : -10000.0;
    m_Cache.reverbRoomLevel = int32_t(room);
    m_Cache.dopplerPitch = 1.0f;
    if (m_DopplerLevel > 0 && m_Cache.spatialBlendLevel > 0)
    {
        float len = Magnitude(m_Cache.relativePosition);
        // The speed along the line between listener and source: positive when they move apart,
        // negative when they approach. At the same spot there is no direction, and 0 avoids the
        // division.
        float v = len > 0 ? Dot(m_Cache.relativePosition, m_Cache.relativeVelocity) / len : 0.0f;
        float F = m ? m->m_DopplerFactor : 1.0f;
        float p = std::max((340.0f - F * m_Cache.dopplerLevel * v) / 340.0f, 1e-6f);
        float blend = m_Cache.spatialBlendLevel;
        // The shift fades in with the spatial blend, so a flat sound keeps its pitch. With a ratio
        // of 0.9 and a blend of 0.5 the result is 0.95.
        m_Cache.dopplerPitch = 1 - blend + blend * p;
    }
    m_Cache.dopplerLevel = m_DopplerLevel;
    m_Cache.sourceMatrix = t ? t->ComputeLocalToWorldMatrix() : Matrix4x4f::identity;
    // Without a listener the source's own matrix is used, which places the two at the same spot
    // for the plug-ins.
    m_Cache.listenerMatrix = listener ? listener->GetListenerMatrix() : m_Cache.sourceMatrix;
    m_Cache.outputChannelCount = m ? m->GetSpeakerModeChannelCount() : 2;
    m_Cache.attenuation = ComputeAttenuation(d);
    AudioPluginEffectState* spatializerState = nullptr;
    if (m_SpatializerDSP)
    {
        void* user = nullptr;
        if (m_SpatializerDSP->getUserData(&user) == AudioKit::kOK)
            spatializerState = static_cast<AudioPluginEffectState*>(user);
    }
    // The spatializer may replace the attenuation through its callback. The computed value is
    // passed in as a starting point and is kept unless the callback returns 0.
    if (spatializerState && m_SpatializerData && m_SpatializerData->distanceAttenuation)
    {
        float result = 0;
        if (m_SpatializerData->distanceAttenuation(spatializerState, &result, d, m_Cache.attenuation) == 0)
            m_Cache.attenuation = result;
    }
    float volume = m_Volume, audibilityFactor = 1.0f;
    if (m_SpatializerData && m_SpatializerDSP)
    {
        // Blends the attenuation in by the spatial part: 0.25 at a blend of 0.5 gives 0.625, and
        // at a blend of 0 it gives 1. The blend is the one UpdateChannel last wrote to the block.
        audibilityFactor = (m_Cache.attenuation - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
        // The attenuation may be applied at only one place. A plug-in that declares it does this
        // itself gets an unchanged input. A spatializer on the dry group has it folded into the
        // channel volume. One behind the effects gets it as its input mix, so the effects still
        // work on the full signal.
        float gain = audibilityFactor;
        if (spatializerState && (GetPluginEffectFlags(*spatializerState) & kAudioPluginAppliesAudibility))
            gain = 1.0f;
        else if (!m_SpatializePostEffects || m_BypassEffects)
        {
            volume *= audibilityFactor;
            audibilityFactor = 1.0f;
            gain = 1.0f;
        }
        AudioKit::DSPConnection* dspCon = nullptr;
        SOURCE_CHECK(m_SpatializerDSP->getInput(0, nullptr, &dspCon), "dsp->getInput(0, NULL, &dspCon)");
        if (dspCon)
            SOURCE_CHECK(dspCon->setMix(gain), "dspCon->setMix(gain)");
    }
    // The group is told of attenuation that the channel volume does not contain, so that it can be
    // counted when audibility is judged. It is 1 when the volume already includes it.
    if (m_dryGroup)
        SOURCE_CHECK(m_dryGroup->setAudibilityFactor(audibilityFactor),
                     "m_dryGroup->setAudibilityFactor(audibilityFactor)");
    m_Cache.volume = volume;
    m_Cache.mute = m_Mute;
    m_Cache.priority = m_Priority;
}

// Copies the cache to one channel and returns whether the kit treats it as virtual. A channel
// without an instance returns true, so it does not keep the effects awake.
bool AudioSource::UpdateChannel(SoundChannel& channel)
{
    SoundChannelInstance* c = channel.GetInstance();
    if (!c)
        return true;
    // With a spatializer (or a decoder fed by one) the plug-in attenuates.
    const bool decoded = c->m_AmbisonicDecoder != nullptr;
    const bool pluginAttenuates = (m_SpatializerDSP && m_SpatializerData) || (decoded && m_SpatializerData);
    // The value goes through an atomic because it can be read outside this thread. It is 1 when a
    // plug-in attenuates, since otherwise the distance would be applied twice.
    c->m_DistanceAttenuation.store(pluginAttenuates ? 1.0f : m_Cache.attenuation, std::memory_order_relaxed);
    if (decoded && m_AmbisonicData)
    {
        float x = m_Cache.attenuation;
        void* user = nullptr;
        if (m_AmbisonicData->block.distanceAttenuation && c->m_AmbisonicDecoder->getUserData(&user) == AudioKit::kOK &&
            user)
        {
            float result = 0;
            if (m_AmbisonicData->block.distanceAttenuation(static_cast<AudioPluginEffectState*>(user), &result,
                                                           m_Cache.distance, x) == 0)
                x = result;
        }
        // The same blend as for the spatializer: an attenuation of 0.25 at a blend of 0.5 gives
        // 0.625. It is multiplied into the source volume further down.
        c->m_AmbisonicAttenuation = (x - 1.0f) * m_AmbisonicData->block.spatialBlend + 1.0f;
    }
    AudioKit::Vector pos = ToKit(m_Cache.position), vel = ToKit(m_Cache.velocity);
    c->set3DAttributes(&pos, &vel);
    // Here the plug-in places the sound, so the kit's own 3D panning and stereo pan are set to
    // neutral. The intended values reach the plug-in through its block instead.
    if (m_SpatializerDSP || decoded)
    {
        SOURCE_CHECK(c->set3DPanLevel(0.0f), "channel.set3DPanLevel(0.0f)");
        SOURCE_CHECK(c->setPan(0.0f), "channel.setPan(0.0f)");
    }
    else
    {
        SOURCE_CHECK(c->set3DPanLevel(m_Cache.spatialBlendLevel), "channel.set3DPanLevel(cache.spatialBlendLevel)");
        SOURCE_CHECK(c->set3DSpread(m_Cache.spread), "channel.set3DSpread(cache.spread)");
        SOURCE_CHECK(c->setPan(m_Cache.stereoPan), "channel.setPan(cache.stereoPan)");
    }
    for (AudioSpatializerData* block : {m_SpatializerData, m_AmbisonicData ? &m_AmbisonicData->block : nullptr})
        if (block)
        {
            block->spatialBlend = m_Cache.spatialBlendLevel;
            block->spread = m_Cache.spread;
            block->stereoPan = m_Cache.stereoPan;
        }
    SOURCE_CHECK(c->set3DMinMaxDistance(m_Cache.minDistance, m_Cache.maxDistance),
                 "channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance)");
    // The properties are read first and only the room level is changed, so the channel's other
    // reverb settings survive.
    AudioKit::ReverbChannelProperties props{};
    SOURCE_CHECK(c->getReverbProperties(&props), "channel.getReverbProperties(&props)");
    if (m_SpatializerData)
        m_SpatializerData->reverbZoneMix = m_Cache.reverbZoneMix;
    if (m_AmbisonicData)
        m_AmbisonicData->block.reverbZoneMix = m_Cache.reverbZoneMix;
    // A spatializer or decoder sends to the reverb itself.
    props.Room = m_SpatializerData || m_AmbisonicData ? -10000 : m_Cache.reverbRoomLevel;
    SOURCE_CHECK(c->setReverbProperties(&props), "channel.setReverbProperties(&props)");
    c->m_DopplerPitch = m_Cache.dopplerPitch;
    c->UpdatePitch();
    c->Refresh3DState(m_Cache.spatializationChangeCounter);
    c->m_SourceVolume = m_Cache.volume * (decoded && m_AmbisonicData ? c->m_AmbisonicAttenuation : 1.0f);
    c->UpdateVolume();
    // Mute is written on every pass from the cache, so a change of m_Mute needs no push of its
    // own.
    c->setMute(m_Cache.mute);
    SOURCE_CHECK(c->setPriority(m_Cache.priority), "channel.setPriority(cache.priority)");
    if (m_SpatializerDSP)
        c->m_Flags |= 2u;
    else
        c->m_Flags &= ~2u;
    // A failed query counts as virtual.
    bool isVirtual = true;
    SOURCE_CHECK(c->isVirtual(&isVirtual), "channel->isVirtual(&isVirtual)");
    return isVirtual;
}
