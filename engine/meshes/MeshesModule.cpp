#include "engine/meshes/MeshesModule.h"

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/terrain/TerrainPieces.h"

void RegisterMeshesModule()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // The classes register themselves with the object system when linked
    // (MeshTransfer.cpp); calling this links them.
    void (*volatile linked)() = &RegisterMeshClasses;
    (void)linked;
    void (*volatile terrain)() = &LinkTerrainPieces;
    (void)terrain;
    GetEngineEventCallbacks().graphicsDeviceCreated().Register(&CreateRegisteredVertexFormats);
}
