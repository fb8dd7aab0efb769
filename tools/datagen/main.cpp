// datagen DESCRIPTION BUNDLE-DIR: writes the bundle a JSON description
// describes (format: README, "Bundle descriptions"). The scripts' metadata
// file comes from this program's own registry: it links the same script
// assemblies as the player.
#include <cstdio>

#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GI/GIModule.h"
#include "engine/animation/animator/Animator.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/loading/PreloadData.h"
#include "engine/meshes/MeshesModule.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/GameManager.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/player/PlayerClasses.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/textures/TexturesModule.h"
#include "tools/datagen/BundleText.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: datagen DESCRIPTION.json BUNDLE-DIR\n");
        return 2;
    }
    RegisterLoadingClasses();
    RegisterAudioModule();
    RegisterTextureClasses();
    RegisterMeshesModule();
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    RegisterAnimationClasses();
    Physics2DSettings::RegisterModule();
    PhysicsManager::RegisterModule();
    // The network manager's settings (its prefab table) are stored with the global managers.
    NetworkManager::RegisterModule();
    RegisterCameraModule();
    // Lights, the scenes' lightmap settings and the light probes asset.
    RegisterGIModule();
    RegisterMaterialClassAndNames();
    TextRendering::RegisterFontClass();
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();
    // The GUI module names the managed style class and makes the records
    // behind managed styles, so the default skin's style fields are stored.
    InitializeIMGUIModule();
    RegisterIMGUIInternalCalls();

    BundleDescription description;
    std::string error;
    std::vector<std::string> waiting;
    int status = 0;
    if (!ReadBundleDescription(argv[1], description, error) || !ReplaceBundle(argv[2], description, error, &waiting))
    {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        status = 1;
    }
    else
        for (const std::string& name : waiting)
            printf("datagen: class '%s' has no stored form yet; left out of the bundle\n", name.c_str());
    // The modules' process-wide registries go before the process ends, as at
    // a player's end.
    CleanupIMGUIModule();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanups();
    ShaderModuleCleanup();
    return status;
}
