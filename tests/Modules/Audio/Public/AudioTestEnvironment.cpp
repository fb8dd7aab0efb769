/*
 * Registers the engine's classes once for the whole test process, then lets each test start and
 * stop an AudioManager whose output goes to a WAV file in the temp folder. RunAudioTo raises the
 * shared nanosecond clock and runs one update step, so mixing follows the test and not real time.
 * Objects and clips made here are collected in one list, which StopManager empties before it
 * destroys the manager.
 */
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/support/LeftoverObjects.h"

#include <gtest/gtest.h>

void RegisterAllNativeClasses();
void RegisterAudioTestClasses();

namespace audiotest
{
uint64_t g_ClockNanoseconds = 0;

namespace
{
std::vector<Object*> s_Created;

class AudioEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAudioModule();
        RegisterAllNativeClasses();
        RegisterAudioTestClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        SetEngineClockSource(&TestClock);
        CreateVirtualFileSystem(); // clips open their files through it
        GetGlobalCallbacks().initializeModules.Invoke<>();
    }
    void TearDown() override
    {
        StopManager();
        DestroyObjectsLeftByTests();
    }
};
// Runs during static initialization, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new AudioEnvironment);
} // namespace

AudioManager* StartManager(const std::string& wavName, const std::function<void(AudioManager&)>& edit)
{
    AudioKit::SetDefaultOutput(AudioKit::kOutputWavWriter, kittest::TempPath(wavName).c_str());
    auto* m = CreateObjectStorage<AudioManager>(kMemManager, kCreateObjectDefault);
    Object::AssignNewInstanceID(m);
    m->Reset();
    // The edit comes after Reset, which would overwrite it, and before AwakeAfterLoad, so the
    // manager wakes with the test's settings.
    if (edit)
        edit(*m);
    SetGameManager(kManagerAudioManager, m);
    m->AwakeAfterLoad(kAwakeCreatedFromCode);
    return m;
}

void StopManager()
{
    DestroyAll();
    if (auto* m = GetAudioManagerPtr())
    {
        Object::DestroyObject(m);
        SetGameManager(kManagerAudioManager, nullptr);
    }
    AudioKit::SetDefaultOutput(AudioKit::kOutputAutodetect, nullptr);
}

void RunAudioTo(uint64_t frame, int rate)
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m)
        return;
    uint64_t mixed = m->GetDSPClock();
    // Rounds up so that the clock never falls short of the frame: 1024 frames at 48000 Hz are
    // 21333333.3 ns and become 21333334. A frame already mixed leaves the clock alone, but the
    // update step still runs.
    if (frame > mixed)
        g_ClockNanoseconds += ((frame - mixed) * 1000000000ull + uint64_t(rate) - 1) / uint64_t(rate);
    AudioUpdateStep();
}

GameObject* MakeObject(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(position);
    s_Created.push_back(go);
    return go;
}

AudioClip* MakeClip(const std::string& path, int channels, int frequency, float lengthSeconds, int loadType)
{
    auto* clip = CreateObjectStorage<AudioClip>(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(clip);
    clip->Reset();
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Channels = channels;
    clip->m_Frequency = frequency;
    clip->m_Length = lengthSeconds;
    clip->m_LoadType = loadType;
    clip->AwakeAfterLoad(kAwakeCreatedFromCode);
    s_Created.push_back(clip);
    return clip;
}

void DestroyAll()
{
    // Newest first, so an object goes before those created ahead of it.
    for (auto it = s_Created.rbegin(); it != s_Created.rend(); ++it)
        Object::DestroyObject(*it);
    s_Created.clear();
}
} // namespace audiotest
