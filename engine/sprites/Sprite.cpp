// Sections: 1. user list and ids  2. stored form  3. creation from a texture
//           4. atlas binding  5. bounds and texture-coordinate queries
#include "engine/sprites/Sprite.h"

#include <cmath>
#include <cstring>

#include "engine/core/memory/HandleTable.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/sprites/SpriteAtlas.h"
#include "engine/sprites/SpriteOutline.h"
#include "engine/transfer/AllTransfers.h"

// Keeps a sprite's geometry data, its atlas binding and the users that draw it in step. A sprite
// is filled by Initialize or by a transfer; AwakeAfterLoad then binds it to an atlas and gives it
// an id, which CleanupBeforeDestroy returns. Binding changes only the texture mapping and marks
// the render data dirty, so coordinates are made again later through ComputeSpriteUVs' kind of
// mapping. Users sit in a circular intrusive list headed by the sprite, and SetAtlas and
// CleanupBeforeDestroy walk it to tell them.
ORVEX_DEFINE_OBJECT_CLASS(Sprite, "Sprite", "", Sprite::kClassID, false, false)

// ---- 1. user list and ids

namespace
{
// Sprite ids are small dense slot indices so that render nodes can compare
// geometry by id; slot 0 is reserved, so 0 never names a sprite.
HandleTable* s_SpriteIDGenerator = nullptr;

void CreateSpriteIDGenerator()
{
    // The check lets the start-up callback and the on-demand path in SpriteIDGenerator both call
    // this, in either order, without replacing a table that has already handed out ids.
    if (!s_SpriteIDGenerator)
        s_SpriteIDGenerator = NewWithLabel(HandleTable, kMemResource, kMemUtility);
}
void DestroySpriteIDGenerator()
{
    if (s_SpriteIDGenerator)
        DeleteWithLabel(s_SpriteIDGenerator, kMemResource);
    // Cleared so that a later create call builds a new table instead of returning the deleted one.
    s_SpriteIDGenerator = nullptr;
}
void CreateSpriteIDGeneratorCallback(void*)
{
    CreateSpriteIDGenerator();
}
void DestroySpriteIDGeneratorCallback(void*)
{
    DestroySpriteIDGenerator();
}
RegisterRuntimeInitializeAndCleanup s_SpriteIDRegistration(CreateSpriteIDGeneratorCallback,
                                                           DestroySpriteIDGeneratorCallback, 0, nullptr);

HandleTable& SpriteIDGenerator()
{
    // Sprites made before start-up (tools, tests) still get ids.
    CreateSpriteIDGenerator();
    return *s_SpriteIDGenerator;
}

// Works without knowing which sprite owns the list: in a circular list both neighbours exist for
// every linked node, the head standing in at the ends. Both pointers end up null, which is what
// IsLinked tests, so a second call does nothing.
void Unlink(SpriteUserNode& node)
{
    if (!node.IsLinked())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}
} // namespace

// Takes the embedded node out before its memory goes, or the sprite's next walk would follow a
// pointer into a destroyed user.
SpriteUser::~SpriteUser()
{
    Unlink(m_SpriteUserNode);
}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_AtlasTags(label), m_PhysicsShape(label)
{
    // An empty list is a head pointing at itself. Insertion and removal then need no null cases,
    // and a walk ends on reaching &m_Users, whose own user pointer stays null and must not be
    // called.
    m_Users.prev = m_Users.next = &m_Users;
}

Sprite::~Sprite()
{
    // Detaches nodes still linked, without telling their users. Nulling them matters because a
    // user may outlive the sprite: its destructor calls Unlink, which would otherwise write into
    // this freed head.
    for (SpriteUserNode* n = m_Users.next; n != &m_Users;)
    {
        SpriteUserNode* next = n->next;
        n->prev = n->next = nullptr;
        n = next;
    }
    m_Users.prev = m_Users.next = &m_Users;
}

void Sprite::AddUser(SpriteUser& user)
{
    SpriteUserNode& node = user.m_SpriteUserNode;
    // A linked user is moved: it leaves its present list, this sprite's or another's, and goes to
    // the end here. Users are told of changes in list order.
    Unlink(node);
    node.prev = m_Users.prev;
    node.next = &m_Users;
    m_Users.prev->next = &node;
    m_Users.prev = &node;
}

void Sprite::RemoveUser(SpriteUser& user)
{
    // The node records no owner, so the user leaves whichever list it is in; an unlinked user is
    // left as it is.
    Unlink(user.m_SpriteUserNode);
}

