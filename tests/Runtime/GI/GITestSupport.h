#pragma once
// The lighting suite's set-up: the native classes and the lighting module
// registered once, and a fixture that builds lit game objects and destroys them.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/lights/Light.h"
#include "engine/objects/GameObject.h"

namespace gitest
{
class LightFixture : public ::testing::Test
{
protected:
    void TearDown() override;
    GameObject* MakeObject(const char* name, const Vector3f& position);
    // A light of the type on a new game object at the position (looking along +Z).
    Light* MakeLight(int32_t type, const Vector3f& position);

    std::vector<GameObject*> m_Objects;
};
} // namespace gitest
