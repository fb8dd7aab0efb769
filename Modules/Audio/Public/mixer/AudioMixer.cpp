/*
 * Builds a mixer's run time when something first needs it, and keeps its muting and routing in
 * step with flags and links that exist without it. Solo and mute changes are stored per group,
 * turned into effective muting along the parent paths and pushed into the run time, with sources
 * rerouted when a group's state flips. Output links form a chain of mixers without loops, which
 * waking follows. Update, parameter and snapshot calls go through EnsureInitialized, so they do
 * nothing while audio is unavailable.
 */
#include "Modules/Audio/Public/mixer/AudioMixer.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "engine/core/log/LogReport.h"

#include <cmath>
#include <cstdio>

// Once a group is soloed, the mute flags are not looked at. With groups 1 and 2 under root 0 and
// group 3 under 1, soloing 1 gives muted = 1,0,1,0, while muting 1 with no solo gives 0,1,0,1.
void ComputeMixerGroupMuting(const MixerConstantData& constant, const uint8_t* solo, const uint8_t* mute,
                             uint8_t* muted)
{
    const size_t count = constant.groups.size();
    bool anySolo = false;
    for (size_t g = 0; g < count; ++g)
        anySolo = anySolo || solo[g];
    for (size_t g = 0; g < count; ++g)
    {
        // parents come before their children, so every path ends at the root
        bool flagged = false;
        for (int32_t p = int32_t(g); p >= 0 && !flagged; p = constant.groups[size_t(p)].parent)
            flagged = anySolo ? solo[p] != 0 : mute[p] != 0;
        muted[g] = anySolo ? !flagged : flagged;
    }
}

// The constant data is kept by reference and must outlive the mixer.
AudioMixer::AudioMixer(const MixerConstantData& constant, const char* name)
    : m_Constant(constant), m_Name(name ? name : "", kMemAudio), m_Solo(constant.groups.size(), 0, kMemAudio),
      m_Mute(constant.groups.size(), 0, kMemAudio), m_GroupIDs(constant.groups.size(), 0, kMemAudio)
{
}

AudioMixer::~AudioMixer()
{
    m_ListNode.Unlink();
    DestroyRuntime();
}

bool AudioMixer::EnsureInitialized()
{
    AudioManager* m = GetAudioManagerPtr();
    // Checked before the existing run time, so the answer is false while audio is off, even for a
    // mixer already built.
    if (!m || m->IsAudioDisabled() || !m->GetFMODSystem())
        return false;
    if (m_Runtime)
        return true;
    m_Runtime = CreateMixerRuntime(m_Constant, m->GetFMODSystem(), kMemAudio, m_StartSnapshot,
                                   m_EnableSuspend ? uint32_t(kMixerMaySuspend) : 0u);
    if (!m_Runtime)
    {
        LogReport("Mixer is not initialized", 0, "", 0, kLogModeError);
        return false;
    }
    // Needs m_Runtime to be set already: flags changed before this point were only stored and take
    // effect here.
    ApplyGroupMuting();
    m->ConnectMixer(this);
    return true;
}

void AudioMixer::DestroyRuntime()
{
    if (!m_Runtime)
        return;
    AudioManager* m = GetAudioManagerPtr();
    ReleaseMixerRuntime(m_Runtime, m_Constant, m ? m->GetFMODSystem() : nullptr);
    m_Runtime = nullptr;
}

void AudioMixer::Update(float deltaTime)
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->IsAudioDisabled() || !EnsureInitialized())
        return;
    // A power, not an amplitude, to match the squared level the fader measures: -80 dB gives about
    // 1e-8. It stays 0 with suspension off.
    float level = 0.0f;
    if (m_EnableSuspend)
    {
        // 10^(dB/10) on the fast base-2 curve
        const float e = std::max(-127.0f, 3.322996f * m_SuspendThresholdDB / 10.0f);
        const float whole = std::floor(e), f = e - whole;
        level = std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(whole));
    }
    UpdateMixerRuntime(m_Constant, *m_Runtime, m->GetFMODSystem(), deltaTime, level);
}

void AudioMixer::SetGroupSolo(int32_t group, bool solo)
{
    if (group >= 0 && size_t(group) < m_Solo.size())
        m_Solo[size_t(group)] = solo ? 1 : 0;
    ApplyGroupMuting();
}

