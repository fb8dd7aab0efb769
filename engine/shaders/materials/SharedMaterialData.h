#pragma once
// The built state of a material that draws read: the shader the values were
// built for, the property sheet (shader defaults overlaid with the saved
// values), the keyword set, two cached hashes and the tag overrides. Render
// nodes hold counted references while other threads draw; the material
// copies it before every change when anybody else holds it (copy on write),
// so a reference handed out keeps an unchanged snapshot.
#include <cstdint>
#include <utility>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/threads/ThreadSharedObject.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/transfer/FileReferences.h"

class Shader;

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kBuilt = 1,
        kInstancingVariants = 2,
        kHashesDirty = 4,
    };
    struct TagOverride
    {
        ShaderTagID name;
        ShaderTagID value;
        bool operator==(const TagOverride&) const = default;
    };

    explicit SharedMaterialData(MemoryLabel label = kMemMaterial)
        : ThreadSharedObject(label), properties(label), disabledPasses(label), tagOverrides(label)
    {
    }
    // Copies every field; the copy starts with one reference.
    SharedMaterialData(const SharedMaterialData& source)
        : ThreadSharedObject(source.GetMemoryLabel()), shader(source.shader),
          properties(source.properties, source.GetMemoryLabel()), keywords(source.keywords),
          shadowCasterHash(source.shadowCasterHash), stateKey(source.stateKey), flags(source.flags),
          ownerMaterial(source.ownerMaterial), disabledPasses(source.disabledPasses), tagOverrides(source.tagOverrides)
    {
    }
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool HashesDirty() const { return (flags & kHashesDirty) != 0; }
    // The tag value overriding a tag name, or 0.
    ShaderTagID FindTagOverride(ShaderTagID name) const
    {
        for (const TagOverride& t : tagOverrides)
            if (t.name == name)
                return t.value;
        return 0;
    }

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
    InstanceID ownerMaterial = 0;
    // Tag value ids of the "LIGHTMODE" values whose passes are disabled.
    dynamic_array<ShaderTagID> disabledPasses;
    // Ascending by name id, one pair per name.
    dynamic_array<TagOverride> tagOverrides;
};
