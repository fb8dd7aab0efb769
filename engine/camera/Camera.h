#pragma once
// Camera: the component through which the scene is seen. It owns the view and
// projection parameters, the viewport, the clear settings, the target and the
// culling mask, computes its matrices and conversions, and joins the camera
// manager while it is enabled and active.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class SceneRecord;
class Camera;
class CameraCullingResults;
class RenderTexture;
class Texture;
class Shader;
struct RenderSurfaceBase;
struct SceneCullingParameters;
struct ShaderPassContext;
struct RenderNodeQueue;
struct RenderLoop;
struct CameraCullRequest;
struct ActiveLights;
class ImageEffectChain;
struct ImageEffectEntry;
typedef void (*ImageEffectCallback)(Orvex::Component* component, RenderTexture* source, RenderTexture* destination);

// Clear flags of a camera.
enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// How a camera orders its opaque objects: by default front to back in coarse
// distance buckets unless the device prefers them unsorted; 1 always by
// distance; 2 never (state and geometry order alone).
enum CameraOpaqueSortMode : int32_t
{
    kOpaqueSortDefault = 0,
    kOpaqueSortFrontToBack = 1,
    kOpaqueSortNoDistanceSort = 2,
};

// Bits of a cull request.
enum CullFlag : uint32_t
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
    kCullFlagStereo = 8,
};

// Bits of a camera render request.
enum CameraRenderFlag : uint32_t
{
    kCameraRenderForce = 1,
    kCameraRenderDontRestoreState = 1u << 4,
    kCameraRenderReplacementShader = 1u << 6,
};

// What draws a camera's prepared nodes. The default draws opaque nodes, then
// transparent ones, each in the queue's order; the render loops replace it.
typedef void (*CameraPerformRenderFunction)(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context);

// A camera's {world-to-camera matrix, projection matrix, position}.
struct CameraRenderMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// The matrices that shadow and reflection rendering save and restore.
struct CameraMatrixState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f unmodifiedProjection;
    uint8_t implicitWorldToCamera;
    uint8_t implicitProjection;
    uint8_t implicitUnmodifiedProjection;
};

// Where the camera module learns the screen size, the frame time and which
// displays are active; the player fills it in when it starts. Without it the
// device's current target size is used, the delta is taken as 0 and display 0
// alone is active.
struct CameraHostServices
{
    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    int32_t (*displayWidth)(int32_t display) = nullptr; // 0 when the display does not exist
    int32_t (*displayHeight)(int32_t display) = nullptr;
    bool (*isDisplayActive)(int32_t display) = nullptr;
    float (*deltaTime)() = nullptr;
    // The current quality level's anti-aliasing sample count (1 without it)
    // and whether its soft particles are on (off without it).
    int32_t (*qualityAntiAliasing)() = nullptr;
    bool (*softParticles)() = nullptr;
    // Whether the current quality level's soft-vegetation option is on (off without it).
    bool (*softVegetation)() = nullptr;
    // The current quality level's shadow distance (none: the far plane's).
    float (*qualityShadowDistance)() = nullptr;
};
CameraHostServices& GetCameraHostServices();

