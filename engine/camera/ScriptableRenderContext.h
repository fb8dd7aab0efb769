#pragma once
// The native context a render pipeline asset's managed render loop draws
// through for one frame: its command list, the temporary render textures it
// borrowed (back to the pool when the context goes) and the camera-render
// callback its caller gave, the pages its frame data lives in and the
// culling results made during the frame (destroyed with it). The first
// context made creates the shared blit material from
// "Hidden/BlitCopyWithDepth" and keeps it for the process.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/PageAllocator.h"

class Camera;
class CameraCullingResults;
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
    // Culling results made for this frame; they live until the context goes.
    CameraCullingResults* CreateCullingResults();
    size_t GetCullingResultsCount() const { return m_CullingResults.size(); }
    // The last culling results made, none before the first.
    CameraCullingResults* GetLastCullingResults() const;
    // The frame's pages and the array bumping through them.
    const PageAllocator& GetPages() const { return m_Pages; }
    PageAllocatorArray& GetPageArray() { return m_PageArray; }
    void* GetCameraRenderUserData() const { return m_UserData; }
    // Two byte arrays for the pipeline's work within the frame (index 0 or
    // 1), empty at the start and freed with the context.
    dynamic_array<uint8_t>& GetScratchArray(int index) { return m_Scratch[index & 1]; }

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
    PageAllocator m_Pages{"ScriptableRenderContext", kMemTempJobAlloc};
    PageAllocatorArray m_PageArray{m_Pages};
    dynamic_array<CameraCullingResults*> m_CullingResults = dynamic_array<CameraCullingResults*>(kMemTempAlloc);
    dynamic_array<Command> m_Commands = dynamic_array<Command>(kMemDynamicArray);
    dynamic_array<Temporary> m_Temporaries = dynamic_array<Temporary>(kMemTempAlloc);
    dynamic_array<uint8_t> m_Scratch[2] = {dynamic_array<uint8_t>(kMemTempAlloc),
                                           dynamic_array<uint8_t>(kMemTempAlloc)};
    ScriptableCameraRenderCallback m_Callback;
    void* m_UserData;
};
