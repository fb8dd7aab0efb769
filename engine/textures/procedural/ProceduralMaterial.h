#pragma once
// ProceduralMaterial: a material whose textures are the outputs of a
// procedural graph. The graph comes from a package (SubstanceArchive); the
// material names its prototype, carries the values of the graph's inputs and
// owns one ProceduralTexture per output. The SubstanceSystem links it,
// computes it, keeps its outputs in the cache when asked and uploads them.
#include <cstdint>
#include <vector>

#include "engine/objects/ClassIDs.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/procedural/ProceduralRecords.h"

class ProceduralTexture;
class SubstanceArchive;

struct ProceduralTextureReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<ProceduralTexture>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

struct SubstanceArchiveReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<SubstanceArchive>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

class ProceduralMaterial : public Material
{
    ORVEX_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int kClassID = kClassID_ProceduralMaterial;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    static ProceduralMaterial* Create(AwakeFromLoadMode mode, MemoryLabel label);
    static ProceduralMaterial* CloneForRenderer(ProceduralMaterial& source);

    void ApplyPackage();
    void FixAlphaSourceUIDs();
    void RequestGeneration();
    void CreateOwnTextures(bool rename);
    void SetInputValue(const char* name, const SubstanceValue& value);
    void UpdateTime(float seconds);
    void ReleaseLinkedData();
    void ApplyResults(ProceduralMaterialData& processed);

    // ---- fields
    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.flags; }
    void SetFlags(uint32_t flags) { m_Data.flags = flags; }
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    void SetPendingGenerations(int32_t n) { m_PendingGenerations = n; }
    void AddPendingGenerations(int32_t n) { m_PendingGenerations += n; }
    void SetPackage(SubstanceArchive* package);
    InstanceID GetPackageID() const { return m_SubstancePackage.instanceID; }
    void SetSize(int32_t log2Width, int32_t log2Height)
    {
        m_Width = log2Width;
        m_Height = log2Height;
    }
    int32_t GetLog2Width() const { return m_Width; }
    int32_t GetLog2Height() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    void SetGenerateMipmaps(bool value) { m_GenerateMipmaps = value; }
    std::vector<ProceduralTextureReference>& GetTextures() { return m_Textures; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t ms) { m_AnimationUpdateRate = ms; }
    SubstanceInput* FindInput(const char* name);

private:
    int32_t m_PendingGenerations = 0;
    SubstanceArchiveReference m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<ProceduralTextureReference> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0;
};

// After a texture-quality change or a device reload: releases the outputs'
// device copies (with `release`) and regenerates or re-uploads them.
void ReloadAllProceduralMaterials(bool release, bool regenerate);

// Registers the package, material and texture classes.
void RegisterProceduralClasses();
