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
#include "engine/sprites/SpriteTilingProperty.h"

class GameObject;
class Polygon2D;
struct AABB;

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
