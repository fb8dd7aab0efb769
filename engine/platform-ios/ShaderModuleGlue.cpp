#include "engine/platform-ios/ShaderModuleGlue.h"

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialBindings.h"

namespace
{
Shader* FindBuiltinShader(const char* fileName)
{
    BuiltinResourceTable* table = GetBuiltinResourceTable();
    return table ? dynamic_object_cast<Shader>(table->Find(&Shader::s_TypeRecord, fileName)) : nullptr;
}

Shader* FindShaderByName(const CoreString& name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? mapper->FindShader(name) : nullptr;
}

// Graphics start-up: the global pass context, then the error shader, which
// every unsupported shader draws with.
void StartShaderGraphics()
{
    InitGlobalShaderPassContext();
    GetErrorShader();
}

void StopShaderGraphics()
{
    Material::InvalidateAllMaterials();
    CleanupErrorShaderRuntime();
    CleanupGlobalShaderPassContext();
}
} // namespace

void RegisterShaderModuleWithPlayer()
{
    Shader::RegisterClass();
    ScriptMapper::RegisterClass();
    // Materials: the class (its start-up makes the missing material once
    // graphics run) and the operations scripts reach.
    RegisterMaterialClass();
    RegisterMaterialInternalCalls();
    SetBuiltinShaderFinder(&FindBuiltinShader);
    SetShaderByNameFinder(&FindShaderByName);
    GetFrameStepServices().applyShaderChanges = &ProcessShaderResetQueues;
    GetEngineEventCallbacks().engineGraphicsInitialized().Register(&StartShaderGraphics);
    GetEngineEventCallbacks().afterDestroyAllObjects().Register(&StopShaderGraphics);
}
