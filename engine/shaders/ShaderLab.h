#pragma once
// The runtime form of a shader: a ShaderLabShader holds alternative
// sub-shaders, each holds reference-counted passes, each pass holds its
// render state and one program per stage; a program is the list of compiled
// variants of its stage, each with its keyword set and, made on first use,
// its GPU program.
//
// Sections: variants and programs, pass state, passes, sub-shaders, shader,
// pass application.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/ReadWriteSpinLock.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/transfer/FileReferences.h"

class Shader;
class GfxDevice;
struct ShaderPassContext;
class ShaderLabPass;

class GrabPassCache;

// What applying a grab pass does (`grabName` -1: the default name): with the
// grabs a render loop prepared (or none: grab now). The texture module
// installs it; without it grab passes copy nothing.
typedef void (*GrabPassApplyFunction)(int32_t grabName, ShaderPassContext& context, GrabPassCache* prepared);
void SetGrabPassApplyFunction(GrabPassApplyFunction function);

// A program type the current device can run (the no-device renderer runs
// every type).
bool IsGpuProgramTypeUsable(int32_t type);
// True without a device and on the null device.
bool IsNullGfxRenderer();

// ---------------------------------------------------------------- variants and programs

class ShaderLabSubProgram
{
public:
    ShaderLabSubProgram(const CoreString& name, int32_t gpuProgramType, const dynamic_array<uint8_t>& code,
                        dynamic_array<int32_t>* programPropertyList, const ShaderKeywordSet& keywords);
    ~ShaderLabSubProgram();
    ShaderLabSubProgram(const ShaderLabSubProgram&) = delete;
    ShaderLabSubProgram& operator=(const ShaderLabSubProgram&) = delete;

    // A variant from a stored record (null when it does not apply to this
    // device); `shader` may be null.
    static ShaderLabSubProgram* CreateFromStored(const SerializedSubProgram& stored,
                                                 dynamic_array<int32_t>* programPropertyList, const Shader* shader);

    void CreateGpuProgram();
    GpuProgram* EnsureGpuProgram()
    {
        CreateGpuProgram();
        return GetGpuProgram();
    }
    void DestroyGpuProgram();
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    int32_t GetVertexChannelMask() const { return m_VertexChannelMask; }
    void SetVertexChannelMask(int32_t mask) { m_VertexChannelMask = mask; }
    int32_t GetGpuProgramType() const { return m_GpuProgramType; }
    int8_t* GetAttributeMap() { return m_AttributeMap; }

private:
    GpuProgramParameters m_Parameters;
    int32_t m_VertexChannelMask = 0;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    int8_t m_AttributeMap[32];
    ShaderKeywordSet m_Keywords;
    int32_t m_GpuProgramType;
    dynamic_array<uint8_t> m_Code;
    CoreString m_Name;
    dynamic_array<int32_t>* m_ProgramPropertyList;
};

// The variants of one stage of a pass.
class ShaderLabProgram
{
public:
    enum SelectStatus
    {
        kSelectOK = 0,
        kSelectUnsupported = 2,
    };

    ShaderLabProgram(int32_t stage, int32_t gpuProgramID, size_t reserve);
    ~ShaderLabProgram();
    static ShaderLabProgram* CreateFromParsed(const SerializedProgram& parsed, int32_t stage, int32_t gpuProgramID,
                                              dynamic_array<int32_t>* programPropertyList, const Shader* shader);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the program with the last reference.
    void Release();

    void AddVariant(ShaderLabSubProgram* variant);
    ShaderLabSubProgram* SelectVariant(const ShaderKeywordSet& wanted, ShaderKeywordSet* failed, int* status);
    ShaderLabSubProgram* FindBestVariant(const ShaderKeywordSet& wanted);
    void MarkUnsupported(const ShaderKeywordSet& set);
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& list) const;
    void RemoveVariantsIn(const dynamic_array<ShaderKeywordSet>& list);
    bool HasUsableVariants() const { return m_HasVariants && !m_Variants.empty(); }
    void UpdateShadowVariantsFlag();

    size_t GetVariantCount() const { return m_Variants.size(); }
    ShaderLabSubProgram* GetVariant(size_t i) const { return m_Variants[i]; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    int32_t GetStage() const { return m_Stage; }
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedSets() const { return m_Unsupported; }
    ReadWriteSpinLock& GetLock() const { return m_Lock; }

private:
    void CheckVariantProgram(ShaderLabSubProgram* variant, const ShaderKeywordSet& wanted, ShaderKeywordSet* failed,
                             int* status);
    // The cache: open addressing over keyword sets, the all-ones set empty.
    struct CacheEntry
    {
        ShaderKeywordSet key;
        ShaderLabSubProgram* value;
    };
    void ResetCache();
    bool CacheFind(const ShaderKeywordSet& key, ShaderLabSubProgram** value) const;
    void CacheInsert(const ShaderKeywordSet& key, ShaderLabSubProgram* value);

    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<ShaderLabSubProgram*> m_Variants = dynamic_array<ShaderLabSubProgram*>(kMemShader);
    dynamic_array<ShaderKeywordSet> m_VariantKeywords = dynamic_array<ShaderKeywordSet>(kMemShader);
    dynamic_array<CacheEntry> m_Cache = dynamic_array<CacheEntry>(kMemShader);
    size_t m_CacheUsed = 0;
    dynamic_array<ShaderKeywordSet> m_Unsupported = dynamic_array<ShaderKeywordSet>(kMemShader);
    mutable ReadWriteSpinLock m_Lock;
    int32_t m_GpuProgramID;
    int32_t m_Stage;
    bool m_HasVariants = false;
    bool m_HasShadowVariants = false;
};

