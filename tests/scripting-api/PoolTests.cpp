// Object pools, list pools, the indexed set and the tween runner. The tween
// runs under a clock the test sets: one frame's delta per MoveNext, with the
// time scale applied to the scaled delta only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "core/events/Pools.h"
#include "engine/core/log/LogReport.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace ApiTests
{
class Pooled : public System::Object
{
    ZALTRO_DECLARE(Pooled)
public:
    // The constructor leaves this unset. The tests expect 1 after the first use, so they rely on
    // new objects starting zeroed.
    int32_t uses;
    void ctor() {}
};

// A tween over one float with a callback target, as the UI library's float
// tween is.
struct ProbeTween
{
    // The tests fill this struct by position: duration, ignoreTimeScale, hasTarget, applied.
    // Reordering the fields would change what those initialisers mean.
    ZALTRO_DECLARE(ProbeTween)
    float duration;
    bool ignoreTimeScale;
    bool hasTarget;
    float* applied; // where ApplyProgress writes; test memory, not collected
    bool HasValidTarget() const { return hasTarget; }
    void ApplyProgress(float fraction)
    {
        // The tests also build tweens with a null pointer here.
        if (applied)
            *applied = fraction;
    }
};
// The runner needs a behaviour on a game object to carry its coroutine; this one adds nothing of
// its own.
class TweenHost : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TweenHost)
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::TweenHost, "ApiTests", "TweenHost", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}
ZALTRO_CLASS_NAMED(ApiTests::Pooled, "ApiTests", "Pooled", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Field("uses", &ApiTests::Pooled::uses);
    c.Ctor<&ApiTests::Pooled::ctor>();
}
ZALTRO_VALUE(ApiTests::ProbeTween, "ApiTests", "ProbeTween", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Field("duration", &ApiTests::ProbeTween::duration);
    c.Field("ignoreTimeScale", &ApiTests::ProbeTween::ignoreTimeScale);
    c.Field("hasTarget", &ApiTests::ProbeTween::hasTarget);
    c.Unreflected(&ApiTests::ProbeTween::applied);
}

namespace
{
using ApiTests::Pooled;
using ApiTests::ProbeTween;
using namespace OrvexEngine::UI;

int s_Errors = 0;
void CountErrors(void*, const LogEntry& entry, LogType, bool)
{
    // Other log entries, such as warnings, are not counted.
    if (entry.mode & kLogModeScriptingError)
        ++s_Errors;
}

// The pool runs this on each Get, so uses counts how often the object was handed out.
void MarkUse(Ref<Pooled> p)
{
    ++p->uses;
}

TEST(ObjectPool, ReusesAndCountsAndReportsADoubleRelease)
{
    auto pool = zaltro::New<ObjectPool<Pooled>>(zaltro::BindStatic<ObjectPool<Pooled>::Action, &MarkUse>(), nullptr);
    Ref<Pooled> first = pool->Get();
    EXPECT_EQ(first->uses, 1);
    EXPECT_EQ(pool->get_countAll(), 1);
    EXPECT_EQ(pool->get_countActive(), 1);
    EXPECT_EQ(pool->get_countInactive(), 0);
    pool->Release(first);
    EXPECT_EQ(pool->get_countActive(), 0);
    EXPECT_EQ(pool->get_countInactive(), 1);
    // The released object itself comes back, so the count of all objects stays at 1.
    EXPECT_EQ(pool->Get().get(), first.get());
    EXPECT_EQ(first->uses, 2);
    EXPECT_EQ(pool->get_countAll(), 1);

    s_Errors = 0;
    RegisterLogEntryCallback(&CountErrors);
    // The first release is proper, the second is reported. Both still put the object on the pile,
    // so the inactive count is 2, and the active count, all minus inactive, is 1 - 2 = -1.
    pool->Release(first);
    pool->Release(first);
    UnregisterLogEntryCallback(&CountErrors);
    EXPECT_EQ(s_Errors, 1);
    EXPECT_EQ(pool->get_countInactive(), 2);
    EXPECT_EQ(pool->get_countActive(), -1);
}

TEST(ListPool, HandsBackClearedLists)
{
    auto list = ListPool<int32_t>::Get();
    list->Add(4);
    list->Add(5);
    ListPool<int32_t>::Release(list);
    // The list is already empty here, before the next Get: clearing belongs to the release.
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(ListPool<int32_t>::Get().get(), list.get());
}

// Besides copying the items, checks that each one's stored index matches its position. Calling it
// after a removal or a sort therefore tests the lookup as well as the order.
std::vector<std::string> Contents(IndexedSet<Ref<System::String>>& set)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < set.get_Count(); ++i)
    {
        out.push_back(set.get_Item(i)->ToUtf8());
        EXPECT_EQ(set.IndexOf(set.get_Item(i)), i);
    }
    return out;
}

