#pragma once
// Shader variant collections and their warm-up. Drivers finish a GPU program
// only when it first draws, which can stall the first frame that shows a new
// effect; warming a collection up draws one invisible triangle with every
// listed variant before gameplay so that all their programs exist and have
// been used.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/transfer/FileReferences.h"

class DynamicVBO;
class Shader;
class ShaderLabPass;
struct ShaderPassContext;

// One stored variant: its keywords as space-separated names, its pass type.
struct StoredShaderVariant
{
    CoreString keywords{kMemShader};
    int32_t passType = 0;
    static const char* GetTypeString() { return "ShaderVariant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One shader of a stored collection with its variants.
struct StoredShaderVariants
{
    PPtr<Shader> shader;
    dynamic_array<StoredShaderVariant> variants{kMemShader};
    static const char* GetTypeString() { return "ShaderVariants"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class ShaderVariantCollection : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ShaderVariantCollection(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass();

    struct VariantEntry
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;
    };
    // Shader instance id -> its variants, in instance-id order.
    std::map<InstanceID, std::vector<VariantEntry>> shaders;

    // Loaded data becomes the map above, keyword names turned into keywords.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Once per run; later calls do nothing.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

private:
    void RebuildVariantMap();
    // The stored form, in the order it was loaded or written.
    dynamic_array<StoredShaderVariants> m_Shaders{kMemShader};
    bool m_WarmedUp = false;
};

// The three zeroed vertices of the warm-up triangle: 60 bytes each, the
// static format of channel mask 159 (position, normal, colour, two uv sets,
// tangent).
constexpr uint32_t kWarmUpVertexStride = 60;
constexpr uint32_t kWarmUpChannelMask = 159;

// The device's dynamic vertex buffer holding the released triangle, or null
// (on the null device, or when no chunk is granted).
DynamicVBO* AcquireWarmUpTriangle();

typedef void (*WarmUpPassCallback)(Shader* shader, int32_t subShader, ShaderLabPass* pass,
                                   const ShaderVariantCollection::VariantEntry& entry, DynamicVBO* vbo,
                                   ShaderPassContext& context);
// Calls `callback` for every normal pass, of a sub-shader within the global
// maximum LOD, whose pass type is an entry's, with a private copy of the
// global pass context.
void WarmUpVariants(const ShaderVariantCollection& collection, WarmUpPassCallback callback, DynamicVBO* vbo);
// Applies the pass with the entry's keywords and draws the triangle when the
// pass has a vertex program.
void WarmUpDrawPass(Shader* shader, int32_t subShader, ShaderLabPass* pass,
                    const ShaderVariantCollection::VariantEntry& entry, DynamicVBO* vbo, ShaderPassContext& context);
// The warm-up vertex format's layout for the channels both it and the
// program's mask have.
VertexChannelsLayout GetWarmUpVertexLayout(uint32_t programChannelMask);
