// The sprite side of box colliders that follow a sliced or tiled sprite: the
// renderer's tiling and bounds, and the tiled outline, handed to the collider
// through its tiling services.
#include "engine/core/jobs/JobSystem.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/GameObject.h"
#include "engine/physics2d/colliders/ColliderTilingExtension.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/TiledColliderOutline.h"

namespace
{
bool GetTilingProperty(GameObject& go, SpriteTilingProperty& out)
{
    SpriteRenderer* renderer = go.QueryComponent<SpriteRenderer>();
    if (!renderer)
        return false;
    out = renderer->GetTilingProperty();
    return true;
}

bool GetSpriteBounds(GameObject& go, AABB& out)
{
    SpriteRenderer* renderer = go.QueryComponent<SpriteRenderer>();
    if (!renderer)
        return false;
    out = renderer->GetLocalBounds(renderer->GetDrawMode());
    return true;
}

// Without a sprite renderer: the stored local bounds of the game object's
// renderer, when it has one whose bounds are not the empty box.
bool GetRendererLocalBounds(GameObject& go, AABB& out)
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    if (!renderer)
        return false;
    const AABB local = renderer->GetLocalAABB();
    const AABB empty;
    if (local.m_Center == empty.m_Center && local.m_Extent == empty.m_Extent)
        return false;
    out = local;
    return true;
}

void GenerateOutline(const SpriteTilingProperty& property, const Vector2f& boxMin, const Vector2f& boxMax,
                     Polygon2D& out, float tolerance)
{
    JobTicket fence;
    const Vector2f corners[2] = {boxMin, boxMax};
    ScheduleTiledColliderOutline(fence, property, corners, out, tolerance);
    WaitForJobTicket(fence);
}
} // namespace

void RegisterSpriteTilingServices()
{
    SpriteTilingServices services = GetSpriteTilingServices();
    services.getTilingProperty = &GetTilingProperty;
    services.getSpriteBounds = &GetSpriteBounds;
    services.getRendererBounds = &GetRendererLocalBounds;
    services.generateOutline = &GenerateOutline;
    SetSpriteTilingServices(services);
}
