#pragma once
// The audio module's list of registered playback objects: objects that keep
// playing state of their own and must hear of the player quitting, of each
// rendered frame and of scene loads. The module's five hooks walk the list in
// registration order. Nothing in the engine registers one today; the list
// stays empty unless code adds objects.
#include <cstdint>

class AudioPlaybackObject
{
public:
    virtual ~AudioPlaybackObject() = default;
    // The three steps of quitting, in this order: the third takes what the second answered.
    virtual void BeginQuit() = 0;
    virtual intptr_t StopForQuit(int32_t mode) = 0;
    virtual void FinishQuit(intptr_t stopResult) = 0;
    virtual void AfterRender() = 0;
    virtual void SceneLoaded() = 0;
    virtual void FourthHook() = 0;
    virtual void FifthHook() = 0;
};

struct AudioPlaybackEntry
{
    AudioPlaybackObject* object;
    // Flag 0 asks for the after-render call; flag 1 is cleared by every after-render walk.
    uint8_t flags[2];
};

void RegisterAudioPlaybackObject(AudioPlaybackObject* object, uint8_t flag0, uint8_t flag1);
void UnregisterAudioPlaybackObject(AudioPlaybackObject* object);
// The entry of a registered object, null when it is not registered.
AudioPlaybackEntry* FindAudioPlaybackEntry(AudioPlaybackObject* object);

void WalkPlaybackObjectsForQuit();
void WalkPlaybackObjectsAfterRender();
void WalkPlaybackObjectsForSceneLoaded();
void WalkPlaybackObjectsForFourthHook();
void WalkPlaybackObjectsForFifthHook();
