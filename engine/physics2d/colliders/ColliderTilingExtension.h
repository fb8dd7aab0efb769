#pragma once
// ColliderTilingExtension: the part of a box collider that follows the tiling
// of the sprite renderer on its game object. It keeps the latest tiling
// description, tells its owner when it changed, and, while automatic tiling is
// on and the sprite is drawn sliced or tiled, has the outline made from that
// description instead of a plain box.
//
// The sprite side reaches in through registration: the renderer sends
// "OnSpriteTilingPropertyChange" with its description, and the sprite module
// registers the accessors and the outline generator below.
#include <cmath>
#include <cstdint>

#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/MessageDispatcher.h"

class GameObject;
class Polygon2D;
struct AABB;

// The sprite renderer's tiling description as the collider keeps it (memory
// order; the stored order is in Transfer).
struct SpriteTilingProperty
{
    Vector4f border;
    Vector2f pivot;
    Vector2f oldSize;
    Vector2f newSize;
    int32_t drawMode = 0; // 0 simple (no tiling), 1 sliced, otherwise tiled
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot", 0x200000);
        transfer.Transfer(oldSize, "oldSize", 0x200000);
        transfer.Transfer(newSize, "newSize", 0x200000);
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }
    // The ten floats, the draw mode and the tile mode equal, the thresholds
    // within 1e-6.
    bool operator==(const SpriteTilingProperty& o) const;
    bool operator!=(const SpriteTilingProperty& o) const { return !(*this == o); }
};

// What the sprite module provides, registered when it starts; each may be null.
struct SpriteTilingServices
{
    // The renderer's current tiling description; false without a sprite renderer.
    bool (*getTilingProperty)(GameObject& go, SpriteTilingProperty& out) = nullptr;
    // The sprite renderer's local bounds; false without one.
    bool (*getSpriteBounds)(GameObject& go, AABB& out) = nullptr;
    // The renderer's local bounds for a game object without a sprite renderer;
    // false when it has no renderer or they are empty.
    bool (*getRendererBounds)(GameObject& go, AABB& out) = nullptr;
    // Fills `out` with one four-point path per piece of the sliced or tiled
    // sprite, for the box between the two corners; leaves it as it was when
    // nothing applies. Runs to completion before it returns.
    void (*generateOutline)(const SpriteTilingProperty& property, const Vector2f& boxMin, const Vector2f& boxMax,
                            Polygon2D& out, float tolerance) = nullptr;
};
void SetSpriteTilingServices(const SpriteTilingServices& services);
const SpriteTilingServices& GetSpriteTilingServices();

// "OnSpriteTilingPropertyChange": sent by a sprite renderer to the other
// components of its game object, with a SpriteTilingProperty pointer.
extern MessageDescriptor kSpriteTilingPropertyChange;
extern const TypeRecord kTypeRecordSpriteTilingProperty;

class ColliderTilingExtension
{
public:
    ColliderTilingExtension() = default;
    virtual ~ColliderTilingExtension() = default;
    // Automatic tiling off; the property stays as it is.
    virtual void ResetTiling() { m_AutoTiling = false; }
    // The owner rebuilds its shape.
    virtual void OnTilingChanged() = 0;

    // A differing property is stored and the owner told; none turns tiling off
    // ("drawMode" 0) and always tells the owner; an equal one changes nothing.
    void SetTilingProperty(const SpriteTilingProperty* property);
    // Takes the renderer's current property when it differs, without telling the owner.
    void RefreshTilingFromRenderer(GameObject& go);
    // The sprite renderer's local bounds, else the renderer's when not empty.
    static bool GetSpriteBounds(GameObject& go, AABB& out);
    bool IsTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }

    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling = false;
};
