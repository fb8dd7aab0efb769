#pragma once
// Script audio filters: a behaviour whose script has "OnAudioFilterRead"
// gets a kit DSP whose read callback, on the mixing thread, hands every block
// that passes through it to the script and takes the processed samples back.
// A script that raises leaves the block as it came in.
#include "platform/audiokit/AudioKit.h"

#include <atomic>
#include <cstdint>

class Behaviour;
class AudioSource;
class AudioListener;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(Behaviour* owner);
    virtual ~AudioCustomFilter();

    void CreateDSP();
    // The DSP, created first when there is none.
    AudioKit::DSP* GetDSP();
    AudioKit::DSP* GetDSPIfExists() const { return m_DSP; }
    // Releases the DSP; a source playing it as its sound stops first.
    void Cleanup();
    Behaviour* GetOwner() const { return m_Owner; }

    static AudioKit::Result ReadCallback(AudioKit::DSPState* state, float* in, float* out, unsigned length,
                                         int inChannels, int outChannels);

    void* m_Domain = nullptr;
    AudioKit::DSP* m_DSP = nullptr;
    Behaviour* m_Owner = nullptr;
    std::atomic<bool> m_InCallback{false};
    bool m_SavedBypassState = false;
    AudioSource* m_OwningSource = nullptr;
    AudioListener* m_OwningListener = nullptr;
};

// How the filter reaches scripts. The scripting side installs the real
// bodies; tests may install their own.
struct AudioScriptFilterHooks
{
    // True when the behaviour's script defines "OnAudioFilterRead".
    bool (*hasFilterRead)(Behaviour* behaviour) = nullptr;
    // The managed root domain (stored with a filter when its DSP is made).
    void* (*rootDomain)() = nullptr;
    // Attach and detach the mixing thread for the duration of a call.
    void (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
    // Calls the script with the block (count floats of channels interleaved,
    // changed in place); false when the script raised (already reported).
    bool (*invokeFilterRead)(Behaviour* behaviour, float* samples, int count, int channels) = nullptr;
};
AudioScriptFilterHooks& GetAudioScriptFilterHooks();

// The filter of a behaviour: null when it has none (create: make one when the
// behaviour qualifies and its game object is active).
AudioCustomFilter* GetAudioCustomFilter(Behaviour* behaviour, bool create);
void DestroyAudioCustomFilter(Behaviour* behaviour);
// Every filter gives up its unit before the sound layer closes; a filter
// asked for its unit afterwards makes a new one.
void ReleaseAudioCustomFilterUnits();
// Before the sound layer closes, every filter that has a unit keeps its
// bypass; after a reset every script behaviour's filter gets it back (a
// filter made anew follows its behaviour's enabled state).
void SaveAudioCustomFilterBypassStates();
void RestoreAudioCustomFilterBypassStates();
