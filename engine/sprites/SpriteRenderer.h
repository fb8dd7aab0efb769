#pragma once
// SpriteRenderer: the component that draws a sprite in the scene. Simple mode
// draws the sprite's own mesh; sliced and tiled modes draw geometry the
// renderer generates into a render data of its own, in a job on its ticket.
// It tints with a colour, mirrors on either axis and can be held inside or
// outside the screen areas masks have marked in the stencil buffer.
#include <cstdint>

#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ClassIDs.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteTilingProperty.h"

class GfxDevice;
struct DeviceStencilState;
struct RenderNodePrepareContext;

class SpriteRenderer final : public Renderer, public SpriteUser
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_SpriteRenderer;
    static constexpr int kStoredVersion = 1;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    // --- Object overrides ---
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CleanupBeforeDestroy() override;
    // The reset run for a newly added component: one slot with the default 2D material.
    void ResetForNewComponent() override;

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    // Look-ahead for node preparation, which walks renderers created one by
    // one all over the heap. The caller has asked for the renderer part's
    // lines earlier; stage 0 then asks for the rest of the renderer and for
    // the property sheet, stage 1 (a few renderers later) for the game object.
    void PrefetchForNode(int stage) const;

    // --- SpriteUser ---
    void OnSpriteDestroyed() override { m_CachedSprite = nullptr; }
    void OnSpriteChanged() override;
    void ReattachToSprite() override { ReattachToSprite(true); }
    void ReattachToSprite(bool recomputeBounds);

    void SetSprite(InstanceID sprite);
    InstanceID GetSpriteID() const { return m_Sprite; }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t mode);
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(int32_t mode);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }

    // Readiness for drawing: checkOnly answers whether a job may draw it now;
    // otherwise the render data in use is made ready (main thread).
    bool PrepareForRender(bool checkOnly);
    // The render data to draw, none without a sprite.
    SpriteRenderData* GetRenderDataForDraw();
    const SpriteRenderData& GetOwnRenderData() const { return *m_OwnRenderData; }
    AABB GetLocalBounds(int32_t drawMode) const;
    void UpdateMaterialProperties();
    void UpdateRenderData(bool drawModeChanged);
    SpriteTilingProperty GetTilingProperty() const;
    bool HasPendingGeneration() const { return !m_GenerationJob.IsEmpty(); }

    static void InitializeClass();
    static void StartModule();
    static void CleanupClass();

private:
    void KeepOnScreenSize();
    void SendTilingMessage();

    Sprite* m_CachedSprite = nullptr;
    InstanceID m_Sprite = 0;
    ColorRGBAf m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = 0;
    JobTicket m_GenerationJob;
    SpriteRenderData* m_OwnRenderData = nullptr;
    Vector2f m_Size{1, 1};
    int32_t m_DrawMode = 0;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_LastDrawMode = 0;
    bool m_WasSpriteAssigned = false;
};

// The 32-bit vertex colour the sprite draw paths bake into vertices: sRGB
// converted to linear first when the project renders in linear space.
uint32_t ColorToVertexColor32(const ColorRGBAf& color);
// The same with the colour space asked once by the caller (`linear`: the
// project renders in linear space), for loops over many sprites and for jobs.
uint32_t ColorToVertexColor32(const ColorRGBAf& color, bool linear);
// The device stencil state of a mask interaction (0 none, 1 inside, 2 outside); null for other values.
const DeviceStencilState* CreateMaskInteractionStencilState(int32_t index);
const DeviceStencilState* GetMaskInteractionStencilState(int32_t index);
void SetMaskInteractionStencilState(GfxDevice& device, const DeviceStencilState* state);
// Index of the static sprite vertex format for a channel mask (0, 2, 4 or 6).
int SelectSpriteVertexFormat(uint32_t channelMask);
// Render data of every live sprite renderer (sliced and tiled geometry).
size_t GetSpriteRendererRenderDataCount();
