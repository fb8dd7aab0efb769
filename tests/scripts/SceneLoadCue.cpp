/*
 * Counts updates and, when the stored one comes, adds the stored scene to those open and reports
 * it on standard output.
 */
#include "tests/scripts/SceneLoadCue.h"

#include <cstdio>

#include "core/app/Application.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void SceneLoadCue::Update()
{
    // The count goes up even without a scene; if it is null at atUpdate, later updates do not try
    // again.
    if (++updates != atUpdate || scene.get() == nullptr)
        return;
    OrvexEngine::SceneManagement::SceneManager::LoadScene(scene, OrvexEngine::SceneManagement::LoadSceneMode::Additive);
    std::printf("scene cue: %s loaded additively at update %d\n", scene->ToUtf8().c_str(), int(updates));
    // Flushed at once so a reader of piped output need not wait for the buffer.
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::SceneLoadCue, "SampleScripts", "SceneLoadCue", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::SceneLoadCue;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("scene", &SceneLoadCue::scene);
    c.Field("atUpdate", &SceneLoadCue::atUpdate);
    c.Field("updates", &SceneLoadCue::updates).Private();
    c.Method<&SceneLoadCue::Update>("Update");
}
