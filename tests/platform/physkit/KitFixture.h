/*
 * Gives each test a fresh kit environment and tears it down afterwards, checking that every
 * counted allocation was given back. SetUp builds the foundation, then physics, then the scene,
 * and hands them the allocator, error and event recorders, which tests read after their kit calls.
 * Static() and Dynamic() create actors and note them in a shared list, which TearDown releases
 * before the scene that held them. Step() advances the scene by one simulate and fetch pair.
 * VectorStream holds cooked data in memory between cooking a mesh and creating it.
 */
#pragma once
// A foundation, physics object and scene for one test, with the kit's messages
// kept for inspection.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physkit/PhysKit.h"

namespace physkit_test
{
using namespace physkit;

class TestAllocator : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 becomes 35 & ~15 = 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override
    {
        // Freeing null is allowed and must not lower the count, since no allocation matches it.
        if (p)
            --live;
        std::free(p);
    }
    long live = 0;
};

struct Message
{
    int32_t code;
    std::string text;
    std::string file;
    int line;
};

class TestErrors : public ErrorCallback
{
public:
    void reportError(int32_t code, const char* message, const char* file, int line) override
    {
        // The strings are copied, so they outlive the call. A null file becomes an empty string,
        // but message must not be null.
        messages.push_back({code, message, file ? file : "", line});
    }
    std::vector<Message> messages;
};

// Records every event the scene reports.
class EventLog : public SimulationEventCallback
{
public:
    struct Contact
    {
        Shape* shape0;
        Shape* shape1;
        uint16_t events;
        uint16_t flags;
        uint16_t headerFlags;
        std::vector<ContactPairPoint> points;
    };
    void onConstraintBreak(Constraint** constraints, uint32_t count) override
    {
        // Only pointers are kept. They are not owned and are usable only while the constraints
        // exist.
        broken.insert(broken.end(), constraints, constraints + count);
    }
    void onWake(Actor**, uint32_t) override {}
    void onSleep(Actor**, uint32_t) override {}
    void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            Contact c{pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, pairs[i].flags, header.flags, {}};
            // The first resize makes room for extractContacts() to write into, and the second cuts
            // the list to the number it returned. With room for 4 and 3 extracted, 3 points
            // remain.
            c.points.resize(pairs[i].contactCount);
            c.points.resize(pairs[i].extractContacts(c.points.data(), pairs[i].contactCount));
            contacts.push_back(c);
        }
    }
    void onTrigger(TriggerPair* pairs, uint32_t count) override
    {
        triggers.insert(triggers.end(), pairs, pairs + count);
    }
    std::vector<Constraint*> broken;
    std::vector<Contact> contacts;
    std::vector<TriggerPair> triggers;
};

inline uint32_t ReportingShader(uint32_t attributes0, FilterData, uint32_t attributes1, FilterData, uint16_t& flags,
                                const void*, uint32_t)
{
    // One trigger is enough to make it a trigger pair, which gets found and lost reports but no
    // kPairSolveContact. The filter data plays no part.
    if ((attributes0 | attributes1) & kFilterObjectTrigger)
        flags = kPairNotifyTouchFound | kPairNotifyTouchLost | kPairDetectDiscreteContact;
    else
        flags = kPairSolveContact | kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchPersists |
                kPairNotifyTouchLost | kPairNotifyContactPoints;
    return kFilterDefault;
}

class VectorStream : public OutputStream, public InputStream
{
public:
    uint32_t write(const void* source, uint32_t count) override
    {
        const unsigned char* p = static_cast<const unsigned char*>(source);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    uint32_t read(void* destination, uint32_t count) override
    {
        // Reads are cut to what is left: with 10 bytes stored, position 8 and count 4, n is 2, and
        // at the end it is 0. Position therefore never passes the size and the subtraction cannot
        // wrap.
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, bytes.size() - position));
        std::copy(bytes.begin() + position, bytes.begin() + position + n, static_cast<unsigned char*>(destination));
        position += n;
        return n;
    }
    std::vector<unsigned char> bytes;
    size_t position = 0;
};

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = CreateFoundation(kVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = CreatePhysics(kVersion, *foundation, ToleranceScale(), false, nullptr);
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0.0f, -9.81f, 0.0f);
        desc.filterShader = &ReportingShader;
        desc.simulationEventCallback = &events;
        desc.flags = kSceneEnableCCD;
        scene = physics->createScene(desc);
    }
    void TearDown() override
    {
        // Objects go in the reverse of their creation order. The material has no release of its
        // own here, so the count below reaches zero only if the kit frees it during these calls.
        for (Actor* a : actors)
            a->release();
        scene->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(allocator.live, 0) << "kit memory left";
    }
    // With add false the actor stays out of the scene but is still listed for release in TearDown.
    RigidStatic* Static(const Geometry& g, const Vec3& at, uint32_t flags = kSimulationShape | kSceneQueryShape,
                        bool add = true)
    {
        RigidStatic* a = physics->createRigidStatic(Pose(at));
        a->attachShape(*physics->createShape(g, *material, flags));
        if (add)
            scene->addActor(*a);
        actors.push_back(a);
        return a;
    }
    RigidDynamic* Dynamic(const Geometry& g, const Vec3& at, uint32_t flags = kSimulationShape | kSceneQueryShape)
    {
        RigidDynamic* a = physics->createRigidDynamic(Pose(at));
        a->attachShape(*physics->createShape(g, *material, flags));
        // Called after the shape is attached, so that there is a shape to take the mass from.
        UpdateMassAndInertia(*a, 1.0f);
        scene->addActor(*a);
        actors.push_back(a);
        return a;
    }
    // A failed ASSERT leaves only this helper, and the calling test runs on with the failure
    // recorded.
    void Step(float dt = 0.02f)
    {
        ASSERT_TRUE(scene->simulate(dt));
        ASSERT_TRUE(scene->fetchResults(true));
    }
    Shape* FirstShape(Actor* a)
    {
        // Starts as null so that an actor without shapes does not yield an uninitialised pointer.
        Shape* s = nullptr;
        a->getShapes(&s, 1);
        return s;
    }

    TestAllocator allocator;
    TestErrors errors;
    EventLog events;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    Scene* scene = nullptr;
    // TearDown releases each entry once, so a test must not release a listed actor itself.
    std::vector<Actor*> actors;
};
} // namespace physkit_test
