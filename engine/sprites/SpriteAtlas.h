#pragma once
// Sprite atlases and the process-wide registry that binds sprites to them.
//
// A sprite names the atlases it may live in by tags; every atlas carries one
// tag. The manager keeps the atlases registered under each tag and, when a
// sprite finds none, asks the game's scripts for the atlas once per frame
// (late binding); registering an atlas binds every sprite waiting for its tag.
// Main thread only.
#include <cstdint>

#include "engine/core/containers/HashMap.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/textures/Texture2D.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/transfer/TransferMacros.h"

class Sprite;

// An atlas's entry for one packed sprite.
struct PackedSpriteData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    Vector2f atlasRectOffset;
    Vector4f uvTransform;
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteAtlasData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
        transfer.Transfer(settingsRaw, "settingsRaw");
    }
};

// Open addressing keyed by a sprite's render-data key, probed quadratically.
class PackedSpriteTable
{
public:
    explicit PackedSpriteTable(MemoryLabel label) : m_Slots(label) {}
    const PackedSpriteData* Find(const GuidAndLocalID& key) const;
    // Replaces an existing entry with the same key.
    void Insert(const GuidAndLocalID& key, const PackedSpriteData& data);
    void Clear() { m_Slots.clear(), m_Count = 0; }
    uint32_t Size() const { return m_Count; }
    static uint32_t Hash(const GuidAndLocalID& key);

    struct Slot
    {
        GuidAndLocalID key;
        PackedSpriteData data;
        bool used = false;
    };
    const dynamic_array<Slot>& GetSlots() const { return m_Slots; }

private:
    void Grow();
    dynamic_array<Slot> m_Slots;
    uint32_t m_Count = 0;
};

class SpriteAtlas : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteAtlas, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SpriteAtlas(MemoryLabel label, ObjectCreationMode mode);
    static constexpr int kClassID = kClassID_SpriteAtlas;

    const CoreString& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = CoreString(tag, kMemSpriteAtlas); }
    // The entry for the sprite's render-data key, or null.
    const PackedSpriteData* GetRenderData(const Sprite& sprite) const;
    void AddPackedSprite(const GuidAndLocalID& key, const PackedSpriteData& data) { m_RenderData.Insert(key, data); }
    uint32_t GetPackedSpriteCount() const { return m_RenderData.Size(); }

private:
    CoreString m_Tag;
    PackedSpriteTable m_RenderData;
};

class SpriteAtlasManager
{
public:
    SpriteAtlasManager();
    virtual ~SpriteAtlasManager();

    SpriteAtlas* FindAtlasForSprite(InstanceID sprite);
    void Register(InstanceID atlas);
    void Update();

    void RequestLateBinding(InstanceID sprite);
    void PruneDeadAtlases();
    void SendAtlasRequests();

    // What asks the scripts for a tag's atlas: true when a listener took the
    // request; an exception is handed back through `exceptionMessage` (non-empty).
    typedef bool (*RequestAtlasFunction)(const CoreString& tag, CoreString& exceptionMessage);
    void SetRequestFunction(RequestAtlasFunction function) { m_Request = function; }

    // Inspection.
    const dynamic_array<InstanceID>* GetAtlasesForTag(const char* tag) const;
    const dynamic_array<CoreString>& GetRequestedTags() const { return m_RequestedTags; }
    bool HasPendingRequests() const { return m_RequestsPending; }
    bool IsTagWaiting(const char* tag) const;

private:
    struct TagHash
    {
        uint32_t operator()(const CoreString& tag) const;
    };
    typedef HashMap<CoreString, dynamic_array<InstanceID>, TagHash> TagMap;

    TagMap m_AtlasesByTag;
    TagMap m_WaitingSprites;
    dynamic_array<CoreString> m_RequestedTags;
    bool m_RequestsPending = false;
    bool m_PruneNeeded = false;
    RequestAtlasFunction m_Request;
};

SpriteAtlasManager& GetSpriteAtlasManager();
