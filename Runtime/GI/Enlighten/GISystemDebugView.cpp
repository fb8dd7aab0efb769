/*
 * Keeps the one debug record from runtime start to cleanup and turns it into an overlay after a
 * camera has drawn. A draw steps the record to another renderer if its period has passed, resolves
 * the target, refreshes the texture if its key moved, then draws bounds and texture. The record
 * holds instance ids, not pointers, so target and texture are looked up again before use and may
 * turn out to be gone.
 */
#include "Runtime/GI/Enlighten/GISystemDebugView.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugVisualisation.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/time/EngineClock.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/textures/Texture2D.h"

namespace
{
GIDebugViewRecord* s_Record = nullptr;

void CreateRecord(void*)
{
    if (s_Record == nullptr)
        s_Record = NewWithLabel(GIDebugViewRecord, kMemGI);
}

void DestroyRecord(void*)
{
    if (s_Record)
    {
        if (auto* texture = dynamic_object_cast<Texture2D>(InstanceIDToObject(s_Record->texture)))
            DestroyObjectWithChecks(texture);
        DeleteWithLabel(s_Record, kMemGI);
    }
    s_Record = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_Registration(&CreateRecord, &DestroyRecord);
} // namespace

bool HasGIDebugView()
{
    return s_Record != nullptr;
}

GIDebugViewRecord* GetGIDebugView()
{
    return s_Record;
}

void StepGIDebugView(GIDebugViewRecord& record)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int32_t n = int32_t(mapping.m_Renderers.size());
    if (n == 0)
        return;
    // Wraps into 0..n-1 even when the stored index is negative or the list has shrunk: with n = 3,
    // index 2 gives 0 and index -5 gives 2.
    record.index = ((record.index + 1) % n + n) % n;
    const EnlightenRendererInformation& info = mapping.m_Renderers[size_t(record.index)];
    record.target = info.renderer;
    if (info.systemId >= 0 && size_t(info.systemId) < mapping.m_Systems.size())
        record.system = mapping.m_Systems[size_t(info.systemId)].inputSystemHash;
}

bool RefreshGIDebugView(GIDebugViewRecord& record)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return false;
    uint64_t a = record.system.hashData.u64[0], b = record.system.hashData.u64[1];
    SpookyHash::Hash128(&record.textureKind, 4, &a, &b);
    // Kinds 1 and 2 follow the albedo version, the rest the output version. It is chained after
    // the system and the kind, so a change in any of the three moves the key.
    const int32_t version =
        record.textureKind == 1 || record.textureKind == 2 ? manager->GetAlbedoVersion() : manager->GetOutputVersion();
    SpookyHash::Hash128(&version, 4, &a, &b);
    const Hash128 key(a, b);
    if (key == record.versionKey)
        return false;
    if (auto* old = dynamic_object_cast<Texture2D>(InstanceIDToObject(record.texture)))
        DestroyObjectWithChecks(old);
    Texture2D* built = manager->BuildSystemDebugTexture(record.system, record.textureKind);
    record.texture = built ? built->GetInstanceID() : 0;
    // Stored even when the build returned null, so a failed build is not tried again until the key
    // changes.
    record.versionKey = key;
    return true;
}

void DrawGIDebugView(GIDebugViewRecord& record)
{
    if (GetEnlightenRuntimeManager() == nullptr)
        return;
    // A cycle of 0x0001 steps; 0x0000 and 0x0101 do not.
    if ((record.cycle & 0xFF) != 0 && (record.cycle >> 8) == 0 && ReadEngineClock() > record.nextStepTime)
    {
        // Counted from now, so a long gap between draws leads to one step, not a burst.
        record.nextStepTime = ReadEngineClock() + record.period;
        StepGIDebugView(record);
    }
    auto* target = dynamic_object_cast<Renderer>(InstanceIDToObject(record.target));
    if (target == nullptr)
        return;
    RefreshGIDebugView(record);
    auto* texture = dynamic_object_cast<Texture2D>(InstanceIDToObject(record.texture));
    if (texture == nullptr)
        return;
    // The texture is kept for later draws, so its own filter mode is put back afterwards.
    const int32_t filter = texture->GetSettings().m_FilterMode;
    texture->SetFilterMode(record.filterMode);
    DrawGIDebugBounds(target->GetTransformInfo().worldAABB);
    DrawGIDebugTexture(texture, 1, target, record.textureKind, 1.0f);
    texture->SetFilterMode(filter);
}
