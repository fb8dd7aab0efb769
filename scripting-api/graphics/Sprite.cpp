/*
 * Gives scripts sprites, sprite renderers, sprite UV data and sorting layer values by forwarding
 * to engine functions found by their managed signature. Results wider than a plain value or
 * reference come back through a pointer to a local, which is then returned by value. The atlas
 * manager works the other way round: the engine calls RequestAtlas with a tag, the listeners run,
 * and they hand an atlas back through a callback bound to Register. The metadata at the end
 * describes the classes and exposes RequestAtlas by name.
 */
#include "graphics/Sprite.h"

#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// Adjacent literals join at compile time, so SPRITE_CALL("get_packed()") becomes
// "OrvexEngine.Sprite::get_packed()". The macro works with string literals only.
#define SPRITE_CALL(sig) "OrvexEngine.Sprite::" sig

// The rect and pivot are this function's own copies, so their addresses stay valid for the whole
// engine call and the caller's values cannot change.
Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot)
{
    Vector4 border{};
    return INTERNAL_CALL_Create(texture, &rect, &pivot, 100.0f, 0, 1, &border);
}
Ref<Sprite> Sprite::INTERNAL_CALL_Create(Ref<Texture2D> texture, Rect* rect, Vector2* pivot, float pixelsPerUnit,
                                         uint32_t extrude, int32_t meshType, Vector4* border)
{
    // The signature string and the function pointer type describe the same call twice and must
    // change together: each "&" in the string is a pointer in the cast, and references travel as
    // raw pointers taken with get(). The cast is not checked against the string by the compiler.
    return ZALTRO_ICALL(SPRITE_CALL("INTERNAL_CALL_Create(OrvexEngine.Texture2D,OrvexEngine.Rect&,OrvexEngine."
                                    "Vector2&,System.Single,System.UInt32,OrvexEngine.SpriteMeshType,OrvexEngine."
                                    "Vector4&)"),
                        Sprite * (*)(Texture2D*, Rect*, Vector2*, float, uint32_t, int32_t, Vector4*))(
        texture.get(), rect, pivot, pixelsPerUnit, extrude, meshType, border);
}
Rect Sprite::get_rect()
{
    // Starts zeroed and is filled by the engine through its address; the other getters that return
    // a Rect, vector or colour follow the same pattern.
    Rect value{};
    ZALTRO_ICALL(SPRITE_CALL("INTERNAL_get_rect(OrvexEngine.Rect&)"), void (*)(Sprite*, Rect*))(this, &value);
    return value;
}
float Sprite::get_pixelsPerUnit()
{
    return ZALTRO_ICALL(SPRITE_CALL("get_pixelsPerUnit()"), float (*)(Sprite*))(this);
}
Ref<Texture2D> Sprite::get_texture()
{
    return ZALTRO_ICALL(SPRITE_CALL("get_texture()"), Texture2D * (*)(Sprite*))(this);
}
Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    return ZALTRO_ICALL(SPRITE_CALL("get_associatedAlphaSplitTexture()"), Texture2D * (*)(Sprite*))(this);
}
Rect Sprite::get_textureRect()
{
    Rect value{};
    ZALTRO_ICALL(SPRITE_CALL("INTERNAL_get_textureRect(OrvexEngine.Rect&)"), void (*)(Sprite*, Rect*))(this, &value);
    return value;
}
bool Sprite::get_packed()
{
    return ZALTRO_ICALL(SPRITE_CALL("get_packed()"), bool (*)(Sprite*))(this);
}
Vector4 Sprite::get_border()
{
    Vector4 value{};
    ZALTRO_ICALL(SPRITE_CALL("INTERNAL_get_border(OrvexEngine.Vector4&)"), void (*)(Sprite*, Vector4*))(this, &value);
    return value;
}
#undef SPRITE_CALL

// A null reference reaches the engine as a null pointer; nothing is checked on this side.
void SpriteRenderer::set_sprite(Ref<Sprite> value)
{
    ZALTRO_ICALL("OrvexEngine.SpriteRenderer::SetSprite_INTERNAL(OrvexEngine.Sprite)",
                 void (*)(SpriteRenderer*, Sprite*))
    (this, value.get());
}
Color SpriteRenderer::get_color()
{
    Color value{};
    ZALTRO_ICALL("OrvexEngine.SpriteRenderer::INTERNAL_get_color(OrvexEngine.Color&)",
                 void (*)(SpriteRenderer*, Color*))
    (this, &value);
    return value;
}
// The engine takes the colour by address, and that address is of this call's own copy.
void SpriteRenderer::set_color(Color value)
{
    ZALTRO_ICALL("OrvexEngine.SpriteRenderer::INTERNAL_set_color(OrvexEngine.Color&)",
                 void (*)(SpriteRenderer*, Color*))
    (this, &value);
}

