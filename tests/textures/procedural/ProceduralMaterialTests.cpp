// Procedural materials without a device: their stored forms read back as
// written (with the flags every read drops, old forms converted), input
// values are clamped, "$time" follows its rate, clones keep their source's
// textures until their first request, the output shuffles of normal maps
// computed through the system, and the budget and processor tables.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "engine/transfer/AllTransfers.h"
#include "platform/proceduralkit/ProceduralKit.h"
#include "tests/support/SerializeTestUtil.h"

// A material as an old build stored it: one "m_MaximumSize" for both sides,
// node version 2, no "m_GenerateMipmaps" and no "m_LoadingBehavior".
class OldProceduralMaterial : public Material
{
    ORVEX_DECLARE_OBJECT_CLASS(OldProceduralMaterial, Material)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Material::Material;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        int32_t maximumSize = 10;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        std::vector<ProceduralTextureReference> textures;
        transfer.Transfer(textures, "m_Textures");
        transfer.Align();
        uint32_t flags = 0x1 | kProcReadable;
        transfer.Transfer(flags, "m_Flags");
        CoreString prototype;
        transfer.Transfer(prototype, "m_PrototypeName");
        transfer.Align();
    }
};
ORVEX_DEFINE_OBJECT_CLASS(OldProceduralMaterial, "OldProceduralMaterial", "", 970, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldProceduralMaterial)

namespace
{
namespace pk = proceduralkit;

class ProceduralMaterialTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitFastPropertyNames();
        ShaderModuleInitialize();
        RegisterAllNativeClasses();
        for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord})
            if (!TypeRegistry::FindByClassID(r->classID))
                TypeRegistry::RegisterType({r});
        if (!TypeRegistry::FindByClassID(kClassID_Material))
            RegisterMaterialClass();
        if (!TypeRegistry::FindByClassID(kClassID_ProceduralMaterial))
            RegisterProceduralClasses();
        TypeRegistry::RegisterType({&OldProceduralMaterial::s_TypeRecord});
        TypeRegistry::BuildRuntimeTypeIndices();
    }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            Object::DestroyObject(o);
        DestroyProceduralMaterialManager();
    }
    template <typename T> T* Make()
    {
        auto* o = CreateObjectStorage<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AssignNewInstanceID(o);
        o->Reset();
        m_Objects.push_back(o);
        return o;
    }
    std::vector<Object*> m_Objects;
};

SubstanceInput Input(const char* name, int32_t internalType, uint32_t flags = 0, float lo = 0, float hi = 0)
{
    SubstanceInput in;
    in.name = name;
    in.internalType = internalType;
    in.flags = flags;
    in.minimum = lo;
    in.maximum = hi;
    return in;
}

// ---------------------------------------------------------------- stored forms

TEST_F(ProceduralMaterialTest, AMaterialReadsBackAsWrittenLessTheFlagsReadsDrop)
{
    auto* m = Make<ProceduralMaterial>();
    m->SetName("Stone");
    m->SetSize(7, 8);
    m->SetGenerateMipmaps(false);
    m->GetTextures().push_back({0});
    ProceduralMaterialData& d = m->GetData();
    d.flags = kProcReadable | kProcInputChanged | kProcAnimated;
    d.loadingBehavior = kProcLoadGenerateCached;
    d.hash.hashData.bytes[15] = 0xAB;
    SubstanceInput in = Input("$time", 0, kInputHinted | kInputClamp, -1, 5);
    in.label = "Time";
    in.value.scalar[0] = 2.5f;
    in.value.stringvalue = "text";
    in.componentLabels = {CoreString("t")};
    in.enumValues.push_back({3, CoreString("three")});
    in.alteredTexturesUID.Insert(9);
    in.alteredTexturesUID.Insert(4);
    d.inputs.push_back(in);
    const std::vector<uint8_t> bytes = WriteObject(*m);
    // The write stored 0x20000 and dropped it from memory.
    EXPECT_EQ(d.flags & kProcInputChanged, 0u);
    auto* back = Make<ProceduralMaterial>();
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_EQ(back->GetLog2Width(), 7);
    EXPECT_EQ(back->GetLog2Height(), 8);
    EXPECT_FALSE(back->GetGenerateMipmaps());
    EXPECT_EQ(back->GetTextures().size(), 1u);
    EXPECT_EQ(back->GetFlags(), kProcReadable | kProcAnimated);
    EXPECT_EQ(back->GetData().loadingBehavior, kProcLoadGenerateCached);
    EXPECT_EQ(back->GetData().hash.hashData.bytes[15], 0xAB);
    // No prototype name was stored: the material's name stands for it.
    EXPECT_STREQ(back->GetData().prototypeName.c_str(), "Stone");
    ASSERT_EQ(back->GetData().inputs.size(), 1u);
    const SubstanceInput& r = back->GetData().inputs[0];
    EXPECT_STREQ(r.label.c_str(), "Time");
    EXPECT_EQ(r.value.scalar[0], 2.5f);
    EXPECT_STREQ(r.value.stringvalue.c_str(), "text");
    EXPECT_EQ(r.enumValues.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(r.alteredTexturesUID.begin(), r.alteredTexturesUID.end()),
              (std::vector<uint32_t>{4, 9}));
    // Every read input is dirty and no longer hinted.
    EXPECT_EQ(r.flags, kInputClamp | kInputDirty);
    // The converting read of its own tree gives the same.
    auto* converted = Make<ProceduralMaterial>();
    EXPECT_EQ(ConvertRead(*converted, BuildTree(*m), bytes), bytes.size());
    EXPECT_EQ(converted->GetLog2Height(), 8);
    EXPECT_EQ(converted->GetData().inputs[0].flags, kInputClamp | kInputDirty);
}

