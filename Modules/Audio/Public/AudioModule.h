#pragma once
// The audio module interface: the rest of the engine reaches audio only
// through IAudio (published with SetAudioInterface) and three frame steps.
#include <cstdint>

class AudioClip;
class AudioCustomFilter;
class Behaviour;

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetListenerPause(bool paused) = 0;
    virtual void SetApplicationPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual uint64_t GetDSPClock() = 0;
    virtual int GetOutputSampleRate() = 0;
    virtual int GetDSPBufferLength() = 0;
    virtual void QuitHook() = 0;
    virtual void AfterRenderHook() = 0;
    virtual void SceneLoadedHook() = 0;
    virtual void FourthHook() = 0;
    virtual void FifthHook() = 0;
    virtual bool CanStreamType(const char* extension) = 0;
    virtual void* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateCustomFilter(Behaviour* behaviour) = 0;
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void* GetCustomFilterDSPNoCreate(AudioCustomFilter* filter) = 0;
    virtual void SetDSPBypass(void* dsp, bool bypass) = 0;
    virtual void ReapplySettings(int mode) = 0;
    virtual bool SetOutputDevice(const uint8_t* identifier) = 0;
    virtual void StoreRequestedDevice(const uint8_t* identifier) = 0;
    virtual int GetDriverCount() = 0;
    virtual bool IsAudioDisabled() = 0;
};

class AudioModule final : public IAudio
{
public:
    void SetListenerPause(bool paused) override;
    void SetApplicationPause(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    uint64_t GetDSPClock() override;
    int GetOutputSampleRate() override;
    int GetDSPBufferLength() override;
    void QuitHook() override;
    void AfterRenderHook() override;
    void SceneLoadedHook() override;
    void FourthHook() override;
    void FifthHook() override;
    bool CanStreamType(const char* extension) override;
    void* GetCustomFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateCustomFilter(Behaviour* behaviour) override;
    void DestroyCustomFilter(AudioCustomFilter* filter) override;
    void* GetCustomFilterDSPNoCreate(AudioCustomFilter* filter) override;
    void SetDSPBypass(void* dsp, bool bypass) override;
    void ReapplySettings(int mode) override;
    bool SetOutputDevice(const uint8_t* identifier) override;
    void StoreRequestedDevice(const uint8_t* identifier) override;
    int GetDriverCount() override;
    bool IsAudioDisabled() override;
};

// "ogg" 14, "mp2"/"mp3" 13, "wav" 20, "it" 10, "xm" 21, "s3m" 17, "mod" 12, else 0.
int32_t GetAudioTypeFromExtension(const char* extension);

// Links the audio module into a program: its classes join the type registry
// and its start-up and shut-down join the global callback lists.
void RegisterAudioModule();
// Only the audio classes' records, joining the next native class
// registration: for programs that write or read data holding audio objects
// without running the audio module.
void RegisterAudioClasses();

// The module's three frame-step bodies (also called by tests).
void AudioFixedUpdateStep();
void AudioUpdateStep();
void AudioAfterRenderStep();
