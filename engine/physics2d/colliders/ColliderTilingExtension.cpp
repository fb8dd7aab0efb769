/*
 * Caches the sprite's tiling description inside a collider and answers renderer queries through
 * one shared table of function pointers, which SetSpriteTilingServices replaces whole; before that
 * call the pointers are null and the queries find nothing.
 */
#include "engine/physics2d/colliders/ColliderTilingExtension.h"

#include "engine/objects/ClassIDs.h"

namespace
{
SpriteTilingServices s_Services;
}

// A value type that is not an object: the message carries a pointer to it.
const TypeRecord kTypeRecordSpriteTilingProperty = {nullptr, nullptr, "SpriteTilingProperty", "", -1, 8};
MessageDescriptor kSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", 0, &kTypeRecordSpriteTilingProperty);

void SetSpriteTilingServices(const SpriteTilingServices& services)
{
    s_Services = services;
}

const SpriteTilingServices& GetSpriteTilingServices()
{
    return s_Services;
}

void ColliderTilingExtension::SetTilingProperty(const SpriteTilingProperty* property)
{
    if (property)
    {
        if (*property == m_SpriteTilingProperty)
            return;
        m_SpriteTilingProperty = *property;
    }
    else
    {
        // Only drawMode is cleared and the other fields keep their last values; that is enough to
        // make IsTilingActive false.
        m_SpriteTilingProperty.drawMode = 0;
    }
    OnTilingChanged();
}

void ColliderTilingExtension::RefreshTilingFromRenderer(GameObject& go)
{
    SpriteTilingProperty current;
    // A null accessor or a false result leaves the stored description untouched.
    if (s_Services.getTilingProperty && s_Services.getTilingProperty(go, current) && current != m_SpriteTilingProperty)
        m_SpriteTilingProperty = current;
}

bool ColliderTilingExtension::GetSpriteBounds(GameObject& go, AABB& out)
{
    if (s_Services.getSpriteBounds && s_Services.getSpriteBounds(go, out))
        return true;
    return s_Services.getRendererBounds && s_Services.getRendererBounds(go, out);
}
