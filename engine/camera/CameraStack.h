#pragma once
// Camera stacks: consecutive cameras of a frame that draw into the same
// target share one rendering state. The state decides whether the stack
// draws straight into its target texture, straight into the back buffer, or
// into an intermediate texture of its own, and lends the stack's built-in
// temporaries.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Rectf.h"
#include "engine/objects/Object.h"
#include "engine/textures/TempRenderTexturePool.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;

// The target a stack's cameras share. Cleared whole before it is filled,
// so two keys compare byte for byte.
struct CameraStackKey
{
    Rectf viewport;
    RenderTexture* targetTexture;
    RenderSurfaceBase* colorSurfaces[8];
    int32_t explicitColorCount;
    RenderSurfaceBase* depthSurface;
    int32_t targetDisplay;
    int32_t stereo;
    int32_t singlePassStereoMode;
};
CameraStackKey ComputeCameraStackKey(const Camera& camera);
bool operator==(const CameraStackKey& a, const CameraStackKey& b);

struct CameraStack
{
    dynamic_array<InstanceID> cameras = dynamic_array<InstanceID>(kMemCamera);
    CameraStackKey key{};
    uint8_t needsIntermediate = 0;
    uint8_t hdr = 0;
    uint8_t deferred = 0;
    uint8_t msaa = 0;
    uint8_t hasCommandBuffers = 0;
};

// The enabled cameras of the list, in order, grouped into stacks.
void BuildCameraStacks(const dynamic_array<InstanceID>& cameras, dynamic_array<CameraStack>& stacks);

enum StackTargetKind : int32_t
{
    kStackTargetIntermediate = 0,
    kStackTargetTexture = 1,
    kStackTargetBackBuffer = 2,
    // 3 to 5 are a VR device's eye textures; no such device exists here.
};

class CameraStackRenderingState
{
public:
    static constexpr int32_t kTemporaryCount = 20;
    CameraStackRenderingState() { Reset(); }
    ~CameraStackRenderingState() { ReleaseTemporaries(); }
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    void Reset();
    void Begin(const CameraStack& stack, bool firstStack);
    void BeginSingleCamera(Camera& camera);
    void End() {}
    void ReleaseTemporaries();

    RenderTexture* GetTargetTexture();
    RenderTexture* GetStackTargetTexture(bool final);
    RenderTexture* GetFinalTarget() const;
    bool IsLastCamera() const { return m_CurrentCamera && m_CurrentCamera == m_LastCamera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetFirstCamera() const { return m_FirstCamera; }
    Camera* GetLastCamera() const { return m_LastCamera; }
    void SetTargetTexture(RenderTexture* texture) { m_Key.targetTexture = texture; }
    RenderTexture* GetTemporary(int32_t index, int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                uint32_t creationFlags, int32_t readWrite, int32_t antiAliasing);
    // The temporary of a built-in type made so far this render, or none.
    RenderTexture* GetTemporarySlot(int32_t index) const
    {
        return index >= 0 && index < kTemporaryCount ? m_Temporaries[index] : nullptr;
    }

    StackTargetKind GetTargetKind() const { return m_TargetKind; }
    const CameraStackKey& GetKey() const { return m_Key; }
    bool NeedsIntermediate() const { return m_NeedsIntermediate; }
    bool WantsHDR() const { return m_HDR; }
    bool IsDeferred() const { return m_Deferred; }
    bool WantsMSAA() const { return m_MSAA; }
    bool IsFirstStack() const { return m_FirstStack; }
    // The intermediate texture once allocated (none before).
    RenderTexture* GetIntermediateTexture() const
    {
        return m_Intermediate.IsEmpty() ? nullptr : m_Intermediate.GetEye(m_CurrentEye);
    }

private:
    friend StackTargetKind ChooseStackTargetKind(const CameraStackRenderingState& state);
    RenderTexture* m_Temporaries[kTemporaryCount] = {};
    StereoRenderTexture m_Intermediate;
    StackTargetKind m_TargetKind = kStackTargetIntermediate;
    Camera* m_CurrentCamera = nullptr;
    Camera* m_FirstCamera = nullptr;
    Camera* m_LastCamera = nullptr;
    CameraStackKey m_Key{};
    int32_t m_CurrentEye = 0;
    bool m_NeedsIntermediate = false;
    bool m_HDR = false;
    bool m_Deferred = false;
    bool m_MSAA = false;
    bool m_FirstStack = false;
    bool m_HasCommandBuffers = false;
};

StackTargetKind ChooseStackTargetKind(const CameraStackRenderingState& state);
int32_t ChooseStackColorFormat(bool hdr, bool deferred, uint32_t flags);
int32_t GetMSAASampleCount();

// One camera rendered on demand as a stack of its own; the camera manager's
// current camera and stack state come back when it ends.
class ScopedSingleCameraStack
{
public:
    explicit ScopedSingleCameraStack(Camera& camera);
    ~ScopedSingleCameraStack();
    ScopedSingleCameraStack(const ScopedSingleCameraStack&) = delete;
    ScopedSingleCameraStack& operator=(const ScopedSingleCameraStack&) = delete;

private:
    CameraStackRenderingState m_State;
    InstanceID m_PreviousCamera = 0;
    CameraStackRenderingState* m_PreviousState = nullptr;
};
