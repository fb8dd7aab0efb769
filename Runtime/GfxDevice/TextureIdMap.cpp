/*
 * Keeps one process-wide table from positive texture ids to native texture values, built on first
 * use and reached through State(). Changes take the lock for writing, while lookups share it. Ids
 * of zero or below are turned away before the lock is taken, which also keeps the map's two marker
 * keys from being used as ids.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "engine/core/containers/HashMap.h"
#include "engine/core/threads/ReadWriteSpinLock.h"

namespace
{
using Map = HashMap<int32_t, uintptr_t>;
// Ids are positive; these two never name a texture.
constexpr int32_t kEmptyKey = -1;
constexpr int32_t kDeletedKey = -2;

struct IdMap
{
    ReadWriteSpinLock lock;
    Map map{kEmptyKey, kDeletedKey, kMemGfxDevice};
};

IdMap& State()
{
    static IdMap s_Map;
    return s_Map;
}
} // namespace

namespace TextureIdMap
{
void Initialize()
{
    IdMap& m = State();
    m.lock.WriteLock();
    m.map.Clear();
    m.lock.WriteUnlock();
}

void Uninitialize()
{
    Initialize();
}

void UpdateTexture(TextureID id, uintptr_t nativeTexture)
{
    if (id.m_ID <= 0)
        return;
    IdMap& m = State();
    m.lock.WriteLock();
    m.map[id.m_ID] = nativeTexture;
    m.lock.WriteUnlock();
}

bool Remove(TextureID id)
{
    // The map's two marker keys are not ids: nothing to remove under them.
    if (id.m_ID <= 0)
        return false;
    IdMap& m = State();
    m.lock.WriteLock();
    const bool present = m.map.Erase(id.m_ID);
    m.lock.WriteUnlock();
    return present;
}

uintptr_t QueryNativeTexture(TextureID id)
{
    if (id.m_ID <= 0)
        return 0;
    IdMap& m = State();
    m.lock.ReadLock();
    auto it = m.map.Find(id.m_ID);
    // The value is copied out under the lock, because a writer may change the map as soon as it is
    // released.
    const uintptr_t result = it != m.map.end() ? it->second : 0;
    m.lock.ReadUnlock();
    return result;
}
} // namespace TextureIdMap
