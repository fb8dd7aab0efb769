// Sections: messages, property names, cell swizzles, start-up and shut-down.
#include "engine/meshes/terrain/TerrainPieces.h"

#include <new>
#include <utility>

#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"

// ---------------------------------------------------------------- messages

MessageDescriptor kTerrainChanged("OnTerrainChanged", kMessageSendToScripts, &kTypeRecordInt, "TerrainChangedFlags");
MessageDescriptor kTilemapChanged("OnTilemapChanged", 0);
MessageDescriptor kTilemapTilePreChange("kOnTilemapTilePreChange", 0);
MessageDescriptor kTilemapTileChanged("kOnTilemapTileChanged", 0);

// ---------------------------------------------------------------- property names

const TerrainPropertyNames& GetTerrainPropertyNames()
{
    // Built on the first call, not during static initialisation, and C++ makes that first
    // construction safe when threads race to it. Later calls return the same object.
    static const TerrainPropertyNames s_Names;
    return s_Names;
}

// ---------------------------------------------------------------- cell swizzles

const Matrix4x4f& GetTilemapCellSwizzle(int32_t index)
{
    // Column by column; each fourth column is (0, 0, 0, 1).
    static const Matrix4x4f kSwizzles[6] = {
        Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
        Matrix4x4f(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1),
        Matrix4x4f(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1),
        Matrix4x4f(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1),
        Matrix4x4f(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1),
        Matrix4x4f(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1),
    };
    // An index outside 0 to 5 gets entry 0, the identity, so the table is never read out of
    // bounds. Entry 1 takes (1, 2, 3) to (1, -3, 2): its columns send y to z and z to negative y.
    return kSwizzles[index >= 0 && index < 6 ? index : 0];
}

// ---------------------------------------------------------------- start-up and shut-down

namespace
{
constexpr int32_t kTableSize = 16;
FixedSizePool* s_NodeRendererPool = nullptr;
TerrainTableRecord* s_Table = nullptr;

void CreateNodeRendererPool(void*)
{
    // A pool that already exists is kept, so a repeated call neither leaks it nor invalidates
    // pointers to it.
    if (s_NodeRendererPool == nullptr)
        s_NodeRendererPool =
            NewWithLabel(FixedSizePool, kMemTerrain, kMemTerrain, false, "QuadTreeNodeRenderer", 64, 16 * 1024, 16);
}

void DestroyNodeRendererPool(void*)
{
    // The exchange clears the pointer before the pool is deleted, so the getter answers null from
    // then on and a later start-up can build a new pool.
    if (s_NodeRendererPool != nullptr)
        DeleteWithLabel(std::exchange(s_NodeRendererPool, nullptr), kMemTerrain);
}

void CreateTable(void*)
{
    if (s_Table == nullptr)
    {
        // The allocation gives raw memory, so the loop below constructs each record in place.
        // DestroyTable relies on this: a record nobody filled must hold a null data pointer, not
        // garbage.
        s_Table = static_cast<TerrainTableRecord*>(ORVEX_MALLOC(kMemDefault, sizeof(TerrainTableRecord) * kTableSize));
        for (int32_t i = 0; i < kTableSize; ++i)
            new (&s_Table[i]) TerrainTableRecord();
    }
}

void DestroyTable(void*)
{
    if (s_Table == nullptr)
        return;
    // The records' blocks go before the table, which holds the pointers to them. Whoever fills a
    // record must allocate its data under kMemVertexData, the label used here.
    for (int32_t i = 0; i < kTableSize; ++i)
        ORVEX_FREE(kMemVertexData, s_Table[i].data);
    ORVEX_FREE(kMemDefault, std::exchange(s_Table, nullptr));
}

// These static objects hand each create and destroy pair to the runtime during static
// initialisation, so nothing in this file calls the four functions directly.
RegisterRuntimeInitializeAndCleanup s_NodeRendererPoolRegistration(&CreateNodeRendererPool, &DestroyNodeRendererPool,
                                                                   -1);
RegisterRuntimeInitializeAndCleanup s_TableRegistration(&CreateTable, &DestroyTable, 0);
} // namespace

FixedSizePool* GetQuadTreeNodeRendererPool()
{
    // Null before start-up and after shut-down, so callers must not keep the pointer across
    // shut-down.
    return s_NodeRendererPool;
}

TerrainTableRecord* GetTerrainTable()
{
    return s_Table;
}

// A linker may leave out a static library's object file that nothing refers to, and its static
// registrations with it; a call to this empty function prevents that.
void LinkTerrainPieces() {}
