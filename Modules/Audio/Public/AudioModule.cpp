// The audio module object, its frame steps and its registration.
#include "Modules/Audio/Public/AudioModule.h"

#include "Modules/Audio/Public/AudioBindings.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPlaybackObjects.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/threads/Mutex.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/TypeRegistry.h"

#include <cctype>
#include <string>

void InstallAudioScriptFilterHooks();

namespace
{
AudioModule* s_Module = nullptr;

// Gives one null answer for two cases, no manager and a manager without a kit system, so callers
// that need a live system test once. Methods that only store state, such as the pause setters and
// StoreRequestedDevice, call GetAudioManagerPtr instead and so work without a running system.
AudioManager* RunningManager()
{
    AudioManager* m = GetAudioManagerPtr();
    return m && m->GetFMODSystem() ? m : nullptr;
}

void RegisterAudioClassRecords()
{
    for (TypeRecord* r : {&AudioBehaviour::s_TypeRecord, &SampleClip::s_TypeRecord, &AudioClip::s_TypeRecord,
                          &AudioManager::s_TypeRecord, &AudioSource::s_TypeRecord, &AudioListener::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    // Runs once the loop above has registered all six records.
    AudioSource::InitializeClass();
}

void InitializeAudioModule()
{
    // A repeated start keeps the existing module and publishes the same pointer again.
    if (!s_Module)
        s_Module = NewWithLabel(AudioModule, kMemAudio);
    SetAudioInterface(s_Module);
    SetVideoAudioSinkFactory(&VideoAudioProvider::CreateForVideoTrack);
    gFrameSteps.audioFixedUpdate = &AudioFixedUpdateStep;
    gFrameSteps.audioUpdate = &AudioUpdateStep;
    gFrameSteps.audioLateUpdate = &AudioAfterRenderStep;
}

void ShutdownAudioModule()
{
    // The steps and the published interface are withdrawn before the module is deleted, so neither
    // can lead to a freed object. The frame steps also test the interface for null.
    gFrameSteps.audioFixedUpdate = nullptr;
    gFrameSteps.audioUpdate = nullptr;
    gFrameSteps.audioLateUpdate = nullptr;
    SetAudioInterface(nullptr);
    SetVideoAudioSinkFactory(nullptr);
    if (s_Module)
        DeleteWithLabel(s_Module, kMemAudio);
    // Cleared so that a later InitializeAudioModule makes a new module instead of publishing the
    // deleted one.
    s_Module = nullptr;
}

// Data without stored audio settings still gets a manager with the defaults,
// once the global managers have loaded.
void EnsureAudioManager()
{
    // A manager that came with the loaded data wins; defaults are made only when the table has
    // none.
    if (GetAudioManagerPtr() != nullptr)
        return;
    auto* m = CreateObjectStorage<AudioManager>(kMemManager, kCreateObjectDefault);
    if (!m)
        return;
    // The order matters: the object gets its id and default settings first, then enters the
    // manager table, and only then awakes, so a lookup made during the awake already finds it.
    Object::AssignNewInstanceID(m);
    m->Reset();
    SetGameManager(kManagerAudioManager, m);
    m->AwakeAfterLoad(kAwakeCreatedFromCode);
}

// The holder of the "Audio" label value, alive from start-up to clean-up.
int32_t* s_LabelHolder = nullptr;
void AllocateLabelHolder(void*)
{
    s_LabelHolder = static_cast<int32_t*>(AllocateWithLabel(sizeof(int32_t), 16, kMemAudio, 0, __FILE__, __LINE__));
    // A failed allocation leaves the holder null, and the label value is then not written.
    if (s_LabelHolder)
        *s_LabelHolder = kMemAudio;
}
void FreeLabelHolder(void*)
{
    FreeWithLabel(s_LabelHolder, kMemAudio);
    s_LabelHolder = nullptr;
}
} // namespace

// The lock that guards clips' queued PCM bytes.
Mutex& GetAudioQueueLock()
{
    // Built on the first call, so it can be used during static initialization, and every caller
    // shares the same mutex.
    static Mutex s_Lock;
    return s_Lock;
}

void RegisterAudioClasses()
{
    // Programs may call this directly as well as through RegisterAudioModule; the flag keeps the
    // records from being queued twice.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    AddNativeClassRegistration(&RegisterAudioClassRecords);
}

void RegisterAudioModule()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    InstallAudioScriptFilterHooks();
    // The internal calls join the runtime's registrations, which run when it starts.
    static InternalCallRegistrar s_Calls(&AudioBindings::RegisterInternalCalls);
    // Being local statics, both registrars are constructed only when this function runs and live
    // until the program ends. A program that calls only RegisterAudioClasses gets neither.
    static RegisterRuntimeInitializeAndCleanup s_LabelHolderRecord(&AllocateLabelHolder, &FreeLabelHolder, 0, nullptr);
    RegisterAudioClasses();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Nothing starts here: the module is created when the initialize list runs, and the default
    // manager is considered at the later player event.
    callbacks.initializeModules.Register(&InitializeAudioModule);
    callbacks.shutdownModules.Register(&ShutdownAudioModule);
    GetEngineEventCallbacks().playerInitNoGraphicsDone().Register(&EnsureAudioManager);
}

void AudioFixedUpdateStep()
{
    AudioHostServices& host = GetAudioHostServices();
    // A host callback overrides the engine's own answer. Only the fixed step depends on play mode;
    // AudioUpdateStep runs outside it too.
    bool playMode = host.isInPlayModeThisFrame ? host.isInPlayModeThisFrame() : IsInPlayMode();
    if (playMode)
        if (IAudio* audio = GetAudioInterface())
            audio->FixedUpdate();
}

void AudioUpdateStep()
{
    if (IAudio* audio = GetAudioInterface())
        audio->Update();
}

void AudioAfterRenderStep()
{
    AudioHostServices& host = GetAudioHostServices();
    // A missing host callback counts as yes, so a host that installs neither still gets the
    // after-render walk.
    bool rendering = host.isRenderingEnabled ? host.isRenderingEnabled() : true;
    bool deviceValid = host.isGfxDeviceValid ? host.isGfxDeviceValid() : true;
    if (rendering && deviceValid)
        if (IAudio* audio = GetAudioInterface())
            audio->AfterRenderHook();
}

int32_t GetAudioTypeFromExtension(const char* extension)
{
    // A null extension becomes the empty string, which matches nothing and ends as 0.
    std::string e = extension ? extension : "";
    // The cast is needed because tolower is undefined for negative char values. Case is ignored,
    // so "MP3" gives 13, but a leading dot is not stripped, so ".ogg" gives 0.
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e == "ogg")
        return 14;
    if (e == "mp2" || e == "mp3")
        return 13;
    if (e == "wav")
        return 20;
    if (e == "it")
        return 10;
    if (e == "xm")
        return 21;
    if (e == "s3m")
        return 17;
    if (e == "mod")
        return 12;
    return 0;
}

