#pragma once
// The native context a render pipeline asset's managed render loop draws
// through for one frame: its command list, the temporary render textures it
// borrowed (back to the pool when the context goes) and the camera-render
// callback its caller gave. The first context made creates the shared blit
// material from "Hidden/BlitCopyWithDepth" and keeps it for the process.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class Camera;
class Material;
class RenderTexture;

typedef void (*ScriptableCameraRenderCallback)(Camera& camera, void* userData);

class ScriptableRenderContext
{
public:
    ScriptableRenderContext(ScriptableCameraRenderCallback callback, void* userData);
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // A temporary the pipeline borrowed under a name; it goes back to the
    // pool with the context.
    void AddTemporaryRT(int32_t nameId, RenderTexture* texture);
    size_t GetTemporaryRTCount() const { return m_Temporaries.size(); }
    size_t GetCommandCapacity() const { return m_Commands.capacity(); }
    ScriptableCameraRenderCallback GetCameraRenderCallback() const { return m_Callback; }
    void* GetCameraRenderUserData() const { return m_UserData; }

    // The shared blit material, none until its shader has been found.
    static Material* GetBlitMaterial();
    // Forgets the shared material (it is not destroyed; tests and shut-down).
    static void ForgetBlitMaterial();

private:
    struct Command
    {
        uint32_t kind;
        uint32_t argument;
        uint64_t data;
    };
    static_assert(sizeof(Command) == 16);
    struct Temporary
    {
        int32_t nameId;
        RenderTexture* texture;
    };
    dynamic_array<Command> m_Commands = dynamic_array<Command>(kMemDynamicArray);
    dynamic_array<Temporary> m_Temporaries = dynamic_array<Temporary>(kMemTempAlloc);
    ScriptableCameraRenderCallback m_Callback;
    void* m_UserData;
};
