/*
 * Keeps a list of keyword and pass-type combinations per shader and draws the passes that match
 * them. The list has two forms: m_Shaders, which goes through serialization, and the shaders map,
 * which warm-up reads. Writing regenerates m_Shaders from the map, and loading fills the map from
 * m_Shaders in AwakeAfterLoad, so changes made in code belong in the map. WarmUp makes sure a
 * frame is open, gets a zeroed triangle, puts its own matrices in place and lets WarmUpVariants
 * find the passes, which WarmUpDrawPass applies and draws.
 */
#include "engine/shaders/ShaderVariantCollection.h"

#include <cstring>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/transfer/AllTransfers.h"

namespace
{
constexpr int32_t kNullDeviceRenderer = 0;
}

// ---------------------------------------------------------------- class record and stored form

ORVEX_DEFINE_OBJECT_CLASS(ShaderVariantCollection, "ShaderVariantCollection", "", kClassID_ShaderVariantCollection,
                          false, false)

template <class TransferFunction> void StoredShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(keywords, "keywords", kAlignAfter);
    transfer.Transfer(passType, "passType");
}

template <class TransferFunction> void StoredShaderVariants::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shader, "shader");
    transfer.Transfer(variants, "variants", kAlignAfter);
}

template <class TransferFunction> void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Written from the map, so that a collection made in code stores what it
    // holds; a reference remap changes the stored shaders, and the map follows.
    if constexpr (!TransferFunction::kIsReading)
    {
        // The stored form is built from nothing on each write; without this clear a second write
        // would append every shader again.
        m_Shaders.clear();
        for (const auto& [id, entries] : shaders)
        {
            StoredShaderVariants& stored = m_Shaders.emplace_back();
            stored.shader = PPtr<Shader>(id);
            for (const VariantEntry& entry : entries)
            {
                StoredShaderVariant& variant = stored.variants.emplace_back();
                // Keywords are stored by name, so ToString here and FromString in
                // RebuildVariantMap must stay inverse to each other.
                variant.keywords = ShaderKeywordSet::ToString(entry.keywords);
                variant.passType = entry.passType;
            }
        }
    }
    transfer.Transfer(m_Shaders, "m_Shaders", kAlignAfter);
    if constexpr (!TransferFunction::kIsReading)
        RebuildVariantMap();
}
ORVEX_IMPLEMENT_TRANSFERS(ShaderVariantCollection)

ShaderVariantCollection::ShaderVariantCollection(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

void ShaderVariantCollection::RegisterClass()
{
    if (TypeRegistry::FindByClassID(kClassID_ShaderVariantCollection) == &s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&s_TypeRecord});
}

void ShaderVariantCollection::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A rebuild begins by clearing the map, so a collection created from code skips it and keeps
    // entries that m_Shaders does not hold yet.
    if (mode != kAwakeCreatedFromCode)
        RebuildVariantMap();
}

void ShaderVariantCollection::RebuildVariantMap()
{
    shaders.clear();
    for (const StoredShaderVariants& stored : m_Shaders)
    {
        // The lookup creates a missing entry, so a shader without variants still gets an empty
        // list. Two stored records of the same shader merge: 2 and 3 variants become one list of
        // 5, duplicates included.
        std::vector<VariantEntry>& entries = shaders[stored.shader.GetInstanceID()];
        for (const StoredShaderVariant& variant : stored.variants)
        {
            VariantEntry entry;
            ShaderKeywordSet::FromString(variant.keywords.c_str(), entry.keywords);
            entry.passType = variant.passType;
            entries.push_back(entry);
        }
    }
}

namespace
{
struct ShaderVariantCollectionRegistration
{
    // Runs during static initialisation, so the class is queued for registration by the mere
    // presence of the object below.
    ShaderVariantCollectionRegistration() { AddNativeClassRegistration(&ShaderVariantCollection::RegisterClass); }
} s_ShaderVariantCollectionRegistration;
} // namespace

VertexChannelsLayout GetWarmUpVertexLayout(uint32_t programChannelMask)
{
    // Offsets of the 60-byte vertex, in channel order.
    struct Channel
    {
        int32_t channel;
        uint8_t offset;
        uint8_t format;
        uint8_t dimension;
    };
    // Each offset is the sum of the sizes before it: 12 + 12 + 4 + 8 + 8 + 16 gives 60, which must
    // stay equal to kWarmUpVertexStride.
    static const Channel kChannels[] = {
        {kShaderChannelVertex, 0, kVertexFormatFloat, 3},     {kShaderChannelNormal, 12, kVertexFormatFloat, 3},
        {kShaderChannelColor, 24, kVertexFormatUNorm8, 4},    {kShaderChannelTexCoord0, 28, kVertexFormatFloat, 2},
        {kShaderChannelTexCoord1, 36, kVertexFormatFloat, 2}, {kShaderChannelTangent, 44, kVertexFormatFloat, 4},
    };
    VertexChannelsLayout layout;
    // Drops channels the triangle has no data for: a program mask of 0x23 becomes 0x03 under 159
    // (0x9F), and the dropped channel keeps the layout's default.
    const uint32_t mask = programChannelMask & kWarmUpChannelMask;
    for (const Channel& c : kChannels)
        if (mask & (1u << c.channel))
            layout.channels[c.channel] = ChannelInfo{0, c.offset, c.format, c.dimension};
    return layout;
}

