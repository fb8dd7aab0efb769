// The native side of the scripts' sprite calls: sprites made from a texture
// region and their rectangles, border and textures; the sprite and tint of a
// sprite renderer; the UV and padding data the UI library's images read; the
// sorting-layer order of a layer id; and atlases handed in by scripts.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/objects/TagManager.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteAtlas.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/textures/Texture2D.h"

using graphicsbindings::Fn;
using graphicsbindings::Resolve;
using graphicsbindings::Self;

namespace
{
// Turns an engine object that may be absent into a script reference: null stays null, so a sprite
// without a texture reads as null in scripts instead of raising.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// ---- Sprite

ScriptingObjectPtr Sprite_Create(ScriptingObjectPtr textureWrapper, const Rectf* rect, const Vector2f* pivot,
                                 float pixelsPerUnit, uint32_t extrude, int32_t meshType, const Vector4f* border)
{
    // Resolve gives null where Self would raise, so a null texture makes the call return null to
    // the script without an exception.
    Texture2D* texture = Resolve<Texture2D>(textureWrapper);
    if (texture == nullptr)
        return nullptr;
    const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // The far edges may touch the texture's size but not pass it. On a texture 128 wide, x 64 with
    // width 64 gives 128 and is accepted, while x 65 with the same width gives 129 and raises. The
    // floats are widened to double because the message takes them through %f.
    if (rect->x + rect->width > float(width) || rect->y + rect->height > float(height))
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", double(rect->x),
                               double(rect->y), double(rect->width), double(rect->height), width, height);
    // Zero is refused together with negative values. Both argument checks come before the object
    // is created, so a rejected call leaves no half-made sprite behind.
    if (pixelsPerUnit <= 0.0f)
        RaiseArgumentException("%s", "PixelToUnits must be set to a positive non-zero value.");
    Sprite* sprite = CreateObjectFromCode<Sprite>(kMemBaseObject);
    if (sprite == nullptr)
        return nullptr;
    // The sprite is filled in before its wrapper is made, so scripts first receive it with its
    // texture, rectangle, pivot and border set.
    sprite->Initialize(texture, *rect, *pivot, extrude, meshType, *border, false, pixelsPerUnit, -1, nullptr, nullptr);
    return GetOrCreateScriptingWrapper(sprite);
}

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = Self<Sprite>(self).GetRect();
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return Self<Sprite>(self).GetPixelsToUnits();
}

// Reads the texture from the sprite's render data, not from what was passed at creation. A null or
// destroyed sprite raises in Self; a missing texture gives null.
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    return WrapperOf(Self<Sprite>(self).GetRenderData().texture);
}

// The alpha texture is a separate pointer in the same render data and may be null, in which case
// scripts get null.
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return WrapperOf(Self<Sprite>(self).GetRenderData().alphaTexture);
}

void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* out)
{
    // The low two bits of the settings decide. Value 1, with bit 0 set and bit 1 clear, is the
    // tight packing that raises; 0, 2 and 3 go on to the stored rectangle. The test comes before
    // the write, so a raising call leaves the caller's rectangle untouched.
    const SpriteRenderData& rd = Self<Sprite>(self).GetRenderData();
    // Packed tightly, the sprite's texels follow its outline: no rectangle describes them.
    if ((rd.settingsRaw & 3u) == 1u)
        RaiseOrvexException("%s", "Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = rd.textureRect;
}

// Looks at bit 0 alone, so low bits of 1 and 3 both answer true. A packed sprite can therefore
// still raise when its texture rectangle is asked for: that happens with 1 and not with 3.
bool Sprite_get_packed(ScriptingObjectPtr self)
{
    return (Self<Sprite>(self).GetRenderData().settingsRaw & 1u) != 0;
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* out)
{
    *out = Self<Sprite>(self).GetBorder();
}

// ---- SpriteRenderer

void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // The receiver and the argument are treated differently: a null or destroyed renderer raises,
    // while a sprite that does not resolve is accepted and passed on as instance ID 0.
    SpriteRenderer& renderer = Self<SpriteRenderer>(self);
    Sprite* resolved = Resolve<Sprite>(sprite);
    // The renderer is handed the sprite's instance ID and not its pointer.
    renderer.SetSprite(resolved ? resolved->GetInstanceID() : 0);
}

