// The bridge's per-thread context value and the awake queue's use of it: an
// awakening runs with the value cleared, and the thread gets its own value
// back afterwards, also when the awakening leaves by an exception.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingThreadContext.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "tests/Runtime/Nova/NovaTestBehaviour.h"

TEST(ScriptingThreadContext, EachThreadKeepsItsOwnValue)
{
    int mine = 0, theirs = 0;
    SetScriptingThreadContext(&mine);
    void* seenThere = &mine;
    void* keptThere = nullptr;
    std::thread other(
        [&]
        {
            seenThere = GetScriptingThreadContext();
            EXPECT_EQ(ExchangeScriptingThreadContext(&theirs), nullptr);
            keptThere = GetScriptingThreadContext();
        });
    other.join();
    EXPECT_EQ(seenThere, nullptr); // a new thread starts without a value
    EXPECT_EQ(keptThere, &theirs);
    EXPECT_EQ(ExchangeScriptingThreadContext(nullptr), &mine);
    EXPECT_EQ(GetScriptingThreadContext(), nullptr);
}

TEST(ScriptingThreadContext, AnAwakeningRunsWithoutTheContextAndTheThreadGetsItBack)
{
    InstallNovaBehaviourLoadHooks();
    GameObject* go = CreateGameObject("awakened", "Transform", "NovaTestBehaviour", nullptr);
    NovaTestBehaviour* behaviour = go->QueryComponent<NovaTestBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    int marker = 0;
    struct Case
    {
        bool raises;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raises);
        void* seen = &marker;
        behaviour->onAwake = [&]
        {
            seen = GetScriptingThreadContext();
            if (c.raises)
                throw std::runtime_error("awake failed");
        };
        SetScriptingThreadContext(&marker);
        if (c.raises)
            EXPECT_THROW(AwakeObject(*behaviour, kAwakeAfterFileLoad), std::runtime_error);
        else
            AwakeObject(*behaviour, kAwakeAfterFileLoad);
        EXPECT_EQ(seen, nullptr);
        EXPECT_EQ(GetScriptingThreadContext(), &marker);
    }
    behaviour->onAwake = nullptr;
    SetScriptingThreadContext(nullptr);
    DestroyObjectWithChecks(go);
}
