#pragma once
// OrvexEngine.Sprite, OrvexEngine.SpriteRenderer, OrvexEngine.Sprites.DataUtility
// and OrvexEngine.SortingLayer: 2D art for scripts. Sprites are made from a
// texture region and read back; a sprite renderer's sprite and tint are set;
// the UI library reads a sprite's UVs, padding and minimum size.

#include <cstdint>

#include "System/Exception.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Object.h"
#include "graphics/Renderer.h"
#include "web/Texture2D.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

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

namespace OrvexEngine::U2D
{
// A packed set of sprites, loaded by scripts on the engine's request.
class SpriteAtlas : public Object
{
    ZALTRO_DECLARE(SpriteAtlas)
public:
    void ctor() { Object::ctor(); }
};

// Listeners get the requested tag and the callback that hands an atlas to the engine.
class AtlasRequestCallback final
    : public zaltro::DelegateOf<void(Ref<System::String>, Ref<System::Action<Ref<SpriteAtlas>>>)>
{
    ZALTRO_DECLARE(AtlasRequestCallback)
};

// How the engine asks scripts for an atlas it does not have loaded.
class SpriteAtlasManager : public System::Object
{
    ZALTRO_DECLARE(SpriteAtlasManager)
public:
    struct Statics
    {
        Ref<AtlasRequestCallback> atlasRequested;
        Ref<System::Action<Ref<SpriteAtlas>>> registerCallback;
    };
    ZALTRO_STATICS(Statics)

    static void add_atlasRequested(Ref<AtlasRequestCallback> handler);
    static void remove_atlasRequested(Ref<AtlasRequestCallback> handler);
    // Engine-called: false when nobody listens.
    static bool RequestAtlas(Ref<System::String> tag);
    static void Register(Ref<SpriteAtlas> atlas);
    // The registration callback handed to listeners (made on first need).
    static Ref<System::Action<Ref<SpriteAtlas>>> GetRegisterCallback() { return S().registerCallback; }
};
} // namespace OrvexEngine::U2D