TEST_F(ProceduralMaterialTest, AnOldMaterialConvertsItsSizeMipmapsAndLoadingBehaviour)
{
    auto* old = Make<OldProceduralMaterial>();
    old->SetName("Old");
    const std::vector<uint8_t> bytes = WriteObject(*old);
    auto* m = Make<ProceduralMaterial>();
    m->SetGenerateMipmaps(false);
    m->GetData().loadingBehavior = kProcLoadBaked;
    ConvertRead(*m, BuildTree(*old), bytes);
    EXPECT_EQ(m->GetLog2Width(), 10);
    EXPECT_EQ(m->GetLog2Height(), 10);
    EXPECT_TRUE(m->GetGenerateMipmaps());
    EXPECT_EQ(m->GetData().loadingBehavior, 1);
    EXPECT_EQ(m->GetFlags(), kProcReadable);
    EXPECT_STREQ(m->GetData().prototypeName.c_str(), "Old");
}

TEST_F(ProceduralMaterialTest, ATextureReadsBackAndAFormatOutsideItsRangeBecomesZero)
{
    auto* t = Make<ProceduralTexture>();
    TextureOutputRecord& r = t->GetOutputRecordForWrite();
    r.substanceTextureUID = (uint64_t(77) << 32) | 5;
    r.type = 3;
    r.alphaSource = 2;
    r.alphaSourceIsInverted = true;
    r.mipmaps = 4;
    r.format = 2;
    t->SetBakedData({1, 2, 3, 4}, TextureParameters{1, 1, 1, 4});
    std::vector<uint8_t> bytes = WriteObject(*t);
    auto* back = Make<ProceduralTexture>();
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_EQ(back->GetOutputRecord().GraphUID(), 77u);
    EXPECT_EQ(back->GetOutputRecord().alphaSource, 2);
    EXPECT_TRUE(back->GetOutputRecord().alphaSourceIsInverted);
    EXPECT_EQ(back->GetOutputRecord().format, 2);
    EXPECT_EQ(back->GetBakedData(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(back->GetBakedParameters().textureFormat, 4);
    // Stored formats upload as: 0 -> 33, 2 -> 32, 1 and 3 -> 4.
    back->UpdateUploadFormat();
    EXPECT_EQ(back->GetOutputRecord().uploadFormat, 32);
    r.format = 7;
    bytes = WriteObject(*t);
    ReadObject(*back, bytes);
    EXPECT_EQ(back->GetOutputRecord().format, 0);
    back->UpdateUploadFormat();
    EXPECT_EQ(back->GetOutputRecord().uploadFormat, 33);
}

// ---------------------------------------------------------------- inputs

TEST_F(ProceduralMaterialTest, InputValuesAreClampedRoundedAndSnapped)
{
    struct Case
    {
        int32_t internalType;
        uint32_t flags;
        float lo, hi, given, expected;
    };
    // Integers round by adding a half and truncating toward zero: 2.5 -> 3,
    // -0.7 -> (int)(-0.2) = 0; clamped to [0, 2] 2.5 gives 2. Floats clamp only.
    const Case cases[] = {
        {4, kInputClamp, 0, 2, 2.5f, 2},
        {4, 0, 0, 2, 2.5f, 3},
        {4, kInputClamp, 0, 2, -0.7f, 0},
        {0, kInputClamp, 0, 1, 1.5f, 1},
        {0, kInputClamp, 0, 1, -3, 0},
        {0, 0, 0, 1, 1.5f, 1.5f},
        {8, kInputClamp, 1, 4, 9, 4},
        {8, kInputClamp, 1, 4, 0.2f, 1},
        // Beyond int's range an integer saturates: 1e20 gives 2^31 - 1 (stored
        // as the float 2^31); -3.4e38 within bounds of ±1e20 gives -2^31; NaN 0.
        {4, 0, 0, 2, 1e20f, 2147483648.0f},
        {4, kInputClamp, -1e20f, 1e20f, -3.4e38f, -2147483648.0f},
        {4, 0, 0, 2, std::nanf(""), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.internalType) + " " + std::to_string(c.given));
        SubstanceInput in = Input("v", c.internalType, c.flags, c.lo, c.hi);
        SubstanceValue v;
        v.scalar[0] = c.given;
        in.ClampValue(v);
        EXPECT_EQ(v.scalar[0], c.expected);
    }
    // An enumeration of 3 and 5 set to 4 takes its first item; 5.9 keeps 5.
    SubstanceInput e = Input("e", 4);
    e.type = 7;
    e.enumValues = {{3, CoreString("three")}, {5, CoreString("five")}};
    SubstanceValue v;
    v.scalar[0] = 4;
    e.ClampValue(v);
    EXPECT_EQ(v.scalar[0], 3);
    v.scalar[0] = 5.9f;
    e.ClampValue(v);
    EXPECT_EQ(v.scalar[0], 5.9f);
}

TEST_F(ProceduralMaterialTest, SettingAnInputMarksItAndCachedMaterialsLeaveTheirCache)
{
    auto* m = Make<ProceduralMaterial>();
    ProceduralMaterialData& d = m->GetData();
    d.loadingBehavior = kProcLoadGenerateCached;
    d.inputs = {Input("level", 0), Input("other", 0)};
    d.inputs[1].label = "Other label";
    SubstanceValue v;
    v.scalar[0] = 0;
    m->SetInputValue("level", v);
    EXPECT_EQ(d.inputs[0].flags, 0u); // unchanged value: nothing marked
    v.scalar[0] = 0.25f;
    m->SetInputValue("Other label", v); // found by its label
    EXPECT_EQ(d.inputs[1].flags, kInputChanged | kInputDirty);
    EXPECT_EQ(d.inputs[0].flags, kInputDirty);
    EXPECT_EQ(d.flags, kProcInputChanged | kProcAllOutputsDirty);
    // "$outputsize" while it is folded into the binary unlinks even unchanged.
    d.inputs.push_back(Input("$outputsize", 8));
    d.flags = kProcConstantBuiltins;
    m->SetInputValue("$outputsize", SubstanceValue());
    EXPECT_EQ(d.flags & kProcConstantBuiltins, 0u);
    EXPECT_NE(d.flags & kProcAllOutputsDirty, 0u);
}

TEST_F(ProceduralMaterialTest, AMaterialWhoseLinkFailedKeepsItsInputsAndItsConstantBuiltins)
{
    auto* m = Make<ProceduralMaterial>();
    ProceduralMaterialData& d = m->GetData();
    d.inputs = {Input("level", 0), Input("$randomseed", 4)};
    d.flags = kProcLinkFailed | kProcConstantBuiltins;
    SubstanceValue v;
    v.scalar[0] = 7;
    m->SetInputValue("level", v);
    m->SetInputValue("$randomseed", v);
    EXPECT_EQ(d.inputs[0].value.scalar[0], 0.0f);
    EXPECT_EQ(d.inputs[1].value.scalar[0], 0.0f);
    EXPECT_EQ(d.inputs[1].flags, 0u);
    EXPECT_EQ(d.flags, kProcLinkFailed | kProcConstantBuiltins);
}

TEST_F(ProceduralMaterialTest, TimeFollowsTheAnimationRate)
{
    // Without the system nothing is generated; the values are stored.
    auto* m = Make<ProceduralMaterial>();
    m->GetData().inputs = {Input("$time", 0)};
    auto time = [m] { return m->GetData().inputs[0].value.scalar[0]; };
    m->UpdateTime(0.5f);
    EXPECT_EQ(time(), 0.5f);
    // Rate 42 ms: 0.541 is not past 0.5 + 0.042, 0.543 is; earlier always updates.
    m->UpdateTime(0.541f);
    EXPECT_EQ(time(), 0.5f);
    m->UpdateTime(0.543f);
    EXPECT_EQ(time(), 0.543f);
    m->UpdateTime(0.1f);
    EXPECT_EQ(time(), 0.1f);
    m->SetAnimationUpdateRate(0);
    m->UpdateTime(5);
    EXPECT_EQ(time(), 0.1f);
}

// ---------------------------------------------------------------- computing without a device

std::vector<uint8_t> NormalAssembly()
{
    // A constant colour (0.2, 0.4, 0.6, 0.8) as the only output, uid 50.
    pk::Graph g;
    g.nodes.push_back({pk::kOpConstant, {}, {0.2f, 0.4f, 0.6f, 0.8f}});
    g.outputs.push_back({50, 0, "normal"});
    g.inputs.push_back({40, pk::kInputInt2, "$outputsize", {1, 1, 0, 0}, false});
    return pk::WriteAssembly(g);
}

// Usage 4 (a normal map) flips green: 0.4 -> 0.6; usage 3 packs green into
// green (flipped) and red into alpha, with red and blue at 1:
//   (1, 1 - 0.4, 1, 0.2) -> 255, 153, 255, 51. Usage 0 keeps the colour,
//   alpha from its own alpha channel: 51, 102, 153, 204.
TEST_F(ProceduralMaterialTest, OutputShufflesFollowTheTextureUsage)
{
    SubstanceSystem* system = CreateProceduralMaterialManager();
    auto* package = Make<SubstanceArchive>();
    package->SetAssembly(NormalAssembly());
    struct Case
    {
        int32_t usage;
        uint8_t expected[4];
    };
    const Case cases[] = {{0, {51, 102, 153, 204}}, {4, {51, 153, 153, 204}}, {3, {255, 153, 255, 51}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        auto* t = Make<ProceduralTexture>();
        TextureOutputRecord& r = t->GetOutputRecordForWrite();
        r.format = 1;
        r.alphaSourceIsGrayscale = false;
        r.substanceTextureUID = uint64_t(50) << 32;
        auto* m = Make<ProceduralMaterial>();
        t->SetOwnerMaterial(m->GetInstanceID());
        t->AwakeAfterLoad(kAwakeDefault);
        // Set after waking: a woken texture stores usage 3 as 4.
        t->SetUsageMode(c.usage);
        m->SetName("Normals");
        m->SetPackage(package);
        m->GetTextures().push_back({t->GetInstanceID()});
        SubstanceInput size = Input("$outputsize", 8);
        size.internalIdentifier = 40;
        size.value.scalar[0] = size.value.scalar[1] = 1;
        m->GetData().inputs = {size};
        m->GetData().flags = kProcReadable;
        m->AwakeAfterLoad(kAwakeDefault);
        system->WaitForAll();
        ColorRGBA32 pixels[4];
        ASSERT_TRUE(t->GetPixels32(pixels));
        EXPECT_EQ(std::vector<int>({pixels[0].r, pixels[0].g, pixels[0].b, pixels[0].a}),
                  std::vector<int>(c.expected, c.expected + 4));
        EXPECT_EQ(t->GetDataWidth(), 2);
    }
}

// A linked material asked twice before the worker takes the queue: the
// second request refreshes the queued copy, so one computation is queued and
// one generation pending; the system is busy until it is done.
TEST_F(ProceduralMaterialTest, TwoRequestsBeforeTheHandOverMakeOneComputation)
{
    SubstanceSystem* system = CreateProceduralMaterialManager();
    auto* package = Make<SubstanceArchive>();
    package->SetAssembly(NormalAssembly());
    auto* t = Make<ProceduralTexture>();
    t->GetOutputRecordForWrite().substanceTextureUID = uint64_t(50) << 32;
    auto* m = Make<ProceduralMaterial>();
    m->SetPackage(package);
    m->GetTextures().push_back({t->GetInstanceID()});
    SubstanceInput size = Input("$outputsize", 8);
    size.internalIdentifier = 40;
    m->GetData().inputs = {size};
    m->AwakeAfterLoad(kAwakeDefault);
    system->WaitForAll();
    ASSERT_NE(m->GetData().linked, nullptr);
    ASSERT_EQ(m->GetPendingGenerations(), 0);
    m->RequestGeneration();
    m->RequestGeneration();
    EXPECT_EQ(m->GetPendingGenerations(), 1);
    EXPECT_EQ(system->GetPendingWork(), 1);
    EXPECT_TRUE(system->IsBusy());
    system->WaitForAll();
    EXPECT_EQ(m->GetPendingGenerations(), 0);
    EXPECT_FALSE(system->IsBusy());
    EXPECT_EQ(system->GetPendingOutputs(), 0);
    EXPECT_EQ(system->GetPendingFences(), 0);
}

TEST_F(ProceduralMaterialTest, AClonesSharesItsSourceTexturesUntilItsFirstRequest)
{
    CreateProceduralMaterialManager();
    auto* package = Make<SubstanceArchive>();
    package->SetAssembly(NormalAssembly());
    auto* t = Make<ProceduralTexture>();
    t->SetName("Rock_normal");
    t->GetOutputRecordForWrite().substanceTextureUID = uint64_t(50) << 32;
    auto* source = Make<ProceduralMaterial>();
    source->SetName("Rock");
    source->GetData().prototypeName = "Rock";
    source->SetPackage(package);
    source->GetTextures().push_back({t->GetInstanceID()});
    source->GetData().loadingBehavior = kProcLoadNothing;
    source->AwakeAfterLoad(kAwakeDefault);
    ProceduralMaterial* clone = ProceduralMaterial::CloneForRenderer(*source);
    m_Objects.push_back(clone);
    EXPECT_EQ(clone->GetTextures()[0].instanceID, t->GetInstanceID());
    EXPECT_EQ(clone->GetFlags() & (kProcClone | kProcCloneTextures), kProcClone | kProcCloneTextures);
    clone->RequestGeneration();
    auto* own = dynamic_object_cast<ProceduralTexture>(InstanceIDToObject(clone->GetTextures()[0].instanceID));
    ASSERT_NE(own, nullptr);
    m_Objects.push_back(own);
    EXPECT_NE(own, t);
    EXPECT_STREQ(own->GetName(), "Rock_normal (Clone)");
    EXPECT_EQ(own->GetOwnerMaterial(), clone->GetInstanceID());
    EXPECT_EQ(clone->GetFlags() & kProcCloneTextures, 0u);
    GetProceduralMaterialManager()->WaitForAll();
    // The clone's binary is kept by the package for the next clone.
    EXPECT_EQ(package->GetPackageData()->savedBinaries.count("Rock"), 1u);
    EXPECT_TRUE(clone->GetData().linked && clone->GetData().linked->shared);
}

// A renderer asking for its own copy of a procedural material gets a clone
// of it (a procedural material sharing the source's textures), named and
// owned as every renderer instance is; asked again, the same one.
TEST_F(ProceduralMaterialTest, ARenderersInstanceOfAProceduralMaterialIsItsClone)
{
    CreateProceduralMaterialManager();
    auto* package = Make<SubstanceArchive>();
    package->SetAssembly(NormalAssembly());
    auto* t = Make<ProceduralTexture>();
    t->SetName("Rock_normal");
    auto* source = Make<ProceduralMaterial>();
    source->SetName("Rock");
    source->GetData().prototypeName = "Rock";
    source->SetPackage(package);
    source->GetTextures().push_back({t->GetInstanceID()});
    source->GetData().loadingBehavior = kProcLoadNothing;
    source->AwakeAfterLoad(kAwakeDefault);

    Material* instance = Material::GetInstanceForRenderer(source, 4242, 1);
    ASSERT_NE(instance, nullptr);
    m_Objects.push_back(instance);
    auto* clone = dynamic_object_cast<ProceduralMaterial>(instance);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Rock (Instance)");
    EXPECT_EQ(clone->GetOwnerRendererID(), 4242);
    EXPECT_EQ(clone->GetTextures()[0].instanceID, t->GetInstanceID());
    EXPECT_EQ(clone->GetFlags() & (kProcClone | kProcCloneTextures), kProcClone | kProcCloneTextures);
    EXPECT_EQ(Material::GetInstanceForRenderer(clone, 4242, 1), clone);
    GetProceduralMaterialManager()->WaitForAll();
}

// The record the kit gets: bytes 4 to 35 one per slot (9 used, 1 not), bytes
// 72 to 79 the budget, every other byte 0.
TEST_F(ProceduralMaterialTest, TheBudgetRecordCarriesTheSlotsAndTheBudget)
{
    const struct
    {
        int32_t usage, processors, usedSlots;
    } cases[] = {{1, 8, 1}, {2, 1, 1}, {2, 6, 3}, {2, 7, 3}, {0, 2, 32}};
    for (const auto& c : cases)
    {
        const proceduralkit::MemoryBudgetRecord record = MakeSubstanceBudgetRecord(c.usage, c.processors, 67108864);
        for (int i = 0; i < 112; ++i)
        {
            uint8_t expected = 0;
            if (i >= 4 && i < 36)
                expected = i - 4 < c.usedSlots ? 9 : 1;
            else if (i == 75) // 67108864 = 0x04000000, little-endian at 72 to 79
                expected = 0x04;
            EXPECT_EQ(record.bytes[i], expected) << "usage " << c.usage << " on " << c.processors << ", byte " << i;
        }
    }
}

TEST_F(ProceduralMaterialTest, BudgetsAndProcessorSlotsFollowTheirTables)
{
    // Active: 0 64 MiB, 2 256 MiB, 3 none, above 3 64 MiB; inactive above 3: 1 byte.
    EXPECT_EQ(SubstanceActiveBudget(0), 64ull << 20);
    EXPECT_EQ(SubstanceActiveBudget(2), 256ull << 20);
    EXPECT_EQ(SubstanceActiveBudget(3), 0u);
    EXPECT_EQ(SubstanceActiveBudget(9), 64ull << 20);
    EXPECT_EQ(SubstanceInactiveBudget(4), 1u);
    EXPECT_EQ(SubstanceInactiveBudget(1), 128ull << 20);
    // Usage 2 on one processor: slot 0 only; on six: slots 0 to 2. Usage 1: slot 0.
    EXPECT_TRUE(SubstanceProcessorSlotUsed(2, 1, 0));
    EXPECT_FALSE(SubstanceProcessorSlotUsed(2, 1, 1));
    EXPECT_TRUE(SubstanceProcessorSlotUsed(2, 6, 2));
    EXPECT_FALSE(SubstanceProcessorSlotUsed(2, 6, 3));
    EXPECT_FALSE(SubstanceProcessorSlotUsed(1, 8, 1));
    EXPECT_TRUE(SubstanceProcessorSlotUsed(0, 8, 31));
}

// The texture module counts each load the loading thread performs in the
// system, while there is one.
TEST_F(ProceduralMaterialTest, LoadsCountInTheSystemThroughTheLoadingHook)
{
    RegisterTexturesModule();
    void (*count)() = GetPreloadModuleHooks().incrementProceduralLoadGeneration;
    ASSERT_NE(count, nullptr);
    count(); // no system yet: nothing to count in
    SubstanceSystem* system = CreateProceduralMaterialManager();
    EXPECT_EQ(system->GetLoadGeneration(), 0u);
    count();
    count();
    EXPECT_EQ(system->GetLoadGeneration(), 2u);
}
} // namespace

namespace
{
TEST_F(ProceduralMaterialTest, StoredFormatsChooseTheUploadFormatAndUsage3BecomesUsage4)
{
    const struct
    {
        int32_t format;
        int32_t uploadFormat;
    } cases[] = {{0, 33}, {1, 4}, {2, 32}, {3, 4}};
    for (const auto& c : cases)
    {
        auto* t = Make<ProceduralTexture>();
        t->GetOutputRecordForWrite().format = c.format;
        t->SetUsageMode(3);
        t->UpdateUploadFormat();
        EXPECT_EQ(t->GetOutputRecord().uploadFormat, c.uploadFormat) << c.format;
        EXPECT_EQ(t->GetUsageMode(), 4);
        EXPECT_EQ(t->GetEffectiveUsage(), 4);
    }
}

// A readable material keeps the top level of each generated RGBA output on
// the CPU; an unreadable one keeps nothing.
TEST_F(ProceduralMaterialTest, OnlyAReadableMaterialKeepsTheTopLevelOfItsGeneratedPixels)
{
    // 4 x 4 RGBA with its full chain (4 x 4, 2 x 2, 1 x 1): 64 + 16 + 4 bytes.
    std::vector<uint8_t> pixels(84);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    for (bool readable : {true, false})
    {
        auto* m = Make<ProceduralMaterial>();
        m->SetFlags(readable ? kProcReadable : 0u);
        auto* t = Make<ProceduralTexture>();
        t->SetOwnerMaterial(m->GetInstanceID());
        GeneratedImage image;
        image.width = 4;
        image.height = 4;
        image.format = 0; // RGBA, uploaded as texture format 4
        image.mipCount = 0;
        image.pixels = pixels.data();
        image.size = uint32_t(pixels.size());
        t->UploadGeneratedImage(image);
        EXPECT_EQ(image.mipCount, 3) << "the full chain is written back";
        EXPECT_EQ(t->GetTextureParameters().mipLevels, 3);
        EXPECT_EQ(t->GetTextureParameters().textureFormat, 4);
        EXPECT_TRUE(t->HasContent());
        EXPECT_EQ(t->GetOutputRecord().uploadState, 4);
        if (readable)
        {
            ASSERT_EQ(t->GetBakedData().size(), 64u);
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 64, t->GetBakedData().begin()));
            EXPECT_EQ(t->GetBakedParameters().width, 4);
            EXPECT_EQ(t->GetBakedParameters().mipLevels, 3);
        }
        else
            EXPECT_TRUE(t->GetBakedData().empty());
    }
}
} // namespace