// ---------------------------------------------------------------- pass state

// A render-state value: a constant, or a property read when the pass is applied.
struct ShaderStateValue
{
    float val = 0.0f;
    int32_t name = -1;
    ShaderStateValue() = default;
    explicit ShaderStateValue(float v) : val(v) {}
    bool IsConstant() const { return name == -1; }
};

struct ShaderStateStencilOp
{
    ShaderStateValue comp, pass, fail, zFail;
};

struct PassStateCacheEntry
{
    int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

struct ShaderStateRTBlend
{
    ShaderStateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
};

class ShaderLabPassState
{
public:
    void InitDefaults();
    void InitFromParsed(const SerializedShaderState& parsed, dynamic_array<int32_t>& programPropertyList);
    void CollectStateProperties(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderList);
    bool FindOrCreateStates(int32_t key, const ShaderPropertySheet* a, const ShaderPropertySheet* b);
    PassStateCacheEntry CreateStateObjects(GfxDevice& device, const ShaderPropertySheet* a,
                                           const ShaderPropertySheet* b) const;
    // The descriptors a state would give (what CreateStateObjects hands the device).
    void BuildDescriptors(const ShaderPropertySheet* a, const ShaderPropertySheet* b, BlendStateDesc& blend,
                          DepthStateDesc& depth, RasterStateDesc& raster, StencilStateDesc& stencil) const;

    ShaderStateRTBlend rtBlend[8];
    bool separateBlend = false;
    ShaderStateValue alphaToMask, zWrite, zTest, culling, offsetUnits, offsetFactor, zClip;
    ShaderStateValue stencilReadMask, stencilWriteMask;
    ShaderStateStencilOp stencilOp, stencilOpFront, stencilOpBack;
    ShaderStateValue stencilRef;
    dynamic_array<PassStateCacheEntry> stateCache = dynamic_array<PassStateCacheEntry>(kMemShader);
    dynamic_array<int32_t> statePropertyList = dynamic_array<int32_t>(kMemShader);
    bool resolvePerDraw = false;
};

// Float resolution of a state value against the two sheets and the builtins:
// the float, or the bit pattern 0xFFFFFFFF (a NaN) when found nowhere.
float ResolveStateValue(const ShaderStateValue& v, const ShaderPropertySheet* a, const ShaderPropertySheet* b);

// ---------------------------------------------------------------- passes

// State objects a render loop forces over a pass's own: bit 0 blend, bit 1
// raster, bit 2 depth, bit 3 stencil together with its reference.
struct RenderStateOverride
{
    int32_t flags = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int32_t stencilRef = 0;
};

enum ShaderPassKind : int32_t
{
    kShaderPassNormal = 0,
    kShaderPassGrab = 2,
};

class ShaderLabPass
{
public:
    ShaderLabPass();
    ~ShaderLabPass();
    ShaderLabPass(const ShaderLabPass&) = delete;
    ShaderLabPass& operator=(const ShaderLabPass&) = delete;

    static ShaderLabPass* CreateNormal(const SerializedPass& parsed, const Shader* shader);
    static ShaderLabPass* CreateGrab(const SerializedPass& parsed);

    void AddRef() { ++m_RefCount; }
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }
    void UpdateTypeAndFlags();
    bool IsSupported(const CoreString& shaderName) const;
    bool AreBlendOpsSupported() const;

    // Applies the pass: programs, parameter values and render state. The
    // vertex channel mask of the chosen vertex variant, or 0xFFFFFFFF.
    uint32_t ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                       const Shader* shader, ShaderLabSubProgram** chosenOut = nullptr,
                       const RenderStateOverride* override = nullptr, GrabPassCache* preparedGrabs = nullptr);
    // A hash of the pass, the keywords and the values its chosen variants
    // read from the two sheets: equal hashes draw alike.
    int32_t ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                  const ShaderPassContext& context);
    void SelectPrograms(const Shader* shader, const ShaderPassContext& context, ShaderLabSubProgram* chosen[6]);

    // Programs per stage (0 none .. 5 domain).
    void InstallProgram(int32_t stage, ShaderLabProgram* program);
    void MergeUnsupported(ShaderLabProgram* program);
    bool HasVariantsToRemove();
    void RemoveUnsupportedVariants();
    void ReleasePrograms();
    ShaderLabProgram* GetProgram(int32_t stage) const { return m_Programs[stage]; }

    ShaderPassKind kind = kShaderPassNormal;
    CoreString name{kMemString};
    ShaderLabPassState state;
    bool invalid = false;
    ShaderPassType passType = kPassAlways;
    int32_t passFlags = 0;
    ShaderTagMap tags;
    int32_t grabTextureName = -1;
    dynamic_array<int32_t> programPropertyList = dynamic_array<int32_t>(kMemShader);
    bool hasInstancingVariant = false;
    dynamic_array<ShaderKeywordSet> unsupportedSets = dynamic_array<ShaderKeywordSet>(kMemShader);
    ReadWriteSpinLock unsupportedLock;

