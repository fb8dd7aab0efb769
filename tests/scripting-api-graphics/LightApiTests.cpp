// Scripts read and set a light's colour; the engine's light sees the new
// colour, and a destroyed light raises the null-reference exception.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GI/lights/Light.h"
#include "System/Exception.h"
#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "graphics/Light.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/exception.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::Color;

TEST(LightApi, ScriptsReadAndSetTheColour)
{
    GameObject* go = CreateGameObject("Lamp", "Transform", nullptr);
    // AddComponent returns the general component type; the cast holds because the type record
    // passed in is Light's own.
    auto* light = static_cast<Light*>(AddComponent(*go, &Light::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(light, nullptr);
    light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    Ref<OrvexEngine::Light> managed = Wrap<OrvexEngine::Light>(light);
    const Color read = managed->get_color();
    EXPECT_FLOAT_EQ(read.r, 0.25f);
    EXPECT_FLOAT_EQ(read.g, 0.5f);
    EXPECT_FLOAT_EQ(read.b, 0.75f);
    EXPECT_FLOAT_EQ(read.a, 1.0f);

    // Every channel differs from the first colour, alpha included, so a channel that failed to
    // reach the engine's light would show below.
    managed->set_color(Color{1.0f, 0.0f, 0.5f, 0.5f});
    const ColorRGBAf now = light->GetColor();
    EXPECT_FLOAT_EQ(now.r, 1.0f);
    EXPECT_FLOAT_EQ(now.g, 0.0f);
    EXPECT_FLOAT_EQ(now.b, 0.5f);
    EXPECT_FLOAT_EQ(now.a, 0.5f);

    // Through the game object, the managed light is the same one.
    Ref<OrvexEngine::GameObject> managedGo = Wrap<OrvexEngine::GameObject>(go);
    Ref<OrvexEngine::Light> found = managedGo->GetComponent<OrvexEngine::Light>();
    ASSERT_TRUE(found);
    // Blue was 0.75 at first and is 0.5 now, so this reads the colour set through the other
    // reference.
    EXPECT_FLOAT_EQ(found->get_color().b, 0.5f);

    // Destroying the game object takes its light along, while the managed reference stays
    // non-null. The next call thus tests a wrapper whose engine object is gone.
    DestroyObjectWithChecks(go);
    // Stays in place if the setter returns normally, so the comparison fails with a readable text.
    std::string raised = "nothing raised";
    try
    {
        managed->set_color(Color{0, 0, 0, 1});
    }
    catch (const zaltro::ManagedException& e)
    {
        raised = e.As<System::Exception>()->klass->name;
    }
    EXPECT_EQ(raised, "NullReferenceException");
}
} // namespace
