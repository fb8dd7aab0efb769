// The same scene stepped the same way gives the same state, however many
// threads run the step's tasks.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "tests/platform/physkit/KitFixture.h"

namespace physkit_test
{
namespace
{
// A pool of worker threads that run submitted tasks in arrival order.
class ThreadDispatcher : public CpuDispatcher
{
public:
    // Threads start in the constructor body, after m_Lock, m_Wake and m_Stop have been
    // initialised, because Work() uses them at once. With zero workers no thread starts and
    // submitTask() runs each task itself.
    explicit ThreadDispatcher(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }
    ~ThreadDispatcher() override
    {
        {
            // m_Stop is set under the lock so that a worker that has just tested the wait
            // condition, but is not yet asleep, cannot miss the wake-up and leave join() waiting
            // for good.
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Stop = true;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }
    void submitTask(BaseTask& task) override
    {
        if (m_Threads.empty())
        {
            // Without workers the task runs on the caller's thread. No lock is taken on this path,
            // so a task that submits another one recurses here instead of deadlocking.
            task.run();
            task.release();
            return;
        }
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Queue.push_back(&task);
        }
        m_Wake.notify_one();
    }
    uint32_t getWorkerCount() const override { return uint32_t(m_Threads.size()); }

private:
    void Work()
    {
        for (;;)
        {
            BaseTask* task = nullptr;
            {
                std::unique_lock<std::mutex> hold(m_Lock);
                m_Wake.wait(hold, [this] { return m_Stop || !m_Queue.empty(); });
                // Woken with an empty queue means that m_Stop is set. While tasks are still
                // queued, a stopping worker goes on taking them, so the destructor drains the
                // queue before its joins finish.
                if (m_Queue.empty())
                    return;
                task = m_Queue.front();
                m_Queue.pop_front();
            }
            // The lock is no longer held here, so other workers can take tasks meanwhile and this
            // one may call submitTask().
            task->run();
            task->release();
        }
    }
    std::vector<std::thread> m_Threads;
    std::deque<BaseTask*> m_Queue;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Stop = false;
};

class Done : public LightCpuTask
{
public:
    void run() override { done.store(true); }
    const char* getName() const override { return "Done"; }
    // Atomic because a worker may set it while the test thread polls it.
    std::atomic<bool> done{false};
};

// Mixes each byte into h, so the result depends on byte order, and a call can carry on from the
// hash of the previous one.
uint64_t Hash(uint64_t h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

class DeterminismTest : public KitTest
{
protected:
    // Builds its own scene, apart from the fixture's, so that each call starts from the same
    // state. The dispatcher is declared first and outlives the scene, which is released before the
    // return.
    uint64_t Run(int workers, int bodies, int steps)
    {
        ThreadDispatcher dispatcher(workers);
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0, -9.81f, 0);
        desc.cpuDispatcher = &dispatcher;
        Scene* own = physics->createScene(desc);
        std::vector<Actor*> made;
        RigidStatic* ground = physics->createRigidStatic(Pose(Vec3(0, -0.5f, 0)));
        ground->attachShape(*physics->createShape(Geometry::Box(Vec3(20, 0.5f, 20)), *material, kSimulationShape));
        own->addActor(*ground);
        made.push_back(ground);
        std::vector<RigidDynamic*> dynamic;
        for (int i = 0; i < bodies; ++i)
        {
            // Bodies fill layers of 10 by 10. For i = 123 the position is x = 3 * 1.05 - 5 =
            // -1.85, y = 0.6 + 1.1 = 1.7, z = 2 * 1.05 - 5 = -2.9. Shapes are 1 wide, so
            // neighbours start 0.05 apart.
            RigidDynamic* d = physics->createRigidDynamic(Pose(
                Vec3(float(i % 10) * 1.05f - 5.0f, 0.6f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.05f - 5.0f)));
            const Geometry g = i % 2 ? Geometry::Sphere(0.5f) : Geometry::Box(Vec3(0.5f, 0.5f, 0.5f));
            d->attachShape(*physics->createShape(g, *material, kSimulationShape));
            UpdateMassAndInertia(*d, 1.0f);
            own->addActor(*d);
            made.push_back(d);
            dynamic.push_back(d);
        }
        for (int s = 0; s < steps; ++s)
        {
            Done done;
            done.setContinuation(*own->getTaskManager(), nullptr);
            own->simulate(0.02f, &done);
            done.removeReference();
            while (!done.done.load())
                std::this_thread::yield();
            own->fetchResults(true);
        }
        uint64_t h = 1469598103934665603ull;
        for (RigidDynamic* d : dynamic)
        {
            Pose p = d->getGlobalPose();
            Vec3 v = d->getLinearVelocity();
            // Raw bytes are hashed in creation order, so the runs must agree bit for bit, with no
            // tolerance.
            h = Hash(h, &p, sizeof p);
            h = Hash(h, &v, sizeof v);
        }
        for (Actor* a : made)
            a->release();
        own->release();
        return h;
    }
};

TEST_F(DeterminismTest, SameStateOnEveryRunAndWithAnyWorkerCount)
{
    // Zero workers gives the inline reference. Repeating it checks plain repeatability before
    // threads come into play.
    const uint64_t reference = Run(0, 500, 150);
    EXPECT_EQ(Run(0, 500, 150), reference);
    EXPECT_EQ(Run(1, 500, 150), reference);
    EXPECT_EQ(Run(7, 500, 150), reference);
}
} // namespace
} // namespace physkit_test
