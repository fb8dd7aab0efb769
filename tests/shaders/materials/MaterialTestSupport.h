#pragma once
// A stand-in for the shader asset: materials reach shaders only through the
// operation table of MaterialShaderLink.h, so the material suites install a
// table over these records. Each record says what its shader declares and
// records what the material asked of it.
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"

struct FakeShader
{
    InstanceID id = 0;
    std::string name;
    ShaderPropertySheet defaults;
    bool hasRuntime = true;
    int32_t passCount = 1;
    std::vector<int32_t> hashedProperties; // what render states / the shadow caster read
    // Recorded by the table's operations.
    int32_t stateKeyComputations = 0;
    int32_t applyCount = 0;
    ShaderKeywordSet appliedKeywords;
    uint32_t appliedStateKey = 0;
    const ShaderPropertySheet* appliedSheet = nullptr;
    int32_t appliedPass = -1;
    const RenderStateOverride* appliedOverride = nullptr;
    GrabPassCache* appliedGrabs = nullptr;

    Shader* AsShader() { return reinterpret_cast<Shader*>(this); }
    static FakeShader* From(Shader* s) { return reinterpret_cast<FakeShader*>(s); }
};

class FakeShaderLink
{
public:
    FakeShaderLink();
    ~FakeShaderLink();
    FakeShader& Add(InstanceID id, const char* name);
    void SetErrorShader(FakeShader* shader) { m_Error = shader; }

private:
    static FakeShaderLink* s_Current;
    std::map<InstanceID, FakeShader*> m_Shaders;
    std::vector<FakeShader*> m_Owned;
    FakeShader* m_Error = nullptr;
    friend struct FakeShaderLinkOps;
};

// The classes the material suites need, registered once.
void EnsureMaterialClassesRegistered();
