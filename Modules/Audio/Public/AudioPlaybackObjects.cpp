/*
 * Keeps one list of playback objects with two flag bytes each and calls them at quit, after
 * rendering, on scene load and from two further hooks. Each walk copies the list, then looks every
 * object up again before calling it. The list holds plain pointers, so an object must unregister
 * before it is destroyed.
 */
#include "Modules/Audio/Public/AudioPlaybackObjects.h"

#include "engine/core/containers/dynamic_array.h"

namespace
{
dynamic_array<AudioPlaybackEntry>& Entries()
{
    static dynamic_array<AudioPlaybackEntry> entries(kMemAudio);
    return entries;
}

// A walk goes over the entries as they were when it began: an object may
// leave the list from its own call.
template <typename Call> void Walk(Call call)
{
    const dynamic_array<AudioPlaybackEntry> snapshot(Entries(), kMemTempAlloc);
    // If A unregisters B during its call, B is skipped; an object added meanwhile waits for the
    // next walk. The callback gets the live entry, so flag writes reach the list.
    for (const AudioPlaybackEntry& e : snapshot)
        if (AudioPlaybackEntry* live = FindAudioPlaybackEntry(e.object))
            call(*live);
}
} // namespace

void RegisterAudioPlaybackObject(AudioPlaybackObject* object, uint8_t flag0, uint8_t flag1)
{
    // Registering twice keeps the first entry and its flags.
    if (!object || FindAudioPlaybackEntry(object))
        return;
    Entries().push_back({object, {flag0, flag1}});
}

void UnregisterAudioPlaybackObject(AudioPlaybackObject* object)
{
    dynamic_array<AudioPlaybackEntry>& entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].object == object)
        {
            entries.erase(entries.begin() + i);
            return;
        }
}

AudioPlaybackEntry* FindAudioPlaybackEntry(AudioPlaybackObject* object)
{
    for (AudioPlaybackEntry& e : Entries())
        if (e.object == object)
            return &e;
    return nullptr;
}

void WalkPlaybackObjectsForQuit()
{
    Walk(
        [](AudioPlaybackEntry& e)
        {
            // Copied out first, since a call may change the list and leave the entry reference
            // dangling.
            AudioPlaybackObject* o = e.object;
            o->BeginQuit();
            const intptr_t stopped = o->StopForQuit(0);
            o->FinishQuit(stopped);
        });
}

void WalkPlaybackObjectsAfterRender()
{
    Walk(
        [](AudioPlaybackEntry& e)
        {
            e.flags[1] = 0;
            if (e.flags[0])
                e.object->AfterRender();
        });
}

void WalkPlaybackObjectsForSceneLoaded()
{
    Walk([](AudioPlaybackEntry& e) { e.object->SceneLoaded(); });
}

void WalkPlaybackObjectsForFourthHook()
{
    Walk([](AudioPlaybackEntry& e) { e.object->FourthHook(); });
}

void WalkPlaybackObjectsForFifthHook()
{
    Walk([](AudioPlaybackEntry& e) { e.object->FifthHook(); });
}
