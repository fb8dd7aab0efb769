#pragma once
// Helpers of the 2D physics module suite: a component that records the 2D
// contact messages its game object receives, and a fixture that builds game
// objects with colliders and rigid bodies on a fresh world.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/math/Vector3f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class Physics2DSettings;
class PhysicsManager2D;

namespace physics2dtest
{
class MessageLog : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(MessageLog, Behaviour)
public:
    MessageLog(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Registers the class and its handlers (before the handler tables are built).
    static void Register();
    std::vector<std::string> events;
    std::vector<InstanceID> otherIds;
};

class SceneFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GameObject* MakeObject(const char* name, Vector3f position, bool rigidbody, bool box);
    void AddBox(GameObject& go);
    MessageLog* AddLog(GameObject& go);
    // A static 20 x 1 box whose top lies at y = 0.
    GameObject* MakeGround();
    GameObject* FindGround() const { return m_Ground; }

    Physics2DSettings* settings = nullptr;
    PhysicsManager2D* manager = nullptr;

private:
    std::vector<GameObject*> m_Objects;
    GameObject* m_Ground = nullptr;
};
} // namespace physics2dtest