// ---- AudioModule -----------------------------------------------------------------

void AudioModule::SetListenerPause(bool paused)
{
    if (AudioManager* m = GetAudioManagerPtr())
        m->SetListenerPause(paused);
}

void AudioModule::SetApplicationPause(bool paused)
{
    if (AudioManager* m = GetAudioManagerPtr())
        m->SetApplicationPause(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* m = RunningManager())
        m->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* m = RunningManager();
    if (!m)
        return;
    m->Update();
    // Fetched after the manager's own update, so a sound manager replaced or dropped by that
    // update is seen as it now stands.
    if (SoundManager* s = m->GetSoundManager())
        s->Update();
}

uint64_t AudioModule::GetDSPClock()
{
    // Without a running system the answer is 0, as in the other numeric queries below.
    AudioManager* m = RunningManager();
    return m ? m->GetDSPClock() : 0;
}

int AudioModule::GetOutputSampleRate()
{
    AudioManager* m = RunningManager();
    return m ? m->GetOutputSampleRate() : 0;
}

int AudioModule::GetDSPBufferLength()
{
    AudioManager* m = RunningManager();
    return m ? m->GetDSPBufferLength() : 0;
}

bool AudioModule::CanStreamType(const char* extension)
{
    int32_t t = GetAudioTypeFromExtension(extension);
    // Both unknown types and MPEG audio are refused: "wav" maps to 20 and passes, "mp3" maps to 13
    // and "txt" to 0, and both fail.
    return t != 0 && t != 13;
}

void* AudioModule::GetCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter ? filter->GetDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateCustomFilter(Behaviour* behaviour)
{
    return GetAudioCustomFilter(behaviour, true);
}

void AudioModule::DestroyCustomFilter(AudioCustomFilter* filter)
{
    // Destruction goes through the owning behaviour, the same key CreateCustomFilter uses.
    if (filter)
        DestroyAudioCustomFilter(filter->GetOwner());
}

void* AudioModule::GetCustomFilterDSPNoCreate(AudioCustomFilter* filter)
{
    return filter ? filter->GetDSPIfExists() : nullptr;
}

void AudioModule::SetDSPBypass(void* dsp, bool bypass)
{
    // The cast is unchecked, so the caller must pass a pointer that really is a kit DSP; null is
    // ignored.
    if (dsp)
        static_cast<AudioKit::DSP*>(dsp)->setBypass(bypass);
}

void AudioModule::ReapplySettings(int mode)
{
    // Runs the manager's awake path again. The mode is cast unchecked and must be a valid
    // AwakeFromLoadMode value.
    if (AudioManager* m = GetAudioManagerPtr())
        m->AwakeAfterLoad(AwakeFromLoadMode(mode));
}

// The five hooks walk the registered playback objects.
void AudioModule::QuitHook()
{
    WalkPlaybackObjectsForQuit();
}
void AudioModule::AfterRenderHook()
{
    WalkPlaybackObjectsAfterRender();
}
void AudioModule::SceneLoadedHook()
{
    WalkPlaybackObjectsForSceneLoaded();
}
void AudioModule::FourthHook()
{
    WalkPlaybackObjectsForFourthHook();
}
void AudioModule::FifthHook()
{
    WalkPlaybackObjectsForFifthHook();
}

bool AudioModule::SetOutputDevice(const uint8_t* identifier)
{
    AudioManager* m = RunningManager();
    // False means either that no system is running or that the switch did not succeed.
    return m && m->SetOutputDevice(identifier);
}

void AudioModule::StoreRequestedDevice(const uint8_t* identifier)
{
    if (AudioManager* m = GetAudioManagerPtr())
        m->StoreRequestedDevice(identifier);
}

int AudioModule::GetDriverCount()
{
    AudioManager* m = RunningManager();
    return m ? m->GetDriverCount() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* m = GetAudioManagerPtr();
    // A missing manager counts as disabled. Otherwise this is the stored setting, so false does
    // not prove that a system is running.
    return !m || m->m_DisableAudio;
}