namespace
{
class UploadRecordingDevice : public GfxDevice
{
public:
    struct Upload
    {
        int32_t id, width, height;
        GraphicsFormat format;
        int32_t mipCount;
        std::vector<uint8_t> bytes;
    };
    void UploadTexture2D(TextureID texture, int, const uint8_t* data, size_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t) override
    {
        uploads.push_back({texture.m_ID, width, height, format, mipCount, {data, data + dataSize}});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture.m_ID); }
    std::vector<Upload> uploads;
    std::vector<int32_t> deleted;
};

UploadRecordingDevice* s_UploadDevice = nullptr;
GfxDevice* MakeUploadRecordingDevice()
{
    return s_UploadDevice = NewWithLabel(UploadRecordingDevice, kMemGfxDevice);
}

// Without pixels of its own a texture shows one opaque pixel, bytes FF 00 00
// FF (A8R8G8B8; this device takes texture formats, so 5), and a new generated
// image of another size replaces that device texture.
TEST_F(ProceduralMaterialTest, ATextureWithoutPixelsShowsTheOnePixelPlaceholderUntilItsImageComes)
{
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(&MakeUploadRecordingDevice);
    ASSERT_TRUE(CreateGfxDevice());
    auto* t = Make<ProceduralTexture>();
    t->AwakeAfterLoad(kAwakeDefault);
    ASSERT_EQ(s_UploadDevice->uploads.size(), 1u);
    const UploadRecordingDevice::Upload placeholder = s_UploadDevice->uploads[0];
    EXPECT_EQ(placeholder.id, t->GetTextureID().m_ID);
    EXPECT_EQ(placeholder.width, 1);
    EXPECT_EQ(placeholder.height, 1);
    EXPECT_EQ(placeholder.mipCount, 1);
    EXPECT_EQ(placeholder.format, 85u) << "the placeholder is ARGB8 UNorm";
    EXPECT_EQ(placeholder.bytes, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(t->GetOutputRecord().uploadState, 1);
    EXPECT_EQ(Texture::FindTextureByID(t->GetTextureID()), t);
    EXPECT_FALSE(t->HasContent());

    std::vector<uint8_t> pixels(2 * 2 * 4, 0x40);
    GeneratedImage image;
    image.width = 2;
    image.height = 2;
    image.format = 0;
    image.mipCount = 1;
    image.pixels = pixels.data();
    image.size = uint32_t(pixels.size());
    t->UploadGeneratedImage(image);
    EXPECT_EQ(s_UploadDevice->deleted, (std::vector<int32_t>{t->GetTextureID().m_ID})) << "the placeholder goes";
    ASSERT_EQ(s_UploadDevice->uploads.size(), 2u);
    EXPECT_EQ(s_UploadDevice->uploads[1].width, 2);
    EXPECT_EQ(s_UploadDevice->uploads[1].format, 8u) << "RGBA32 as linear R8G8B8A8";
    EXPECT_EQ(t->GetOutputRecord().uploadState, 4);
    // The same size, mip count and format again: updated in place.
    t->UploadGeneratedImage(image);
    EXPECT_EQ(s_UploadDevice->deleted.size(), 1u);

    t->ReleaseGPUTexture();
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
} // namespace

namespace
{
// One computed 1 x 1 RGBA output of `texture`, as the worker hands it back.
SubstanceCommand OutputOf(InstanceID material, InstanceID texture)
{
    SubstanceCommand c;
    c.kind = kSubstanceOutput;
    c.material = material;
    c.texture = texture;
    c.image.width = 1;
    c.image.height = 1;
    c.image.mipCount = 1;
    c.image.pixels = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(4, 16));
    std::memset(c.image.pixels, 0x80, 4);
    c.image.size = 4;
    return c;
}

// At most 40 materials' results are uploaded an update, lowest material id
// first; once the last is up, one CPU fence keeps the system busy until the
// worker has waited for it.
TEST_F(ProceduralMaterialTest, AnUpdateUploadsTheResultsOfFortyMaterialsAndThenFencesOnce)
{
    SubstanceSystem* system = CreateProceduralMaterialManager();
    std::vector<ProceduralMaterial*> materials;
    std::vector<ProceduralTexture*> textures;
    for (int i = 0; i < 41; ++i)
    {
        materials.push_back(Make<ProceduralMaterial>());
        textures.push_back(Make<ProceduralTexture>());
        textures.back()->SetOwnerMaterial(materials.back()->GetInstanceID());
        materials.back()->AddPendingGenerations(1);
    }
    for (int i = 0; i < 41; ++i)
        system->PostResponse(OutputOf(materials[size_t(i)]->GetInstanceID(), textures[size_t(i)]->GetInstanceID()),
                             true);
    system->Update(true);
    // Ids are handed out downwards: the first material made has the highest id.
    EXPECT_FALSE(textures[0]->HasContent());
    EXPECT_EQ(materials[0]->GetPendingGenerations(), 1);
    for (int i = 1; i < 41; ++i)
    {
        EXPECT_TRUE(textures[size_t(i)]->HasContent()) << i;
        EXPECT_EQ(materials[size_t(i)]->GetPendingGenerations(), 0) << i;
    }
    EXPECT_EQ(system->GetPendingOutputs(), 1);
    EXPECT_EQ(system->GetPendingFences(), 0) << "no fence while outputs wait";

    system->Update(true);
    EXPECT_TRUE(textures[0]->HasContent());
    EXPECT_EQ(system->GetPendingOutputs(), 0);
    EXPECT_EQ(system->GetPendingFences(), 1);
    EXPECT_TRUE(system->IsBusy());
    system->WaitForAll();
    EXPECT_EQ(system->GetPendingFences(), 0);
    EXPECT_FALSE(system->IsBusy());
}

TEST_F(ProceduralMaterialTest, ResultsOfADestroyedMaterialAreDroppedWithoutTouchingItsTextures)
{
    SubstanceSystem* system = CreateProceduralMaterialManager();
    auto* material = CreateObjectStorage<ProceduralMaterial>(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(material);
    material->Reset();
    auto* texture = Make<ProceduralTexture>();
    const InstanceID id = material->GetInstanceID();
    Object::DestroyObject(material);
    system->PostResponse(OutputOf(id, texture->GetInstanceID()), true);
    system->PostResponse(OutputOf(id, texture->GetInstanceID()), true);
    system->Update(true);
    EXPECT_FALSE(texture->HasContent());
    EXPECT_EQ(texture->GetOutputRecord().uploadState, 0);
    EXPECT_EQ(system->GetPendingOutputs(), 0);
    system->WaitForAll();
    EXPECT_FALSE(system->IsBusy());
    EXPECT_EQ(system->GetPendingWork(), 0);
}
} // namespace

namespace
{
// A second clone of the same prototype is not linked again: its binary's
// bytes are the package's saved ones, shared (not freed with the binary), and
// they outlive the first clone.
TEST_F(ProceduralMaterialTest, ASecondCloneOpensThePackagesSavedBinary)
{
    CreateProceduralMaterialManager();
    auto* package = Make<SubstanceArchive>();
    package->SetAssembly(NormalAssembly());
    auto* t = Make<ProceduralTexture>();
    t->GetOutputRecordForWrite().substanceTextureUID = uint64_t(50) << 32;
    auto* source = Make<ProceduralMaterial>();
    source->GetData().prototypeName = "Rock";
    source->SetPackage(package);
    source->GetTextures().push_back({t->GetInstanceID()});
    source->GetData().loadingBehavior = kProcLoadNothing;
    source->AwakeAfterLoad(kAwakeDefault);
    ProceduralMaterial* clones[2];
    for (ProceduralMaterial*& clone : clones)
    {
        clone = ProceduralMaterial::CloneForRenderer(*source);
        clone->RequestGeneration();
        m_Objects.push_back(InstanceIDToObject(clone->GetTextures()[0].instanceID));
        GetProceduralMaterialManager()->WaitForAll();
    }
    const auto& saved = package->GetPackageData()->savedBinaries;
    ASSERT_EQ(saved.count("Rock"), 1u);
    for (ProceduralMaterial* clone : clones)
    {
        const LinkedSubstance* linked = clone->GetData().linked;
        ASSERT_NE(linked, nullptr);
        EXPECT_TRUE(linked->shared);
        EXPECT_EQ(linked->bytes, saved.at("Rock").first);
        EXPECT_NE(linked->handle, nullptr);
    }
    EXPECT_NE(clones[0]->GetData().linked, clones[1]->GetData().linked) << "one binary per link";
    Object::DestroyObject(clones[0]);
    ASSERT_EQ(saved.count("Rock"), 1u);
    // The remaining clone still computes from the shared bytes.
    ProceduralTexture* own =
        dynamic_object_cast<ProceduralTexture>(InstanceIDToObject(clones[1]->GetTextures()[0].instanceID));
    ASSERT_NE(own, nullptr);
    clones[1]->RequestGeneration();
    GetProceduralMaterialManager()->WaitForAll();
    EXPECT_TRUE(own->HasContent());
    m_Objects.push_back(clones[1]);
}
} // namespace

namespace
{
// Materials linked together: a second material of the same prototype pushes
// the package's assembly again (its input uid collides and is renamed for
// it), while a second prototype of the same package shares the one pushed
// assembly (its inputs keep their uids).
TEST_F(ProceduralMaterialTest, ASecondMaterialOfOnePrototypePushesTheAssemblyAgain)
{
    const struct
    {
        const char* second;
        bool renamed;
    } cases[] = {{"Rock", true}, {"Moss", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        SubstanceSystem* system = CreateProceduralMaterialManager();
        auto* package = Make<SubstanceArchive>();
        package->SetAssembly(NormalAssembly());
        ProceduralMaterial* materials[2];
        const char* prototypes[2] = {"Rock", c.second};
        for (int i = 0; i < 2; ++i)
        {
            auto* t = Make<ProceduralTexture>();
            t->GetOutputRecordForWrite().substanceTextureUID = uint64_t(50) << 32;
            materials[i] = Make<ProceduralMaterial>();
            materials[i]->GetData().prototypeName = prototypes[i];
            materials[i]->SetPackage(package);
            materials[i]->GetTextures().push_back({t->GetInstanceID()});
            SubstanceInput size = Input("$outputsize", 8);
            size.internalIdentifier = 40;
            materials[i]->GetData().inputs = {size};
            materials[i]->AwakeAfterLoad(kAwakeDefault);
        }
        // Both requests are handed over in one batch: one link.
        system->WaitForAll();
        ASSERT_NE(materials[0]->GetData().linked, nullptr);
        EXPECT_EQ(materials[0]->GetData().linked, materials[1]->GetData().linked) << "one binary";
        EXPECT_EQ(materials[0]->GetData().inputs[0].linkedIdentifier, 40u);
        EXPECT_EQ(materials[1]->GetData().inputs[0].linkedIdentifier != 40u, c.renamed);
        EXPECT_EQ(materials[0]->GetData().inputs[0].internalIndex != materials[1]->GetData().inputs[0].internalIndex,
                  c.renamed);
        DestroyProceduralMaterialManager();
    }
}
} // namespace

namespace
{
// Asked again with nothing changed, a material is not computed (its request
// still settles); a readable one is computed in full all the same.
TEST_F(ProceduralMaterialTest, NothingChangedComputesNothingUnlessTheMaterialIsReadable)
{
    SubstanceSystem* system = CreateProceduralMaterialManager();
    auto* package = Make<SubstanceArchive>();
    package->SetAssembly(NormalAssembly());
    auto* t = Make<ProceduralTexture>();
    t->GetOutputRecordForWrite().substanceTextureUID = uint64_t(50) << 32;
    t->AwakeAfterLoad(kAwakeDefault); // its output record names it
    auto* m = Make<ProceduralMaterial>();
    m->SetPackage(package);
    m->GetTextures().push_back({t->GetInstanceID()});
    SubstanceInput size = Input("$outputsize", 8);
    size.internalIdentifier = 40;
    m->GetData().inputs = {size};
    m->AwakeAfterLoad(kAwakeDefault);
    system->WaitForAll();
    ASSERT_TRUE(t->HasContent());
    EXPECT_EQ(m->GetData().inputs[0].flags & (kInputDirty | kInputChanged), 0u);

    // An upload would mark the texture as holding pixels again.
    t->SetHasContent(false);
    m->RequestGeneration();
    system->WaitForAll();
    EXPECT_FALSE(t->HasContent()) << "nothing changed: not computed";
    EXPECT_EQ(m->GetPendingGenerations(), 0);

    m->SetFlags(m->GetFlags() | kProcReadable);
    m->RequestGeneration();
    system->WaitForAll();
    EXPECT_TRUE(t->HasContent()) << "readable: computed in full";
    EXPECT_EQ(m->GetPendingGenerations(), 0);
    EXPECT_FALSE(system->IsBusy());
}
} // namespace
