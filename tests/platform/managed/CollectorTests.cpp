// Collector services, with many objects: conservative scanning may keep a
// few unreachable objects alive, never most of them.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "System/Threading/Thread.h"
#include "zaltro/gc.h"
#include "zaltro/reachability.h"
#include "zaltro/register.h"
#include "zaltro/thread.h"

using namespace fixtures;

namespace
{
constexpr int kMany = 1000;
// With 900 of 1000 as "most", the tests tolerate fewer than 100 survivors.
constexpr int kMostOf = kMany * 9 / 10;

// Shared by the finaliser tests, so each one first drains what is pending and then sets it to
// zero.
std::atomic<int> g_finalized{0};

class Finalizable final : public System::Object
{
    ZALTRO_DECLARE(Finalizable)
    int32_t id;
    void Finalize() override
    {
        g_finalized.fetch_add(1);
        System::Object::Finalize();
    }
};

// Overwrites the stack below the caller, where dead frames keep stale pointers.
[[gnu::noinline]] void ClearStack()
{
    volatile char pad[16384];
    std::memset(const_cast<char*>(pad), 0, sizeof(pad));
}

// Kept out of line so that the raw pointers it handles lie in a frame that is gone when the caller
// goes on to ClearStack. Inlined, they could stay in the test's own frame and keep objects alive.
template <class F> [[gnu::noinline]] std::vector<uint64_t> MakeObjects(F make, bool weak)
{
    std::vector<uint64_t> handles; // native memory: not a root
    for (int i = 0; i < kMany; ++i)
    {
        System::Object* obj = make(i);
        handles.push_back(weak ? zaltro::GCHandleNewWeak(obj) : zaltro::GCHandleNew(obj, false));
    }
    return handles;
}

void FullCollect()
{
    // The stack must be cleared before collecting, since a stale pointer found by the scan counts
    // as a reference.
    ClearStack();
    zaltro::Collect();
    zaltro::Collect();
}

int CountAlive(const std::vector<uint64_t>& handles)
{
    int alive = 0;
    // A handle whose object was collected has a null target, and the comparison adds 0 or 1.
    for (uint64_t h : handles)
        alive += zaltro::GCHandleTarget(h) != nullptr;
    return alive;
}
} // namespace

ZALTRO_CLASS(Finalizable, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("id", &Finalizable::id);
}

TEST(Collector, StrongHandlesKeepWeakHandlesClear)
{
    auto makeAnimal = [](int i) -> System::Object*
    {
        Ref<Animal> a = zaltro::New<Animal>(System::String::FromUtf8("animal " + std::to_string(i)), int32_t(i));
        // The raw pointer leaves the Ref behind. Until MakeObjects has made its handle, just the
        // stack refers to the object.
        return a.get();
    };
    std::vector<uint64_t> strong = MakeObjects(makeAnimal, false);
    std::vector<uint64_t> weakOfStrong;
    // A second, weak handle to each strongly held object lets the test see that both agree while
    // the object lives and that the weak one clears later.
    for (uint64_t h : strong)
        weakOfStrong.push_back(zaltro::GCHandleNewWeak(zaltro::GCHandleTarget(h)));
    std::vector<uint64_t> weakOnly = MakeObjects(makeAnimal, true);
    FullCollect();

    // Checking number and name as well as the pointer shows that the memory was not reused and
    // that the string, reachable just through its animal, survived too.
    for (int i = 0; i < kMany; ++i)
    {
        auto* a = static_cast<Animal*>(zaltro::GCHandleTarget(strong[size_t(i)]));
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->legs, i);
        ASSERT_EQ(zaltro::ToUtf8(a->name), "animal " + std::to_string(i));
        ASSERT_EQ(zaltro::GCHandleTarget(weakOfStrong[size_t(i)]), a);
    }
    EXPECT_LT(CountAlive(weakOnly), kMany - kMostOf);

    // Freeing the strong handles lets the objects go; the weak ones follow.
    for (uint64_t h : strong)
        zaltro::GCHandleFree(h);
    FullCollect();
    EXPECT_LT(CountAlive(weakOfStrong), kMany - kMostOf);
    // A freed handle has no target at once, even if conservative scanning kept its object, so this
    // check is exact where the weak ones have a tolerance.
    for (uint64_t h : strong)
        EXPECT_EQ(zaltro::GCHandleTarget(h), nullptr);
    for (auto* list : {&weakOfStrong, &weakOnly})
        for (uint64_t h : *list)
            zaltro::GCHandleFree(h);
    zaltro::GCHandleFree(0); // none and double frees are harmless
    // The loop above already freed this one, and no handle was created since that could have taken
    // its place.
    zaltro::GCHandleFree(strong[0]);
}

