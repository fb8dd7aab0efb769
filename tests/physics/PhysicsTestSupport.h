#pragma once
// Helpers of the 3D physics module suite: a behaviour that records the
// physics messages its game object receives, a log that keeps every entry,
// and a fixture that builds bodies and colliders on a fresh scene.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/physics/ControllerCallbacks.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/PhysicsTestCollider.h"

namespace physicstest
{
struct Received
{
    std::string message;
    InstanceID argument = 0;   // the other collider (trigger) or the other body / collider (collision)
    Vector3f normal;           // first contact normal as the receiver sees it
    Vector3f relativeVelocity; // as the receiver sees it
    size_t points = 0;
    ControllerHitRecord hit; // a controller hit's record
};

class MessageLog : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(MessageLog, Behaviour)
public:
    MessageLog(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void Register();
    std::vector<Received> received;
    std::vector<std::string> Names() const;
    // Asks for another step from inside the collision-enter message.
    bool simulateOnEnter = false;
    bool nestedStepRefused = false;
};

struct Entry
{
    std::string message;
    std::string file;
    int line;
    int mode;
};

class KeptLog
{
public:
    KeptLog() { RegisterLogEntryCallback(&KeptLog::OnEntry, this); }
    ~KeptLog() { UnregisterLogEntryCallback(&KeptLog::OnEntry, this); }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const Entry& e : entries)
            n += e.message.find(text) != std::string::npos;
        return n;
    }
    std::vector<Entry> entries;

private:
    static void OnEntry(void* self, const LogEntry& entry, LogType, bool)
    {
        KeptLog& log = *static_cast<KeptLog*>(self);
        std::lock_guard<std::mutex> hold(log.m_Lock);
        log.entries.push_back({entry.message, entry.file ? entry.file : "", entry.line, entry.mode});
    }
    std::mutex m_Lock;
};

class SceneFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GameObject* MakeObject(const char* name, const Vector3f& position);
    Rigidbody* AddBody(GameObject& go);
    PhysicsTestCollider* AddBox(GameObject& go, const Vector3f& size, bool trigger = false);
    PhysicsTestCollider* AddSphere(GameObject& go, float radius, bool trigger = false);
    MessageLog* AddLog(GameObject& go);
    // A static 20 x 1 x 20 box whose top lies at y = 0.
    GameObject* MakeGround();
    void Destroy(GameObject* go);
    bool Step(float dt = 0.02f) { return manager->Simulate(dt); }

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
};
} // namespace physicstest
