#pragma once
// A script for the end-to-end test of the scripting API: placed on the
// "World" object of level0 in a bundle the test writes, it runs through the
// API's groups over a few frames and prints one "api ..." line per result, so
// the test reads what the scripts saw: objects found and made, transforms in
// world and local space, time, touches, logs, preferences across runs, random
// numbers from a fixed seed, a resource and two scene loads.

#include "core/coroutines/AsyncOperation.h"
#include "core/objects/Component.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class ApiExercise : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ApiExercise)
public:
    int32_t updates;
    int32_t step;
    Ref<OrvexEngine::AsyncOperation> loading;
    Ref<OrvexEngine::AsyncOperation> resourceLoading;

    void Start();
    void Update();

private:
    void Lookups();
    void Transforms();
    void Logs();
    void Preferences();
    void RandomNumbers();
    void Resource();
    void SystemFacts();
};

// Added by the exercise to a game object it creates.
class ApiProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ApiProbe)
public:
    void Awake();
};
} // namespace SampleScripts
