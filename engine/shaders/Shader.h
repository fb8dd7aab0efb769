#pragma once
// Shader: the asset of a shader. It arrives as a parsed description plus the
// compiled programs of the current graphics API; woken after loading it
// becomes a runtime ShaderLabShader and drops the parsed form. A shader that
// cannot run on this device draws with the builtin error shader's runtime,
// so that every material always has something to draw with.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/NamedObject.h"

struct SerializedShader;
class ShaderLabShader;
class ShaderLabPass;
class ShaderLabSubShader;

class Shader : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Shader, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadOnLoadingThread() override;
    void CleanupBeforeDestroy() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    const CoreString& GetNameString() const { return m_ShaderName; }

    void ParseIfNeeded();
    void ParseAndSelectSubShader();
    void FinishRuntime();
    bool IsSupported() const;
    bool NeedsParse() const { return m_NeedsParse; }
    // Drops an owned runtime and draws with the error shader's from now on.
    void ResetRuntimeToError();
    // Forgets the runtime without deleting it (its owner deletes it).
    void DetachRuntime()
    {
        m_Runtime = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
    }

    ShaderLabShader* GetShaderLabShader() const { return m_Runtime; }
    ShaderLabPass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    // The parsed form (null once parsed).
    SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    dynamic_array<uint8_t>& GetProgramBlob() { return m_ProgramBlob; }
    dynamic_array<InstanceID>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The per-platform slices the data tools write; the shader itself keeps
    // none of them (the write stores what is set here, once).
    struct PlatformBlobs
    {
        dynamic_array<uint32_t> platforms = dynamic_array<uint32_t>(kMemShader);
        dynamic_array<uint32_t> offsets = dynamic_array<uint32_t>(kMemShader);
        dynamic_array<uint32_t> compressedLengths = dynamic_array<uint32_t>(kMemShader);
        dynamic_array<uint32_t> decompressedLengths = dynamic_array<uint32_t>(kMemShader);
        dynamic_array<uint8_t> compressedBlob = dynamic_array<uint8_t>(kMemShader);
    };
    void SetBlobsToWrite(const PlatformBlobs& blobs);

    static void RegisterClass();

private:
    ShaderLabShader* m_Runtime = nullptr;
    ShaderLabPass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    CoreString m_ShaderName;
    dynamic_array<uint8_t> m_ProgramBlob = dynamic_array<uint8_t>(kMemDynamicArray);
    dynamic_array<InstanceID> m_Dependencies = dynamic_array<InstanceID>(kMemShader);
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
    // Set while the runtime is built: shaders naming each other (fallbacks,
    // passes of one another) must not parse each other without end.
    bool m_Parsing = false;
    SerializedShader* m_ParsedForm = nullptr;
    PlatformBlobs* m_BlobsToWrite = nullptr;
};

// The shader's shadow-caster pass of a sub-shader and its index (null, 0 when none).
ShaderLabPass* GetShadowCasterPass(ShaderLabShader* runtime, int32_t subShader, int32_t* index);
ShaderLabPass* FindFirstShadowCasterPass(ShaderLabShader* runtime, int32_t* index);
int32_t FindSubShaderWithTagValue(const ShaderLabShader* runtime, int32_t tagName, int32_t tagValue);

// Shaders a shader refers to by name (UsePass, Fallback, dependencies): in
// the dependency list for baked shaders, otherwise through the name finder,
// adding what it finds to the list.
Shader* FindShaderForDependency(const CoreString& name, dynamic_array<InstanceID>& dependencies, bool baked);

// How the module finds shaders by name and builtin resources by file name;
// installed by the layers that own the name map and the resource table.
typedef Shader* (*ShaderByNameFinder)(const CoreString& name);
typedef Shader* (*BuiltinShaderFinder)(const char* fileName);
void SetShaderByNameFinder(ShaderByNameFinder finder);
// A shader by its name through the installed finder (null without one or when unknown).
Shader* FindShaderThroughNameFinder(const CoreString& name);
void SetBuiltinShaderFinder(BuiltinShaderFinder finder);

Shader* GetErrorShader();
Shader* GetErrorShaderIfLoaded();
Shader* GetClearShader();
ShaderLabShader* GetErrorShaderRuntime();
void CleanupErrorShaderRuntime();

void QueueShaderForRecheck(const Shader* shader);
void QueueShaderForReset(const Shader* shader);
void ProcessShaderResetQueues();

// Called with the shader being destroyed (null: after the reset queues
// replaced runtimes), so materials built with it can let it go.
void SetForgetDestroyedShaderHook(void (*hook)(Shader* shader));

// The current name of an old shader name, or null.
const char* FindLegacyShaderAlias(const CoreString& oldName);

// Messages name the shader by its object name, else its shader name.
const char* GetShaderMessageName(const Shader* shader);