TEST(Collector, FinalisersRunOnceOnTheDrain)
{
    // Drain before zeroing: finalisers still pending from earlier tests would otherwise be added
    // to this test's count.
    zaltro::RunPendingFinalizers();
    g_finalized = 0;
    std::vector<uint64_t> weak = MakeObjects(
        [](int i) -> System::Object*
        {
            Finalizable* f = zaltro::AllocRaw<Finalizable>();
            f->id = i;
            return f;
        },
        true);
    FullCollect();
    EXPECT_EQ(g_finalized.load(), 0) << "finalisers wait for the drain";
    zaltro::RunPendingFinalizers();
    int ran = g_finalized.load();
    // The lower bound allows for objects that conservative scanning kept. The further rounds may
    // finalise those late, but the total must not pass 1000, which it would if an object were
    // finalised twice.
    EXPECT_GE(ran, kMostOf);
    FullCollect();
    zaltro::RunPendingFinalizers();
    FullCollect();
    zaltro::RunPendingFinalizers();
    EXPECT_LE(g_finalized.load(), kMany) << "each finaliser runs once";
    for (uint64_t h : weak)
        zaltro::GCHandleFree(h);
}

TEST(Collector, TheEndFinalisesEveryObjectOnceReachableOrNot)
{
    zaltro::FinalizeAllObjects(); // what earlier tests left
    g_finalized = 0;
    auto make = [](int i) -> System::Object*
    {
        Finalizable* f = zaltro::AllocRaw<Finalizable>();
        f->id = i;
        return f;
    };
    std::vector<uint64_t> held = MakeObjects(make, false);
    std::vector<uint64_t> dropped = MakeObjects(make, true);
    // The returned number is checked as a lower bound, while g_finalized must be exactly 2000
    // because it counts Finalizable objects alone, strongly held and dropped together.
    EXPECT_GE(zaltro::FinalizeAllObjects(), 2 * kMany);
    EXPECT_EQ(g_finalized.load(), 2 * kMany);
    EXPECT_EQ(CountAlive(held), kMany) << "finalised, not collected";
    FullCollect();
    zaltro::RunPendingFinalizers();
    // Nothing is left to finalise, although the held objects are still alive behind their strong
    // handles.
    EXPECT_EQ(zaltro::FinalizeAllObjects(), 0);
    EXPECT_EQ(g_finalized.load(), 2 * kMany) << "none runs again";
    for (auto* list : {&held, &dropped})
        for (uint64_t h : *list)
            zaltro::GCHandleFree(h);
}

TEST(Collector, AttachedThreadStacksAreRoots)
{
    SKIP_WHEN_COLLECTOR_CANNOT_STOP_WAITING_THREADS();
    std::mutex m;
    std::condition_variable cv;
    int phase = 0;
    bool intact = false;
    // Written by the worker and read by the test after join, which orders the two accesses. The
    // same holds for intact.
    System::Threading::Thread* threadObject = nullptr;
    std::thread worker(
        [&]
        {
            EXPECT_EQ(zaltro::ThreadCurrent(), nullptr);
            threadObject = zaltro::ThreadAttach();
            EXPECT_EQ(zaltro::ThreadAttach(), threadObject); // attaching again changes nothing
            EXPECT_TRUE(zaltro::IsThreadAttached());
            // Held only by this thread's stack.
            Ref<zaltro::Array<Ref<Animal>>> animals = zaltro::Array<Ref<Animal>>::New(kMany);
            for (int i = 0; i < kMany; ++i)
                animals[i] = zaltro::New<Animal>(System::String::FromUtf8(std::to_string(i)), int32_t(i));
            {
                std::unique_lock lock(m);
                phase = 1;
                cv.notify_all();
                // The wait releases the mutex, so the test thread can go on and collect while this
                // thread is blocked with the array on its stack.
                cv.wait(lock, [&] { return phase == 2; });
            }
            intact = true;
            // Reads each animal and its name back. Had the collector missed this stack, the churn
            // would probably have overwritten them. Once false, intact stays false.
            for (int i = 0; i < kMany; ++i)
                intact = intact && animals[i]->legs == i && zaltro::ToUtf8(animals[i]->name) == std::to_string(i);
        });
    {
        std::unique_lock lock(m);
        // The predicate covers the case where the worker reached phase 1 before this wait began
        // and its notification was missed.
        cv.wait(lock, [&] { return phase == 1; });
    }
    for (int i = 0; i < 3; ++i)
    {
        // Churn so that freed memory would be reused.
        for (int k = 0; k < 3000; ++k)
            zaltro::New<Animal>(System::String::FromUtf8("churn"), -1);
        zaltro::Collect();
    }
    {
        std::lock_guard lock(m);
        phase = 2;
        cv.notify_all();
    }
    worker.join();
    EXPECT_TRUE(intact);
    EXPECT_NE(threadObject, nullptr);
    // The finished thread left the collector's table: collecting still works.
    zaltro::Collect();
    EXPECT_NE(zaltro::ThreadCurrent(), threadObject);
}

