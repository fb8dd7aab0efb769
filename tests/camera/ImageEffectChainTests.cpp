// The camera's image-effect lists: each in the order of the effects'
// components on their game object, one entry per component and callback,
// the opaque flag choosing the list.
#include <gtest/gtest.h>

#include <string>

#include "engine/camera/ImageEffects.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

// The callbacks are never called here; their addresses only serve to tell entries apart.
void EffectA(Orvex::Component*, RenderTexture*, RenderTexture*) {}
void EffectB(Orvex::Component*, RenderTexture*, RenderTexture*) {}

class ImageEffectChainTest : public SceneFixture
{
};

TEST_F(ImageEffectChainTest, ListsFollowTheComponentOrderAndKeepOneEntryPerCallback)
{
    GameObject* go = MakeObject("Effects", {0, 0, 0});
    // Components 1 and 2 of the game object (the transform is 0).
    Orvex::Component* first = AddRenderer(*go, AABB());
    Orvex::Component* second = AddRenderer(*go, AABB());
    ASSERT_EQ(GetComponentIndexInGameObject(first), 1);
    ASSERT_EQ(GetComponentIndexInGameObject(second), 2);
    // A component on no game object has index -1.
    TestRenderer* looseRenderer = CreateObjectStorage<TestRenderer>(kMemBaseObject, kCreateObjectForLoading);
    // This component is created outside any game object, so no object owns it and the test frees
    // it itself at the end.
    Orvex::Component* loose = looseRenderer;
    EXPECT_EQ(GetComponentIndexInGameObject(loose), -1);

    // Writes a list as text, one digit for the component and one letter for the callback: "1A 2B "
    // is the first component with EffectA, then the second with EffectB. The loose component shows
    // as x.
    auto describe = [&](const dynamic_array<ImageEffectEntry>& list)
    {
        std::string out;
        for (const ImageEffectEntry& e : list)
        {
            out += e.component == first ? "1" : e.component == second ? "2" : "x";
            out += e.callback == &EffectA ? "A " : "B ";
        }
        return out;
    };
    struct Step
    {
        const char* what;
        bool add;
        Orvex::Component* component;
        ImageEffectCallback callback;
        bool opaque;
        const char* finalList;
        const char* opaqueList;
    };
    // The steps build on each other, so each expected list is the result of all rows up to it and
    // the row order matters. For example, moving 1B to the final list puts it behind 1A, which has
    // the same index 1, and before 2A with index 2.
    const Step steps[] = {
        {"a first entry", true, second, &EffectA, false, "2A ", ""},
        {"an earlier component goes before it", true, first, &EffectA, false, "1A 2A ", ""},
        {"equal indexes keep their insertion order", true, second, &EffectB, false, "1A 2A 2B ", ""},
        {"adding an entry again keeps one", true, first, &EffectA, false, "1A 2A 2B ", ""},
        {"the opaque flag picks the other list", true, first, &EffectB, true, "1A 2A 2B ", "1B "},
        {"moving an entry to the final list leaves the opaque one", true, first, &EffectB, false, "1A 1B 2A 2B ", ""},
        {"a component without a game object goes first", true, loose, &EffectA, false, "xA 1A 1B 2A 2B ", ""},
        {"removing takes only that component's callback", false, second, &EffectA, false, "xA 1A 1B 2B ", ""},
        {"removing what is not there changes nothing", false, second, &EffectA, false, "xA 1A 1B 2B ", ""},
    };
    ImageEffectChain chain;
    for (const Step& s : steps)
    {
        // The third field is 0 for every component, yet the lists come out in component order, so
        // the caller does not have to supply the position.
        if (s.add)
            chain.Add({s.component, s.callback, 0, uint8_t(s.opaque ? 1 : 0)});
        else
            chain.Remove(s.component, s.callback);
        EXPECT_EQ(describe(chain.GetFinalEffects()), s.finalList) << s.what;
        EXPECT_EQ(describe(chain.GetOpaqueEffects()), s.opaqueList) << s.what;
    }
    // Four entries are left, among them the loose component's, so that renderer is freed only
    // after the last use of the chain.
    EXPECT_FALSE(chain.IsEmpty());
    Object::DestructAndFree(looseRenderer);
}
} // namespace
