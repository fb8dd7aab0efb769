// Coroutines of real script behaviours: a Start written as a coroutine, and
// what disabling, deactivating and destroying the behaviour do to them.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Component.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "zaltro/iterator.h"
#include "zaltro/register.h"

namespace novatests
{
class CountingStart : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CountingStart)
public:
    zaltro::Iterator Start()
    {
        ScriptEvents().push_back("Start");
        for (int32_t i = 1; i <= 4; ++i)
        {
            co_yield nullptr;
            ScriptEvents().push_back("Start:" + std::to_string(i));
        }
    }
    void Tick() { ScriptEvents().push_back("Tick"); }
};
} // namespace novatests

ZALTRO_CLASS_NAMED(novatests::CountingStart, "NovaTests", "CountingStart", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&novatests::CountingStart::Start>("Start");
    c.Method<&novatests::CountingStart::Tick>("Tick");
}

namespace
{
using namespace novatests;

class NovaBehaviourCoroutines : public testing::Test
{
protected:
    void SetUp() override
    {
        GetDelayedCallManager().ClearAll();
        ScriptEvents().clear();
        script = CreateObjectFromCode<NovaScript>();
        script->Init(CoreString(), CoreString("CountingStart"), CoreString("NovaTests"), CoreString("NovaTests.dll"),
                     false);
        script->ResolveClass();
        go = CreateGameObject("host", "Transform", nullptr);
        go->SetActive(true);
        behaviour = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
            &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        go->AddComponentInternal(behaviour);
        behaviour->SetScript(script->GetInstanceID());
        behaviour->AwakeAfterLoad(kAwakeCreatedFromCode);
        goID = go->GetInstanceID();
    }
    void TearDown() override
    {
        DestroyObjectWithChecks(PPtrToObject(goID));
        Object::DestroyObject(script);
        GetDelayedCallManager().ClearAll();
    }
    // Frames of script work: queue passes and updates, as the player loop runs them.
    std::string Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++frame;
            DelayedCallManager& calls = GetDelayedCallManager();
            calls.SetClocks(frame / 60.0, frame / 60.0, frame / 60.0, frame);
            calls.Update(kDelayedCallExtraPass);
            GetBehaviourManager().Update();
            calls.Update(kDelayedCallFrameClock);
        }
        return TakeScriptEvents();
    }

    NovaScript* script = nullptr;
    GameObject* go = nullptr;
    NovaBehaviour* behaviour = nullptr;
    int32_t goID = 0;
    int64_t frame = 0;
};

TEST_F(NovaBehaviourCoroutines, StartRunsAsACoroutineNamedAfterIt)
{
    EXPECT_EQ(Frames(3), "Start Start:1 Start:2");
    StopCoroutineByName(behaviour->GetCoroutines(), "Start");
    EXPECT_EQ(Frames(2), "");
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}

TEST_F(NovaBehaviourCoroutines, DisablingKeepsThemDeactivatingAndDestroyingEndThem)
{
    EXPECT_EQ(Frames(1), "Start");
    behaviour->SetEnabled(false);
    EXPECT_EQ(Frames(1), "Start:1");

    go->SetActive(false);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
    go->SetActive(true);
    EXPECT_EQ(Frames(2), "");

    // Invokes and messages reach the behaviour's script; destruction drops them.
    ScriptingStringPtr tick = ScriptingStringNew("Tick");
    InvokeDelayed(behaviour->GetCoroutines(), &tick, 0.0f, 1.0f / 60.0f);
    EXPECT_TRUE(SendMessageChecked(*go, "Tick", nullptr));
    EXPECT_EQ(Frames(1), "Tick Tick");
    DestroyObjectWithChecks(go);
    EXPECT_EQ(Frames(2), "");
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}
} // namespace