// ---- class constructors ----

namespace
{
std::atomic<int> g_cctorRuns{0};
std::atomic<int> g_failingRuns{0};

class WithStatics : public System::Object
{
    ZALTRO_DECLARE(WithStatics)
    struct Statics
    {
        Ref<System::String> greeting;
        int32_t value;
    };
    // The accessor S() of this block is what triggers the class constructor. InitStatics fills
    // s_statics directly and is not called by name in these tests.
    ZALTRO_STATICS(Statics)
    static void InitStatics()
    {
        g_cctorRuns.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // let other threads arrive meanwhile
        s_statics.greeting = System::String::FromUtf8("ready");
        s_statics.value = 42;
        S(); // touching its own statics from inside does not recurse
    }
};
WithStatics::Statics WithStatics::s_statics;

class FailingStatics : public System::Object
{
    ZALTRO_DECLARE(FailingStatics)
    struct Statics
    {
        int32_t value;
    };
    ZALTRO_STATICS(Statics)
    static void InitStatics()
    {
        // Counted before the throw, so a failed run is counted as well.
        g_failingRuns.fetch_add(1);
        zaltro::Throw<System::InvalidOperationException>(u"no");
    }
};
FailingStatics::Statics FailingStatics::s_statics;
} // namespace

ZALTRO_CLASS(WithStatics, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("greeting", &WithStatics::s_statics.greeting);
    c.StaticField("value", &WithStatics::s_statics.value);
    c.Statics(&WithStatics::s_statics);
    c.Cctor(&WithStatics::InitStatics);
}

ZALTRO_CLASS(FailingStatics, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Statics(&FailingStatics::s_statics);
    c.Cctor(&FailingStatics::InitStatics);
}

TEST(Collector, ClassConstructorRunsOnceBeforeFirstUse)
{
    // Registering the class with its constructor must not run it; the first S() does.
    EXPECT_EQ(g_cctorRuns.load(), 0);
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                // Threads that arrive during the constructor's 5 ms sleep must wait for it to
                // finish. One let through early would see 0 instead of 42 and not be counted as
                // good.
                if (WithStatics::S().value == 42 && zaltro::ToUtf8(WithStatics::S().greeting) == "ready")
                    good.fetch_add(1);
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 4);
    EXPECT_EQ(g_cctorRuns.load(), 1);

    // The failure is remembered: the second attempt raises the same wrapper type with the original
    // exception inside, yet the constructor has run once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            (void)FailingStatics::S().value;
            FAIL();
        }
        catch (const zaltro::ManagedException& e)
        {
            auto ex = e.As<System::TypeInitializationException>();
            ASSERT_TRUE(ex);
            EXPECT_EQ(ex->get_InnerException()->klass, System::InvalidOperationException::StaticClass());
        }
    }
    EXPECT_EQ(g_failingRuns.load(), 1);
}

// ---- reachability ----

