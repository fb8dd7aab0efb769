#include "engine/meshes/MeshesModule.h"

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"

// Defined with the object system's own class registration.
void AddNativeClassRegistration(void (*registerClasses)());

void RegisterMeshesModule()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    AddNativeClassRegistration(&RegisterMeshClasses);
    GetEngineEventCallbacks().graphicsDeviceCreated().Register(&CreateRegisteredVertexFormats);
}
