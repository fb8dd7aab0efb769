/*
 * Gives the material suites a working shader side without real shaders: a table of static
 * functions that act on FakeShader records. While a FakeShaderLink lives, s_Current points at it
 * and the table is installed; ids and names are looked up in that link, and a Shader pointer is
 * simply cast back to its record. Pass application and state key computation leave traces in the
 * record, which the tests then compare. There is one s_Current, so links must not overlap.
 */
#include "tests/shaders/materials/MaterialTestSupport.h"

#include <algorithm>

#include "engine/objects/TypeRegistry.h"
#include "tests/shaders/ShaderTestSupport.h"

FakeShaderLink* FakeShaderLink::s_Current = nullptr;

struct FakeShaderLinkOps
{
    // Dereferences without a check, so Resolve, Error and Find need a living link.
    static FakeShaderLink& L() { return *FakeShaderLink::s_Current; }
    static Shader* Resolve(InstanceID id)
    {
        auto it = L().m_Shaders.find(id);
        return it == L().m_Shaders.end() ? nullptr : it->second->AsShader();
    }
    static InstanceID GetID(Shader* s) { return FakeShader::From(s)->id; }
    static const char* GetName(Shader* s) { return FakeShader::From(s)->name.c_str(); }
    static Shader* Error() { return L().m_Error ? L().m_Error->AsShader() : nullptr; }
    // Walks the map in ascending id order, so of two records with the same name the one with the
    // lower id is found.
    static Shader* Find(const char* name)
    {
        for (auto& [id, s] : L().m_Shaders)
            if (s->name == name)
                return s->AsShader();
        return nullptr;
    }
    // Clearing hasRuntime makes the record answer like a shader that has no property sheet to
    // offer.
    static const ShaderPropertySheet* Defaults(Shader* s)
    {
        FakeShader* f = FakeShader::From(s);
        return f->hasRuntime ? &f->defaults : nullptr;
    }
    static int32_t Passes(Shader* s) { return FakeShader::From(s)->passCount; }
    static int32_t Queue(Shader*) { return 2000; }
    static bool Affects(Shader* s, int32_t id)
    {
        const auto& list = FakeShader::From(s)->hashedProperties;
        return std::find(list.begin(), list.end(), id) != list.end();
    }
    static uint32_t ShadowHash(Shader*, const ShaderKeywordSet&, const ShaderPropertySheet&, const ShaderPassContext&)
    {
        return 0;
    }
    // The key is the count of computations so far: a fresh key means the
    // material recomputed.
    static uint32_t StateKey(Shader* s, const ShaderPropertySheet&, const ShaderPassContext&)
    {
        return uint32_t(++FakeShader::From(s)->stateKeyComputations);
    }
    static void Prepare(Shader*, uint32_t, const ShaderPropertySheet&, const ShaderPassContext&) {}
    static uint32_t Apply(Shader* s, int32_t, int32_t pass, uint32_t stateKey, const ShaderPropertySheet& sheet,
                          ShaderPassContext& context, void**, const RenderStateOverride* override,
                          GrabPassCache* preparedGrabs)
    {
        FakeShader* f = FakeShader::From(s);
        ++f->applyCount;
        // The override, the grabs and the sheet are kept as bare addresses, for identity checks;
        // the keywords are copied, because the caller takes the material's keywords out of the
        // context again after the pass.
        f->appliedOverride = override;
        f->appliedGrabs = preparedGrabs;
        f->appliedKeywords = context.keywords;
        f->appliedStateKey = stateKey;
        f->appliedSheet = &sheet;
        f->appliedPass = pass;
        // A fixed result, which the tests expect back unchanged from the material's own call.
        return 7;
    }
};

FakeShaderLink::FakeShaderLink()
{
    // Set before the table is installed, so no operation can run against a null link.
    s_Current = this;
    MaterialShaderLink link;
    link.resolve = &FakeShaderLinkOps::Resolve;
    link.getInstanceID = &FakeShaderLinkOps::GetID;
    link.getName = &FakeShaderLinkOps::GetName;
    link.getErrorShader = &FakeShaderLinkOps::Error;
    link.getErrorShaderIfLoaded = &FakeShaderLinkOps::Error;
    link.findShader = &FakeShaderLinkOps::Find;
    link.getDefaultProperties = &FakeShaderLinkOps::Defaults;
    link.getPassCount = &FakeShaderLinkOps::Passes;
    link.getRenderQueue = &FakeShaderLinkOps::Queue;
    link.affectsHashes = &FakeShaderLinkOps::Affects;
    link.computeShadowCasterHash = &FakeShaderLinkOps::ShadowHash;
    link.computeStateKey = &FakeShaderLinkOps::StateKey;
    link.prepareStatesForKey = &FakeShaderLinkOps::Prepare;
    link.applyPass = &FakeShaderLinkOps::Apply;
    SetMaterialShaderLink(&link);
}

FakeShaderLink::~FakeShaderLink()
{
    // The table is withdrawn before the records it hands out are deleted.
    SetMaterialShaderLink(nullptr);
    s_Current = nullptr;
    for (FakeShader* s : m_Owned)
        delete s;
}

// The record lives on the heap, so the returned reference stays valid while more shaders are
// added. Adding an id twice redirects lookups to the newer record; the older one is still freed
// through m_Owned.
FakeShader& FakeShaderLink::Add(InstanceID id, const char* name)
{
    FakeShader* s = new FakeShader;
    s->id = id;
    s->name = name;
    m_Owned.push_back(s);
    m_Shaders[id] = s;
    return *s;
}

void EnsureMaterialClassesRegistered()
{
    // Stands ahead of the guard and so runs on each call: the fixture's TearDown cleans up the tag
    // registry between tests, while class registration below happens once per process.
    EnsureShaderRegistries();
    static bool s_Done = false;
    if (s_Done)
        return;
    RegisterAllNativeClasses();
    RegisterMaterialClass();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    s_Done = true;
}
