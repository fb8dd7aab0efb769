#pragma once
// A script of the end-to-end tests that records the application's messages
// it hears through its methods of those names, one entry each ("focus
// false", "pause true", "quit"), for a test in the same process to read.
#include "core/objects/Component.h"

#include <string>
#include <vector>

namespace SampleScripts
{
class ApplicationListener : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ApplicationListener)
public:
    // What every listener of the process heard, in order.
    static std::vector<std::string>& Heard();
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focused);
    void OnApplicationQuit();
};
} // namespace SampleScripts
