#pragma once
// The asset the game draws its 2D art with: a rectangle of a texture, a pivot,
// a nine-slice border, a pixels-per-unit scale and the render data holding
// its mesh. Users (renderers and others) link themselves into the sprite's
// intrusive user list and are told when it changes or goes away.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"
#include "engine/sprites/SpriteRenderData.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/transfer/TransferMacros.h"

class Sprite;
class SpriteAtlas;
class SpriteUser;

// One node of a sprite's user list, embedded in the user.
struct SpriteUserNode
{
    SpriteUserNode* prev = nullptr;
    SpriteUserNode* next = nullptr;
    SpriteUser* user = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

class SpriteUser
{
public:
    SpriteUser() { m_SpriteUserNode.user = this; }
    virtual void OnSpriteDestroyed() = 0;
    virtual void OnSpriteChanged() = 0;
    virtual ~SpriteUser();
    virtual void ReattachToSprite() = 0;

    SpriteUserNode m_SpriteUserNode;
};

// Settings word bits of the render data that belong to the sprite.
enum SpriteSettingsBits : uint32_t
{
    kSpriteSettingPacked = 1u << 0,
    kSpriteSettingRectPacking = 1u << 1,
    kSpriteSettingRotationShift = 2,
    kSpriteSettingRotationMask = 0xFu << 2,
    kSpriteSettingMeshTypeTight = 1u << 6,
};

class Sprite : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    static constexpr int kClassID = kClassID_Sprite;
    // Transfer option word after which the render data is rebuilt before its next draw.
    static constexpr TransferFlags kRebuildRenderDataAfterRead = 0x4000;

    using Paths = dynamic_array<dynamic_array<Vector2f>>;

    // Builds the sprite from a texture region. meshType 1 asks for the outline
    // mesh; the outline paths and physics paths are in texels relative to the
    // rectangle's centre.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int meshType,
                    const Vector4f& border, bool isPolygon, float pixelsPerUnit, float detail, Paths* outlinePaths,
                    const Paths* physicsPaths);
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    const GuidAndLocalID& GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const GuidAndLocalID& key) { m_RenderDataKey = key; }
    const dynamic_array<CoreString>& GetAtlasTags() const { return m_AtlasTags; }
    void AddAtlasTag(const char* tag);
    InstanceID GetAtlasID() const { return m_SpriteAtlas.GetInstanceID(); }
    void SetAtlas(InstanceID atlas);
    // Stores the reference only (data tools writing a sprite packed into a known atlas).
    void SetAtlasReference(InstanceID atlas) { m_SpriteAtlas = PPtr<SpriteAtlas>(atlas); }

    AABB GetBounds(const Vector2f& position = Vector2f(0, 0), bool flipX = false, bool flipY = false) const;
    Vector4f GetPadding() const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;

    bool PrepareRenderData(bool upload);
    bool IsRenderDataReady() const { return m_RD.IsReadyForDrawing(); }
    void MarkRenderDataDirty() { m_RD.SetDirty(); }

    // Links the user at the end of the list (unlinking it first when linked).
    void AddUser(SpriteUser& user);
    void RemoveUser(SpriteUser& user);
    int GetUserCount() const;

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    const Paths& GetPhysicsShape() const { return m_PhysicsShape; }
    uint32_t GetSpriteID() const { return m_SpriteID; }

private:
    void BindToAtlas(bool requestAtlas);

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    Vector2f m_Pivot;
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteUserNode m_Users; // list head: next is the first user, prev the last
    GuidAndLocalID m_RenderDataKey;
    dynamic_array<CoreString> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    Paths m_PhysicsShape;
    uint32_t m_SpriteID = 0;
};

// Writes one texture coordinate per position (each range advancing by its own
// stride) from the sprite's texture mapping; a rotation above 3 writes nothing.
void ComputeSpriteUVs(uint8_t* uvOut, uint32_t uvStride, uint32_t count, const uint8_t* positions,
                      uint32_t positionStride, const Texture& texture, const Vector2f& pivot, const Rectf& rect,
                      const Vector4f& uvTransform, const Rectf& textureRect, float downscaleMultiplier,
                      const Vector2f& textureRectOffset, uint32_t rotation);

// Marks the render data of every loaded sprite for rebuilding.
void MarkAllSpriteRenderDataDirty();

void RegisterSpriteClasses();