namespace
{
class Asset final : public System::Object
{
    ZALTRO_DECLARE(Asset)
    int32_t id;
};
class Holder final : public System::Object
{
    // Holds elements of the base type, so assets and other objects can be mixed and the walk has
    // something to filter out.
    ZALTRO_DECLARE(Holder)
    Ref<zaltro::Array<Ref<System::Object>>> items;
    Ref<Holder> next;
};
class AssetRoots : public System::Object
{
    ZALTRO_DECLARE(AssetRoots)
    struct Statics
    {
        Ref<Holder> root;
    };
    ZALTRO_STATICS(Statics)
};
AssetRoots::Statics AssetRoots::s_statics;

Ref<Asset> MakeAsset(int32_t id)
{
    Ref<Asset> a = zaltro::AllocRaw<Asset>();
    a->id = id;
    return a;
}

// Holder with assets first..first+count-1 and a non-asset, chained to `next`.
Ref<Holder> MakeHolder(int32_t first, int32_t count, Ref<Holder> next)
{
    Ref<Holder> h = zaltro::AllocRaw<Holder>();
    // One slot more than the assets, for the Animal that the walk must pass over.
    h->items = zaltro::Array<Ref<System::Object>>::New(count + 1);
    for (int32_t i = 0; i < count; ++i)
        h->items[i] = MakeAsset(first + i);
    h->items[count] = zaltro::New<Animal>();
    h->next = next;
    return h;
}

// Collects the ids of the assets reachable from `root`, or from static fields when `root` is null.
std::set<int32_t> Walk(Ref<Holder> root)
{
    std::set<int32_t> found;
    // Static because the hooks are lambdas without captures and could not reach ordinary locals.
    // They outlive the call, hence the reset to zero on each walk. The result set travels through
    // the user pointer instead.
    static std::atomic<int> stops{0}, starts{0};
    stops = 0;
    starts = 0;
    zaltro::ReachabilityState* s = zaltro::ReachabilityBegin(
        Asset::StaticClass(), 3,
        [](System::Object** objects, uint32_t count, void* user)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                EXPECT_EQ(objects[i]->klass, Asset::StaticClass());
                static_cast<std::set<int32_t>*>(user)->insert(static_cast<Asset*>(objects[i])->id);
            }
        },
        &found, [] { stops.fetch_add(1); }, [] { starts.fetch_add(1); });
    // Begin calls the stop hook once, and by the return of End the start hook has run once, so the
    // two stay paired.
    EXPECT_EQ(stops.load(), 1);
    if (root.get())
        zaltro::ReachabilityFromRoot(root.get(), s);
    else
        zaltro::ReachabilityFromStatics(s);
    zaltro::ReachabilityEnd(s);
    EXPECT_EQ(starts.load(), 1);
    return found;
}
} // namespace

ZALTRO_CLASS(Asset, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("id", &Asset::id);
}
ZALTRO_CLASS(Holder, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("items", &Holder::items);
    c.Field("next", &Holder::next);
}
ZALTRO_CLASS(AssetRoots, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("root", &AssetRoots::s_statics.root);
    c.Statics(&AssetRoots::s_statics);
}

TEST(Collector, ReachabilityWalk)
{
    // A static root leading to two chained holders: ids 0 to 3 directly and 10 to 12 through
    // `next`.
    AssetRoots::S().root = MakeHolder(0, 4, MakeHolder(10, 3, nullptr));
    Ref<Holder> other = MakeHolder(100, 2, nullptr);
    // Held by a handle only: handles are not roots of the walk.
    zaltro::GCHandle pinned(MakeAsset(500).get());

    std::set<int32_t> fromStatics = Walk(nullptr);
    std::set<int32_t> expected = {0, 1, 2, 3, 10, 11, 12};
    // Other tests' statics may reach assets of their own; ours must all be
    // there, and nothing that only a local or a handle holds.
    for (int32_t id : expected)
        EXPECT_TRUE(fromStatics.count(id)) << id;
    EXPECT_FALSE(fromStatics.count(100));
    EXPECT_FALSE(fromStatics.count(500));
    // A walk from a given object can be compared exactly, as it takes in nothing from the statics:
    // neither the static chain nor asset 500 appears.
    EXPECT_EQ(Walk(other), (std::set<int32_t>{100, 101}));
    // Dropping the static root lets the chain be collected and keeps it out of later walks.
    AssetRoots::S().root = nullptr;
}