class Camera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = 20;
    static constexpr int32_t kTransferVersion = 2;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    // --- object life cycle ---
    void Reset() override { ResetDefaults(); }
    void ResetDefaults();
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    // --- properties ---
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    // How transparent objects are ordered: the project's settings when the
    // flag is set (cameras start so), else the camera's own mode and axis.
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    bool UsesProjectTransparencySort() const { return m_TransparencySortFromGraphicsSettings != 0; }
    void SetOrthographic(bool value);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float value);
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect != 0; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    int32_t GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int32_t mode) { m_OpaqueSortMode = mode; }
    // The deferred paths leave their stencil marks in the target's stencil;
    // with this set they clear it once their lights are drawn, for the
    // forward objects' own stencil use.
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass != 0; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear ? 1 : 0; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    // The scene the camera renders alone (none: every scene its mask's
    // default takes): its culling mask replaces the default scene mask.
    SceneRecord* GetCullingScene() const { return m_CullingScene; }
    void SetCullingScene(SceneRecord* scene) { m_CullingScene = scene; }
    uint32_t GetEventMask() const { return m_EventMask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    InstanceID GetTargetTextureID() const { return m_TargetTexture; }
    // The render texture object, resolved (loading it on demand); null when none.
    Object* GetTargetTexture() const;
    void SetTargetTextureID(InstanceID id);
    // The shader the camera's own renders draw every object with, by the
    // sub-shader whose value of the tag matches the object's shader (an
    // empty tag: every object with the first sub-shader); none: each
    // material's own. Kept for run time only.
    void SetReplacementShader(Shader* shader, const char* tag);
    void ResetReplacementShader() { SetReplacementShader(nullptr, ""); }
    Shader* GetReplacementShader() const;
    const CoreString& GetReplacementTag() const { return m_ReplacementTag; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_UseLayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_UseLayerCullSpherical = spherical; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool allow) { m_AllowMSAA = allow; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }
    void SetForceIntoRT(bool force) { m_ForceIntoRT = force; }
    // Image effects arrive with the scripts' effect callbacks; none yet.
    bool HasImageEffects() const;
    // Behaviours with image-effect callbacks join and leave the camera's chain.
    void AddImageEffect(const ImageEffectEntry& entry);
    void RemoveImageEffect(Orvex::Component* component, ImageEffectCallback callback);
    ImageEffectChain& GetImageEffectChain();
    bool HasCommandBuffers() const { return false; }
    bool IsRendering() const { return m_IsRendering; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // --- matrices ---
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix() { m_ImplicitWorldToCameraMatrix = 1; }
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetProjectionMatrix();
    // False once a script set the projection (until it is reset).
    bool HasImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix != 0; }
    const Matrix4x4f& GetProjectionMatrix() const;
    Matrix4x4f GetUnmodifiedProjectionMatrix(float farPlane) const;
    Matrix4x4f MakeProjectionMatrix(float nearPlane, float farPlane, float fov, float aspect) const;
    const Matrix4x4f& GetRenderProjectionMatrix() const;
    // The projection without sub-pixel jitter: the one set explicitly, else
    // the projection itself. Motion vectors, and the transparent objects
    // unless the camera draws them jittered, use it.
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const
    {
        return m_ExplicitNonJitteredProjection ? m_NonJitteredProjectionMatrix : GetProjectionMatrix();
    }
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& m)
    {
        m_NonJitteredProjectionMatrix = m;
        m_ExplicitNonJitteredProjection = 1;
    }
    void ResetNonJitteredProjectionMatrix() { m_ExplicitNonJitteredProjection = 0; }
    bool GetUseJitteredProjectionForTransparent() const { return m_UseJitteredProjectionForTransparent != 0; }
    void SetUseJitteredProjectionForTransparent(bool on) { m_UseJitteredProjectionForTransparent = on ? 1 : 0; }
    const Matrix4x4f& GetWorldToCameraMatrixOnly() const;
    CameraRenderMatrices GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& m);
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void SaveMatrixState(CameraMatrixState& state) const;
    void RestoreMatrixState(const CameraMatrixState& state);
    // This frame's view-projection becomes last frame's (the camera's own and
    // each eye's) when a new frame begins.
    void CopyCurrentToPreviousViewProjection()
    {
        m_PreviousViewProjection = m_CurrentViewProjection;
        m_StereoPreviousViewProjection[0] = m_StereoCurrentViewProjection[0];
        m_StereoPreviousViewProjection[1] = m_StereoCurrentViewProjection[1];
    }
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    void SetCurrentViewProjection(const Matrix4x4f& m) { m_CurrentViewProjection = m; }
    const Matrix4x4f& GetStereoPreviousViewProjection(int32_t eye) const
    {
        return m_StereoPreviousViewProjection[eye == 1 ? 1 : 0];
    }
    void SetStereoCurrentViewProjection(int32_t eye, const Matrix4x4f& m)
    {
        m_StereoCurrentViewProjection[eye == 1 ? 1 : 0] = m;
    }

    // --- viewport and target ---
    void GetRenderTargetSize(int32_t& width, int32_t& height) const;
    Rectf GetScreenViewportRect() const;
    // Integer pixel viewport (x, y, width, height).
    void GetIntScreenViewportRect(int32_t out[4]) const;
    bool IsValidToRender() const;
    // --- stereo ---
    // A camera renders stereo while a head-mounted display drives it (none
    // does in this build unless the host turns it on): both eyes in one
    // pass when the device renders single-pass stereo, else one render per
    // eye, the eye set before each.
    bool GetStereoEnabled() const { return m_StereoEnabled != 0; }
    bool IsStereoEnabled() const { return m_StereoEnabled != 0; }
    void SetStereoEnabled(bool enabled) { m_StereoEnabled = enabled ? 1 : 0; }
    // The eye a multi-pass stereo render draws (0 left, 1 right; -1 none:
    // single-pass or no stereo).
    int32_t GetStereoEye() const { return m_StereoEye; }
    void SetStereoEye(int32_t eye) { m_StereoEye = eye; }
    // An eye's view: set explicitly, else the camera's view moved by half
    // the stereo separation (the left eye sits to the camera's left); an
    // eye's projection: set explicitly, else the camera's.
    Matrix4x4f GetStereoViewMatrix(int32_t eye) const;
    Matrix4x4f GetStereoProjectionMatrix(int32_t eye) const;
    void SetStereoViewMatrix(int32_t eye, const Matrix4x4f& m);
    void SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& m);
    void ResetStereoMatrices()
    {
        m_ExplicitStereoView[0] = m_ExplicitStereoView[1] = m_ExplicitStereoProjection[0] =
            m_ExplicitStereoProjection[1] = 0;
    }
    // The temporary pool's stereo mode for this camera's render: 0 without
    // stereo, 2 for single-pass stereo, else 1.
    void SetTemporaryStereoMode() const;
    void UpdateVelocity();

    // The rectangle drawn into: the whole texture when the camera renders into
    // a texture that is neither its own target nor its first explicit buffer
    // (a stack's intermediate), else the pixel viewport.
    Rectf GetCameraTargetRect() const;

    // --- targets ---
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    // "m_TargetTexture" resolved to its render texture; none when it is not one.
    RenderTexture* ResolvedTargetTexture() const;
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // The lights of the culling results being rendered (null outside a
    // render, or when lighting culled none); the render loops light with them.
    const ActiveLights* GetCurrentActiveLights() const { return m_CurrentActiveLights; }
    // The culling results being rendered (null outside a render): the shadow
    // code culls each light's casters from them.
    const CameraCullingResults* GetCurrentCullingResults() const { return m_CurrentCullingResults; }
    // The camera's shadow-map cache (lighting makes it on first use; null
    // without lighting). Emptied when the camera releases its temporaries.
    void* GetShadowMapCache();
    // Renders into the texture's surfaces (created on the way), or into the
    // back buffer without one.
    void SetTargetBuffersFromTexture(RenderTexture* texture);
    void SetTargetBuffers(RenderTexture* texture, int32_t count, RenderSurfaceBase* const* colors,
                          RenderSurfaceBase* depth, RenderTexture* const* textures);
    int32_t GetTargetColorSurfaceCount() const { return m_TargetColorSurfaceCount; }
    RenderSurfaceBase* GetTargetColorSurface(int32_t index) const
    {
        return index >= 0 && index < 8 ? m_TargetColorSurfaces[index] : nullptr;
    }
    RenderSurfaceBase* GetTargetDepthSurface() const { return m_TargetDepthSurface; }
    RenderTexture* GetTargetBufferTexture(int32_t index) const
    {
        return index >= 0 && index < 8 ? m_TargetBufferTextures[index] : nullptr;
    }
    // Binds the current target texture's surfaces, else the explicit ones,
    // else the back buffer's; true when the first colour surface bound is a
    // back buffer.
    bool ApplyTargetBuffers();
    // The surface or texture is going away: cameras that use it let go of it.
    friend void CameraTargetReleaseCheck(RenderSurfaceBase* surface, RenderTexture* texture);
    friend void CameraTargetTextureReleaseCheck(RenderTexture* texture);

    // --- depth textures ---
    // Renders the depth texture the camera's mode and the frame ask for,
    // from the render's prepared nodes.
    void UpdateDepthTextures(const RenderNodeQueue& queue, ShaderPassContext& context, uint32_t renderFlags);
    void RenderDepthTexture(const RenderNodeQueue& queue, ShaderPassContext& context);
    void RenderDepthNormalsTexture(const RenderNodeQueue& queue, ShaderPassContext& context);
    void ReleaseDepthTextures();
    void ReleaseTemporaries();
    // With an enabled GUILayer on the game object: its elements, in the
    // culling mask, over the pixel viewport.
    void RenderGUILayer(ShaderPassContext& context);
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The render's motion-vector texture (borrowed from the temporary pool,
    // handed back with the other temporaries).
    RenderTexture* GetMotionVectorTexture() const { return m_MotionVectorTexture; }
    void SetMotionVectorTexture(RenderTexture* texture) { m_MotionVectorTexture = texture; }

    // --- conversions ---
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Vector3f ViewportToCameraPoint(const Vector3f& p) const;
    Ray ScreenPointToRay(float x, float y) const;
    float GetFarPlaneWorldWidth() const;
    // The corners (x, y), (x, y + h), (x + w, y + h), (x + w, y) of the
    // normalized rect at `distance` in front of the camera, in camera space
    // (z = distance). Eye 2 is the camera's own projection, 0 and 1 the
    // stereo eyes'. A degenerate projection gives zero corners.
    void CalculateFrustumCorners(const Rectf& rect, int32_t eye, float distance, Vector3f out[4]) const;

    // --- culling (camera culling) ---
    void Cull(CameraCullingResults& results, uint32_t extraFlags = 0);
    // On-demand culling: forced, so a disabled camera is culled too. A
    // replacement shader (none: the camera's own) goes into the results
    // with the id of its tag.
    void CullForScriptRender(Shader* replacementShader, const char* replacementTag, CameraCullingResults& results);
    void CustomCull(const CameraCullRequest& request, CameraCullingResults& results, bool sendPreCull);
    bool SendPreCull(const CameraCullRequest& request);
    int32_t GetRenderingPath() const;
    // Fills the results' culling parameters (and their LOD data).
    void PrepareCullingParameters(const CameraCullRequest& request, CameraCullingResults& results) const;
    // The camera's side of the record: far distance, flags, viewport, view
    // direction, planes and matrices, the shadow culling planes and the
    // per-layer distances.
    void FillCameraCullingRecord(const Matrix4x4f& cullingMatrix, SceneCullingParameters& parameters) const;
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& cullingMatrix, float& baseFarDistance,
                                bool forceFromTransform, float farPlane) const;

    // --- rendering ---
    // The render entry: messages, target and viewport, matrices, clear, render
    // nodes from the results, the perform-render function, post messages.
    void Render(CameraCullingResults& results, ShaderPassContext& context, const CameraRenderMatrices* matrices,
                uint32_t renderFlags, CameraPerformRenderFunction performRender);
    // Render with the camera's own matrices and the default perform-render function.
    void StandardRender(CameraCullingResults& results, uint32_t renderFlags = 0);
    // Device view and projection from the matrices, then the camera's shader
    // values; the temporary pool's stereo mode is 0 (none) after it.
    void SetupRender(ShaderPassContext& context, const CameraRenderMatrices& matrices);
    // Position, view and projection matrices, clip planes, the time values and
    // the projection, screen, depth-buffer and orthographic parameters, into
    // the device's builtin values; the reflection matrix into the context.
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderMatrices& matrices);
    // Binds the target (the back buffer without a target texture) and sets the
    // viewport; false when the target cannot be bound.
    bool ApplyTargetAndViewport();
    // The first camera of a stack drawing into an intermediate texture that
    // keeps what is under it (clear flags depth-only or nothing) starts from
    // its real target's pixels: they are copied over its pixel viewport into
    // the current (intermediate) target, which is bound again afterwards.
    void CopyTargetIntoIntermediate(ShaderPassContext& context);
    // By the clear flags: 1 and 2 clear all to the background (the sky is
    // drawn later by the render path), 3 depth and stencil, 4 nothing.
    // Clears the camera's rectangle as its clear flags say; `colourOnly`
    // leaves depth and stencil alone.
    void Clear(bool colourOnly = false);
    // Whether the camera clears with the skybox and the scene has one.
    bool ClearsToSkybox() const;
    // The render path's sky after its opaque objects, between the camera's
    // skybox events; nothing unless ClearsToSkybox.
    void RenderSkybox(ShaderPassContext& context, const RenderNodeQueue* commandBufferNodes);
    // "OnPostRender" and the scripts' after-render callback (unless the
    // render flags say the render sends no messages).
    void SendPostRender(uint32_t renderFlags);
    // The scene's additions over the drawn nodes, between the lens-flare
    // events: the flares, then "OnRenderObject".
    void RenderScene(ShaderPassContext& context);
    // The scripts' camera callbacks (Camera.onPreCull, onPreRender,
    // onPostRender), called with this camera once the scripts run.
    enum ScriptCameraCallback
    {
        kScriptCameraPreCull,
        kScriptCameraPreRender,
        kScriptCameraPostRender,
    };
    void CallScriptCameraCallback(ScriptCameraCallback which);
    static void DefaultPerformRender(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context);
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    // Cull and render now (a script's or another module's on-demand render),
    // disabled or not; the device's viewport, scissor and matrices come back
    // afterwards unless render flag bit 4 says not to. Replacement shaders
    // arrive with the render loops: a replacement only skips the messages.
    void ManualRender(uint32_t renderFlags, const void* replacementShader, const char* replacementTag,
                      CameraPerformRenderFunction performRender);
    void ManualRenderDefault(uint32_t renderFlags, const void* replacementShader, const char* replacementTag)
    {
        ManualRender(renderFlags, replacementShader, replacementTag, &DefaultPerformRender);
    }
    // The camera alone handed to the graphics settings' render pipeline
    // asset, which draws it (ManualRender and the cube faces go this way
    // while one is named); `callback` and `userData` travel with the context.
    void RenderWithCustomPipeline(ShaderPassContext& context, uint32_t renderFlags,
                                  void (*callback)(Camera& camera, void* userData), void* userData);

    // --- cube maps ---
    // Renders the faces of `faceMask` (bit i: face i) from the camera's
    // position into a readable Cubemap or a cube RenderTexture, at
    // `renderScale` times the face size. False, with an error, for any other
    // target; the camera's settings are as before afterwards.
    bool RenderToCubemap(Texture* target, uint32_t faceMask, int32_t renderScale = 1);
    // The camera's kind: 1 game, 16 the reflection probes' capture camera.
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }

    // --- manager membership ---
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void CalculateWorldToCameraMatrix() const;
    void SetProjectionDirty()
    {
        m_DirtyProjectionMatrix = 1;
        m_DirtyUnmodifiedProjectionMatrix = 1;
    }
    void ResetViewProjectionHistory();
    void CopyTransparencySortFromGraphicsSettings();

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_UnmodifiedProjectionMatrix;
    float m_FieldOfView = 60.0f;
    float m_LastFieldOfView = 0.0f;
    mutable Matrix4x4f m_CullingMatrix;
    InstanceID m_TargetTexture = 0;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    InstanceID m_ReplacementShader = 0;
    CoreString m_ReplacementTag;
    uint32_t m_ClearFlags = kCameraClearSkybox;
    int32_t m_OpaqueSortMode = kOpaqueSortDefault;
    uint8_t m_ClearStencilAfterLightingPass = 0;
    uint8_t m_ExplicitNonJitteredProjection = 0;
    uint8_t m_UseJitteredProjectionForTransparent = 1;
    Matrix4x4f m_NonJitteredProjectionMatrix;
    ColorRGBAf m_BackGroundColor = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    Rectf m_NormalizedViewPortRect = {0, 0, 0, 0};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    SceneRecord* m_CullingScene = nullptr;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = {0, 0, 0};
    Vector3f m_LastPosition = {0, 0, 0};
    float m_OrthographicSize = 5.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = -1;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = {0, 0, 1};
    uint8_t m_TransparencySortFromGraphicsSettings = 1;
    int32_t m_DepthTextureMode = 0;
    mutable uint8_t m_DirtyProjectionMatrix = 1;
    mutable uint8_t m_DirtyUnmodifiedProjectionMatrix = 1;
    uint8_t m_ImplicitWorldToCameraMatrix = 1;
    uint8_t m_ImplicitProjectionMatrix = 1;
    uint8_t m_ImplicitUnmodifiedProjectionMatrix = 1;
    uint8_t m_ImplicitCullingMatrix = 1;
    uint8_t m_ImplicitAspect = 1;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    uint8_t m_UseLayerCullSpherical = 0;
    bool m_HDR = true;
    bool m_AllowMSAA = true;
    bool m_ForceIntoRT = false;
    // The render loop of this camera; its context lives for one render.
    RenderLoop* m_RenderLoop = nullptr;
    void LeaveCameraList();
    // In the list of all cameras: the clean-up leaves it on the main thread,
    // so a destructor run on the batch-delete thread touches no shared list.
    bool m_InCameraList = false;
    float m_StereoSeparation = 0.022f;
    uint8_t m_StereoEnabled = 0;
    int32_t m_StereoEye = -1;
    uint8_t m_ExplicitStereoView[2] = {0, 0};
    uint8_t m_ExplicitStereoProjection[2] = {0, 0};
    Matrix4x4f m_StereoView[2];
    Matrix4x4f m_StereoProjection[2];
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = 1;
    uint8_t m_TargetIsHDR = 0; // the current target has a floating-point format
    uint8_t m_IsRendering = 0;
    uint8_t m_IsStandardRendering = 0;
    uint8_t m_IsCulling = 0;
    uint8_t m_HasStoredProjection = 0;
    uint8_t m_UseExplicitDepthSurface = 0;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    const ActiveLights* m_CurrentActiveLights = nullptr;
    const CameraCullingResults* m_CurrentCullingResults = nullptr;
    void* m_ShadowMapCache = nullptr;
    RenderSurfaceBase* m_TargetColorSurfaces[8] = {};
    int32_t m_TargetColorSurfaceCount = 1;
    RenderSurfaceBase* m_TargetDepthSurface = nullptr;
    RenderTexture* m_TargetBufferTextures[8] = {};
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_MotionVectorTexture = nullptr;
    Matrix4x4f m_PreviousViewProjection;
    Matrix4x4f m_CurrentViewProjection;
    Matrix4x4f m_StereoPreviousViewProjection[2];
    Matrix4x4f m_StereoCurrentViewProjection[2];
    Matrix4x4f m_StoredProjectionMatrix;
};

// The six planes of a column-major matrix (left, right, bottom, top, near, far), normalised.
void ExtractFrustumPlanesFromMatrix(const Matrix4x4f& m, Plane planes[6]);

// Whether the camera renders in stereo: shadow maps rendered during its
// render are fitted to the render's combined view rather than an eye's.
bool CameraIsStereo(const Camera& camera);

void CameraTargetReleaseCheck(RenderSurfaceBase* surface, RenderTexture* texture);
void CameraTargetTextureReleaseCheck(RenderTexture* texture);

// Every constructed camera (the render-texture release checks walk it).
size_t GetAllCamerasCount();
Camera* GetAllCamerasAt(size_t index);

// Native messages of the camera unit.
extern MessageDescriptor kPreCull;    // "OnPreCull"
extern MessageDescriptor kPreRender;  // "OnPreRender"
extern MessageDescriptor kPostRender; // "OnPostRender"
