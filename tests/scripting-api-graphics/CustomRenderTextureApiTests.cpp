// Scripts set and read a custom render texture's materials, initialisation
// texture, colour and modes, update period, pass, zone space, cube faces,
// double buffering and zone wrapping; the engine's texture holds what they
// set, their requests reach the texture manager, clearing zones empties
// them, and a destroyed texture raises the null-reference exception.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "System/Exception.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture2D.h"
#include "graphics/CustomRenderTexture.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/exception.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::Color;

// Compares addresses, so it finds this very texture and not one with equal settings.
bool Holds(const std::vector<CustomRenderTexture*>& list, CustomRenderTexture* t)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

TEST(CustomRenderTextureApi, ScriptsSetAndReadWhatTheTextureHolds)
{
    auto* texture = CreateObjectFromCode<CustomRenderTexture>();
    ASSERT_NE(texture, nullptr);
    // No shader is needed: the materials only serve as distinct objects whose addresses are
    // compared.
    Material* update = Material::CreateMaterial(nullptr, 0);
    Material* init = Material::CreateMaterial(nullptr, 0);
    auto* source = CreateObjectFromCode<Texture2D>();
    Ref<OrvexEngine::CustomRenderTexture> managed = Wrap<OrvexEngine::CustomRenderTexture>(texture);
    ASSERT_TRUE(managed);

    managed->set_material(Wrap<OrvexEngine::Material>(update));
    managed->set_initializationMaterial(Wrap<OrvexEngine::Material>(init));
    managed->set_initializationTexture(Wrap<OrvexEngine::Texture>(source));
    managed->set_initializationSource(1);
    // The four channels differ, so a swapped or shifted channel shows up when green is checked on
    // the engine's side and blue through the script class.
    managed->set_initializationColor(Color{0.25f, 0.5f, 0.75f, 1.0f});
    managed->set_initializationMode(1);
    managed->set_updateMode(2);
    managed->set_updatePeriod(0.5f);
    managed->set_shaderPass(3);
    managed->set_updateZoneSpace(1);
    // 0x15 is binary 010101, bits 0, 2 and 4; a mask shifted by one bit or inverted over six faces
    // (0x2A) would not compare equal.
    managed->set_cubemapFaceMask(0x15);
    managed->set_doubleBuffered(true);
    managed->set_wrapUpdateZones(true);

    // These reads bypass the script class, so a setter and getter that merely agreed with each
    // other could not pass.
    EXPECT_EQ(texture->GetMaterial(), update);
    EXPECT_EQ(texture->GetInitializationMaterial(), init);
    EXPECT_EQ(texture->GetInitializationTexture(), source);
    EXPECT_EQ(texture->GetInitializationSource(), 1);
    EXPECT_FLOAT_EQ(texture->GetInitializationColor().g, 0.5f);
    EXPECT_EQ(texture->GetInitializationMode(), 1);
    EXPECT_EQ(texture->GetUpdateMode(), 2);
    EXPECT_FLOAT_EQ(texture->GetUpdatePeriod(), 0.5f);
    EXPECT_EQ(texture->GetShaderPass(), 3);
    EXPECT_EQ(texture->GetUpdateZoneSpace(), 1);
    EXPECT_EQ(texture->GetCubemapFaceMask(), 0x15u);
    EXPECT_TRUE(texture->IsDoubleBuffered());
    EXPECT_TRUE(texture->GetWrapUpdateZones());

    // Read back through the script class: the same objects and values.
    EXPECT_EQ(managed->get_material().get(), Wrap<OrvexEngine::Material>(update).get());
    // Wrapping the source again must give the same script object as the getter, because the two
    // are compared by address.
    EXPECT_EQ(managed->get_initializationTexture().get(), Wrap<OrvexEngine::Texture>(source).get());
    EXPECT_EQ(managed->get_initializationSource(), 1);
    EXPECT_FLOAT_EQ(managed->get_initializationColor().b, 0.75f);
    EXPECT_EQ(managed->get_updateMode(), 2);
    EXPECT_FLOAT_EQ(managed->get_updatePeriod(), 0.5f);
    EXPECT_EQ(managed->get_cubemapFaceMask(), 0x15u);
    EXPECT_TRUE(managed->get_doubleBuffered());
    // No second buffer before the manager's first update.
    EXPECT_FALSE(managed->GetDoubleBufferRenderTexture());
    // A negative period is none.
    managed->set_updatePeriod(-2.0f);
    // Read from the engine's texture: -2 is stored as 0, not merely reported as 0 to scripts.
    EXPECT_FLOAT_EQ(texture->GetUpdatePeriod(), 0.0f);

    // Only the engine's object goes away here; the script handle stays and must notice on its next
    // use. The materials and source are destroyed last, after the texture that refers to them.
    DestroyObjectWithChecks(texture);
    // This text survives if the setter returns normally, so a failed comparison then says that no
    // exception came.
    std::string raised = "nothing raised";
    try
    {
        managed->set_shaderPass(1);
    }
    catch (const zaltro::ManagedException& e)
    {
        raised = e.As<System::Exception>()->klass->name;
    }
    EXPECT_EQ(raised, "NullReferenceException");
    for (Object* o : {static_cast<Object*>(update), static_cast<Object*>(init), static_cast<Object*>(source)})
        DestroyObjectWithChecks(o);
}

