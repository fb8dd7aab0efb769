#pragma once
// What a material needs of its shader, as one table of operations that the
// shader asset's code installs at start-up. Materials hold shaders only as
// opaque `Shader*` and instance ids and never look inside them, so the
// material code builds and is tested apart from the shader's runtime form.
// Without a table installed, no shader resolves and nothing is built.
#include <cstdint>

#include "engine/transfer/FileReferences.h"

class Shader;
class ShaderPropertySheet;
class ShaderKeywordSet;
struct ShaderPassContext;
struct RenderStateOverride;
class GrabPassCache;

struct MaterialShaderLink
{
    // Instance id -> shader (loading it when needed); null when none.
    Shader* (*resolve)(InstanceID id) = nullptr;
    InstanceID (*getInstanceID)(Shader* shader) = nullptr;
    const char* (*getName)(Shader* shader) = nullptr;
    // The error shader, loading it on first request; null when unavailable.
    Shader* (*getErrorShader)() = nullptr;
    // The error shader only when it was loaded before.
    Shader* (*getErrorShaderIfLoaded)() = nullptr;
    // By name through the project's shader name map; null when unknown.
    Shader* (*findShader)(const char* name) = nullptr;
    // The runtime shader's default sheet; null when the shader has no runtime form.
    const ShaderPropertySheet* (*getDefaultProperties)(Shader* shader) = nullptr;
    // Passes of the active sub-shader.
    int32_t (*getPassCount)(Shader* shader) = nullptr;
    // The render queue of the runtime shader (2000 without one).
    int32_t (*getRenderQueue)(Shader* shader) = nullptr;
    // Whether a change of the property can change a material's hashes: the
    // shadow-caster pass's programs or a render state read it.
    bool (*affectsHashes)(Shader* shader, int32_t propertyID) = nullptr;
    // 0 when the shader has no shadow-caster pass.
    uint32_t (*computeShadowCasterHash)(Shader* shader, const ShaderKeywordSet& keywords,
                                        const ShaderPropertySheet& properties,
                                        const ShaderPassContext& context) = nullptr;
    uint32_t (*computeStateKey)(Shader* shader, const ShaderPropertySheet& properties,
                                const ShaderPassContext& context) = nullptr;
    void (*prepareStatesForKey)(Shader* shader, uint32_t stateKey, const ShaderPropertySheet& properties,
                                const ShaderPassContext& context) = nullptr;
    // Applies pass `pass` of sub-shader `subShader` (-1: the active one) and
    // answers the vertex channel mask, 0xFFFFFFFF when nothing can draw. The
    // six chosen programs go to `chosenPrograms` when given; `override`
    // (or none) forces render states over the pass's own; a grab pass uses
    // the grabs prepared in `preparedGrabs` (or none: grabs now).
    uint32_t (*applyPass)(Shader* shader, int32_t subShader, int32_t pass, uint32_t stateKey,
                          const ShaderPropertySheet& properties, ShaderPassContext& context, void* chosenPrograms[6],
                          const RenderStateOverride* override, GrabPassCache* preparedGrabs) = nullptr;
};

// Installs the table (copied); null removes it.
void SetMaterialShaderLink(const MaterialShaderLink* link);
const MaterialShaderLink& GetMaterialShaderLink();
// Installs the table over the shader asset (Shader, ShaderLabShader) unless
// a table is installed already; also routes destroyed shaders to materials.
void InstallShaderAssetMaterialLink();
