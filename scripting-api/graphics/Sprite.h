#pragma once
// OrvexEngine.Sprite, OrvexEngine.SpriteRenderer, OrvexEngine.Sprites.DataUtility
// and OrvexEngine.SortingLayer: 2D art for scripts. Sprites are made from a
// texture region and read back; a sprite renderer's sprite and tint are set;
// the UI library reads a sprite's UVs, padding and minimum size.

#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Object.h"
#include "graphics/Renderer.h"
#include "web/Texture2D.h"

namespace OrvexEngine
{
class Sprite : public Object
{
    ZALTRO_DECLARE(Sprite)
public:
    void ctor() { Object::ctor(); }
    // Pixels per unit 100, no extrusion, the tight mesh type 1 and no border.
    static Ref<Sprite> Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot);
    static Ref<Sprite> INTERNAL_CALL_Create(Ref<Texture2D> texture, Rect* rect, Vector2* pivot, float pixelsPerUnit,
                                            uint32_t extrude, int32_t meshType, Vector4* border);
    Rect get_rect();
    float get_pixelsPerUnit();
    Ref<Texture2D> get_texture();
    Ref<Texture2D> get_associatedAlphaSplitTexture();
    Rect get_textureRect();
    bool get_packed();
    Vector4 get_border();
};

class SpriteRenderer : public Renderer
{
    ZALTRO_DECLARE(SpriteRenderer)
public:
    void ctor() {}
    void set_sprite(Ref<Sprite> value);
    Color get_color();
    void set_color(Color value);
};

namespace Sprites
{
class DataUtility : public System::Object
{
    ZALTRO_DECLARE(DataUtility)
public:
    static Vector4 GetInnerUV(Ref<Sprite> sprite);
    static Vector4 GetOuterUV(Ref<Sprite> sprite);
    static Vector4 GetPadding(Ref<Sprite> sprite);
    static Vector2 GetMinSize(Ref<Sprite> sprite);
};
} // namespace Sprites

class SortingLayer : public System::Object
{
    ZALTRO_DECLARE(SortingLayer)
public:
    // The layer's place in the sorting order (the default layer is 0).
    static int32_t GetLayerValueFromID(int32_t id);
};
} // namespace OrvexEngine