namespace Sprites
{
#define DATA_CALL(sig) "OrvexEngine.Sprites.DataUtility::" sig
// A static call: the sprite itself is the first argument, and a null one is passed on as a null
// pointer. The three getters after this one differ only in the engine function and the result
// type.
Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite)
{
    Vector4 value{};
    ZALTRO_ICALL(DATA_CALL("INTERNAL_CALL_GetInnerUV(OrvexEngine.Sprite,OrvexEngine.Vector4&)"),
                 void (*)(Sprite*, Vector4*))
    (sprite.get(), &value);
    return value;
}
Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite)
{
    Vector4 value{};
    ZALTRO_ICALL(DATA_CALL("INTERNAL_CALL_GetOuterUV(OrvexEngine.Sprite,OrvexEngine.Vector4&)"),
                 void (*)(Sprite*, Vector4*))
    (sprite.get(), &value);
    return value;
}
Vector4 DataUtility::GetPadding(Ref<Sprite> sprite)
{
    Vector4 value{};
    ZALTRO_ICALL(DATA_CALL("INTERNAL_CALL_GetPadding(OrvexEngine.Sprite,OrvexEngine.Vector4&)"),
                 void (*)(Sprite*, Vector4*))
    (sprite.get(), &value);
    return value;
}
// The engine name here starts with Internal_ rather than INTERNAL_CALL_ as in its neighbours; the
// spelling is part of the signature.
Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
{
    Vector2 value{};
    ZALTRO_ICALL(DATA_CALL("Internal_GetMinSize(OrvexEngine.Sprite,OrvexEngine.Vector2&)"), void (*)(Sprite*, Vector2*))
    (sprite.get(), &value);
    return value;
}
#undef DATA_CALL
} // namespace Sprites

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return ZALTRO_ICALL("OrvexEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t(*)(int32_t))(id);
}
} // namespace OrvexEngine

namespace OrvexEngine::U2D
{
SpriteAtlasManager::Statics SpriteAtlasManager::s_statics;

// Passes the static field itself, so the combined delegate is stored back in atlasRequested, where
// RequestAtlas reads it.
void SpriteAtlasManager::add_atlasRequested(Ref<AtlasRequestCallback> handler)
{
    zaltro::EventAdd(S().atlasRequested, handler);
}
void SpriteAtlasManager::remove_atlasRequested(Ref<AtlasRequestCallback> handler)
{
    zaltro::EventRemove(S().atlasRequested, handler);
}
// True means that listeners were called, not that an atlas was registered: a listener may keep the
// callback and use it later, or not at all.
bool SpriteAtlasManager::RequestAtlas(Ref<System::String> tag)
{
    // The local reference keeps the null test and the Invoke on the same delegate, even if a
    // listener unsubscribes while it runs.
    Ref<AtlasRequestCallback> listeners = S().atlasRequested;
    if (!listeners.get())
        return false;
    // Made on the first request that has a listener and then reused, so later requests hand out
    // the same callback object.
    if (!S().registerCallback.get())
        S().registerCallback = zaltro::BindStatic<System::Action<Ref<SpriteAtlas>>, &SpriteAtlasManager::Register>();
    listeners->Invoke(tag, S().registerCallback);
    return true;
}
// The target of registerCallback: a listener that invokes the callback with an atlas ends up here,
// and the atlas goes on to the engine.
void SpriteAtlasManager::Register(Ref<SpriteAtlas> atlas)
{
    ZALTRO_ICALL("OrvexEngine.U2D.SpriteAtlasManager::Register(OrvexEngine.U2D.SpriteAtlas)", void (*)(SpriteAtlas*))
    (atlas.get());
}
} // namespace OrvexEngine::U2D

ZALTRO_CLASS_NAMED(OrvexEngine::Sprite, "OrvexEngine", "Sprite", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Object>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::SpriteRenderer, "OrvexEngine", "SpriteRenderer", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Renderer>();
    c.Ctor<&OrvexEngine::SpriteRenderer::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Sprites::DataUtility, "OrvexEngine.Sprites", "DataUtility",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
ZALTRO_CLASS_NAMED(OrvexEngine::SortingLayer, "OrvexEngine", "SortingLayer", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
ZALTRO_CLASS_NAMED(OrvexEngine::U2D::SpriteAtlas, "OrvexEngine.U2D", "SpriteAtlas", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Object>();
}
// The listener type of atlasRequested. It has no fields or methods of its own to register;
// RegisterDelegateClass describes it as a delegate.
ZALTRO_CLASS_NAMED(OrvexEngine::U2D::AtlasRequestCallback, "OrvexEngine.U2D", "AtlasRequestCallback",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::U2D::SpriteAtlasManager, "OrvexEngine.U2D", "SpriteAtlasManager",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using T = OrvexEngine::U2D::SpriteAtlasManager;
    c.Statics(&T::s_statics);
    // Only RequestAtlas is registered as a method. The string is the name it is found by, so it
    // must stay the same if the C++ method is renamed.
    c.StaticMethod<&T::RequestAtlas>("RequestAtlas").Private();
}