TEST(CustomRenderTextureApi, RequestsReachTheManagerAndZonesClear)
{
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    ASSERT_NE(manager, nullptr);
    auto* texture = CreateObjectFromCode<CustomRenderTexture>();
    Ref<OrvexEngine::CustomRenderTexture> managed = Wrap<OrvexEngine::CustomRenderTexture>(texture);
    // Establishes a starting point where neither list holds the texture, so finding it later can
    // only be the result of the two requests.
    manager->Update(true);
    ASSERT_FALSE(Holds(manager->GetPendingInitialization(), texture));
    ASSERT_FALSE(Holds(manager->GetPendingUpdate(), texture));
    // Both calls only queue work. The manager is not updated again before the checks, as that
    // could empty the lists they look at.
    managed->Initialize();
    managed->Update();
    EXPECT_TRUE(Holds(manager->GetPendingInitialization(), texture));
    EXPECT_TRUE(Holds(manager->GetPendingUpdate(), texture));

    CustomRenderTextureUpdateZone zones[2];
    zones[1].center = Vector3f(0.5f, 0.5f, 0);
    // The zones are set on the engine's texture directly, so this test relies on the script class
    // only for the clearing.
    texture->SetUpdateZones(zones, 2);
    ASSERT_EQ(texture->GetUpdateZones().size(), 2u);
    managed->ClearUpdateZones();
    EXPECT_TRUE(texture->GetUpdateZones().empty());
    DestroyObjectWithChecks(texture);
}

// Zones set through the script class are the texture's, in order, with
// every field; reading them empties the list given first. A null array or
// list raises ArgumentNullException and changes nothing.
TEST(CustomRenderTextureApi, UpdateZonesCrossBothWays)
{
    auto* texture = CreateObjectFromCode<CustomRenderTexture>();
    Ref<OrvexEngine::CustomRenderTexture> managed = Wrap<OrvexEngine::CustomRenderTexture>(texture);
    using Zone = OrvexEngine::CustomRenderTextureUpdateZone;
    // Each zone leaves some fields at their defaults: the first has no needSwap, the second no
    // rotation. The set values differ between the zones, so swapped entries or a flag leaking from
    // one to the other would be caught.
    Ref<zaltro::Array<Zone>> zones = zaltro::Array<Zone>::New(2);
    (*zones)[0].updateZoneCenter = OrvexEngine::Vector3{0.25f, 0.75f, 0};
    (*zones)[0].updateZoneSize = OrvexEngine::Vector3{0.5f, 0.5f, 1};
    (*zones)[0].rotation = 30;
    (*zones)[0].passIndex = -1;
    (*zones)[1].updateZoneCenter = OrvexEngine::Vector3{8, 4, 0};
    (*zones)[1].updateZoneSize = OrvexEngine::Vector3{2, 3, 1};
    (*zones)[1].passIndex = 2;
    (*zones)[1].needSwap = true;
    managed->SetUpdateZones(zones);
    ASSERT_EQ(texture->GetUpdateZones().size(), 2u);
    const CustomRenderTextureUpdateZone& first = texture->GetUpdateZones()[0];
    const CustomRenderTextureUpdateZone& second = texture->GetUpdateZones()[1];
    EXPECT_EQ(first.center.y, 0.75f);
    EXPECT_EQ(first.size.x, 0.5f);
    EXPECT_EQ(first.rotation, 30.0f);
    EXPECT_EQ(first.passIndex, -1);
    EXPECT_FALSE(first.needSwap);
    EXPECT_EQ(second.center.x, 8.0f);
    EXPECT_EQ(second.size.y, 3.0f);
    EXPECT_EQ(second.passIndex, 2);
    EXPECT_TRUE(second.needSwap);

    // Three stale entries against two zones in the texture: appending would give a count of 5 and
    // overwriting in place would leave 3, so only a list emptied first ends at 2.
    auto list = zaltro::New<System::Collections::Generic::List<Zone>>();
    list->Add(Zone{});
    list->Add(Zone{});
    list->Add(Zone{});
    managed->GetUpdateZones(list);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(0).updateZoneCenter.x, 0.25f);
    EXPECT_EQ(list->get_Item(0).rotation, 30.0f);
    EXPECT_EQ(list->get_Item(1).updateZoneSize.x, 2.0f);
    EXPECT_EQ(list->get_Item(1).passIndex, 2);
    EXPECT_TRUE(list->get_Item(1).needSwap);

    // Runs the call and returns the class name of the managed exception it raised, or a fixed text
    // if it returned normally. Any other C++ exception passes through and fails the test.
    auto raised = [](auto call)
    {
        try
        {
            call();
        }
        catch (const zaltro::ManagedException& e)
        {
            return std::string(e.As<System::Exception>()->klass->name);
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(raised([&] { managed->SetUpdateZones(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(raised([&] { managed->GetUpdateZones(nullptr); }), "ArgumentNullException");
    // Still two zones: the null array was refused before the existing ones were dropped.
    EXPECT_EQ(texture->GetUpdateZones().size(), 2u);
    // An empty array, unlike null, is a valid argument and removes the zones.
    managed->SetUpdateZones(zaltro::Array<Zone>::New(0));
    EXPECT_TRUE(texture->GetUpdateZones().empty());
    DestroyObjectWithChecks(texture);
    // The array passed here is valid, so the exception can only come from the destroyed texture
    // and not from the argument check.
    EXPECT_EQ(raised([&] { managed->SetUpdateZones(zones); }), "NullReferenceException");
}
} // namespace
