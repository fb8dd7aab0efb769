/*
 * Turns the "sprite" and "atlas" entries of a JSON description into filled Sprite and SpriteAtlas
 * objects. FinishSpriteAsset picks the work by the asset's class and rejects an entry that belongs
 * to another class. Textures and sprites are looked up by name through the finder, so they have to
 * be described first. Sprites must also be finished before their atlas, because packing reads
 * their render data and key and then writes the atlas reference back into them.
 */
#include "tools/datagen/SpriteAssets.h"

#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteAtlas.h"

namespace
{
std::string At(const JsonNode& node)
{
    return "line " + std::to_string(node.line) + ": ";
}

// A null node counts as an omitted value: it succeeds and leaves the defaults in `out`. An array
// must have exactly `count` numbers.
bool Numbers(const JsonNode* node, size_t count, float* out)
{
    if (node == nullptr)
        return true;
    if (node->kind != JsonNode::Kind::Array || node->items.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (node->items[i].kind != JsonNode::Kind::Number)
            return false;
        out[i] = float(node->items[i].number);
    }
    return true;
}

GuidAndLocalID KeyFor(int64_t key)
{
    // A key of our own per described sprite: the same description gives the same bytes.
    GuidAndLocalID out;
    out.first.data[0] = 0x5350u; // "SP"
    // Only the low 32 bits fit here; the full key goes in `second`. Keys 1 and 4294967297 both
    // store 1 in this word but still differ in `second`.
    out.first.data[3] = uint32_t(key);
    out.second = key;
    return out;
}

bool MakeSprite(Sprite& sprite, const JsonNode& d, const AnimationAssetFinder& findAsset, std::string& error)
{
    const JsonNode* textureName = d.Find("texture");
    Object* found = nullptr;
    // The comma operator sets the message first and then returns false. The class check here is
    // what makes the static_cast below valid.
    if (textureName == nullptr || textureName->kind != JsonNode::Kind::String || !findAsset(textureName->text, found) ||
        dynamic_object_cast<Texture2D>(found) == nullptr)
        return error = At(d) + "a sprite names a \"texture\" described before it", false;
    Texture2D* texture = static_cast<Texture2D*>(found);
    // Defaults for omitted members: a 256x128 texture gives the rect 0, 0, 256, 128, with a
    // centred pivot and no border.
    float rect[4] = {0, 0, float(texture->GetDataWidth()), float(texture->GetDataHeight())};
    float pivot[2] = {0.5f, 0.5f};
    float border[4] = {0, 0, 0, 0};
    float ppu = 100, meshType = 0;
    for (const JsonMember& m : d.members)
    {
        const std::string& k = m.first;
        // Numbers fills the arrays while the member is being checked, so an unknown name and a
        // malformed value end in the same error. Later code relies on the kinds tested here for
        // "key" and "atlasTags".
        bool ok = k == "texture" || (k == "rect" && Numbers(&m.second, 4, rect)) ||
                  (k == "pivot" && Numbers(&m.second, 2, pivot)) || (k == "border" && Numbers(&m.second, 4, border)) ||
                  (k == "pixelsPerUnit" && m.second.kind == JsonNode::Kind::Number) ||
                  (k == "meshType" && m.second.kind == JsonNode::Kind::Number) ||
                  (k == "key" && m.second.kind == JsonNode::Kind::Number && m.second.integral) ||
                  (k == "atlasTags" && m.second.kind == JsonNode::Kind::Array);
        if (!ok)
            return error = At(m.second) +
                           "a sprite has \"texture\", \"rect\" (4 numbers), \"pivot\" (2), \"border\" (4), "
                           "\"pixelsPerUnit\", \"meshType\", \"key\" (an integer) and \"atlasTags\" (strings)",
                   false;
        if (k == "pixelsPerUnit")
            ppu = float(m.second.number);
        if (k == "meshType")
            meshType = float(m.second.number);
    }
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(ppu > 0))
        return error = At(d) + "a sprite's \"pixelsPerUnit\" must be above 0", false;
    // Touching the far edge is allowed: in a texture 64 wide, x 32 with width 32 passes, while
    // width 33 fails.
    if (rect[0] < 0 || rect[1] < 0 || rect[0] + rect[2] > texture->GetDataWidth() ||
        rect[1] + rect[3] > texture->GetDataHeight())
        return error = At(d) + "a sprite's \"rect\" lies outside its texture", false;
    // The cast drops any fraction, so a "meshType" of 1.9 becomes 1.
    sprite.Initialize(texture, Rectf(rect[0], rect[1], rect[2], rect[3]), Vector2f(pivot[0], pivot[1]), 0,
                      int(meshType), Vector4f(border[0], border[1], border[2], border[3]), false, ppu, -1, nullptr,
                      nullptr);
    if (const JsonNode* tags = d.Find("atlasTags"))
        for (const JsonNode& t : tags->items)
        {
            if (t.kind != JsonNode::Kind::String)
                return error = At(t) + "atlas tags are strings", false;
            sprite.AddAtlasTag(t.text.c_str());
        }
    if (const JsonNode* key = d.Find("key"))
        sprite.SetRenderDataKey(KeyFor(key->integer));
    return true;
}