private:
    uint32_t ApplyStateAndPrograms(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                                   const Shader* shader, ShaderLabSubProgram** chosenOut,
                                   const RenderStateOverride* override);
    int32_t m_RefCount = 1;
    ShaderLabProgram* m_Programs[kShaderStageCount] = {};
};

// Inserts `id` into an ascending list unless present.
void InsertSortedUnique(dynamic_array<int32_t>& list, int32_t id);

// ---------------------------------------------------------------- sub-shaders

class ShaderLabSubShader
{
public:
    ShaderLabSubShader() = default;
    ~ShaderLabSubShader();
    ShaderLabSubShader(const ShaderLabSubShader&) = delete;
    ShaderLabSubShader& operator=(const ShaderLabSubShader&) = delete;

    static ShaderLabSubShader* CreateFromParsed(const SerializedSubShader& parsed,
                                                dynamic_array<InstanceID>& dependencies, bool lookupInList,
                                                const Shader* shader);
    static ShaderLabSubShader* CopyForFallback(const ShaderLabSubShader& source);
    static void AddPassesFromShader(const ShaderLabSubShader& source, const CoreString& passName,
                                    ShaderLabSubShader& target);
    bool RemoveUnsupportedPasses(const CoreString& shaderName);
    void Analyse(const Shader* shader);
    int32_t FindShadowCasterPass() const;

    dynamic_array<ShaderLabPass*> passes = dynamic_array<ShaderLabPass*>(kMemDynamicArray);
    ShaderTagMap tags;
    int32_t lod = 0;
    int32_t renderPathMask = 0;
    bool hasForwardAdd = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddShadows = false;
    bool lit = false;
    bool castsShadows = true;
    int32_t shadowCasterPass = -1;
    int32_t renderQueue = -1;
};

// ---------------------------------------------------------------- shader

class ShaderLabShader
{
public:
    ShaderLabShader();
    ~ShaderLabShader();
    ShaderLabShader(const ShaderLabShader&) = delete;
    ShaderLabShader& operator=(const ShaderLabShader&) = delete;

    static ShaderLabShader* CreateFromParsed(const SerializedShader& parsed, dynamic_array<InstanceID>& dependencies,
                                             bool lookupInList, const Shader* shader);
    void ResolveFallback(dynamic_array<InstanceID>& dependencies, bool lookupInList);
    void ResolveDependencies(dynamic_array<InstanceID>& dependencies, bool lookupInList);
    void RemoveUnsupportedSubShaders();
    void DeleteRemovedSubShaders();
    void SelectSubShaders(const Shader* shader);
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    int32_t GetSubShaderRenderQueue(int32_t index) const;
    int32_t ComputeStateKey(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;
    void PrepareStatesForKey(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    int32_t GetSubShaderCount() const { return int32_t(subShaders.size()); }
    ShaderLabSubShader& GetSubShader(int32_t i) const { return *subShaders[size_t(i)]; }
    ShaderLabSubShader& GetActiveSubShader() const { return *subShaders[size_t(activeSubShader)]; }
    const ShaderPropertySheet* GetDefaultProperties() const { return defaultProperties; }

    dynamic_array<ShaderLabSubShader*> subShaders = dynamic_array<ShaderLabSubShader*>(kMemShader);
    dynamic_array<ShaderLabSubShader*> removedSubShaders = dynamic_array<ShaderLabSubShader*>(kMemShader);
    int32_t pathSubShaders[6] = {-1, -1, -1, -1, -1, -1};
    int32_t activeSubShader = 0;
    int32_t renderQueue = 2000;
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool lit = false;
    dynamic_array<int32_t> statePropertyList = dynamic_array<int32_t>(kMemDynamicArray);
    ShaderPropertySheet* defaultProperties = nullptr;
    CoreString name{kMemString};
    CoreString customEditorName{kMemString};
    CoreString fallbackName{kMemString};
    dynamic_array<ShaderStringPair> dependencies = dynamic_array<ShaderStringPair>(kMemShader);
    // Messages name this shader (may be null).
    const Shader* owner = nullptr;
};

// Queue names ("Geometry", "Transparent+1") to numbers; false when none matches.
bool ParseRenderQueue(const CoreString& text, int32_t& queue);
