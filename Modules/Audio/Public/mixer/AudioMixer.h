#pragma once
// A mixer as the audio manager drives it: its constant data, the run time
// built on demand, its groups' solo and mute flags, the group it sends its
// output into (possibly a group of another mixer), and the instance ids by
// which sources name its groups as their output.
//
// The manager keeps every registered mixer in its mixer list: it updates
// them each frame, routes them, and destroys their run times when the sound
// system closes. Everything here runs on the main thread.
#include "Modules/Audio/Public/mixer/AudioMixerState.h"
#include "Modules/Audio/Public/sound/AudioKitReport.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/InstanceIDMap.h"

class AudioMixer
{
public:
    AudioMixer(const MixerConstantData& constant, const char* name);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const MixerConstantData& GetConstant() const { return m_Constant; }
    const char* GetName() const { return m_Name.c_str(); }

    // Creates the run time when there is none, then applies group muting and
    // routing; logs "Mixer is not initialized" when that fails.
    bool EnsureInitialized();
    bool IsInitialized() const { return m_Runtime != nullptr; }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    void DestroyRuntime();

    // The per-frame step: blends and applies parameter values and suspends
    // the mixer when it idles below its threshold.
    void Update(float deltaTime);

    // Solo and mute: with any soloed group, every group without a soloed
    // group on its path to the root is muted; otherwise every group with a
    // muted group on its path. Sources of a muted group go silent.
    void SetGroupSolo(int32_t group, bool solo);
    void SetGroupMute(int32_t group, bool mute);
    void ApplyGroupMuting();

    // Where the mixer's root goes: a group of another mixer, or the device
    // output when none is named.
    void SetOutput(AudioMixer* mixer, int32_t group);
    AudioMixer* GetOutputMixer() const { return m_OutputMixer; }
    // Connects the mixer's root to its output (the output's mixer first).
    void Route();
    // Reactivates this mixer and every mixer its output goes through.
    void WakeChain();

    // The kit group a source with this group as its output plays into:
    // none for an unknown group, the mute group for a muted one.
    AudioKit::ChannelGroup* GetGroupChannelGroup(int32_t group);
    // Sources name a group by an instance id; 0 unbinds.
    void BindGroupInstanceID(int32_t group, InstanceID id);
    int32_t FindGroupByInstanceID(InstanceID id) const;

    // Script-facing parameters and snapshots.
    bool SetExposedParameter(int32_t exposed, float value);
    bool TransitionToSnapshot(int32_t snapshot, float seconds);
    MixerMeterReading GetGroupMeter(int32_t group) const;

    int32_t m_StartSnapshot = 0;
    bool m_UpdateUnscaled = false;    // runs on unscaled time
    bool m_EnableSuspend = true;      // an idle mixer below its threshold suspends
    float m_SuspendThresholdDB = -80; // the level below which it may

    AudioListNode<AudioMixer> m_ListNode{this};

private:
    const MixerConstantData& m_Constant;
    CoreString m_Name;
    AudioMixerRuntime* m_Runtime = nullptr;
    dynamic_array<uint8_t> m_Solo;
    dynamic_array<uint8_t> m_Mute;
    dynamic_array<InstanceID> m_GroupIDs;
    AudioMixer* m_OutputMixer = nullptr;
    int32_t m_OutputGroup = -1;
};

// Which groups a mixer's solo and mute flags silence (one byte per group),
// by the path rule above.
void ComputeMixerGroupMuting(const MixerConstantData& constant, const uint8_t* solo, const uint8_t* mute,
                             uint8_t* muted);
