// The internal calls scripts reach materials through, called as the script
// runtime calls them: with the wrapper of the material as the first argument.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialBindings.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "zaltro/api.h"

namespace
{
// The part of a managed wrapper the engine reads: the native pointer right
// after the 16-byte object header.
struct WrapperImage
{
    // Zeroed header bytes, then the native pointer at offset 16. The alignment makes the cast to a
    // managed object pointer valid for the reads behind it.
    alignas(16) uint8_t bytes[32] = {};
    explicit WrapperImage(Object* native) { std::memcpy(bytes + 16, &native, sizeof native); }
    // Points into this object, so it can be used only as long as the image itself lives and stays
    // where it is.
    ScriptingObjectPtr Ptr() { return reinterpret_cast<ScriptingObjectPtr>(bytes); }
};

// The cast from void* checks nothing, so F must match the registered function's signature. A
// missing name is reported by EXPECT, since ASSERT cannot be used in a function that returns a
// value, and null is then returned.
template <typename F> F Resolve(const char* name)
{
    void* f = ZaltroResolveInternalCall(name);
    EXPECT_NE(f, nullptr) << name;
    return reinterpret_cast<F>(f);
}

TEST(MaterialBindings, ScriptCallsReachTheMaterialOperations)
{
    EnsureMaterialClassesRegistered();
    // Must come before the first Resolve, which looks the calls up by name.
    RegisterMaterialInternalCalls();
    FakeShaderLink link;
    FakeShader& shader = link.Add(9101, "Test/Bound");
    const float white[4] = {1, 1, 1, 1};
    // The defaults decide which properties a material of this shader has; HasProperty below is
    // true for _Color and false for _Nothing, which is not declared here.
    shader.defaults.SetVector(PropertyName("_Color"), white);
    shader.defaults.SetFloat(PropertyName("_Steps"), 1.0f);
    ShaderTexturePropertyName mainTex(PropertyName("_MainTex"));
    shader.defaults.AddTextureProperty(mainTex);
    Material* material = Material::CreateMaterial(shader.AsShader(), 0);
    WrapperImage self(material);

    auto setInt = Resolve<void (*)(ScriptingObjectPtr, int32_t, int32_t)>("OrvexEngine.Material::SetIntImpl");
    // Colours cross this boundary by pointer, in both directions; properties are named by their
    // integer index.
    auto setColor = Resolve<void (*)(ScriptingObjectPtr, int32_t, const ColorRGBAf*)>(
        "OrvexEngine.Material::INTERNAL_CALL_SetColorImpl");
    auto getColor =
        Resolve<void (*)(ScriptingObjectPtr, int32_t, ColorRGBAf*)>("OrvexEngine.Material::INTERNAL_CALL_GetColorImpl");
    auto hasProperty = Resolve<bool (*)(ScriptingObjectPtr, int32_t)>("OrvexEngine.Material::HasProperty");
    auto setTexture =
        Resolve<void (*)(ScriptingObjectPtr, int32_t, ScriptingObjectPtr)>("OrvexEngine.Material::SetTextureImpl");
    auto getTexture =
        Resolve<ScriptingObjectPtr (*)(ScriptingObjectPtr, int32_t)>("OrvexEngine.Material::GetTextureImpl");
    // These three are only looked up, to prove that they are registered; none is called.
    Resolve<void*>("OrvexEngine.Material::Internal_CreateWithMaterial");
    Resolve<void*>("OrvexEngine.Material::EnableKeyword");
    Resolve<void*>("OrvexEngine.Material::DisableKeyword");

    // The integer 3 is stored as the float 3.0, both in the value the material reads back and in
    // its saved properties.
    setInt(self.Ptr(), PropertyName("_Steps").index, 3);
    EXPECT_EQ(material->GetFloat(PropertyName("_Steps")), 3.0f);
    EXPECT_EQ(material->GetSavedProperties().GetFloats().at(PropertyName("_Steps").index), 3.0f);

    const ColorRGBAf teal(0, 0.5f, 0.5f, 1);
    setColor(self.Ptr(), PropertyName("_Color").index, &teal);
    ColorRGBAf back;
    getColor(self.Ptr(), PropertyName("_Color").index, &back);
    EXPECT_EQ(back.g, 0.5f);
    EXPECT_EQ(back.b, 0.5f);

    EXPECT_TRUE(hasProperty(self.Ptr(), PropertyName("_Color").index));
    EXPECT_FALSE(hasProperty(self.Ptr(), PropertyName("_Nothing").index));

    // A non-zero id is set first so that the null passed next has something to clear.
    material->SetTexture(PropertyName("_MainTex"), 555);
    setTexture(self.Ptr(), PropertyName("_MainTex").index, nullptr); // null clears
    EXPECT_EQ(material->GetTexture(PropertyName("_MainTex")), 0);
    EXPECT_EQ(getTexture(self.Ptr(), PropertyName("_MainTex").index), nullptr);

    // The wrapper image does not own the material, so it is destroyed by hand, after the last call
    // through self.
    Object::DestroyObject(material);
}
} // namespace