void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self<SpriteRenderer>(self).GetColor();
}

// The colour comes by pointer, as the other structs of these calls do, and is handed on by value
// or reference after Self has checked the renderer.
void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    Self<SpriteRenderer>(self).SetColor(*value);
}

// ---- Sprites.DataUtility (the sprite is the first argument)

void DataUtility_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = Self<Sprite>(sprite).GetInnerUV();
}

void DataUtility_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = Self<Sprite>(sprite).GetOuterUV();
}

void DataUtility_GetPadding(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = Self<Sprite>(sprite).GetPadding();
}

// The least size at which opposite borders do not overlap: x plus z across, y plus w down. A
// border of (4, 6, 8, 2) gives 12 by 8, and a sprite with no border gives 0 by 0.
void DataUtility_GetMinSize(ScriptingObjectPtr sprite, Vector2f* out)
{
    const Vector4f& b = Self<Sprite>(sprite).GetBorder();
    *out = Vector2f(b.x + b.z, b.y + b.w);
}

// ---- SortingLayer, SpriteAtlasManager

int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    return GetTagManager().GetSortingLayerValueFromID(id);
}

void SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    // Only the instance ID is read from the wrapper; the atlas itself is not resolved here. A null
    // atlas is passed on as ID 0 and does not raise.
    GetSpriteAtlasManager().Register(atlas ? GetInstanceIDFromScriptingWrapper(atlas) : 0);
}
} // namespace

// Each string pairs a managed method with its native function, so a changed parameter list must be
// changed on the managed side too. Calls that hand back a struct write it through a trailing out
// pointer.
void RegisterSpriteInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_CALL_Create", Fn(&Sprite_Create));
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_get_rect", Fn(&Sprite_INTERNAL_get_rect));
    RegisterInternalCall("OrvexEngine.Sprite::get_pixelsPerUnit", Fn(&Sprite_get_pixelsPerUnit));
    RegisterInternalCall("OrvexEngine.Sprite::get_texture", Fn(&Sprite_get_texture));
    RegisterInternalCall("OrvexEngine.Sprite::get_associatedAlphaSplitTexture",
                         Fn(&Sprite_get_associatedAlphaSplitTexture));
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_get_textureRect", Fn(&Sprite_INTERNAL_get_textureRect));
    RegisterInternalCall("OrvexEngine.Sprite::get_packed", Fn(&Sprite_get_packed));
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_get_border", Fn(&Sprite_INTERNAL_get_border));
    RegisterInternalCall("OrvexEngine.SpriteRenderer::SetSprite_INTERNAL", Fn(&SpriteRenderer_SetSprite_INTERNAL));
    RegisterInternalCall("OrvexEngine.SpriteRenderer::INTERNAL_get_color", Fn(&SpriteRenderer_INTERNAL_get_color));
    RegisterInternalCall("OrvexEngine.SpriteRenderer::INTERNAL_set_color", Fn(&SpriteRenderer_INTERNAL_set_color));
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", Fn(&DataUtility_GetInnerUV));
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", Fn(&DataUtility_GetOuterUV));
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", Fn(&DataUtility_GetPadding));
    // This name has the Internal_ prefix where its three neighbours have INTERNAL_CALL_, though
    // the function has the same shape: sprite in, result through a pointer.
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::Internal_GetMinSize", Fn(&DataUtility_GetMinSize));
    RegisterInternalCall("OrvexEngine.SortingLayer::GetLayerValueFromID", Fn(&SortingLayer_GetLayerValueFromID));
    RegisterInternalCall("OrvexEngine.U2D.SpriteAtlasManager::Register", Fn(&SpriteAtlasManager_Register));
}
