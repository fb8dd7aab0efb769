// Shared stencil copies of UI materials: which combinations make a copy,
// how copies are shared and counted, and the stencil state written into them.

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/Object.h"
#include "engine/shaders/materials/Material.h"
#include "graphics/Material.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "ui-library/masking/StencilMaterialCache.h"
#include "zaltro/icall.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::UI::StencilMaterialCache;
using Managed = Ref<OrvexEngine::Material>;

// Unwraps the managed reference to the engine object behind it, so a test can read shader values
// directly. The casts are unchecked, so pass only a reference that wraps a live material.
Material* NativeOf(const Managed& m)
{
    return static_cast<Material*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(m.get())));
}

bool NotEditor()
{
    return false;
}

class UiStencilCache : public testing::Test
{
protected:
    // The call is registered only when nothing resolves under that name, so a binding already
    // present in the process is kept.
    void SetUp() override
    {
        // Copies are destroyed as the player destroys them.
        if (zaltro::ResolveInternalCall("OrvexEngine.Application::get_isEditor") == nullptr)
            zaltro::AddInternalCall("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&NotEditor));
        // All six properties start at 0, so a nonzero value read from a copy must have been
        // written by the cache, and a base that still reads six zeros was not modified.
        FakeShader& masked = m_Link.Add(9301, "Test/Maskable");
        for (const char* name :
             {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"})
            masked.defaults.SetFloat(FastPropertyName(name), 0.0f);
        // Having _Stencil but not _StencilOp makes _StencilOp the first property found missing,
        // which is the name the warning test looks for.
        FakeShader& plain = m_Link.Add(9302, "Test/Plain");
        plain.defaults.SetFloat(FastPropertyName("_Stencil"), 0.0f); // the others are missing
        m_Maskable = Material::CreateMaterial(masked.AsShader(), 0);
        m_Maskable->SetName("Glass");
        m_Plain = Material::CreateMaterial(plain.AsShader(), 0);
        m_Plain->SetName("Paper");
    }
    void TearDown() override
    {
        // The cache's entries are static and outlive a test, while the tests count them from zero.
        // Clearing also comes before the base materials are destroyed, so no entry is left for a
        // base that is gone.
        StencilMaterialCache::ClearAll();
        Object::DestroyObject(m_Maskable);
        Object::DestroyObject(m_Plain);
    }
    static std::vector<int> StencilState(const Managed& m)
    {
        // The values come back as reference, operation, comparison, read mask, write mask, colour
        // mask. Add takes the colour mask before the two stencil masks, so Add(base, 1, 2, 8, 15,
        // 255, 1) reads back as {1, 2, 8, 255, 1, 15}.
        std::vector<int> out;
        for (const char* name :
             {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"})
            out.push_back(int(NativeOf(m)->GetFloat(FastPropertyName(name))));
        return out;
    }
    FakeShaderLink m_Link;
    Material* m_Maskable = nullptr;
    Material* m_Plain = nullptr;
};

TEST_F(UiStencilCache, CopiesAreMadeOnlyWhenStencilOrColourWorkIsAskedFor)
{
    Managed base = Wrap<OrvexEngine::Material>(m_Maskable);
    struct Case
    {
        int ref, colourMask;
        bool copies;
    };
    const Case cases[] = {
        {0, 15, false}, // nothing to do
        {-1, 15, false},
        {0, 0, true}, // a mask hiding its own drawing
        {1, 15, true},
    };
    for (const Case& c : cases)
    {
        // Getting the base itself back means that no copy was needed. Reference 0 with colour mask
        // 15 returns the base, while the same reference with colour mask 0 makes a copy.
        Managed got = StencilMaterialCache::AddDefaultMasks(base, c.ref, 2, 8, c.colourMask);
        EXPECT_EQ(got.get() != base.get(), c.copies) << c.ref << " " << c.colourMask;
    }
    // Only {0, 0} and {1, 15} make copies, and they differ in reference and colour mask, so each
    // has an entry of its own.
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 2);
    EXPECT_EQ(StencilMaterialCache::Add(nullptr, 1, 2, 8, 15, 255, 255), nullptr);
}

TEST_F(UiStencilCache, OneCopyPerCombinationCountedUntilTheLastRemove)
{
    Managed base = Wrap<OrvexEngine::Material>(m_Maskable);
    Managed a = StencilMaterialCache::Add(base, 1, 2, 8, 15, 255, 255);
    Managed b = StencilMaterialCache::Add(base, 1, 2, 8, 15, 255, 255);
    Managed other = StencilMaterialCache::Add(base, 1, 2, 8, 15, 255, 1); // another write mask
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), other.get());
    // Entries keep the order in which they were added, so item 0 is the copy that a and b share
    // and item 1 is the one with write mask 1.
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->useCount, 2);

    // Reference 1, replace (2), always (8), read 255, write 255, all colours.
    EXPECT_EQ(StencilState(a), (std::vector<int>{1, 2, 8, 255, 255, 15}));
    EXPECT_EQ(StencilState(other), (std::vector<int>{1, 2, 8, 255, 1, 15}));
    EXPECT_TRUE(StencilMaterialCache::Entries()->get_Item(0)->alphaClip);
    EXPECT_EQ(StencilState(base), (std::vector<int>{0, 0, 0, 0, 0, 0})); // the base is untouched

    // This takes the shared entry's count from 2 to 1, so both entries stay.
    StencilMaterialCache::Remove(a);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 2);
    StencilMaterialCache::Remove(a); // its last use: the copy goes
    ASSERT_EQ(StencilMaterialCache::Entries()->get_Count(), 1);
    // With the first entry gone, the remaining one moves down to index 0.
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->stencilCopy.get(), other.get());
    StencilMaterialCache::Remove(a); // no longer held: nothing
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->useCount, 1);
}

