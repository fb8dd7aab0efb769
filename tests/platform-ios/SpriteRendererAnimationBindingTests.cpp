// Clips swap a sprite renderer's sprite through the animation module's
// binding of slot 23: an object-reference curve on "m_Sprite" binds to the
// renderer on a game object, writes the sprite as a script would (a first
// sprite sets the renderer's size) and reads it back; other curves bind
// nothing.
#include <gtest/gtest.h>

#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/camera/CameraModule.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/platform-ios/SpriteRendererAnimationBinding.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/SpritesModule.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"

namespace
{
// Sets up one game object with a sprite renderer and a binding cache that knows the renderer's
// custom binding. A test makes sprites, binds a curve by name through Bind and then reads or
// writes the bound value; the fixture owns all the objects and destroys them at the end.
struct Fixture
{
    AnimationBindingCache cache;
    GameObject* go = nullptr;
    SpriteRenderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    Fixture()
    {
        // Each test builds a Fixture of its own in the same process, so a module is registered
        // just when its classes are not yet known.
        if (TypeRegistry::FindByName("Texture2D", false) == nullptr)
            RegisterTextureClasses();
        if (TypeRegistry::FindByClassID(SpriteRenderer::kClassID) == nullptr)
        {
            RegisterCameraModule();
            RegisterSpritesModule();
        }
        RegisterAllNativeClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        // The cache belongs to this fixture, so the binding has to be registered again for each
        // one; without it Bind would find nothing for the name.
        cache.RegisterCustomBinding(&SpriteRenderer::s_TypeRecord, kSpriteRendererAnimationBinding,
                                    &GetSpriteRendererAnimationBinding());
        go = CreateGameObject("Walker", "Transform", "SpriteRenderer", nullptr);
        renderer = go->QueryComponent<SpriteRenderer>();
        texture = CreateObjectFromCode<Texture2D>();
        // At 64 x 32 pixels the texture has room for both sprites of the swap test, which cover x
        // from 0 to 32 and from 32 to 48.
        texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, 1);
    }
    ~Fixture()
    {
        // Users go before what they use: the renderer with its game object, then the sprites it
        // may show, then the texture the sprites were cut from.
        DestroyObjectWithChecks(go);
        for (Sprite* s : sprites)
            Object::DestroyObject(s);
        Object::DestroyObject(texture);
    }
    Sprite* MakeSprite(const Rectf& rect)
    {
        Sprite* s = CreateObjectFromCode<Sprite>();
        // The 100 is the number of pixels to a unit, from which the sizes expected in the tests
        // follow.
        s->Initialize(texture, rect, Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100, -1, nullptr, nullptr);
        sprites.push_back(s);
        return s;
    }
    // Takes the two steps of a clip: the attribute name becomes a generic binding, and the binding
    // is then resolved to the component on the game object. False means that either step found
    // nothing. With pptr set the curve carries object references, otherwise floats.
    bool Bind(const char* name, bool pptr, BoundValue& value)
    {
        GenericBinding b;
        b.typeID = SpriteRenderer::kClassID;
        if (!cache.GenerateCustomBinding(SpriteRenderer::kClassID, name, pptr, b))
            return false;
        // A match must come from the sprite renderer's own binding and not from another one that
        // accepts the name.
        EXPECT_EQ(b.customType, kSpriteRendererAnimationBinding) << name;
        return cache.BindObjectReferenceValue(b, *go->GetTransformPtr(), value) != nullptr;
    }
    // Keeps the sprites made by MakeSprite until the fixture ends; callers must not destroy them.
    std::vector<Sprite*> sprites;
};

TEST(SpriteRendererAnimationBinding, AReferenceCurveOnTheSpriteSwapsItAndReadsItBack)
{
    Fixture f;
    ASSERT_NE(f.renderer, nullptr);
    Sprite* first = f.MakeSprite(Rectf(0, 0, 32, 32));
    Sprite* second = f.MakeSprite(Rectf(32, 0, 16, 32));
    BoundValue value;
    ASSERT_TRUE(f.Bind("m_Sprite", true, value));
    // An instance ID of 0 stands for no object.
    EXPECT_EQ(GetBoundObject(value), 0) << "no sprite yet";
    // The value is written as an instance ID and checked on the renderer itself, so the write is
    // known to go past the binding.
    SetBoundObject(value, first->GetInstanceID());
    EXPECT_EQ(f.renderer->GetSpriteID(), first->GetInstanceID());
    EXPECT_EQ(GetBoundObject(value), first->GetInstanceID());
    // A first sprite gives the renderer its size: 32 x 32 pixels at 100 a unit.
    EXPECT_FLOAT_EQ(f.renderer->GetSize().x, 0.32f);
    EXPECT_FLOAT_EQ(f.renderer->GetSize().y, 0.32f);
    // A later one keeps it.
    SetBoundObject(value, second->GetInstanceID());
    EXPECT_EQ(f.renderer->GetSpriteID(), second->GetInstanceID());
    // The second sprite is 16 pixels wide and would give 0.16 if the size followed it.
    EXPECT_FLOAT_EQ(f.renderer->GetSize().x, 0.32f);
}

TEST(SpriteRendererAnimationBinding, FloatCurvesAndOtherNamesBindNothing)
{
    Fixture f;
    BoundValue value;
    // Right name with the wrong kind of curve; the next line turns that round, and the last one
    // has both wrong.
    EXPECT_FALSE(f.Bind("m_Sprite", false, value)) << "a float curve on the sprite";
    EXPECT_FALSE(f.Bind("m_Color", true, value)) << "a reference curve on another name";
    EXPECT_FALSE(f.Bind("m_FlipX", false, value));
}
} // namespace
