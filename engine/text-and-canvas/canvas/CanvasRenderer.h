#pragma once
// UI::CanvasRenderer: how one UI element hands its mesh, materials, textures,
// colour and clip rectangle to the canvas that draws it. It draws nothing: it
// records what changed as dirty bits, asks the canvas manager to sync it
// before the canvas's next build, and the sync writes the changes into the
// element's record.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/Component.h"
#include "engine/objects/persistence/TransferDeclarations.h"
#include "engine/text-and-canvas/canvas/CanvasElementList.h"
#include "engine/textures/Texture.h"

class Mesh;
struct SharedMeshData;

namespace UI
{
class Canvas;

enum CanvasRendererDirty : uint16_t
{
    kDirtyCanvasBounds = 0x001,
    kDirtyMatrix = 0x002,
    kDirtyLocalBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipping = 0x010,
    kDirtyMesh = 0x020,
    kDirtyColor = 0x040,
    kDirtyAlpha = 0x080,
    kDirtyIndex = 0x100,
    kDirtyCull = 0x200,
    kDirtyForce = 0x400,
    kDirtyRebuild = 0x800
};

constexpr int kMaxCanvasMaterials = 8;

// What a sync has written for the element: the part of its element record
// that the renderer itself owns.
struct CanvasElementState
{
    ColorRGBA color{1, 1, 1, 1};
    float inheritedAlpha = 1.0f;
    bool cull = false;
    bool rectClipping = false;
    Rectf clipRect{0, 0, 0, 0};
    MinMaxBounds localBounds;
    int32_t materialCount = 0;
    int32_t materials[kMaxCanvasMaterials] = {};
    TextureID mainTexture{};
    TextureID alphaTexture{};
    int32_t subMeshCount = 0;
};

class CanvasRenderer : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasRenderer, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_CanvasRenderer;
    // The stored form is the component part only.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A renderer whose object goes inactive leaves its canvas's element list
    // (the canvas lists only active objects, and its element is not synced
    // while inactive, so its last mesh would go on being drawn).
    void Deactivate(DeactivateKind kind) override;
    void CleanupBeforeDestroy() override;
    // The canvas that lists the renderer lists its elements again.
    void CheckConsistency() override;

    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool GetRectClipping() const { return m_RectClipping; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void SetMaterialCount(int32_t count);
    int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    // Instance id 0 is no material; false (with an error) for a bad index.
    bool SetMaterial(InstanceID material, int32_t index);
    InstanceID GetMaterial(int32_t index) const;
    void SetPopMaterialCount(int32_t count);
    int32_t GetPopMaterialCount() const { return int32_t(m_PopMaterials.size()); }
    bool SetPopMaterial(InstanceID material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    const MinMaxBounds& GetLocalBounds() const { return m_LocalBounds; }
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }
    void Clear();

    uint16_t GetDirtyBits() const { return m_Dirty; }
    // Collects the pending moves, then whether a move or new bounds wait to be written.
    bool HasMoved();
    // Marks bits and asks the canvas manager for a sync when the canvas is active.
    void MarkDirty(uint16_t bits);
    void SetCanvas(Canvas* canvas);
    Canvas* GetCanvas() const { return m_Canvas; }
    // Applies the pending bits to the element state and clears them.
    void Sync();
    const CanvasElementState& GetElementState() const { return m_State; }
    int32_t GetVertexShare() const { return m_VertexShare; }
    int32_t GetIndexShare() const { return m_IndexShare; }

    // Appends a fresh record (the pop record when `pop`) to the list and marks
    // everything but force, so the next sync writes the whole record.
    void AppendToElementList(CanvasSourceData& source, bool pop);
    const CanvasLinkSlot& GetMainLink() const { return m_MainLink; }
    const CanvasLinkSlot& GetPopLink() const { return m_PopLink; }
    // The element's game object or one above it got another parent: the
    // renderer finds its canvas again, and both the canvas it left and the
    // one it joined list their elements again.
    void HandleParentingChange();
    // Joins or leaves its transform's change systems (joining marks the
    // matrix, force and rebuild bits).
    void SetChangeSystemsInterest(bool interested);
    // The renderer's number in drawing order; -1 before its canvas lists it.
    int32_t GetAbsoluteDepth() const { return m_MainLink.source ? m_MainLink.absoluteDepth : -1; }

private:
    void UpdateShares();
    void DropMesh();
    void WriteRecord(CanvasLinkSlot& link, bool pop, uint16_t bits);
    void Unlink();

    ColorRGBA m_Color{1, 1, 1, 1};
    SharedMeshData* m_MeshData = nullptr;
    MinMaxBounds m_LocalBounds;
    dynamic_array<int32_t> m_Materials = dynamic_array<int32_t>(kMemCanvas);
    dynamic_array<int32_t> m_PopMaterials = dynamic_array<int32_t>(kMemCanvas);
    TextureID m_MainTexture{};
    TextureID m_AlphaTexture{};
    float m_TexelSize[4] = {0, 0, 0, 0};
    bool m_AlphaOnlyTexture = false;
    // Interested in the three change systems of its transform.
    bool m_Registered = false;
    uint16_t m_Dirty = 0;
    bool m_Cull = false;
    bool m_RectClipping = false;
    Rectf m_ClipRect{0, 0, 0, 0};
    int32_t m_HasPopInstruction = 0;
    Canvas* m_Canvas = nullptr;
    // The canvas's id, to tell whether m_Canvas still stands when a hierarchy
    // is destroyed canvas first.
    InstanceID m_CanvasInstanceID = 0;
    int32_t m_VertexShare = 0;
    int32_t m_IndexShare = 0;
    CanvasElementState m_State;
    CanvasLinkSlot m_MainLink;
    CanvasLinkSlot m_PopLink;
};

// Marks every listed element that moved since the last call (its matrix,
// bounds and clip state are written again at its next sync).
void CollectCanvasRendererMoves();
} // namespace UI
