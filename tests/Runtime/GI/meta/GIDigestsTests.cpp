// The GI input digests: quantised vectors and matrices, material state
// whatever order its properties came in, and what changes a digest.
#include <gtest/gtest.h>

#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/meta/GIDigests.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/shaders/materials/Material.h"

TEST(GIDigests, VectorsAndMatricesAreQuantisedToThousandths)
{
    // x 1000 + 0.5, truncated: 0.0004 gives 0 like 0; 0.0006 gives 1.
    EXPECT_EQ(DigestVector3(0.0004f, 0, 0), DigestVector3(0, 0, 0));
    EXPECT_NE(DigestVector3(0.0006f, 0, 0), DigestVector3(0, 0, 0));
    // Both matrices start as identity and only entry (0, 3) changes, so it alone decides the
    // result: 0.0004 x 1000 + 0.5 = 0.9 cuts to 0 and matches, 0.0006 gives 1.1 and cuts to 1.
    Matrix4x4f a, b;
    a.MakeIdentity();
    b.MakeIdentity();
    b.Get(0, 3) = 0.0004f;
    EXPECT_EQ(DigestMatrix4x4(a), DigestMatrix4x4(b));
    b.Get(0, 3) = 0.0006f;
    EXPECT_NE(DigestMatrix4x4(a), DigestMatrix4x4(b));
    // A chain appends A, then B, to the seed.
    const Hash128 x = DigestVector3(1, 2, 3), y = DigestVector3(4, 5, 6);
    // Each link takes the 16 bytes of one digest and uses the result so far as its seed, which is
    // why swapping x and y below must give another value.
    EXPECT_EQ(ChainDigests(ZeroDigest(), x, y), AppendToDigest(AppendToDigest(ZeroDigest(), &x, 16), &y, 16));
    EXPECT_NE(ChainDigests(ZeroDigest(), x, y), ChainDigests(ZeroDigest(), y, x));
}

TEST(GIDigests, AMaterialsDigestFollowsItsStateNotTheOrderOfItsProperties)
{
    EXPECT_EQ(DigestMaterialState(nullptr), ZeroDigest());
    // Both materials are made with the same arguments, so until the flags change only the saved
    // properties can set their digests apart.
    Material* first = Material::CreateMaterial(nullptr, 61);
    Material* second = Material::CreateMaterial(nullptr, 61);
    const FastPropertyName color("_Color"), glow("_Glossiness"), main("_MainTex");
    first->GetSavedProperties().GetColors()[color.index] = ColorRGBAf(1, 0.5f, 0, 1);
    first->GetSavedProperties().GetFloats()[glow.index] = 0.25f;
    first->GetSavedProperties().GetTexEnvs()[main.index] = OrvexTexEnv();
    // The same three entries go in backwards: texture, float, colour. A digest that followed
    // insertion order would differ here although the two states are equal.
    second->GetSavedProperties().GetTexEnvs()[main.index] = OrvexTexEnv();
    second->GetSavedProperties().GetFloats()[glow.index] = 0.25f;
    second->GetSavedProperties().GetColors()[color.index] = ColorRGBAf(1, 0.5f, 0, 1);
    const Hash128 digest = DigestMaterialState(first);
    EXPECT_EQ(digest, DigestMaterialState(second));
    // A null material gives the zero digest, so a real one must not land on it.
    EXPECT_NE(digest, ZeroDigest());
    second->GetSavedProperties().GetFloats()[glow.index] = 0.5f;
    EXPECT_NE(digest, DigestMaterialState(second));
    // Putting 0.25 back leaves the lightmap flags as the one difference from the first material;
    // otherwise the next check would pass on the float alone.
    second->GetSavedProperties().GetFloats()[glow.index] = 0.25f;
    second->SetLightmapFlags(1);
    EXPECT_NE(digest, DigestMaterialState(second));
    // The active settings' albedo boost goes into every material's digest.
    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    // The digest call takes no settings argument, so the boost can reach it only through this
    // global manager slot.
    SetGameManager(kManagerLightmapSettings, settings);
    EXPECT_EQ(DigestMaterialState(first), digest); // boost 1, as without settings
    settings->GetWritableGISettings().m_AlbedoBoost = 2;
    EXPECT_NE(DigestMaterialState(first), digest);
    // The slot is emptied before the object is destroyed; left filled, it would still name a dead
    // object for whatever asks for the settings next.
    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
    Object::DestroyObject(first);
    Object::DestroyObject(second);
}

// The settings are passed in directly and never installed as a manager. Only the intensity changes
// between the two hashes, so equality shows that it is left out in this mode; the test says
// nothing of the other ambient modes.
TEST(GIDigests, TheEnvironmentVersionIgnoresTheIntensityOfTrilightAmbient)
{
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    settings->Reset();
    settings->m_AmbientMode = kAmbientTrilight;
    const Hash128 one = GetGIEnvironmentHash(settings);
    settings->m_AmbientIntensity = 3.0f;
    EXPECT_EQ(GetGIEnvironmentHash(settings), one);
    DestroyObjectWithChecks(settings);
}
