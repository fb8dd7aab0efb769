// Scripts make sprites from texture regions and read them back, set a sprite
// renderer's sprite and tint, and read the data the UI library's images use;
// bad regions and scales raise the argument exceptions, a null sprite the
// null-reference one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Exception.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/textures/Texture2D.h"
#include "graphics/Sprite.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/exception.h"

namespace
{
using graphicsapitest::Wrap;

// Runs the call and turns a managed exception into "Type: message", so one comparison checks both
// the kind and the text. An exception of another C++ type is not caught here.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        // The C++ exception carries the script's exception object. The name comes from that
        // object's own class and has no namespace in the expected texts.
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    // Ordinary text in place of an exception, so a call that fails to raise shows up as a readable
    // mismatch.
    return "nothing raised";
}

OrvexEngine::Rect MakeRect(float x, float y, float w, float h)
{
    // The rect's constructor is an ordinary method here, so a zeroed value is made first and then
    // filled in.
    OrvexEngine::Rect r{};
    r.ctor(x, y, w, h);
    return r;
}

// Owns a 64 x 32 texture, the sprites made from it and at most one game object. The expected
// messages, UVs and sizes rely on those texture dimensions.
class SpriteApi : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Texture = CreateObjectFromCode<Texture2D>();
        m_Texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, 1);
    }
    void TearDown() override
    {
        // Users go before what they use: first the object whose renderer shows a sprite, then the
        // sprites, then the texture beneath them.
        if (m_GameObject)
            DestroyObjectWithChecks(m_GameObject);
        for (Object* o : m_Created)
            Object::DestroyObject(o);
        Object::DestroyObject(m_Texture);
    }
    // The engine sprite behind a script's sprite, kept for clean-up.
    Sprite* Native(Ref<OrvexEngine::Sprite> sprite)
    {
        // An empty reference gives null and is not recorded. Every successful call adds the sprite
        // to the clean-up list, so call this once for each sprite; a second call would have it
        // destroyed twice.
        Sprite* s = sprite.get() ? dynamic_object_cast<Sprite>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(
                                       reinterpret_cast<ScriptingObjectPtr>(sprite.get()))))
                                 : nullptr;
        if (s)
            m_Created.push_back(s);
        return s;
    }

    Texture2D* m_Texture = nullptr;
    GameObject* m_GameObject = nullptr;
    std::vector<Object*> m_Created;
};
} // namespace

TEST_F(SpriteApi, CreateUsesTheDefaultsAndReadsBack)
{
    Ref<OrvexEngine::Sprite> sprite = OrvexEngine::Sprite::Create(
        Wrap<OrvexEngine::Texture2D>(m_Texture), MakeRect(0, 0, 64, 32), OrvexEngine::Vector2{0.5f, 0.5f});
    // The region reaches 0 + 64 = 64 and 0 + 32 = 32, exactly the texture's size, so the bounds
    // check has to include the edge.
    ASSERT_NE(Native(sprite), nullptr) << "a region ending at the texture's edge is accepted";
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 100.0f);
    const OrvexEngine::Vector4 border = sprite->get_border();
    EXPECT_EQ(border.x + border.y + border.z + border.w, 0.0f);
    const OrvexEngine::Rect rect = sprite->get_rect();
    EXPECT_EQ(rect.m_Width, 64.0f);
    EXPECT_EQ(rect.m_Height, 32.0f);
    EXPECT_FALSE(sprite->get_packed());
    // The same wrapper has to come back, not merely one for an equal texture.
    EXPECT_EQ(sprite->get_texture().get(), Wrap<OrvexEngine::Texture2D>(m_Texture).get());
}

TEST_F(SpriteApi, BadRegionsScalesAndNullSpritesRaise)
{
    Ref<OrvexEngine::Texture2D> texture = Wrap<OrvexEngine::Texture2D>(m_Texture);
    // One texel too wide: 65 against 64. The message gives the region as x, y, width and height
    // with six decimals, then the texture's size.
    EXPECT_EQ(Raised(
                  [&] {
                      OrvexEngine::Sprite::Create(texture, MakeRect(0, 0, 65, 32), {0.5f, 0.5f});
                  }),
              "ArgumentException: Could not create sprite (0.000000, 0.000000, 65.000000, 32.000000) from a 64x32 "
              "texture.");
    // The internal call takes its structs by address, so they need to be named variables.
    OrvexEngine::Rect rect = MakeRect(0, 0, 64, 32);
    OrvexEngine::Vector2 pivot{0.5f, 0.5f};
    OrvexEngine::Vector4 border{};
    // The region is valid this time, which leaves the scale of 0 as the only thing to object to.
    EXPECT_EQ(Raised([&] { OrvexEngine::Sprite::INTERNAL_CALL_Create(texture, &rect, &pivot, 0.0f, 0, 1, &border); }),
              "ArgumentException: PixelToUnits must be set to a positive non-zero value.");
    EXPECT_EQ(OrvexEngine::Sprite::Create(Ref<OrvexEngine::Texture2D>(), rect, pivot).get(), nullptr)
        << "no texture, no sprite and no exception";
    // The exception has no message, so the text ends right after the colon and the space.
    EXPECT_EQ(Raised([&] { OrvexEngine::Sprites::DataUtility::GetInnerUV(Ref<OrvexEngine::Sprite>()); }),
              "NullReferenceException: ");
}