TEST(IndexedSet, SwapRemovalSetItemAndFilters)
{
    auto set = zaltro::New<IndexedSet<Ref<System::String>>>();
    // A set that never held anything sorts to nothing.
    set->Sort([](Ref<System::String> l, Ref<System::String> r) { return l->ToUtf8().compare(r->ToUtf8()); });
    EXPECT_EQ(set->get_Count(), 0);
    Ref<System::String> a = System::String::FromUtf8("a"), b = System::String::FromUtf8("b"),
                        c = System::String::FromUtf8("c"), x = System::String::FromUtf8("x");
    set->Add(a);
    set->Add(b);
    set->Add(c);
    EXPECT_FALSE(set->AddUnique(b));
    // The last item fills the gap: a, b, c without a becomes c, b. Order is not kept by a removal.
    EXPECT_TRUE(set->Remove(a));
    EXPECT_FALSE(set->Remove(a));
    EXPECT_EQ(Contents(*set), (std::vector<std::string>{"c", "b"}));
    // Replacing an item must also drop the old one from the lookup and enter the new one, which
    // the three checks below cover.
    set->set_Item(0, x);
    EXPECT_TRUE(set->Contains(x));
    EXPECT_FALSE(set->Contains(c));
    EXPECT_EQ(set->IndexOf(x), 0);
    set->Add(a);
    set->Add(c);
    // The set is x, b, a, c here. Removing x moves c into slot 0, so that slot has to be tested
    // again; a pass that stepped on after each removal would leave c behind.
    set->RemoveAll([](Ref<System::String> s) { return s->ToUtf8() != "b"; });
    EXPECT_EQ(Contents(*set), std::vector<std::string>{"b"});
    set->Add(c);
    set->Add(a);
    set->Sort([](Ref<System::String> l, Ref<System::String> r) { return l->ToUtf8().compare(r->ToUtf8()); });
    EXPECT_EQ(Contents(*set), (std::vector<std::string>{"a", "b", "c"}));
    // x was removed above, so this throw is not about a duplicate. The next one is: Add raises
    // where AddUnique returns false.
    EXPECT_THROW(set->Insert(0, x), zaltro::ManagedException);
    EXPECT_THROW(set->Add(a), zaltro::ManagedException);
}

// The test's clock: a 60 Hz frame and a time scale.
float s_TimeScale = 1.0f;
constexpr float kFrame = 1.0f / 60.0f;
// Gives the same delta however often it is asked, so a tween's time advances only with its own
// steps.
float DeltaTime()
{
    return kFrame * s_TimeScale;
}
float UnscaledDeltaTime()
{
    return kFrame;
}