bool MakeAtlas(SpriteAtlas& atlas, const JsonNode& d, const AnimationAssetFinder& findAsset, std::string& error)
{
    const JsonNode* tag = d.Find("tag");
    const JsonNode* sprites = d.Find("sprites");
    // With both members found, a count of two leaves no room for an unknown or repeated one.
    if (tag == nullptr || tag->kind != JsonNode::Kind::String || sprites == nullptr ||
        sprites->kind != JsonNode::Kind::Array || d.members.size() != 2)
        return error = At(d) + "an atlas has a \"tag\" and \"sprites\" (names of sprites described before it)", false;
    atlas.SetTag(tag->text.c_str());
    for (const JsonNode& name : sprites->items)
    {
        Object* found = nullptr;
        Sprite* sprite = nullptr;
        if (name.kind == JsonNode::Kind::String && findAsset(name.text, found))
            sprite = dynamic_object_cast<Sprite>(found);
        // Reached for a value that is not a string, an unknown name or an asset of another class.
        if (sprite == nullptr)
            return error = At(name) + "an atlas packs sprites described before it", false;
        // Packed in place: the atlas page is the sprite's own texture, its
        // rectangle where the sprite already lies.
        const SpriteRenderData& rd = sprite->GetRenderData();
        PackedSpriteData packed;
        packed.texture = rd.texture;
        packed.alphaTexture = rd.alphaTexture;
        packed.textureRect = rd.textureRect;
        packed.textureRectOffset = rd.textureRectOffset;
        // A sprite whose texture rectangle starts at (32, 16) gets the atlas offset (32, 16),
        // since nothing moves.
        packed.atlasRectOffset = Vector2f(rd.textureRect.x, rd.textureRect.y);
        packed.uvTransform = rd.uvTransform;
        packed.downscaleMultiplier = 1;
        // The flags are added to the sprite's own settings, which stay as they were.
        packed.settingsRaw = rd.settingsRaw | kSpriteSettingPacked | kSpriteSettingRectPacking;
        // The entry is filed under the sprite's key as it stands now, so a key set later would no
        // longer match it.
        atlas.AddPackedSprite(sprite->GetRenderDataKey(), packed);
        // Stored bound, so the loaded sprite never has to ask the scripts for it.
        sprite->SetAtlasReference(atlas.GetInstanceID());
    }
    return true;
}
} // namespace

bool IsSpriteAssetEntry(const std::string& key)
{
    return key == "sprite" || key == "atlas";
}

bool FinishSpriteAsset(Object& asset, const JsonNode& description, const AnimationAssetFinder& findAsset,
                       std::string& error)
{
    const JsonNode* sprite = description.Find("sprite");
    const JsonNode* atlas = description.Find("atlas");
    // An asset without its entry succeeds unchanged.
    if (Sprite* s = dynamic_object_cast<Sprite>(&asset))
    {
        if (atlas)
            return error = At(*atlas) + "only a SpriteAtlas takes \"atlas\"", false;
        return sprite == nullptr || MakeSprite(*s, *sprite, findAsset, error);
    }
    if (SpriteAtlas* a = dynamic_object_cast<SpriteAtlas>(&asset))
    {
        if (sprite)
            return error = At(*sprite) + "only a Sprite takes \"sprite\"", false;
        return atlas == nullptr || MakeAtlas(*a, *atlas, findAsset, error);
    }
    // Any other class may carry neither entry; if both are present, the error gives the line of
    // "sprite".
    if (sprite || atlas)
        return error = At(sprite ? *sprite : *atlas) + "only a Sprite takes \"sprite\" and a SpriteAtlas \"atlas\"",
               false;
    return true;
}