TEST_F(SpriteApi, MinimumSizeAddsOpposingBorders)
{
    OrvexEngine::Rect rect = MakeRect(0, 0, 64, 32);
    OrvexEngine::Vector2 pivot{0.5f, 0.5f};
    // The components are left, bottom, right and top, so the least width is 1 + 3 = 4 and the
    // least height 2 + 4 = 6. Four different values make a wrong pairing visible: left with bottom
    // would give 3.
    OrvexEngine::Vector4 border{1, 2, 3, 4};
    // The scale of 32 shows that the minimum size is in texels and not in units, where the width
    // would be 4 / 32 = 0.125.
    Ref<OrvexEngine::Sprite> sprite = OrvexEngine::Sprite::INTERNAL_CALL_Create(Wrap<OrvexEngine::Texture2D>(m_Texture),
                                                                                &rect, &pivot, 32.0f, 0, 0, &border);
    ASSERT_NE(Native(sprite), nullptr);
    const OrvexEngine::Vector2 size = OrvexEngine::Sprites::DataUtility::GetMinSize(sprite);
    EXPECT_EQ(size.x, 4.0f);
    EXPECT_EQ(size.y, 6.0f);
    // Outer UVs of the whole 64 x 32 texture.
    const OrvexEngine::Vector4 outer = OrvexEngine::Sprites::DataUtility::GetOuterUV(sprite);
    // The last two components are the upper right corner, which is (1, 1) when the region covers
    // the whole texture.
    EXPECT_FLOAT_EQ(outer.z, 1.0f);
    EXPECT_FLOAT_EQ(outer.w, 1.0f);
}

TEST_F(SpriteApi, AScriptSetsTheSpriteAndTintOfASpriteRenderer)
{
    // Stored in the fixture, so TearDown destroys it before the sprite it shows.
    m_GameObject = CreateGameObject("Icon", "Transform", nullptr);
    auto* native =
        static_cast<SpriteRenderer*>(AddComponent(*m_GameObject, &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(native, nullptr);
    Ref<OrvexEngine::SpriteRenderer> renderer = Wrap<OrvexEngine::SpriteRenderer>(native);
    Ref<OrvexEngine::Sprite> sprite =
        OrvexEngine::Sprite::Create(Wrap<OrvexEngine::Texture2D>(m_Texture), MakeRect(0, 0, 32, 32), {0.5f, 0.5f});
    // Besides giving the native pointer, this puts the sprite on the clean-up list.
    Sprite* nativeSprite = Native(sprite);
    renderer->set_sprite(sprite);
    // The renderer refers to its sprite by instance ID, so the link is checked through the ID and
    // not through a pointer.
    EXPECT_EQ(native->GetSpriteID(), nativeSprite->GetInstanceID());
    EXPECT_FLOAT_EQ(native->GetSize().x, 0.32f) << "32 texels at 100 per unit";
    renderer->set_color(OrvexEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    // Green is read from the native renderer and blue through the script's side, so the tint is
    // checked in both directions. Both values are exact in binary, which allows a plain
    // comparison.
    EXPECT_EQ(native->GetColor().g, 0.5f);
    EXPECT_EQ(renderer->get_color().b, 0.75f);
    // An empty reference is a valid way to clear the sprite: the stored ID falls back to 0 and
    // nothing is raised.
    renderer->set_sprite(Ref<OrvexEngine::Sprite>());
    EXPECT_EQ(native->GetSpriteID(), 0);
    EXPECT_EQ(OrvexEngine::SortingLayer::GetLayerValueFromID(0), 0);
}

namespace
{
// Static storage, because the listener's lambda captures nothing and has to write somewhere the
// test can read.
struct AtlasRequests
{
    static std::vector<std::string>& Tags()
    {
        static std::vector<std::string> tags;
        return tags;
    }
    // Bare addresses, kept to compare identity; they are neither called nor followed.
    static std::vector<void*>& Callbacks()
    {
        static std::vector<void*> callbacks;
        return callbacks;
    }
};
} // namespace

TEST(SpriteAtlasRequest, OnlyListenedRequestsSucceedAndShareOneRegistrationCallback)
{
    using OrvexEngine::U2D::SpriteAtlasManager;
    // With nobody listening the request is refused, and the next check shows that it did not
    // create the registration callback as a side effect.
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas(System::String::FromUtf8("icons")));
    EXPECT_EQ(SpriteAtlasManager::GetRegisterCallback().get(), nullptr) << "no listener, no callback made";
    Ref<OrvexEngine::U2D::AtlasRequestCallback> listener = zaltro::BindLambda<OrvexEngine::U2D::AtlasRequestCallback>(
        [](Ref<System::String> tag, Ref<System::Action<Ref<OrvexEngine::U2D::SpriteAtlas>>> done)
        {
            AtlasRequests::Tags().push_back(tag->ToUtf8());
            AtlasRequests::Callbacks().push_back(done.get());
        });
    SpriteAtlasManager::add_atlasRequested(listener);
    // True means that a listener heard the request, not that an atlas arrived: this listener never
    // calls the callback it is given.
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(System::String::FromUtf8("icons")));
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(System::String::FromUtf8("tiles")));
    // The event is shared by the whole class, so the listener must come off again. The request
    // that follows has to fail as the first one did.
    SpriteAtlasManager::remove_atlasRequested(listener);
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas(System::String::FromUtf8("after")));
    // Two entries and not three: neither the request before the listener was added nor the one
    // after it was removed was recorded. It is an ASSERT because the lines below index into the
    // lists.
    ASSERT_EQ(AtlasRequests::Tags().size(), 2u);
    EXPECT_EQ(AtlasRequests::Tags()[0], "icons");
    EXPECT_EQ(AtlasRequests::Tags()[1], "tiles");
    ASSERT_NE(AtlasRequests::Callbacks()[0], nullptr);
    EXPECT_EQ(AtlasRequests::Callbacks()[0], AtlasRequests::Callbacks()[1]) << "the same callback every time";
}