int Sprite::GetUserCount() const
{
    // Counted by walking the list, so the cost grows with the number of users.
    int count = 0;
    for (const SpriteUserNode* n = m_Users.next; n != &m_Users; n = n->next)
        ++count;
    return count;
}

void Sprite::CleanupBeforeDestroy()
{
    // A user may unlink itself while told: take the next node first.
    for (SpriteUserNode* n = m_Users.next; n != &m_Users;)
    {
        SpriteUserNode* next = n->next;
        n->user->OnSpriteDestroyed();
        n = next;
    }
    // Second pass for users that stayed linked while being told. Their nodes are nulled so that a
    // later Unlink on them is a no-op once the sprite is gone.
    for (SpriteUserNode* n = m_Users.next; n != &m_Users;)
    {
        SpriteUserNode* next = n->next;
        n->prev = n->next = nullptr;
        n = next;
    }
    m_Users.prev = m_Users.next = &m_Users;
    m_RD.Clear();
    if (m_SpriteID != 0)
    {
        // The slot can be given to another sprite after this, so the id is zeroed at once; a
        // repeated cleanup then can't free it twice.
        SpriteIDGenerator().Free(m_SpriteID);
        m_SpriteID = 0;
    }
    Super::CleanupBeforeDestroy();
}

void Sprite::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A sprite created from code doesn't search for an atlas by tag here, but a reference it
    // already holds is still applied.
    BindToAtlas((mode & kAwakeCreatedFromCode) == 0);
    // Guarded because waking can happen more than once; the sprite keeps its first id until
    // cleanup.
    if (m_SpriteID == 0)
        m_SpriteID = SpriteIDGenerator().AllocateIndex();
}

void Sprite::AddAtlasTag(const char* tag)
{
    m_AtlasTags.push_back(CoreString(tag, GetMemoryLabel()));
}

// ---- 2. stored form

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so reordering or inserting a field changes
    // the data format. The user list and the sprite id are left out: both belong to the running
    // process only.
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon", kAlignAfter);
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags", kAlignAfter);
    transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas", kAlignAfter);
    transfer.Transfer(m_RD, "m_RD", kAlignAfter);
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape", kAlignAfter);
    if constexpr (TransferFunction::kIsReading)
        if (transfer.GetFlags() == kRebuildRenderDataAfterRead)
            m_RD.SetDirty();
}
ORVEX_IMPLEMENT_TRANSFERS(Sprite)

// ---- 3. creation from a texture

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int meshType,
                        const Vector4f& border, bool isPolygon, float pixelsPerUnit, float detail, Paths* outlinePaths,
                        const Paths* physicsPaths)
{
    bool hasPaths = outlinePaths && !outlinePaths->empty();
    bool hasPixels = texture && texture->IsReadable() && texture->GetSharedData() != nullptr;
    bool bigEnough = rect.width >= 32 && rect.height >= 32;
    // A polygon takes the outline path whatever the mesh type. Otherwise type 1 needs readable
    // pixels plus either given paths or at least 32 by 32 texels: a 16 by 64 region without paths
    // gets a quad.
    bool tight = isPolygon || (meshType == 1 && hasPixels && (hasPaths || bigEnough));

    m_Rect = rect;
    m_Pivot = pivot;
    // Distance in texels from the rectangle's centre to the pivot. A 100 by 50 rectangle with
    // pivot (0, 0.5) gives (-50, 0); a centred pivot gives (0, 0).
    m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
    // Zero or a negative value keeps the present scale, 100 on a new sprite, since later code
    // divides by it.
    if (pixelsPerUnit > 0)
        m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    m_RD.texture = PPtr<Texture2D>(texture);

    if (tight)
    {
        Rectf covered = m_RD.GenerateTightMesh(rect, m_Offset, extrude, isPolygon, outlinePaths, pixelsPerUnit, detail);
        // The mesh reports the area it covers relative to the rectangle's corner; adding the
        // corner makes it a position in the texture.
        m_RD.textureRect = Rectf(covered.x + rect.x, covered.y + rect.y, covered.width, covered.height);
        m_RD.settingsRaw |= kSpriteSettingMeshTypeTight;
    }
    else
    {
        m_RD.GenerateQuadMesh(rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = rect;
        // The bit records the requested mesh type, even when the conditions above led to a quad.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteSettingMeshTypeTight) |
                           ((uint32_t(meshType) & 1u) ? kSpriteSettingMeshTypeTight : 0u);
    }
    // Needs the final textureRect from either branch. It is zero for a quad and the trimmed left
    // and bottom margin for an outline mesh.
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);

    // Without physics paths the existing shape stays untouched.
    if (physicsPaths && !physicsPaths->empty() && m_PixelsToUnits > 0)
    {
        m_PhysicsShape.clear();
        for (const dynamic_array<Vector2f>& path : *physicsPaths)
        {
            dynamic_array<Vector2f> converted(GetMemoryLabel());
            converted.reserve(path.size());
            // Moves points from centre-relative texels to pivot-relative units. With offset (-50,
            // 0) and 100 texels per unit, (50, 0) becomes (1, 0) and (-50, 0) becomes (0, 0).
            for (const Vector2f& p : path)
                converted.push_back(
                    Vector2f((p.x - m_Offset.x) / m_PixelsToUnits, (p.y - m_Offset.y) / m_PixelsToUnits));
            m_PhysicsShape.push_back(std::move(converted));
        }
    }
}

