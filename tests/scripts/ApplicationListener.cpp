/*
 * Adds one text entry to a single process-wide list for each application message received.
 * Instances share that list, so their entries mix in order of arrival and none says which instance
 * added it.
 */
#include "tests/scripts/ApplicationListener.h"

namespace SampleScripts
{
std::vector<std::string>& ApplicationListener::Heard()
{
    // Made at the first call and kept until the process ends. Nothing here empties it, and callers
    // get the list itself, not a copy.
    static std::vector<std::string> heard;
    return heard;
}

void ApplicationListener::OnApplicationPause(bool paused)
{
    Heard().push_back(paused ? "pause true" : "pause false");
}

void ApplicationListener::OnApplicationFocus(bool focused)
{
    Heard().push_back(focused ? "focus true" : "focus false");
}

void ApplicationListener::OnApplicationQuit()
{
    Heard().push_back("quit");
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::ApplicationListener, "SampleScripts", "ApplicationListener", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&SampleScripts::ApplicationListener::OnApplicationPause>("OnApplicationPause").Private();
    c.Method<&SampleScripts::ApplicationListener::OnApplicationFocus>("OnApplicationFocus").Private();
    c.Method<&SampleScripts::ApplicationListener::OnApplicationQuit>("OnApplicationQuit").Private();
}
