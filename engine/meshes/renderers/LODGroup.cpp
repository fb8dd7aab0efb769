/*
 * Keeps the two-way link between a group and its renderers: levels list instance ids, the cached
 * list holds raw pointers, and each linked renderer points back at the group. Index changes and
 * destruction walk the cached list, while the level mask is worked out from the ids on request.
 */
#include "engine/meshes/renderers/LODGroup.h"

#include "engine/meshes/renderers/Renderer.h"

LODGroup::~LODGroup()
{
    while (!m_CachedRenderers.empty())
    {
        Renderer* r = m_CachedRenderers.back();
        m_CachedRenderers.pop_back();
        r->SetLODGroup(nullptr);
    }
}

void LODGroup::AddRendererToLevel(int32_t level, Renderer& renderer)
{
    if (level < 0 || size_t(level) >= m_LODs.size())
        return;
    m_LODs[size_t(level)].renderers.push_back(renderer.GetInstanceID());
    bool cached = false;
    for (Renderer* r : m_CachedRenderers)
        cached = cached || r == &renderer;
    if (!cached)
        m_CachedRenderers.push_back(&renderer);
    renderer.SetLODGroup(this);
}

void LODGroup::GetRendererLODMask(const Renderer& renderer, int32_t* index, uint8_t* mask) const
{
    const InstanceID id = renderer.GetInstanceID();
    uint8_t bits = 0;
    // A renderer listed in levels 0 and 2 gets mask 1 | 4 = 5; the mask has eight bits, so levels
    // past 7 add nothing.
    for (size_t level = 0; level < m_LODs.size() && level < 8; ++level)
        for (InstanceID listed : m_LODs[level].renderers)
            if (listed == id)
                bits = uint8_t(bits | (1u << level));
    *index = m_LODGroupIndex;
    *mask = bits;
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
        if (m_CachedRenderers[i] == &renderer)
        {
            m_CachedRenderers[i] = m_CachedRenderers.back();
            m_CachedRenderers.pop_back();
            return;
        }
}

void LODGroup::SetLODGroupIndex(int32_t index)
{
    m_LODGroupIndex = index;
    for (Renderer* r : m_CachedRenderers)
        r->UpdateLODGroupInScene();
}