// ---- 4. atlas binding

void Sprite::BindToAtlas(bool requestAtlas)
{
    // The lookup has a side effect: when no loaded atlas matches, the manager puts the sprite on
    // its waiting lists and calls SetAtlas once one registers.
    if (requestAtlas && m_SpriteAtlas.IsNull() && !m_AtlasTags.empty())
        if (SpriteAtlas* atlas = GetSpriteAtlasManager().FindAtlasForSprite(GetInstanceID()))
            m_SpriteAtlas = PPtr<SpriteAtlas>(atlas);
    SpriteAtlas* atlas = m_SpriteAtlas;
    if (!atlas)
        return;
    // The result points into the atlas's table, so the fields are copied out straight away. An
    // atlas without an entry for this sprite's key leaves the render data as it was.
    const PackedSpriteData* packed = atlas->GetRenderData(*this);
    if (!packed)
        return;
    // The mesh stays: only where its positions map into the texture changes.
    m_RD.texture = packed->texture;
    m_RD.alphaTexture = packed->alphaTexture;
    m_RD.textureRect = packed->textureRect;
    m_RD.textureRectOffset = packed->textureRectOffset;
    m_RD.atlasRectOffset = packed->atlasRectOffset;
    m_RD.settingsRaw = packed->settingsRaw;
    m_RD.uvTransform = packed->uvTransform;
    m_RD.downscaleMultiplier = packed->downscaleMultiplier;
    m_RD.SetDirty();
}

void Sprite::SetAtlas(InstanceID atlas)
{
    m_SpriteAtlas = PPtr<SpriteAtlas>(atlas);
    BindToAtlas(true);
    // Users are told after binding, so they see the new mapping, and they are told even if binding
    // found no packed entry.
    for (SpriteUserNode* n = m_Users.next; n != &m_Users;)
    {
        SpriteUserNode* next = n->next;
        n->user->OnSpriteChanged();
        n = next;
    }
}

// ---- 5. bounds and texture-coordinate queries

AABB Sprite::GetBounds(const Vector2f& position, bool flipX, bool flipY) const
{
    const float w = m_Rect.width, h = m_Rect.height, p = m_PixelsToUnits;
    // Offsets are subtracted because positions are relative to the pivot. Width 100, scale 100 and
    // offset -50 at position 0 give left -0.5 + 0.5 = 0 and right 0.5 + 0.5 = 1.
    float left = -w / p / 2 - m_Offset.x / p + position.x;
    float right = w / p / 2 - m_Offset.x / p + position.x;
    float bottom = -h / p / 2 - m_Offset.y / p + position.y;
    float top = h / p / 2 - m_Offset.y / p + position.y;
    if (flipX)
    {
        // Negating swaps the ends, so they are exchanged to keep left below right: 0..1 becomes
        // -1..0.
        float l = -right;
        right = -left;
        left = l;
    }
    if (flipY)
    {
        float b = -top;
        top = -bottom;
        bottom = b;
    }
    // Sprites are flat but keep a depth extent so that culling never sees an empty box.
    return AABB(Vector3f((left + right) / 2, (bottom + top) / 2, 0),
                Vector3f((right - left) / 2, (top - bottom) / 2, 0.1f));
}

