// Creating materials (from a shader, as a copy, as a renderer's private
// instance), the three builtin materials and the class registration.
#include <cstdio>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"

namespace
{
// Engine-made objects: hidden and never saved.
constexpr uint32_t kBuiltinMaterialHideFlags = 61;

// Null means not made yet. The getters for the default and stencil materials test this to create
// on first use, while the missing material waits for CreateMissingMaterial.
Material* g_MissingMaterial = nullptr;
Material* g_BuiltinDefaultMaterial = nullptr;
Material* g_StencilWriteMaterial = nullptr;
Material* (*g_DefaultMaterialHook)() = nullptr;
MaterialRendererCloneHook g_RendererCloneHook = nullptr;

// Tries the named shader, then the error shader. With neither, CreateMaterial still runs with a
// null shader and stores shader id 0.
Material* CreateWithNamedShader(const char* name)
{
    const MaterialShaderLink& link = GetMaterialShaderLink();
    Shader* shader = link.findShader ? link.findShader(name) : nullptr;
    if (!shader && link.getErrorShader)
        shader = link.getErrorShader();
    return Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
}

// Only registers the callback; the missing material itself is made once graphics start-up has
// finished.
void MaterialClassInitialize()
{
    GetEngineEventCallbacks().engineGraphicsInitialized().Register(&CreateMissingMaterial);
}

// The cached materials are forgotten, not destroyed: the object system
// destroys every object at shut-down.
void MaterialClassCleanup()
{
    g_MissingMaterial = nullptr;
    g_BuiltinDefaultMaterial = nullptr;
    g_StencilWriteMaterial = nullptr;
}
} // namespace

// Common first step for the creation paths here. The instance id is assigned first, so Reset and
// AwakeAfterLoad already run on an object that has its id. Returns null when storage cannot be
// made.
Material* Material::CreateMaterialObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Material* material = CreateObjectStorage<Material>(label, kCreateObjectDefault);
    if (!material)
        return nullptr;
    Object::AssignNewInstanceID(material);
    material->Reset();
    material->AwakeAfterLoad(mode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    const MaterialShaderLink& link = GetMaterialShaderLink();
    if (shader && link.getName)
        material->SetName(link.getName(shader));
    // Without a shader or an installed id lookup the stored reference is 0, meaning no shader.
    material->m_Shader.instanceID = shader && link.getInstanceID ? link.getInstanceID(shader) : 0;
    material->EnsureSharedData();
    // The shader pointer is written straight into the built state, so this material must first
    // hold its own copy; otherwise the write would reach other holders of the same data.
    material->UnshareMaterialData();
    material->m_SharedData->shader = shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(Material& source, uint32_t hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // Shader reference and saved values are in place before BuildProperties, so the build works
    // from the source's values.
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Gives a renderer its private material, making one only when needed. For renderer 42, the first
// call with a shared material returns a new instance owned by 42; passing that instance again
// returns it unchanged, while passing it for renderer 43 makes another copy. A null material
// stands for the default one.
Material* Material::GetInstanceForRenderer(Material* material, InstanceID renderer, uint32_t flags)
{
    if (!material)
        material = GetDefaultMaterial();
    if (!material)
        return nullptr;
    if (material->m_OwnerRendererID == renderer)
        return material;
    // This only logs; the instance is still made. Setting bit 0 of flags silences it.
    if ((flags & 1) == 0 && !IsInPlayMode())
        LogReport("Instantiating material due to calling renderer.material during edit mode. This will leak "
                  "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                  0, "", 0, kLogModeError, renderer);
    // Built now so that the state copied into the instance below is complete.
    if (!material->m_SharedData || !material->m_SharedData->IsBuilt())
        material->BuildProperties();

    // Kinds of material with their own clone (procedural materials) make it;
    // every other material starts as a fresh object.
    Material* instance = g_RendererCloneHook ? g_RendererCloneHook(*material) : nullptr;
    if (!instance)
        instance = CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    if (!instance)
        return nullptr;
    // The suffix is added each time, so an instance of "Brick (Instance)" is named "Brick
    // (Instance) (Instance)".
    CoreString name(kMemString);
    name.append(material->GetName());
    name.append(" (Instance)");
    instance->SetName(name.c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRendererID = renderer;

    // Drops the reference to whatever state creation or the clone hook left, before the pointer is
    // replaced.
    if (instance->m_SharedData)
        instance->m_SharedData->Release();
    instance->m_SharedData = nullptr;
    if (material->m_SharedData)
    {
        // A new copy rather than a shared reference, so later writes to one material's built
        // values do not show in the other. The copied owner id would still name the source, hence
        // the next line.
        instance->m_SharedData = NewWithLabel(SharedMaterialData, kMemMaterial, *material->m_SharedData);
        instance->m_SharedData->ownerMaterial = instance->GetInstanceID();
    }
    instance->CopySettingsFromOther(*material);
    // Replaces the whole saved sheet, including values that creation or the clone hook put there.
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

// ---------------------------------------------------------------- builtin materials

void CreateMissingMaterial()
{
    // Running again keeps the existing material, so pointers handed out earlier stay current.
    if (g_MissingMaterial)
        return;
    g_MissingMaterial = Material::CreateMaterialObject(kAwakeCreatedFromCode, kMemBaseObject);
    if (g_MissingMaterial)
        g_MissingMaterial->SetHideFlags(kBuiltinMaterialHideFlags);
}

// Never creates: null until CreateMissingMaterial has run, and again after the class cleanup.
Material* GetMissingMaterial()
{
    return g_MissingMaterial;
}

Material* GetBuiltinDefaultMaterial()
{
    // A failed creation leaves the pointer null, so the next call tries again.
    if (!g_BuiltinDefaultMaterial)
        g_BuiltinDefaultMaterial = CreateWithNamedShader("Standard");
    return g_BuiltinDefaultMaterial;
}

Material* GetStencilWriteMaterial()
{
    if (!g_StencilWriteMaterial)
        g_StencilWriteMaterial = CreateWithNamedShader("Hidden/Internal-StencilWrite");
    return g_StencilWriteMaterial;
}

void ReleaseStencilWriteMaterial()
{
    if (g_StencilWriteMaterial)
        Object::DestroyObject(g_StencilWriteMaterial);
    // Clearing the pointer is what makes GetStencilWriteMaterial create a new one; callers must
    // not keep the old pointer past this call.
    g_StencilWriteMaterial = nullptr;
}

void SetDefaultMaterialHook(Material* (*hook)())
{
    g_DefaultMaterialHook = hook;
}

void SetMaterialRendererCloneHook(MaterialRendererCloneHook hook)
{
    g_RendererCloneHook = hook;
}

Material* GetDefaultMaterial()
{
    // The hook is asked on every call and its answer is not cached; a null answer falls through to
    // the builtin default.
    if (g_DefaultMaterialHook)
        if (Material* material = g_DefaultMaterialHook())
            return material;
    return GetBuiltinDefaultMaterial();
}

void RegisterMaterialClass()
{
    // Runs before the early return, so the shader link is requested even when the class is already
    // registered.
    InstallShaderAssetMaterialLink();
    if (TypeRegistry::FindByClassID(Material::kClassID))
        return;
    TypeRegistrationDesc desc{&Material::s_TypeRecord};
    desc.initialize = &MaterialClassInitialize;
    desc.cleanup = &MaterialClassCleanup;
    TypeRegistry::RegisterType(desc);
}

void RegisterMaterialClassAndNames()
{
    RegisterMaterialClass();
    InitFastPropertyNames();
    ShaderModuleInitialize();
}