TEST_F(UiStencilCache, AlphaClipsOnlyWhenTheOperationWritesTheStencil)
{
    Managed base = Wrap<OrvexEngine::Material>(m_Maskable);
    struct Case
    {
        int operation, writeMask;
        bool clips;
    };
    // Operation 0 keeps the stencil value whatever the mask, and write mask 0 lets no bit through
    // whatever the operation. Only operation 2 with mask 255 changes the stencil, so only that
    // case clips.
    const Case cases[] = {{0, 255, false}, {2, 255, true}, {2, 0, false}};
    for (const Case& c : cases)
    {
        StencilMaterialCache::Add(base, 1, c.operation, 8, 15, 255, c.writeMask);
        auto entries = StencilMaterialCache::Entries();
        // Each case is a new combination, so its entry is appended and is the last one. The copies
        // are not removed here; TearDown clears them.
        EXPECT_EQ(entries->get_Item(entries->get_Count() - 1)->alphaClip, c.clips) << c.operation << " " << c.writeMask;
    }
}

TEST_F(UiStencilCache, AMaterialWithoutStencilPropertiesIsUsedAsItIsWithAWarningEachTime)
{
    graphicsapitest::LogCapture log;
    Managed plain = Wrap<OrvexEngine::Material>(m_Plain);
    // The base is returned and no entry is stored, so the second call repeats the check and warns
    // again.
    EXPECT_EQ(StencilMaterialCache::Add(plain, 1, 2, 8, 15, 255, 255).get(), plain.get());
    EXPECT_EQ(StencilMaterialCache::Add(plain, 1, 2, 8, 15, 255, 255).get(), plain.get());
    int warnings = 0;
    // Each message holding the text adds 1, so unrelated log output does not disturb the count.
    for (const std::string& m : log.messages)
        warnings += m.find("Paper cannot be masked: it has no property _StencilOp") != std::string::npos;
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 0);
}
} // namespace