void AudioMixer::SetGroupMute(int32_t group, bool mute)
{
    if (group >= 0 && size_t(group) < m_Mute.size())
        m_Mute[size_t(group)] = mute ? 1 : 0;
    ApplyGroupMuting();
}

void AudioMixer::ApplyGroupMuting()
{
    if (!m_Runtime)
        return;
    dynamic_array<uint8_t> muted(m_Constant.groups.size(), 0, kMemAudio);
    ComputeMixerGroupMuting(m_Constant, m_Solo.data(), m_Mute.data(), muted.data());
    bool changed = false;
    for (size_t g = 0; g < muted.size(); ++g)
    {
        // Compared before SetGroupMuted runs for this group, since it is the old state that tells
        // whether sources have to move.
        changed = changed || m_Runtime->muted[g] != muted[g];
        SetGroupMuted(m_Constant, *m_Runtime, int32_t(g), muted[g] != 0);
    }
    // sources of a group that went silent or came back move between its
    // group and the mute group
    if (changed)
        if (AudioManager* m = GetAudioManagerPtr())
            m->RerouteMixerOutputs(this);
}

void AudioMixer::SetOutput(AudioMixer* mixer, int32_t group)
{
    // Walks the links from the new output: if A already feeds B, asking A to take B's output
    // reaches B again and the old link stays. WakeChain relies on this to end. A null mixer skips
    // the walk and selects the device output.
    for (AudioMixer* p = mixer; p; p = p->m_OutputMixer)
        if (p == this)
            return; // a mixer never feeds itself
    m_OutputMixer = mixer;
    m_OutputGroup = group;
    if (m_Runtime)
        Route();
}

void AudioMixer::Route()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || !m_Runtime)
        return;
    AudioKit::ChannelGroup* target = m->GetChannelGroup_FX_UseVolume();
    if (m_OutputMixer)
    {
        // The output's run time has to exist first, because its GetGroupChannelGroup answers null
        // without one.
        AudioKit::ChannelGroup* group =
            m_OutputMixer->EnsureInitialized() ? m_OutputMixer->GetGroupChannelGroup(m_OutputGroup) : nullptr;
        if (group)
            target = group;
        else
        {
            char text[512];
            std::snprintf(text, sizeof(text),
                          "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                          m_Name.c_str());
            LogReport(text, 0, "", 0, kLogModeScriptingWarning);
        }
    }
    AttachToMixerRoot(*m_Runtime, target);
}

void AudioMixer::WakeChain()
{
    for (AudioMixer* p = this; p; p = p->m_OutputMixer)
        if (p->EnsureInitialized())
            SetMixerSuspended(*p->m_Runtime, false);
}

AudioKit::ChannelGroup* AudioMixer::GetGroupChannelGroup(int32_t group)
{
    if (!m_Runtime || group < 0 || group >= m_Runtime->groupCount)
        return nullptr;
    return ::GetGroupChannelGroup(m_Constant, *m_Runtime, m_Constant.groups[size_t(group)].id);
}

void AudioMixer::BindGroupInstanceID(int32_t group, InstanceID id)
{
    if (group >= 0 && size_t(group) < m_GroupIDs.size())
        m_GroupIDs[size_t(group)] = id;
}

int32_t AudioMixer::FindGroupByInstanceID(InstanceID id) const
{
    // Unbound groups hold 0, so a search for 0 would otherwise match the first of them.
    for (size_t g = 0; id != 0 && g < m_GroupIDs.size(); ++g)
        if (m_GroupIDs[g] == id)
            return int32_t(g);
    return -1;
}

bool AudioMixer::SetExposedParameter(int32_t exposed, float value)
{
    return EnsureInitialized() && ::SetExposedParameter(*m_Runtime, exposed, value);
}

bool AudioMixer::TransitionToSnapshot(int32_t snapshot, float seconds)
{
    return EnsureInitialized() && ::TransitionToSnapshot(m_Constant, *m_Runtime, snapshot, seconds);
}

MixerMeterReading AudioMixer::GetGroupMeter(int32_t group) const
{
    // Without a run time the reading is all zeros.
    return m_Runtime ? ::GetGroupMeter(*m_Runtime, group) : MixerMeterReading{};
}