DynamicVBO* AcquireWarmUpTriangle()
{
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kNullDeviceRenderer)
        return nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Asks for three vertices and no indices, since a strip of three is already one triangle.
    if (!vbo.GetChunk(kWarmUpVertexStride, 3, 0, kPrimitiveTriangleStrip, &vertices, &indices) || !vertices)
        return nullptr;
    std::memset(vertices, 0, 3 * kWarmUpVertexStride);
    // The counts repeat what was written, three vertices and no indices. The chunk is released
    // once here and then drawn again for every matching pass.
    vbo.ReleaseChunk(3, 0);
    return &vbo;
}

void WarmUpDrawPass(Shader* shader, int32_t, ShaderLabPass* pass, const ShaderVariantCollection::VariantEntry& entry,
                    DynamicVBO* vbo, ShaderPassContext& context)
{
    // The context is shared by all callbacks of one warm-up, so the keywords are replaced on each
    // call and none carry over from the previous entry.
    context.keywords = entry.keywords;
    ShaderLabShader* runtime = shader->GetShaderLabShader();
    const uint32_t mask = pass->ApplyPass(0, runtime ? runtime->GetDefaultProperties() : nullptr, context, shader);
    // The pass has already been applied at this point; a mask with all bits set, or a missing
    // triangle, only leaves out the draw.
    if (mask == 0xFFFFFFFFu || vbo == nullptr)
        return;
    vbo->DrawChunk(GetWarmUpVertexLayout(mask));
}

void WarmUpVariants(const ShaderVariantCollection& collection, WarmUpPassCallback callback, DynamicVBO* vbo)
{
    ShaderPassContext local;
    // Callbacks overwrite the keywords of this copy, so the global context comes out of warm-up
    // unchanged.
    if (ShaderPassContext* global = GetGlobalShaderPassContextPtr())
        local.CopyFrom(*global);
    const int32_t maximumLOD = GetGlobalMaximumShaderLOD();
    for (const auto& [id, entries] : collection.shaders)
    {
        Shader* shader = dynamic_object_cast<Shader>(PPtrToObject(id));
        ShaderLabShader* runtime = shader ? shader->GetShaderLabShader() : nullptr;
        if (!runtime)
            continue;
        for (const ShaderVariantCollection::VariantEntry& entry : entries)
        {
            // Pass types come from stored data and may lie outside the known range; such entries
            // are skipped.
            if (entry.passType < 0 || entry.passType >= kShaderPassTypeCount)
                continue;
            // Matches are collected first, so the walk over the sub-shaders is finished before a
            // callback applies any pass.
            dynamic_array<std::pair<int32_t, ShaderLabPass*>> found(kMemTempAlloc);
            for (int32_t s = 0; s < runtime->GetSubShaderCount(); ++s)
            {
                ShaderLabSubShader& sub = runtime->GetSubShader(s);
                // The limit is inclusive: with a maximum of 200, a sub-shader of LOD 200 is used
                // and one of 300 is not.
                if (sub.lod > maximumLOD)
                    continue;
                for (ShaderLabPass* pass : sub.passes)
                    if (pass->passType == entry.passType)
                        found.push_back({s, pass});
            }
            for (const auto& [subShader, pass] : found)
                if (pass->kind == kShaderPassNormal)
                    callback(shader, subShader, pass, entry, vbo, local);
        }
    }
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before any other test, so an empty collection counts as warmed up too.
    m_WarmedUp = true;
    if (shaders.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // Remembers who opened the frame: one that was already running is left open for its owner, and
    // only a frame begun here is ended here.
    const bool openedFrame = !device.IsInsideFrame();
    if (openedFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    if (DynamicVBO* vbo = AcquireWarmUpTriangle())
    {
        // The draws need their own matrices, so the device's three are saved here and put back
        // afterwards; otherwise later rendering would use the warm-up projection.
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        Matrix4x4f identity;
        identity.MakeIdentity();
        Matrix4x4f ortho;
        ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        WarmUpVariants(*this, &WarmUpDrawPass, vbo);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    if (openedFrame)
        device.EndFrame();
}