class Tweens : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterInternalCall("OrvexEngine.Time::get_deltaTime", reinterpret_cast<const void*>(&DeltaTime));
        RegisterInternalCall("OrvexEngine.Time::get_unscaledDeltaTime",
                             reinterpret_cast<const void*>(&UnscaledDeltaTime));
    }
    // Frames until the tween ends, and the fractions it applied.
    static int Run(ProbeTween info, std::vector<float>* applied = nullptr)
    {
        // No fraction is negative, so -1 means that nothing was applied.
        float last = -1.0f;
        // info is a copy, so the caller's tween keeps its own pointer.
        info.applied = &last;
        Ref<TweenCoroutine<ProbeTween>> tween = TweenRunner<ProbeTween>::Start(info);
        int frames = 0;
        while (tween->MoveNext())
        {
            ++frames;
            if (applied)
                applied->push_back(last);
            // Bounds a tween that never ends, so the test fails on its frame count and does not
            // hang.
            if (frames > 10000)
                break;
        }
        // The step that ends the loop can apply a value too, so it is recorded here. The list is
        // thus one longer than the frame count: 30 frames give 31 values.
        if (applied)
            applied->push_back(last);
        return frames;
    }
};

TEST_F(Tweens, FinishOnTimeUnderTimeScaleOneAndZero)
{
    ProbeTween half{0.5f, false, true, nullptr};
    s_TimeScale = 1.0f;
    // Thirty frames of 1/60 s, then the closing step applies 1.
    std::vector<float> applied;
    EXPECT_EQ(Run(half, &applied), 30);
    ASSERT_EQ(applied.size(), 31u);
    // The first frame already counts: 1/60 s of 0.5 s is 1/30.
    EXPECT_NEAR(applied[0], 1.0f / 30.0f, 1e-6f);
    EXPECT_EQ(applied.back(), 1.0f);
    // Time stands still for a scaled tween, not for one on unscaled time.
    s_TimeScale = 0.0f;
    ProbeTween unscaled{0.5f, true, true, nullptr};
    EXPECT_EQ(Run(unscaled), 30);
    std::vector<float> frozen;
    float last = -1.0f;
    // Stepped by hand, because Run would go on to its bound with a clock that stands still.
    half.applied = &last;
    Ref<TweenCoroutine<ProbeTween>> stuck = TweenRunner<ProbeTween>::Start(half);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(stuck->MoveNext());
    EXPECT_EQ(last, 0.0f);
    // The scale is shared with the other tests, and the runner test expects a first step at normal
    // speed.
    s_TimeScale = 1.0f;
    // No target: nothing applied; no duration: 1 at once.
    ProbeTween none{0.5f, false, false, nullptr};
    EXPECT_EQ(Run(none), 0);
    ProbeTween instant{0.0f, false, true, nullptr};
    applied.clear();
    EXPECT_EQ(Run(instant, &applied), 0);
    // The only value comes from the closing step; no frame was spent on the way.
    EXPECT_EQ(applied, std::vector<float>{1.0f});
}

TEST_F(Tweens, RunnerJumpsToTheEndOnAnInactiveContainer)
{
    auto runner = zaltro::New<TweenRunner<ProbeTween>>();
    float last = -1.0f;
    ProbeTween info{0.5f, false, true, &last};
    // Not initialised: a warning, nothing else.
    runner->StartTween(info);
    EXPECT_EQ(last, -1.0f);

    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("tweened"));
    Ref<ApiTests::TweenHost> host = go->AddComponent<ApiTests::TweenHost>();
    runner->Init(Ref<OrvexEngine::NovaBehaviour>(host.get()));
    // Active: the coroutine takes its first step at once.
    runner->StartTween(info);
    // Nothing here steps the coroutine, so this value must have been applied within StartTween.
    EXPECT_NEAR(last, 1.0f / 30.0f, 1e-6f);
    EXPECT_TRUE(runner->m_Tween.get() != nullptr);
    runner->StopTween();
    EXPECT_TRUE(runner->m_Tween.get() == nullptr);
    // Inactive: straight to the end, no coroutine.
    go->SetActive(false);
    // Reset so that the 1 below can only come from the next call.
    last = -1.0f;
    runner->StartTween(info);
    EXPECT_EQ(last, 1.0f);
    EXPECT_TRUE(runner->m_Tween.get() == nullptr);
    // Ends the object explicitly, together with its host component, so it does not remain for
    // later tests.
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}
} // namespace
