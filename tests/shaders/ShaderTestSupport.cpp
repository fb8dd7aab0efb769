/*
 * Starts the registries and registers the classes that the shader tests need, at most once per
 * process.
 */
#include "tests/shaders/ShaderTestSupport.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/transfer/ConvertingReadTransfer.h"

void EnsureShaderTestRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitFastPropertyNames();
    ShaderModuleInitialize();
    ConverterRegistry::RegisterBuiltinConverters();
    RegisterAllNativeClasses();
    Shader::RegisterClass();
    // Comes last because the indices are built from the classes registered above.
    TypeRegistry::BuildRuntimeTypeIndices();
}
