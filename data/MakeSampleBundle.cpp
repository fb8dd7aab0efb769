// make_sample_bundle SOURCE-DIR BUNDLE-DIR: writes the sample bundle.
#include <cstdio>

#include "Modules/Audio/Public/AudioModule.h"
#include "data/SampleBundle.h"
#include "engine/loading/PreloadData.h"
#include "engine/objects/GameManager.h"
#include "engine/player/PlayerClasses.h"

// Registers the engine's classes, then describes the bundle and writes it. Classes are registered
// before the runtime type indices are built over them, with the game managers following.
// WriteBundle runs only if the description succeeded, and either failure exits with 1; bad usage
// exits with 2.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: make_sample_bundle SOURCE-DIR BUNDLE-DIR\n");
        return 2;
    }
    RegisterLoadingClasses();
    RegisterAudioModule();
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();

    BundleDescription description;
    std::string error;
    std::vector<std::string> waiting;
    if (!DescribeSampleBundle(argv[1], description, error) || !WriteBundle(argv[2], description, error, &waiting))
    {
        fprintf(stderr, "make_sample_bundle: %s\n", error.c_str());
        return 1;
    }
    // Classes left out are reported but do not fail the run.
    for (const std::string& name : waiting)
        printf("make_sample_bundle: class '%s' has no stored form yet; left out of the bundle\n", name.c_str());
    return 0;
}