Vector4f Sprite::GetPadding() const
{
    // Order is left, bottom, right, top, in texels. A rectangle 100 wide with a textureRect 80
    // wide at offset 5 has 5 on the left and 100 - 85 = 15 on the right.
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    return Vector4f(to.x, to.y, m_Rect.width - (to.x + tr.width), m_Rect.height - (to.y + tr.height));
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* tex = m_RD.GetTexture();
    if (!tex)
        return Vector4f(0, 0, 1, 1);
    const float k = m_RD.downscaleMultiplier;
    const Vector2f ts = tex->GetTexelSize();
    const Rectf& tr = m_RD.textureRect;
    // The texel size turns texels into fractions of the texture. With k = 1, a region at x 64 and
    // 128 wide in a 256 texture runs from 0.25 to 0.75.
    return Vector4f(k * ts.x * tr.x, k * ts.y * tr.y, k * ts.x * (tr.x + tr.width), k * ts.y * (tr.y + tr.height));
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* tex = m_RD.GetTexture();
    if (!tex)
        return Vector4f(0, 0, 1, 1);
    const float k = m_RD.downscaleMultiplier;
    const Vector2f ts = tex->GetTexelSize();
    const Rectf& tr = m_RD.textureRect;
    const Vector4f& b = m_Border;
    const Vector4f pad = GetPadding();
    // The border is measured from the full rectangle but textureRect starts inside the padding, so
    // the padding comes off first: a border of 12 with padding 4 lies 8 texels into textureRect.
    return Vector4f(k * ts.x * (tr.x + b.x - pad.x), k * ts.y * (tr.y + b.y - pad.y),
                    k * ts.x * (tr.x + tr.width - (b.z - pad.z)), k * ts.y * (tr.y + tr.height - (b.w - pad.w)));
}

bool Sprite::PrepareRenderData(bool upload)
{
    if (!m_RD.GetTexture())
        return false;
    // Must come before the upload, which sends the coordinates made here.
    m_RD.GenerateUVs(false, m_Pivot, m_Rect);
    if (upload)
        m_RD.UploadToGPU();
    return true;
}

void ComputeSpriteUVs(uint8_t* uvOut, uint32_t uvStride, uint32_t count, const uint8_t* positions,
                      uint32_t positionStride, const Texture& texture, const Vector2f& pivot, const Rectf& rect,
                      const Vector4f& uvTransform, const Rectf& textureRect, float k, const Vector2f& textureRectOffset,
                      uint32_t rotation)
{
    if (rotation > 3)
        return;
    const float W = float(texture.GetDataWidth()), H = float(texture.GetDataHeight());
    // uvTransform.y is the texel where position 0, the pivot, lands. With 114 there, a rectangle
    // 100 wide, pivot 0.5 and offset 10, the region starts at 10 + 114 - 50 = texel 74.
    const float left = (textureRectOffset.x + uvTransform.y - rect.width * pivot.x) / W;
    const float right = left + textureRect.width / W;
    const float bottom = (textureRectOffset.y + uvTransform.w - rect.height * pivot.y) / H;
    const float top = bottom + textureRect.height / H;
    for (uint32_t i = 0; i < count; ++i, uvOut += uvStride, positions += positionStride)
    {
        float xy[2];
        // Copied through memcpy because byte strides give no promise of float alignment.
        memcpy(xy, positions, sizeof(xy));
        float u = (xy[0] * uvTransform.x + uvTransform.y) / W;
        float v = (xy[1] * uvTransform.z + uvTransform.w) / H;
        // Bit 0 mirrors u and bit 1 mirrors v within the region, so 3 turns it by 180 degrees.
        // With edges 0.25 and 0.75, u 0.3 becomes 0.7.
        if (rotation & 1)
            u = left + right - u;
        if (rotation & 2)
            v = bottom + top - v;
        // Scaled last, since the edges used for mirroring are unscaled.
        const float out[2] = {u * k, v * k};
        memcpy(uvOut, out, sizeof(out));
    }
}

void MarkAllSpriteRenderDataDirty()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Sprite::s_TypeRecord, sprites, false);
    // Only sets flags; the rebuilding is left to each sprite's next preparation.
    for (Object* o : sprites)
        static_cast<Sprite*>(o)->MarkRenderDataDirty();
}

void RegisterSpriteRendererClass();

void RegisterSpriteClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    TypeRegistry::RegisterType({&Sprite::s_TypeRecord});
    TypeRegistry::RegisterType({&SpriteAtlas::s_TypeRecord});
    RegisterSpriteRendererClass();
    // Reloaded textures may change the sizes the sprites' coordinates were made from.
    SetTextureReloadListener(&MarkAllSpriteRenderDataDirty);
}

namespace
{
struct SpriteClassRegistration
{
    // Hands the function over during static initialisation; s_Done inside it keeps a further call
    // from registering the types twice.
    SpriteClassRegistration() { AddNativeClassRegistration(&RegisterSpriteClasses); }
} s_SpriteClassRegistration;
} // namespace
