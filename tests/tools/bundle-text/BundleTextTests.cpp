// Bundle descriptions in text: what a description gives arrives in the
// written files, and a malformed one is refused with the line to fix and no
// bundle written, an older bundle in its place left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "engine/animation/animator/Animator.h"
#include "engine/camera/CameraModule.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/loading/PreloadData.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/player/PlayerClasses.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/textures/TexturesModule.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/transfer/AllTransfers.h"
#include "platform/proceduralkit/ProceduralKit.h"
#include "tests/support/BuildTreePath.h"
#include "tools/datadump/SerializedFileDump.h"
#include "tools/datagen/BundleText.h"

// A component with a field of each kind a description sets.
class BundleTextProbe : public Orvex::Component
{
    // The class comes under the engine's own object system, so SetUpTestSuite must register it
    // before a description can name "BundleTextProbe" as a component's "class".
    ORVEX_DECLARE_OBJECT_CLASS(BundleTextProbe, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    BundleTextProbe(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    // The order of the transfers is the order in which the dumps print the fields, and two tests
    // below match the record as one long string. Moving, renaming or adding a field here changes
    // that text, so the expected strings for object 5 and for the marker's object 4 must change
    // with it.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base class goes first, which is why the dumped record opens with "m_GameObject"
        // ahead of the probe's own fields.
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_On, "m_On", kAlignAfter);
        transfer.Align();
        transfer.Transfer(m_Title, "m_Title", kAlignAfter);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Mover, "m_Mover");
    }
    // The default is deliberately not zero: no description sets this field, and the dumps expect
    // 7. A writer that filled undescribed fields with zeros, in place of what the constructor
    // leaves, would fail there.
    int16_t m_Count = 7;
    // One test sets this to 2.5 and another leaves it out and expects 1, so both a described value
    // and a kept default are seen for the same field.
    float m_Scale = 1;
    bool m_On = false;
    CoreString m_Title;
    dynamic_array<int32_t> m_Values;
    // Both references are to plain Object, so one field type can hold a game object or a
    // Transform. The tests use that to try the different ways of naming a target: a bare string, a
    // game object with a component, and a prefab.
    PPtr<Object> m_Target;
    PPtr<Object> m_Mover;
};
ORVEX_DEFINE_OBJECT_CLASS(BundleTextProbe, "BundleTextProbe", "", 9901, false, false)
ORVEX_IMPLEMENT_TRANSFERS(BundleTextProbe)

namespace
{
namespace fs = std::filesystem;

// The tests share the registered classes and the engine's file layer, set up once, while each test
// gets a temporary folder of its own. Make puts a description and its bundle in that folder and
// Dump turns a written file back into text, so a test normally calls Make first, then Dump, and
// searches the text with Has. The descriptions name their files relative to this folder.
class BundleTextTest : public ::testing::Test
{
protected:
    // Google Test runs this once, ahead of the first test of the suite. Nothing here is undone
    // afterwards, so these registrations stay in place for the tests that follow, and a test that
    // needs a further engine service, such as the persistent manager, creates and destroys it
    // itself.
    static void SetUpTestSuite()
    {
        RegisterLoadingClasses();
        RegisterAudioModule();
        RegisterTextureClasses();
        RegisterAllNativeClasses();
        RegisterPlayerClasses();
        Physics2DSettings::RegisterModule();
        RegisterCameraModule();
        RegisterGIModule();
        RegisterMaterialClassAndNames();
        // The sample bundle's first scene also holds an animated beacon.
        RegisterAnimationClasses();
        TextRendering::RegisterFontClass();
        // The probe is registered with the other classes before the type indices are built, so
        // that the build takes it in.
        TypeRegistry::RegisterType({&BundleTextProbe::s_TypeRecord});
        TypeRegistry::BuildRuntimeTypeIndices();
        NetworkManager::RegisterModule();
        // The indices are built a second time because NetworkManager has been registered since the
        // build above.
        TypeRegistry::BuildRuntimeTypeIndices();
        RegisterGameManagerClasses();
        // The dumper reads through the engine's file layer.
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
    }
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in the string it is given, hence the writable
        // std::string and the copy into m_Dir only after the call. The X characters must stay at
        // the end of the name.
        std::string pattern = (fs::temp_directory_path() / "orvex-bundle-text-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running, so no test writes into a
        // folder that was not made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        // These are the two text files that nearly every description below names. They sit beside
        // bundle.json, where the relative names "Info.plist" and "boot.config" find them; the
        // second is empty, and an empty file is accepted.
        Write("Info.plist", "<plist><dict/></plist>\n");
        Write("boot.config", "");
    }
    void TearDown() override
    {
        // The overload with an error code reports a failed removal there instead of throwing, so a
        // leftover folder does not turn into a test failure.
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    void Write(const std::string& name, const std::string& text)
    {
        // Binary mode and a std::string with its own length let zero bytes and line ends reach the
        // file unchanged. An existing file is replaced. Folders are not created, so a test that
        // writes to "scenes/" or "parts/" calls create_directories first.
        std::ofstream(m_Dir + "/" + name, std::ios::binary) << text;
    }
    // Reads and writes the description into m_Dir/out; the error, empty on success.
    std::string Make(const std::string& description)
    {
        // The description always takes the same name, so a second Make in one test replaces the
        // first description, and the errors name bundle.json. The out folder is not cleared: after
        // a refused description it still holds whatever an earlier Make wrote.
        Write("bundle.json", description);
        BundleDescription d;
        std::string error;
        // The || stops at the first failure, so ReplaceBundle sees only a description that was
        // read in full. Since an empty string means success to the callers, a failure that left no
        // reason is given a text of its own; otherwise ASSERT_EQ(Make(...), "") would pass on it.
        if (!ReadBundleDescription(m_Dir + "/bundle.json", d, error) || !ReplaceBundle(m_Dir + "/out", d, error))
            return error.empty() ? "failed without a reason" : error;
        return {};
    }
    std::string Dump(const std::string& file)
    {
        std::string out;
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a string. After a failed dump the caller goes on with whatever the
        // dumper left in out, which is also printed with the failure.
        EXPECT_TRUE(DumpSerializedFile((m_Dir + "/out/Data/" + file).c_str(), out)) << out;
        return out;
    }
    std::string m_Dir;
};

// A plain substring search, so the expected texts depend on the dumper's exact spelling, spacing
// and field order. Expectations that run over several neighbouring fields use this to tie a value
// to the object it belongs to, and a closing comma or bracket keeps 1 from matching the start of
// 10.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(BundleTextTest, ScenesManagersScriptsAndFieldsArriveInTheFiles)
{
    // Leaf is nested in Root and carries the script, so one description covers the hierarchy, an
    // inactive object and a scripted component. The script's assembly is the third name in
    // NovaManager's list. Scene B has nothing but a path, which is enough for a scene.
    const std::string description = R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"PlayerSettings": {"productName": "Field Test", "m_ShowOrvexSplashScreen": false},
               "NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll",
                                                   "Assembly-Tests.dll"], "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "Tracer", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts",
               "class": "SampleTracer"}],
  "scenes": [
    {"path": "Assets/Scenes/A.orvex", "gameObjects": [
      {"name": "Root", "position": [1, 2, 3], "children": [
        {"name": "Leaf", "position": [0.5, 0, 0], "active": false,
         "components": [{"script": "Tracer", "fields": {"label": "from text"}}]}]}]},
    {"path": "Assets/Scenes/B.orvex"}
  ]
})";
    ASSERT_EQ(Make(description), "");
    // Scenes are numbered in the order described: A is level0 and B is level1. B describes no
    // objects or assets, yet its level file and its shared assets file are both expected.
    for (const char* file : {"Info.plist", "Data/boot.config", "Data/globalgamemanagers", "Data/level0", "Data/level1",
                             "Data/sharedassets1.assets"})
        EXPECT_TRUE(fs::exists(m_Dir + "/out/" + file)) << file;
    const std::string managers = Dump("globalgamemanagers");
    EXPECT_TRUE(Has(managers, "\"productName\": \"Field Test\"")) << managers;
    // The whole list is matched with its brackets, so the order of the scenes and the absence of
    // further ones are checked too.
    EXPECT_TRUE(Has(managers, "\"scenes\": [\"Assets/Scenes/A.orvex\", \"Assets/Scenes/B.orvex\"]")) << managers;
    // No entry of the description gives a version, so this value comes from the writer.
    EXPECT_TRUE(Has(managers, "\"m_Version\": \"7.3.0f1\"")) << managers;
    const std::string level = Dump("level0");
    // Three neighbouring fields are matched as one text because level0 holds two game objects. A
    // search for the inactive flag alone would also pass if it had landed on Root.
    EXPECT_TRUE(Has(level, "\"m_Name\": \"Leaf\", \"m_Tag\": 0, \"m_IsActive\": false")) << level;
    EXPECT_TRUE(Has(level, "\"m_LocalPosition\": {\"x\": 1, \"y\": 2, \"z\": 3}")) << level;
    // A child's position is stored as described, relative to its parent. Were it combined with
    // Root's (1, 2, 3), Leaf would show (1.5, 2, 3) here.
    EXPECT_TRUE(Has(level, "\"m_LocalPosition\": {\"x\": 0.5, \"y\": 0, \"z\": 0}")) << level;
    EXPECT_TRUE(Has(level, "\"label\": \"from text\"")) << level;
    // The described script becomes an object in the global managers' assets file and not in the
    // shared assets of the scene that uses it.
    EXPECT_TRUE(Has(Dump("globalgamemanagers.assets"), "\"m_Name\": \"Tracer\""));
}

// Stored fields of every kind, references by game object and by component;
// what is not described keeps its default.
TEST_F(BundleTextTest, ComponentFieldsAndReferencesAreSetByTheirStoredNames)
{
    // "m_Target" names its game object with a bare string, while "m_Mover" picks a component of
    // that object by class. "m_Count" is left out on purpose, to show the default. Hero has no
    // components described and still has a Transform to refer to.
    const std::string description = R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "scenes": [{"path": "A", "gameObjects": [
    {"name": "Hero"},
    {"name": "Probe", "components": [{"class": "BundleTextProbe", "fields": {
      "m_Scale": 2.5, "m_On": true, "m_Title": "a longer title than before", "m_Values": [3, -4],
      "m_Target": "Hero", "m_Mover": {"gameObject": "Hero", "component": "Transform"}}}]}]}]
})";
    ASSERT_EQ(Make(description), "");
    const std::string level = Dump("level0");
    // Hero is 1 (its transform 2), Probe 3 (its transform 4), the probe 5.
    EXPECT_TRUE(Has(level, "object 5: {\"m_GameObject\": {\"m_FileID\": 0, \"m_PathID\": 3}, \"m_Count\": 7, "
                           "\"m_Scale\": 2.5, \"m_On\": true, \"m_Title\": \"a longer title than before\", "
                           "\"m_Values\": [3, -4], \"m_Target\": {\"m_FileID\": 0, \"m_PathID\": 1}, "
                           "\"m_Mover\": {\"m_FileID\": 0, \"m_PathID\": 2}}"))
        << level;

    // The line break between "m_Target" and "Nobody" is part of the test. The key stands on the
    // third line and the value on the fourth, and the error is expected to name the line of the
    // value.
    const std::string unknown = Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "scenes": [{"path": "A", "gameObjects": [{"name": "Probe", "components": [
    {"class": "BundleTextProbe", "fields": {"m_Target":
      "Nobody"}}]}]}]})");
    EXPECT_TRUE(Has(unknown, "line 4: \"m_Target\": this scene has no game object \"Nobody\"")) << unknown;
}

// A camera's per-layer cull distances and their spherical flag are stored
// fields of the description (layers left out keep 0); the graphics tiers
// render forward (1) unless a tier says otherwise.
TEST_F(BundleTextTest, CameraLayerDistancesAndTheTiersRenderingPath)
{
    // Four distances are described out of the 32 that are stored, and the spherical flag is given
    // as the number 1, the form in which it is dumped. Only the second graphics tier is described.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"GraphicsSettings": {"m_TierSettings_Tier2": {"renderingPath": 3, "enableLPPV": true}}},
  "scenes": [{"path": "A", "gameObjects": [{"name": "Eye", "components": [{"class": "Camera", "fields": {
    "m_LayerCullDistances": [0, 0, 0, 12.5], "m_UseLayerCullSpherical": 1}}]}]}]})"),
              "");
    const std::string level = Dump("level0");
    // The expected list is built rather than written out: 4 described values, then 28 zeros from
    // the loop over 4 to 31, making 32. The closing bracket in the match below checks that the
    // list ends there.
    std::string distances = "\"m_LayerCullDistances\": [0, 0, 0, 12.5";
    for (int i = 4; i < 32; ++i)
        distances += ", 0";
    EXPECT_TRUE(Has(level, distances + "], \"m_UseLayerCullSpherical\": 1")) << level;
    const std::string managers = Dump("globalgamemanagers");
    // Tiers 1 and 3 are not in the description and must keep 1 although tier 2 beside them was
    // changed to 3.
    EXPECT_TRUE(Has(managers, "\"m_TierSettings_Tier1\": {\"renderingPath\": 1,")) << managers;
    EXPECT_TRUE(Has(managers, "\"m_TierSettings_Tier2\": {\"renderingPath\": 3,")) << managers;
    EXPECT_TRUE(Has(managers, "\"m_TierSettings_Tier3\": {\"renderingPath\": 1,")) << managers;
}

// A projector is described by its stored fields, its material by name.
TEST_F(BundleTextTest, AProjectorIsWrittenWithItsStoredFields)
{
    // The material is described among the scene's assets and the projector names it with an
    // "asset" entry. "m_IgnoreLayers" is a nested record, given by its stored inner field
    // "m_Bits".
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "Material", "name": "Decal"}],
  "gameObjects": [{"name": "Lamp", "components": [
    {"class": "Projector", "fields": {"m_IgnoreLayers": {"m_Bits": 1024}, "m_Material": {"asset": "Decal"},
      "m_NearClipPlane": 0.5, "m_FarClipPlane": 40, "m_FieldOfView": 30, "m_AspectRatio": 1.5,
      "m_Orthographic": true, "m_OrthographicSize": 2}}]}]}]})"),
              "");
    const std::string level = Dump("level0");
    // The material reference shows how a name becomes numbers: file 1 is the level's first
    // external file, the scene's shared assets, and id 2 is the first asset there, since the
    // preload table takes id 1.
    EXPECT_TRUE(Has(level,
                    "\"m_IgnoreLayers\": {\"m_Bits\": 1024}, \"m_Material\": {\"m_FileID\": 1, \"m_PathID\": 2}, "
                    "\"m_NearClipPlane\": 0.5, \"m_FarClipPlane\": 40, \"m_FieldOfView\": 30, "
                    "\"m_AspectRatio\": 1.5, \"m_Orthographic\": true, \"m_OrthographicSize\": 2"))
        << level;
}

// Raw files of the Data folder: one copied from beside the description, one a
// tone generated from numbers alone.
TEST_F(BundleTextTest, ResourcesAreCopiedOrGeneratedIntoTheDataFolder)
{
    // The length is given because of the zero byte: 3 letters, the zero and 5 letters make 9.
    // Built from the literal alone, the string would end after "raw" and the copy would never be
    // tested with a zero in it.
    Write("blob.bin", std::string("raw\0bytes", 9));
    // 8 Hz: samples at t = 0, 1/8, 2/8, 3/8; the second note (2 Hz) starts at 1/4.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "dataFiles": [
  {"name": "copied.resource", "file": "blob.bin"},
  {"name": "tone.resource", "tone": {"rate": 8, "frames": 4, "amplitude": 0.5, "notes": [[0, 1], [0.25, 2]]}},
  {"name": "decay.resource", "tone": {"rate": 2, "frames": 2, "decay": 0.6931471805599453, "notes": [[0, 0]]}}]})"),
              "");
    // Stream-buffer iterators in binary mode take the bytes as they are. Formatted reading with >>
    // would drop white space, and both the copied file and the samples hold arbitrary bytes.
    auto read = [&](const char* name)
    {
        std::ifstream in(m_Dir + "/out/Data/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read("copied.resource"), std::string("raw\0bytes", 9));
    // A 44-byte PCM header: mono, 16-bit, 8 Hz, 16 bytes/s, 8 bytes of samples.
    const std::string header(
        "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x08\0\0\0\x10\0\0\0\x02\0\x10\0data\x08\0\0\0", 44);
    const std::string tone = read("tone.resource");
    // The size, 44 header bytes and 8 bytes of samples, is asserted before the bytes are read,
    // because the loop below indexes up to tone[51].
    ASSERT_EQ(tone.size(), 52u);
    EXPECT_EQ(tone.substr(0, 44), header);
    // 0.5 * cos(0) -> 16383.5 rounds to even 16384; 0.5 * cos(pi/4) * 32767 = 11584.87;
    // the 2 Hz note at 1/4 s is cos(pi) = -1; at 3/8 s cos(3pi/2) = 0.
    const int16_t expected[] = {16384, 11585, -16384, 0};
    // Each sample is put together low byte first. The casts to uint8_t stop a negative char from
    // spreading its sign over the high byte, and the outer cast gives the sign back: the bytes
    // 0x00 and 0xC0 become 0xC000, which is -16384.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(int16_t(uint8_t(tone[44 + 2 * i]) | uint8_t(tone[45 + 2 * i]) << 8), expected[i]) << i;
    // Amplitude 1, halving per second: 32767, then 32767 / sqrt(2) = 23169.77 at half a second.
    const std::string decay = read("decay.resource");
    // Two frames of 2 bytes after the 44-byte header. The assert protects the four byte reads
    // below.
    ASSERT_EQ(decay.size(), 48u);
    EXPECT_EQ(int16_t(uint8_t(decay[44]) | uint8_t(decay[45]) << 8), 32767);
    EXPECT_EQ(int16_t(uint8_t(decay[46]) | uint8_t(decay[47]) << 8), 23170);
}

// A scene's assets land in its shared assets file, and its components refer
// to them by name.
TEST_F(BundleTextTest, SceneAssetsAreCreatedAndReferredToByName)
{
    // Here the clip's "m_Resource" is given field by field and stored as described. No "dataFiles"
    // entry provides "bell.resource", and the description is still accepted; the rule that a named
    // data file must be described belongs to the "clip" entry, tested further down.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "AudioClip", "name": "Bell", "fields": {"m_Frequency": 22050,
              "m_Resource": {"m_Source": "bell.resource", "m_Offset": 4, "m_Size": 100}}}],
  "gameObjects": [{"name": "Tower", "components": [
    {"class": "AudioSource", "fields": {"m_audioClip": {"asset": "Bell"}, "m_PlayOnAwake": true}}]}]}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"Bell\"")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_Frequency\": 22050")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_Resource\": {\"m_Source\": \"bell.resource\", \"m_Offset\": 4, \"m_Size\": 100}"))
        << assets;
    // The clip follows the preload table (local id 1) in the first external file.
    const std::string level = Dump("level0");
    EXPECT_TRUE(Has(level, "\"m_audioClip\": {\"m_FileID\": 1, \"m_PathID\": 2}")) << level;
    EXPECT_TRUE(Has(level, "\"m_PlayOnAwake\": true")) << level;
}

// A clip's float curve on a light's value binds through the light's own
// binding (slot 25), as the player resolves it.
TEST_F(BundleTextTest, ClipCurvesOnALightBindThroughTheLightsBinding)
{
    // The curve names its target by class id and stored field name, "m_Intensity" of class 108.
    // Its two keys take the value from 1 at the start to 0 after a second.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "AnimationClip", "name": "Dim", "fields": {
    "m_FloatCurves": [{"path": "", "attribute": "m_Intensity", "classID": 108,
      "script": null, "curve": {"m_Curve": [
      {"time": 0, "value": 1, "inSlope": 0, "outSlope": 0}, {"time": 1, "value": 0, "inSlope": 0, "outSlope": 0}
    ], "m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 4}}]}}],
  "gameObjects": [{"name": "Lamp", "components": [{"class": "Light"}]}]}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    // The class id is carried over from the description, but 25 appears nowhere in it: the binding
    // is worked out from the class and the attribute.
    EXPECT_TRUE(Has(assets, "\"typeID\": 108, \"customType\": 25")) << assets;
}

// An audio clip over a whole data file takes its byte range, shape and
// length from the file's own header; a scene's assets may stand in a file of
// their own; a clip naming no data file, or one that is no sound, is refused.
TEST_F(BundleTextTest, AudioClipsTakeWholeDataFilesAndAssetsComeFromIncludes)
{
    fs::create_directories(m_Dir + "/scenes");
    // The included file's clip: a tone of 4,000 frames at 8 kHz, 0.5 s, mono 16-bit (44 + 8,000 bytes).
    Write("scenes/sounds.json", "[{\"class\": \"AudioClip\", \"name\": \"Chime\", \"clip\": \"chime.wav\"}]\n");
    // The text stops inside the open "assets" list, so that the good description and each refused
    // case can supply an asset and close the brackets. "blob.bin" is a copy of the JSON file
    // above, a data file that exists but holds no sound, for the second refused case.
    const std::string head = R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "dataFiles": [
  {"name": "chime.wav", "tone": {"rate": 8000, "frames": 4000, "notes": [[0, 440]]}},
  {"name": "blob.bin", "file": "scenes/sounds.json"}],
  "scenes": [{"path": "A", "assets": [)";
    // The included file holds a list, and the include stands as one element of "assets". The
    // list's members take its place, so the audio source can name "Chime" as if it had been
    // written here.
    ASSERT_EQ(Make(head + R"({"include": "scenes/sounds.json"}], "gameObjects": [{"name": "Bell", "components": [
    {"class": "AudioSource", "fields": {"m_audioClip": {"asset": "Chime"}}}]}]}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    // None of these values is described; they are read from the generated file. The length is 4000
    // frames / 8000 per second = 0.5, and the size of 8044 starts at offset 0, so the clip's range
    // includes the 44-byte header.
    for (const char* field :
         {"\"m_Name\": \"Chime\"", "\"m_LoadType\": 0", "\"m_Channels\": 1", "\"m_Frequency\": 8000",
          "\"m_BitsPerSample\": 16", "\"m_Length\": 0.5", "\"m_CompressionFormat\": 0",
          "\"m_Resource\": {\"m_Source\": \"chime.wav\", \"m_Offset\": 0, \"m_Size\": 8044}"})
        EXPECT_TRUE(Has(assets, field)) << field << "\n" << assets;
    struct Case
    {
        const char* asset;
        const char* message;
    };
    // Each case breaks one rule: a file that is not described, a described file of the wrong kind,
    // and a good sound given to an asset that is no audio clip.
    const Case cases[] = {
        {R"({"class": "AudioClip", "name": "X", "clip": "none.wav"})", "\"clip\" names no data file: \"none.wav\""},
        {R"({"class": "AudioClip", "name": "X", "clip": "blob.bin"})", "is neither a PCM WAV nor an Ogg Vorbis"},
        {R"({"class": "Mesh", "name": "X", "clip": "chime.wav"})", "only an \"AudioClip\" asset takes \"clip\""},
    };
    for (const Case& c : cases)
    {
        // The added text closes the asset list, the scene, the list of scenes and the description,
        // all left open by head.
        const std::string error = Make(head + c.asset + "], \"gameObjects\": []}]}");
        EXPECT_TRUE(Has(error, c.message)) << c.asset << ": " << error;
    }
}

// A script's fields name engine classes with a leading "$"; references to an
// asset and to a component resolve all the same.
TEST_F(BundleTextTest, ScriptFieldsReferToAssetsAndComponents)
{
    // The script's "mesh" field refers to an asset and its "view" field to a component on another
    // game object, so both kinds of reference go through a script's fields rather than a native
    // class's.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll",
                                                   "Assembly-Tests.dll"], "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "Changer", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts",
               "class": "SceneChanger"}],
  "scenes": [{"path": "A", "assets": [{"class": "Mesh", "name": "Tri", "shape": {"kind": "quad", "size": 1}}],
  "gameObjects": [{"name": "Eye", "components": [{"class": "Camera"}]},
                  {"name": "Stage", "components": [{"script": "Changer", "fields": {"changeAtFrame": 3,
                    "mesh": {"asset": "Tri"}, "view": {"gameObject": "Eye", "component": "Camera"}}}]}]}]})"),
              "");
    const std::string level = Dump("level0");
    EXPECT_TRUE(Has(level, "\"changeAtFrame\": 3")) << level;
    // File 1 is the script assets' file; the mesh lives in the scene's shared assets, file 2.
    EXPECT_TRUE(Has(level, "\"mesh\": {\"m_FileID\": 2, \"m_PathID\": ")) << level;
    EXPECT_TRUE(Has(level, "\"view\": {\"m_FileID\": 0, \"m_PathID\": ")) << level;
    // The search above ends before the id, so it would also match a null reference, whose file and
    // path ids are both 0. This second check rules that out.
    EXPECT_FALSE(Has(level, "\"view\": {\"m_FileID\": 0, \"m_PathID\": 0}")) << level;
    // A reference of the wrong class is named.
    EXPECT_NE(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll",
                                                   "Assembly-Tests.dll"], "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "Changer", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts",
               "class": "SceneChanger"}],
  "scenes": [{"path": "A", "assets": [{"class": "Mesh", "name": "Tri", "shape": {"kind": "quad", "size": 1}}],
  "gameObjects": [{"name": "Stage", "components": [{"script": "Changer", "fields": {
                    "view": {"asset": "Tri"}}}]}]}]})")
                  .find("asset \"Tri\" is no Camera"),
              std::string::npos);
}

// A render texture is described by its stored fields and printed back from them.
TEST_F(BundleTextTest, RenderTextureAssetsAreWrittenAndPrinted)
{
    // The fields given here differ from one another in most of their values, so a value stored in
    // the wrong field shows up in the dump.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "RenderTexture", "name": "Minimap", "fields": {"m_Width": 128, "m_Height": 64,
              "m_AntiAliasing": 2, "m_DepthFormat": 1, "m_ColorFormat": 2, "m_SRGB": true,
              "m_TextureSettings": {"m_FilterMode": 0, "m_Aniso": 1, "m_MipBias": 0, "m_WrapU": 1, "m_WrapV": 1,
                                    "m_WrapW": 1}}}],
  "gameObjects": []}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    // The mip map flags, the dimension and the volume depth are not in the description. They are
    // looked for to show that undescribed fields are written with their defaults next to the
    // described ones.
    for (const char* part :
         {"\"m_Name\": \"Minimap\"", "\"m_Width\": 128", "\"m_Height\": 64", "\"m_AntiAliasing\": 2",
          "\"m_DepthFormat\": 1", "\"m_ColorFormat\": 2", "\"m_MipMap\": false", "\"m_GenerateMips\": true",
          "\"m_SRGB\": true", "\"m_FilterMode\": 0", "\"m_Dimension\": 2", "\"m_VolumeDepth\": 1"})
        EXPECT_TRUE(Has(assets, part)) << part << "\n" << assets;
}

// A lens flare is an asset of its own over a texture the art tools draw; a
// light names it and a camera's flare layer lets it draw.
TEST_F(BundleTextTest, FlareAssetsAreWrittenAndNamedByTheirLights)
{
    // The assets refer to one another by name, the flare to its texture and the light to the
    // flare. The two flare elements have opposite flags for the light colour, rotation and zoom.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "Texture2D", "name": "FlareImages", "art": "lens-flare"},
             {"class": "Flare", "name": "Glare", "fields": {"m_FlareTexture": {"asset": "FlareImages"},
              "m_TextureLayout": 1, "m_UseFog": false, "m_Elements": [
                {"m_ImageIndex": 0, "m_Position": 0, "m_Size": 30, "m_Color": [1, 0.9, 0.7, 1],
                 "m_UseLightColor": true, "m_Rotate": false, "m_Zoom": true, "m_Fade": true},
                {"m_ImageIndex": 4, "m_Position": 0.6, "m_Size": 8, "m_Color": [0.4, 0.6, 1, 1],
                 "m_UseLightColor": false, "m_Rotate": true, "m_Zoom": false, "m_Fade": true}]}}],
  "gameObjects": [
    {"name": "Eye", "components": [{"class": "Camera"}, {"class": "FlareLayer"}]},
    {"name": "Sun", "components": [{"class": "Light", "fields": {"m_Type": 1, "m_Flare": {"asset": "Glare"}}}]}]}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    // The parts come from both elements: the size of 30 belongs to the first, image index 4,
    // position 0.6, the rotation and the missing zoom to the second. The texture is in the same
    // file, hence file id 0, and is the first asset after the preload table, hence id 2.
    for (const char* part : {"\"m_Name\": \"Glare\"", "\"m_FlareTexture\": {\"m_FileID\": 0, \"m_PathID\": 2}",
                             "\"m_TextureLayout\": 1", "\"m_UseFog\": false", "\"m_ImageIndex\": 4",
                             "\"m_Position\": 0.6", "\"m_Size\": 30", "\"m_Rotate\": true", "\"m_Zoom\": false"})
        EXPECT_TRUE(Has(assets, part)) << part << "\n" << assets;
    const std::string level = Dump("level0");
    // The same flare seen from the level: file 1 is the scene's shared assets, and the flare is
    // the second asset described, so its id is 3 after the preload table's 1 and the texture's 2.
    EXPECT_TRUE(Has(level, "\"m_Flare\": {\"m_FileID\": 1, \"m_PathID\": 3}")) << level;
    EXPECT_TRUE(Has(level, "FlareLayer")) << level;
}

// A light probes asset is built from its positions and flat colours, and a
// scene's lightmap settings refer to it. Read back, the probes' cells light a
// point from its cell's corners: (0.25, 0.25, 0) = 0.5 (0, 0, 0) + 0.25
// (1, 0, 0) + 0.25 (0, 1, 0), so red, green and blue mix to (0.5, 0.25, 0.25).
TEST_F(BundleTextTest, LightProbesAreBuiltFromTheirPositionsAndNamedByTheScenesLightmapSettings)
{
    // The four positions are the corners of one tetrahedron, with one colour for each in the same
    // order. The lightmap settings stand in the scene's own "managers" list, which is an array of
    // classes and fields, unlike the description's top-level "managers" object.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "LightProbes", "name": "Probes", "probes": {
                "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
                "colours": [[1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 1, 1]]}}],
  "managers": [{"class": "LightmapSettings", "fields": {"m_LightProbes": {"asset": "Probes"},
                "m_LightmapsMode": 0, "m_GISettings": {"m_BounceScale": 0.5}}}],
  "gameObjects": []}]})"),
              "");
    const std::string level = Dump("level0");
    for (const char* part :
         {"\"m_LightProbes\": {\"m_FileID\": 1, \"m_PathID\": 2}", "\"m_LightmapsMode\": 0", "\"m_BounceScale\": 0.5"})
        EXPECT_TRUE(Has(level, part)) << part << "\n" << level;

    // The dump shows stored fields but cannot ask the probes for light, so the written file is
    // loaded as an object. The persistent manager this needs is not part of the fixture; it is
    // created here and destroyed at the end of the test.
    CreatePersistentManager();
    const std::string path = m_Dir + "/out/Data/sharedassets0.assets";
    // A file path and a local id are turned into an instance id, and that into the object. Local
    // id 2 is the scene's first asset, behind the preload table.
    auto* probes = dynamic_object_cast<LightProbes>(
        PPtrToObject(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 2)));
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probes->GetProbeCount(), 4);
    // One tetrahedron and an outer cell on each of its faces.
    EXPECT_EQ(probes->GetTetrahedralization().tetrahedra.size(), 5u);
    int32_t hint = 0;
    SphericalHarmonicsL2 sh;
    // The point lies on the face z = 0, so the fourth probe, white at (0, 0, 1), has a weight of
    // 0. Any share of it would raise red, green and blue together and push the values below out of
    // their tolerance.
    ASSERT_TRUE(probes->InterpolateAt(Vector3f{0.25f, 0.25f, 0.0f}, hint, sh));
    // The first index picks the colour channel. Red takes the weight of the probe at the origin, 1
    // - 0.25 - 0.25 = 0.5, while green and blue take the 0.25 of the probes at (1, 0, 0) and (0,
    // 1, 0).
    EXPECT_NEAR(sh.GetCoefficient(0, 0), 0.5f, 1e-5f);
    EXPECT_NEAR(sh.GetCoefficient(1, 0), 0.25f, 1e-5f);
    EXPECT_NEAR(sh.GetCoefficient(2, 0), 0.25f, 1e-5f);
    // The loaded object goes before the manager it was loaded through.
    Object::DestroyObject(probes);
    DestroyPersistentManager();
}

// Each case is the middle part of a scene, set into a frame that is otherwise good, so that its
// own fault is the one reported. The messages are matched without a line number; that part of an
// error is covered by the test of malformed descriptions.
TEST_F(BundleTextTest, LightProbeAndSceneManagerDescriptionsNameTheirFaults)
{
    struct Case
    {
        const char* scene;
        const char* message;
    };
    // The first case gives three colours for its three positions, so only the minimum of four is
    // broken; the second has enough positions and too few colours. An empty "probes" on a texture
    // is refused for the asset's class, and "TagManager" because it does not belong to a scene.
    const Case cases[] = {
        {R"("assets": [{"class": "LightProbes", "name": "P", "probes": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
            "colours": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}}])",
         "light probes need at least four positions, not 3"},
        {R"("assets": [{"class": "LightProbes", "name": "P", "probes": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
            "colours": [[1, 0, 0]]}}])",
         "\"probes\" needs one colour per position (4)"},
        {R"("assets": [{"class": "Texture2D", "name": "P", "probes": {}}])",
         "only a \"LightProbes\" asset takes \"probes\""},
        {R"("managers": [{"class": "TagManager"}])", "\"TagManager\" is not a scene's manager"},
        {R"("managers": [{"class": "LightmapSettings"}, {"class": "LightmapSettings"}])",
         "a second \"LightmapSettings\" in one scene"},
    };
    for (const Case& c : cases)
    {
        // The frame supplies the path before the case's entry and an empty list of game objects
        // after it.
        const std::string error =
            Make(std::string(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A", )") +
                 c.scene + R"(, "gameObjects": []}]})");
        EXPECT_TRUE(Has(error, c.message)) << error;
    }
}

// A custom render texture is described by its render texture fields and its
// own, zones included, and refers to its update material by name.
TEST_F(BundleTextTest, CustomRenderTextureAssetsAreWrittenAndPrinted)
{
    // The update material is described before the texture that names it. Its "fields" entry is
    // empty, which is accepted, and the zone's vectors are written as objects with x, y and z, the
    // form in which they are stored.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "Material", "name": "Ripples", "fields": {}},
             {"class": "CustomRenderTexture", "name": "Water", "fields": {"m_Width": 64, "m_Height": 64,
              "m_Material": {"asset": "Ripples"}, "m_UpdateMode": 1, "m_UpdatePeriod": 0.5,
              "m_DoubleBuffered": true, "m_WrapUpdateZones": true, "m_UpdateZoneSpace": 1,
              "m_UpdateZones": [{"updateZoneCenter": {"x": 8, "y": 8, "z": 0}, "updateZoneSize": {"x": 4, "y": 4,
                                 "z": 1}, "rotation": 0, "passIndex": 1, "needSwap": true}]}}],
  "gameObjects": []}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    // "m_CubemapFaceMask" is not described, so its value is the default; the other parts come from
    // the description, including two from inside the update zone.
    for (const char* part : {"\"m_Name\": \"Water\"", "\"m_Width\": 64", "\"m_UpdateMode\": 1",
                             "\"m_UpdatePeriod\": 0.5", "\"m_DoubleBuffered\": true", "\"m_WrapUpdateZones\": true",
                             "\"passIndex\": 1", "\"needSwap\": true", "\"m_CubemapFaceMask\": 63"})
        EXPECT_TRUE(Has(assets, part)) << part << "\n" << assets;
    // The material is in the same file as the texture, hence file id 0. The path id is left open.
    EXPECT_TRUE(Has(assets, "\"m_Material\": {\"m_FileID\": 0, \"m_PathID\": ")) << assets;
}

// Prefabs of the Resources index go with the first scene's shared assets and
// are listed by lower-case path, sorted, in ResourceManager's container.
TEST_F(BundleTextTest, ResourcesAreStoredWithTheFirstSceneAndIndexedByPath)
{
    // The two paths are chosen to differ from what is stored: the first has capitals, and the
    // second sorts before it. Slime is described as inactive so that a prefab's own state can be
    // seen to survive.
    const std::string description = R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "scenes": [{"path": "A", "gameObjects": [{"name": "Hero"}]}],
  "resources": [
    {"path": "Props/Crate", "gameObject": {"name": "Crate", "children": [{"name": "Lid", "position": [0, 1, 0]}]}},
    {"path": "enemies/slime", "gameObject": {"name": "Slime", "active": false}}]
})";
    ASSERT_EQ(Make(description), "");
    const std::string assets = Dump("sharedassets0.assets");
    // The preload table is 1; Crate 2 (its transform 3), Lid 4 (5), Slime 6 (7).
    EXPECT_TRUE(Has(assets, "object 2: {\"m_Component\"")) << assets;
    // Crate gives no "active" entry and is stored as active, while Slime keeps the false it was
    // given. Name and flag are matched together because both objects are in the same file.
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"Crate\", \"m_Tag\": 0, \"m_IsActive\": true")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"Slime\", \"m_Tag\": 0, \"m_IsActive\": false")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_LocalPosition\": {\"x\": 0, \"y\": 1, \"z\": 0}")) << assets;
    // Only the roots are listed, by way of the managers' one external file.
    const std::string managers = Dump("globalgamemanagers");
    // The number in brackets is the external file's place in the list, which is the 1 that the
    // file ids below refer to.
    EXPECT_TRUE(Has(managers, "[1] \"sharedassets0.assets\"")) << managers;
    // The ids follow the order of the description and the container follows the paths:
    // "enemies/slime" sorts before "props/crate", so Slime with id 6 is listed ahead of Crate with
    // id 2. The closing bracket shows that the child Lid, id 4, has no entry of its own.
    EXPECT_TRUE(Has(managers, "\"m_Container\": [{\"first\": \"enemies/slime\", \"second\": "
                              "{\"m_FileID\": 1, \"m_PathID\": 6}}, {\"first\": \"props/crate\", \"second\": "
                              "{\"m_FileID\": 1, \"m_PathID\": 2}}]"))
        << managers;
}

// "mobileMTRenderingBaked" is no field of the written record: it sets the
// padding byte after "m_MTRendering" (written as 1) and nothing else.
TEST_F(BundleTextTest, TheBakedThreadedRenderingSwitchSetsTheByteAfterItsNeighbour)
{
    // The text passed in is added inside PlayerSettings after the product name, so it starts with
    // a comma or is empty. The result is the raw file and not a dump, because the byte under test
    // is padding and belongs to no field. Each call overwrites the same bundle, so the bytes are
    // read before the next call.
    const auto managers = [&](const char* extra)
    {
        const std::string description = std::string(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"PlayerSettings": {"productName": "Baked")") +
                                        extra + "}}}";
        EXPECT_EQ(Make(description), "");
        std::ifstream in(m_Dir + "/out/Data/globalgamemanagers", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string plain = managers("");
    const std::string off = managers(R"(, "mobileMTRenderingBaked": false)");
    const std::string baked = managers(R"(, "mobileMTRenderingBaked": true)");
    // Setting the switch to false gives the same file, byte for byte, as leaving it out.
    EXPECT_EQ(plain, off);
    // Equal sizes are asserted first, both because the switch must not add a byte and because the
    // loop below uses one index for both files.
    ASSERT_EQ(plain.size(), baked.size());
    std::vector<size_t> differ;
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != baked[i])
            differ.push_back(i);
    // Exactly one position may differ. The lines below read differ[0], so this has to stop the
    // test when the list is empty.
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(plain[differ[0]], 0);
    EXPECT_EQ(baked[differ[0]], 1);
    // The next check looks at the byte before the differing one, and at position 0 the unsigned
    // subtraction would wrap round.
    ASSERT_GT(differ[0], 0u);
    // The pair of bytes goes from 1, 0 to 1, 1: the neighbour's own value stays as it was and its
    // padding changes.
    EXPECT_EQ(baked[differ[0] - 1], 1) << "m_MTRendering, true by default";

    Write("bundle.json", R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
"managers": {"PlayerSettings": {"mobileMTRenderingBaked": 3}}})");
    // The reader is called directly rather than through Make, which shows that a value of the
    // wrong type is already refused when the description is read, before any bundle is written.
    BundleDescription d;
    std::string error;
    EXPECT_FALSE(ReadBundleDescription(m_Dir + "/bundle.json", d, error));
    EXPECT_TRUE(Has(error, "\"mobileMTRenderingBaked\" must be true or false")) << error;
}

// The network manager's settings and its prefab table are written into the
// global managers, the prefab into the managers' own assets file; the table
// is stored in key order (word 0 first), whatever the description's order.
TEST_F(BundleTextTest, TheNetworkManagersSettingsAndPrefabTableAreWritten)
{
    // The description gives the key that starts with 7 before the one that starts with 3, so that
    // the sorting can be seen. 4294967295 is the largest unsigned 32-bit number and checks that a
    // key's words are not taken as signed. The null value is an entry without a prefab.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"NetworkManager": {"m_DebugLevel": 2, "m_Sendrate": 30.5, "m_AssetToPrefab": [
    {"first": [7, 1, 1, 1], "second": {"prefab": "Net/Crate"}},
    {"first": [3, 9, 0, 4294967295], "second": null}]}},
  "prefabs": [{"path": "Net/Crate", "gameObject": {"name": "Crate"}}],
  "scenes": [{"path": "A"}]})"),
              "");
    const std::string managers = Dump("globalgamemanagers");
    const std::string assets = Dump("globalgamemanagers.assets");
    EXPECT_TRUE(Has(managers, "\"m_DebugLevel\": 2, \"m_Sendrate\": 30.5")) << managers;
    // Index 13 of the table, so local id 14; the prefab's root is the first
    // object after the assets file's preload table (local id 1), in the
    // file's first external.
    EXPECT_TRUE(Has(managers, "object 14:")) << managers;
    // The key that starts with 3 comes first, as 3 is less than 7, and its null prefab is written
    // as file id 0 and path id 0. The second entry points to file 1, id 2, where the crate's root
    // is looked for below.
    EXPECT_TRUE(Has(managers, "\"m_AssetToPrefab\": [{\"first\": {\"data[0]\": 3, \"data[1]\": 9, \"data[2]\": 0, "
                              "\"data[3]\": 4294967295}, \"second\": {\"m_FileID\": 0, \"m_PathID\": 0}}, "
                              "{\"first\": {\"data[0]\": 7, \"data[1]\": 1, \"data[2]\": 1, \"data[3]\": 1}, "
                              "\"second\": {\"m_FileID\": 1, \"m_PathID\": 2}}]"))
        << managers;
    EXPECT_TRUE(Has(assets, "object 2: {\"m_Component\"")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"Crate\"")) << assets;

    // Without a manager the scene cannot reach, the prefab is named in vain.
    const std::string missing = Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"NetworkManager": {"m_AssetToPrefab": [
    {"first": [1, 2, 3, 4], "second": {"prefab": "Net/None"}}]}}})");
    EXPECT_TRUE(Has(missing, "the description has no prefab \"Net/None\"")) << missing;
}

// Each case must be refused with its message, must leave the older bundle as it was and must not
// leave a half-written one behind. The out folder is prepared once, before the loop, so damage
// done by one case would also show in those after it.
TEST_F(BundleTextTest, MalformedDescriptionsNameTheLineAndWriteNothing)
{
    // Each description is the good one with one fault; line numbers count from 1.
    struct Case
    {
        // This names the case in the output of a failure and takes no part in the check.
        const char* what;
        const char* text;
        // The expected text starts with the line number and is compared together with the
        // description's path in front of it, so a right message at the wrong line fails.
        const char* message;
    };
    const Case cases[] = {
        {"missing comma", "{\n\"infoPlist\": \"Info.plist\"\n\"bootConfig\": \"boot.config\"}", "line 3: "},
        {"unknown entry", "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scene\": []}",
         "line 2: the description has no entry \"scene\""},
        {"text file missing", "{\"infoPlist\": \"Info.plist\",\n \"bootConfig\": \"none.config\"}",
         "line 2: cannot read"},
        {"game object without a name",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"gameObjects\": [\n{\"position\": [0, 0, 0]}]}]}",
         "line 4: a game object needs a \"name\""},
        {"script not described",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"gameObjects\": [{\"name\": \"G\",\n\"components\": [{\"script\": \"Nobody\"}]}]}]}",
         "line 4: no script named \"Nobody\" is described"},
        {"not a manager",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"managers\": {\n"
         "\"Camera\": {}}}",
         "line 3: \"Camera\" is not a global manager"},
        {"manager of no class here",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"managers\": {\n"
         "\"CloudWebServicesManager\": {}}}",
         "line 3: \"CloudWebServicesManager\" is not a manager this program can write"},
        {"unknown field",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"managers\": {\"PlayerSettings\": {\n"
         "\"companyNam\": \"x\"}}}",
         "line 3: \"PlayerSettings\" has no field \"companyNam\""},
        {"wrong value",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"managers\": {\n"
         "\"PlayerSettings\": {\"productName\":\n 5}}}",
         "line 4: \"productName\" takes a string, not a number"},
        {"number too large",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"managers\": {\n"
         "\"PlayerSettings\": {\"targetDevice\": 4294967296}}}",
         "line 3: the value 4294967296 does not fit \"targetDevice\""},
        {"unknown component class",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"gameObjects\": [{\"name\": \"G\", \"components\": [\n{\"class\": \"Wheel\"}]}]}]}",
         "line 4: \"Wheel\" is not a component class"},
        {"data file outside the Data folder",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"dataFiles\": [\n"
         "{\"name\": \"../escape\", \"file\": \"boot.config\"}]}",
         "line 3: a data file's \"name\" is a plain file name"},
        {"data file both file and tone",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"dataFiles\": [\n"
         "{\"name\": \"r\", \"file\": \"boot.config\", \"tone\": {}}]}",
         "line 3: a data file is either a \"file\" or a \"tone\""},
        {"tone without frames",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"dataFiles\": [{\"name\": \"r\",\n"
         "\"tone\": {\"rate\": 8, \"frames\": 0, \"notes\": [[0, 1]]}}]}",
         "line 3: \"frames\" must be a whole number"},
        {"notes out of order",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"dataFiles\": [{\"name\": \"r\",\n"
         "\"tone\": {\"rate\": 8, \"frames\": 8, \"notes\": [[0, 1],\n[0, 2]]}}]}",
         "line 4: notes start in increasing order"},
        {"component as an asset",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"assets\": [{\"class\":\n\"AudioSource\", \"name\": \"S\"}]}]}",
         "line 4: \"AudioSource\" is not an asset class"},
        {"asset not described",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"gameObjects\": [{\"name\": \"G\", \"components\": [{\"class\": \"AudioSource\", \"fields\": {\n"
         "\"m_audioClip\": {\"asset\": \"Nothing\"}}}]}]}]}",
         "line 4: \"m_audioClip\": this scene has no asset \"Nothing\""},
        {"resource without a game object",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\"}],\n"
         "\"resources\": [\n{\"path\": \"props/crate\"}]}",
         "line 4: a resource needs its \"path\" and its \"gameObject\""},
        {"resources without a scene",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n"
         "\"resources\": [{\"path\": \"p\", \"gameObject\": {\"name\": \"G\"}}]}",
         "line 2: resources need a scene to be stored with"},
        {"shader without a source",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"shaders\": [\n"
         "{\"builtin\": 17}]}",
         "line 3: a shader needs its \"source\""},
        {"builtin shader without a usable local id",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"shaders\": [{\"source\": \"s\",\n"
         "\"builtin\": -1}]}",
         "line 3: a builtin shader's \"builtin\" is its positive local id"},
        {"shader not described",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"assets\": [{\"class\": \"Material\", \"name\": \"M\", \"fields\": {\n"
         "\"m_Shader\": {\"shader\": \"Nobody/Flat\"}}}]}]}",
         "line 4: \"m_Shader\": the bundle has no shader \"Nobody/Flat\""},
        {"layer out of range",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [{\"path\": \"A\",\n"
         "\"gameObjects\": [{\"name\": \"G\",\n\"layer\": 32}]}]}",
         "line 4: \"layer\" is a whole number from 0 to 31"},
        {"shader source missing",
         "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"shaders\": [\n"
         "{\"source\": \"none.shader\"}], \"scenes\": [{\"path\": \"A\"}]}",
         "line 3: cannot read shader source"},
    };
    // An older bundle where the new one would go stays as it was.
    fs::create_directories(m_Dir + "/out/Data");
    // The older bundle is this one short file, which is enough to notice a replacement and cannot
    // be mistaken for a real level.
    Write("out/Data/level0", "older");
    for (const Case& c : cases)
    {
        // The name of the case is added to each failure reported until the end of this turn of the
        // loop.
        SCOPED_TRACE(c.what);
        const std::string error = Make(c.text);
        // The error begins with the full path of the description, then the line, then the reason.
        EXPECT_TRUE(Has(error, m_Dir + "/bundle.json: " + c.message)) << error;
        std::ifstream kept(m_Dir + "/out/Data/level0");
        std::stringstream s;
        s << kept.rdbuf();
        EXPECT_EQ(s.str(), "older");
        // This lists the entries of the temporary folder itself, the neighbours of out, and does
        // not go into subfolders. None may have ".partial-" in its name after a refusal.
        for (const auto& entry : fs::directory_iterator(m_Dir))
            EXPECT_FALSE(Has(entry.path().filename().string(), ".partial-")) << entry.path();
    }
    // The older bundle had no Info.plist, so finding one here would mean that some refused
    // description had written part of a bundle.
    EXPECT_FALSE(fs::exists(m_Dir + "/out/Info.plist"));
}

// The sample game's own description reads and writes like any other.
TEST_F(BundleTextTest, ASceneIsReadFromAFileOfItsOwn)
{
    // Two bundles can share a scene described once: the entry names the
    // file, relative to the description.
    fs::create_directories(m_Dir + "/scenes");
    // The scene's file holds the same object that would otherwise stand in the "scenes" list, its
    // path included.
    Write("scenes/shared.json", "{\"path\": \"Assets/Scenes/Shared.orvex\", \"gameObjects\": [\n"
                                "  {\"name\": \"Shared Root\", \"position\": [4, 5, 6]}]}\n");
    // The text ends inside the open "scenes" list, to be finished by the good description and by
    // each refused entry.
    const std::string head = "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n\"scenes\": [\n";
    // One scene is written in place and one comes from a file. The second takes its number from
    // its place in the list, so it is looked for in level1.
    ASSERT_EQ(Make(head + "{\"path\": \"Assets/Scenes/A.orvex\"},\n{\"file\": \"scenes/shared.json\"}]}"), "");
    EXPECT_TRUE(
        Has(Dump("globalgamemanagers"), "\"scenes\": [\"Assets/Scenes/A.orvex\", \"Assets/Scenes/Shared.orvex\"]"));
    EXPECT_TRUE(Has(Dump("level1"), "\"m_Name\": \"Shared Root\""));
    // A missing file, an entry with more than the file, and a file that is
    // not a scene are refused with the reason.
    struct Case
    {
        const char* entry;
        const char* message;
    };
    // This is valid JSON, so it gets past the parser and is refused because a list is not a scene.
    Write("scenes/list.json", "[1, 2]\n");
    // The second case names a file that exists and can be read, so its refusal is due to the
    // additional "path" alone.
    const Case cases[] = {
        {"{\"file\": \"scenes/none.json\"}", "cannot read the scene file"},
        {"{\"file\": \"scenes/shared.json\", \"path\": \"B\"}", "a scene file entry has no entry \"path\""},
        {"{\"file\": \"scenes/list.json\"}", "a scene must be"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Make(head + c.entry + "]}");
        EXPECT_TRUE(Has(error, c.message)) << c.entry << ": " << error;
    }
}

// A description that extends another beside it: the base's entries with
// the extension's joined in (its scenes first, its lists after the base's,
// its values over the base's), and the faults of the entry named.
TEST_F(BundleTextTest, ADescriptionExtendsAnotherBesideIt)
{
    // The base is a full description that could be used by itself. It gives two player settings,
    // so that one can be replaced and the other kept.
    Write("base.json", "{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n"
                       "\"managers\": {\"PlayerSettings\": {\"productName\": \"Base\", \"companyName\": \"Co\"}},\n"
                       "\"scenes\": [{\"path\": \"Assets/Scenes/A.orvex\"}]}\n");
    // The extension has no "infoPlist" or "bootConfig" and relies on the base for both. Its one
    // player setting is joined into the base's PlayerSettings key by key; if the whole manager
    // were replaced, "companyName" would be lost.
    ASSERT_EQ(Make("{\"extends\": \"base.json\",\n"
                   "\"managers\": {\"PlayerSettings\": {\"productName\": \"Extended\"}},\n"
                   "\"scenes\": [{\"path\": \"Assets/Scenes/First.orvex\"}]}"),
              "");
    const std::string managers = Dump("globalgamemanagers");
    // The extension's scene comes before the base's, which makes it the first scene of the bundle,
    // level0.
    EXPECT_TRUE(Has(managers, "\"scenes\": [\"Assets/Scenes/First.orvex\", \"Assets/Scenes/A.orvex\"]")) << managers;
    EXPECT_TRUE(Has(managers, "\"productName\": \"Extended\"")) << managers;
    EXPECT_TRUE(Has(managers, "\"companyName\": \"Co\"")) << managers;
    // This file extends the base itself, so a description that extends it would make a chain of
    // two, which the fourth case expects to be refused.
    Write("chain.json", "{\"extends\": \"base.json\"}\n");
    // The list is never closed, so the fault lies in the extended file, and the last case expects
    // the error to name that file.
    Write("broken.json", "{\"scenes\": [\n");
    struct Case
    {
        const char* description;
        const char* message;
    };
    // The second and third cases share a message: a path that leaves the folder and a value that
    // is no text are refused for the same reason. The cases have no other entries, so nothing else
    // in them is tested.
    const Case cases[] = {
        {"{\"extends\": \"none.json\"}", "cannot read"},
        {"{\"extends\": \"../base.json\"}", "a description file beside this one"},
        {"{\"extends\": 3}", "a description file beside this one"},
        {"{\"extends\": \"chain.json\"}", "one level only"},
        {"{\"extends\": \"broken.json\"}", "broken.json: line"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Make(c.description);
        EXPECT_TRUE(Has(error, c.message)) << c.description << ": " << error;
    }
}

// Tags by name, fields that name a described prefab (made into the naming
// scene's shared assets, once per file), and parts of the description kept
// in files of their own.
TEST_F(BundleTextTest, TagsPrefabsAndIncludesArriveInTheFiles)
{
    fs::create_directories(m_Dir + "/parts");
    // The paths of includes count from the description's folder and not from the file that
    // includes: hud.json is itself in "parts" and still writes "parts/leaf.json". The file gives a
    // list of two objects where the description has one include.
    Write("parts/hud.json", "[{\"name\": \"Money\", \"tag\": \"slot\", \"children\": [\n"
                            "  {\"include\": \"parts/leaf.json\"}]}, {\"name\": \"Log\"}]\n");
    // This file holds a single object and not a list, and it is accepted in the same way as an
    // element of "children".
    Write("parts/leaf.json", "{\"name\": \"Coin\", \"position\": [0, 3, 0]}\n");
    // Marker needs Spark through its probe, although no scene names Spark. Its "m_Mover" is a bare
    // string, which inside a prefab finds a game object of that prefab.
    Write("parts/prefabs.json",
          "[{\"path\": \"battle/spark\", \"gameObject\": {\"name\": \"Spark\"}},\n"
          " {\"path\": \"battle/marker\", \"gameObject\": {\"name\": \"Marker\", \"components\": [\n"
          "   {\"class\": \"BundleTextProbe\", \"fields\": {\"m_Target\": {\"prefab\": \"battle/spark\"},\n"
          "    \"m_Mover\": \"Marker\"}}]}}]\n");
    // The prefabs come from an include, the first scene takes part of its objects from nested
    // ones, and both scenes name the same marker. The first scene also refers to the marker's
    // Transform, a component inside a prefab.
    const std::string description = R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "managers": {"TagManager": {"tags": ["slot", "unit"]}},
  "prefabs": [{"include": "parts/prefabs.json"}],
  "scenes": [
    {"path": "A", "gameObjects": [
      {"name": "Camera", "tag": "MainCamera"},
      {"name": "Hud", "children": [{"include": "parts/hud.json"}]},
      {"name": "Probe", "tag": "unit", "components": [{"class": "BundleTextProbe", "fields": {
        "m_Target": {"prefab": "battle/marker"},
        "m_Mover": {"prefab": "battle/marker", "component": "Transform"}}}]}]},
    {"path": "B", "gameObjects": [
      {"name": "Other", "components": [{"class": "BundleTextProbe", "fields": {
        "m_Target": {"prefab": "battle/marker"}}}]}]}]
})";
    ASSERT_EQ(Make(description), "");
    const std::string level = Dump("level0");
    // "MainCamera" is not among the described tags and is accepted all the same, with a number of
    // its own below the described ones.
    EXPECT_TRUE(Has(level, "\"m_Name\": \"Camera\", \"m_Tag\": 5,")) << level;
    // The described tags are numbered from 10000 in the order of the list: "slot" is 10000 and
    // "unit" is 10001. The closing comma in the text keeps a longer number from matching.
    EXPECT_TRUE(Has(level, "\"m_Name\": \"Money\", \"m_Tag\": 10000,")) << level;
    EXPECT_TRUE(Has(level, "\"m_Name\": \"Probe\", \"m_Tag\": 10001,")) << level;
    EXPECT_TRUE(Has(level, "\"m_Name\": \"Coin\"")) << level;
    EXPECT_TRUE(Has(level, "\"m_Name\": \"Log\"")) << level;
    EXPECT_TRUE(Has(level, "\"m_LocalPosition\": {\"x\": 0, \"y\": 3, \"z\": 0}")) << level;
    // Scene A's shared assets: the preload table 1; Marker 2 (its transform
    // 3, its probe 4), then Spark 5 (6), which the marker names. The scene's
    // probe points there through the file's one external entry.
    const std::string shared = Dump("sharedassets0.assets");
    // The marker's probe was given its two references and nothing else, so the other fields show
    // their defaults. Both references stay inside the file: 5 is Spark, brought in by the marker,
    // and 2 is the marker itself.
    EXPECT_TRUE(Has(shared, "object 4: {\"m_GameObject\": {\"m_FileID\": 0, \"m_PathID\": 2}, \"m_Count\": 7, "
                            "\"m_Scale\": 1, \"m_On\": false, \"m_Title\": \"\", \"m_Values\": [], "
                            "\"m_Target\": {\"m_FileID\": 0, \"m_PathID\": 5}, "
                            "\"m_Mover\": {\"m_FileID\": 0, \"m_PathID\": 2}}"))
        << shared;
    // The bare prefab reference leads to the root, id 2, and the one with "component" to the
    // root's Transform, id 3.
    EXPECT_TRUE(Has(level, "\"m_Target\": {\"m_FileID\": 1, \"m_PathID\": 2}, "
                           "\"m_Mover\": {\"m_FileID\": 1, \"m_PathID\": 3}"))
        << level;
    // Scene B has a copy of its own, in its own shared assets.
    EXPECT_TRUE(Has(Dump("sharedassets1.assets"), "\"m_Name\": \"Marker\"")) << Dump("sharedassets1.assets");
    // The ids are the same as in the first scene because each shared assets file counts from its
    // own preload table. The level file is the second scene's, and its external file 1 is its own
    // shared assets.
    EXPECT_TRUE(Has(Dump("level1"), "\"m_Target\": {\"m_FileID\": 1, \"m_PathID\": 2}")) << Dump("level1");

    // Faults name the file and line to fix.
    Write("parts/self.json", "[{\"include\": \"parts/self.json\"}]\n");
    // The faulty tag is on the second line of this file, while the include that brings it in
    // stands elsewhere, so the expected error can only come from a line count kept for the
    // included file.
    Write("parts/bad.json", "[{\"name\": \"Bad\",\n \"tag\": \"nobody\"}]\n");
    struct Case
    {
        const char* what;
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"unknown tag", "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [\n{\"name\": \"G\", \"tag\": \"nobody\"}]}]",
         "line 3: \"nobody\" is not one of TagManager's \"tags\""},
        {"tag not a text", "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [\n{\"name\": \"G\", \"tag\": 3}]}]",
         "line 3: \"tag\" must be"},
        {"unknown tag in an included file",
         "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [{\"include\": \"parts/bad.json\"}]}]",
         "parts/bad.json: line 2: \"nobody\" is not one of TagManager's \"tags\""},
        {"prefab not described",
         "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [{\"name\": \"P\", \"components\": [\n"
         "{\"class\": \"BundleTextProbe\", \"fields\": {\"m_Target\": {\"prefab\": \"none\"}}}]}]}]",
         "line 3: \"m_Target\": the description has no prefab \"none\""},
        {"two prefabs at one path",
         "\"prefabs\": [{\"path\": \"p\", \"gameObject\": {\"name\": \"A\"}},\n"
         "{\"path\": \"p\", \"gameObject\": {\"name\": \"B\"}}], \"scenes\": [{\"path\": \"A\"}]",
         "line 3: a second prefab at \"p\""},
        {"missing include", "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [\n{\"include\": \"parts/none.json\"}]}]",
         "line 3: cannot read the included file"},
        {"include with more keys",
         "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [\n{\"include\": \"parts/leaf.json\", \"name\": \"X\"}]}]",
         "line 3: an include is {\"include\": \"file\"} and nothing else"},
        {"a file that includes itself",
         "\"scenes\": [{\"path\": \"A\", \"gameObjects\": [{\"include\": \"parts/self.json\"}]}]",
         "includes nest too deeply"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The tag manager here describes "slot" alone, so "nobody" is unknown, while a description
        // that uses tags at all is otherwise valid.
        const std::string error = Make(std::string("{\"infoPlist\": \"Info.plist\", \"bootConfig\": \"boot.config\",\n"
                                                   "\"managers\": {\"TagManager\": {\"tags\": [\"slot\"]}},") +
                                       c.body + "}");
        EXPECT_TRUE(Has(error, c.message)) << error;
    }
}

// This checks a description kept with the sources and not one written in the test. It picks out
// one or two telling values for each kind of object, so a change to the sample's names, colours or
// sizes has to be repeated here.
TEST_F(BundleTextTest, TheSampleDescriptionWritesItsThreeScenes)
{
    BundleDescription d;
    std::string error;
    // Make is not used because it would copy the text into the temporary folder, away from the
    // files the sample names by relative path. The description is read where it lies, and the
    // bundle still goes to the temporary folder.
    const std::string path = std::string(ORVEX_SAMPLE_DATA_DIR) + "/SampleBundle.json";
    ASSERT_TRUE(ReadBundleDescription(path, d, error)) << error;
    ASSERT_TRUE(ReplaceBundle(m_Dir + "/out", d, error)) << error;
    const std::string level0 = Dump("level0");
    EXPECT_TRUE(Has(level0, "\"label\": \"sample\""));
    EXPECT_TRUE(Has(Dump("level1"), "\"m_Name\": \"Bucket\""));
    // The UI scene comes third, from its own file.
    EXPECT_TRUE(Has(Dump("level2"), "\"m_Name\": \"Reporter\""));
    const std::string assets0 = Dump("sharedassets0.assets");
    EXPECT_TRUE(Has(assets0, "\"m_Name\": \"Chime\""));
    // The crate's material keeps its properties by name.
    EXPECT_TRUE(Has(assets0, "\"m_Name\": \"CrateMaterial\"")) << assets0;
    EXPECT_TRUE(Has(assets0, "\"m_ShaderKeywords\": \"CRATE_RIM\""));
    EXPECT_TRUE(Has(assets0, "\"m_Floats\": [{\"first\": \"_Glossiness\", \"second\": 0.25}]"));
    // 0.8 has no exact form as a 32-bit float, and the nearest one prints as 0.800000012; the same
    // holds for the 0.200000003 of the clear colour below. The 0.25 above is exact.
    EXPECT_TRUE(Has(assets0, "{\"first\": \"_Color\", \"second\": {\"r\": 0.800000012"));
    EXPECT_TRUE(fs::exists(m_Dir + "/out/Data/sharedassets0.resource"));
    // The falling crate's 2D body and both box sizes, and the 2D settings
    // among the global managers.
    EXPECT_TRUE(Has(level0, "\"m_BodyType\": 0, \"m_Simulated\": true")) << level0;
    EXPECT_TRUE(Has(level0, "\"m_Size\": {\"x\": 8, \"y\": 1}"));
    EXPECT_TRUE(Has(level0, "\"m_Size\": {\"x\": 1, \"y\": 1}"));
    EXPECT_TRUE(Has(Dump("globalgamemanagers"), "\"Physics2DSettings\""));
    // The orthographic camera with its clear colour, and the graphics settings.
    EXPECT_TRUE(Has(level0, "\"m_ClearFlags\": 2, \"m_BackGroundColor\": {\"r\": 0.200000003")) << level0;
    EXPECT_TRUE(Has(level0, "\"orthographic\": true")) << level0;
    EXPECT_TRUE(Has(Dump("globalgamemanagers"), "\"GraphicsSettings\""));
    // The beacon's two clips and its controller, whose behaviour list holds
    // the two state tracers.
    const std::string assets = Dump("sharedassets0.assets");
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"BeaconRise\"")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"BeaconSway\""));
    EXPECT_TRUE(Has(assets, "\"label\": \"Rise\""));
    EXPECT_TRUE(Has(assets, "\"second\": \"Rise\"")) << "the controller's name table";
    // The flat-colour materials name their shader among the global managers'
    // assets (the first external file), where the shader's object carries its name.
    const size_t red = assets.find("\"m_Name\": \"RedUnlit\", \"m_Shader\": {\"m_FileID\": 1, \"m_PathID\": ");
    // The searches below start from this position, so a material that is not found has to end the
    // test here.
    ASSERT_NE(red, std::string::npos) << assets;
    // 12 is the length of the text searched for, with its quotes, colon and space, so idAt is the
    // first digit of the id. The id then runs up to the closing brace of the reference.
    const size_t idAt = assets.find("\"m_PathID\": ", red) + 12;
    const std::string shaderObject = "object " + assets.substr(idAt, assets.find('}', idAt) - idAt) + ":";
    const std::string globals = Dump("globalgamemanagers.assets");
    const size_t shaderAt = globals.find(shaderObject);
    ASSERT_NE(shaderAt, std::string::npos) << shaderObject;
    // The search is limited to the one object, from its heading to the next, since another shader
    // in the file might have the name. If it is the last object, the inner find returns npos, the
    // count becomes very large, and substr stops at the end of the text.
    EXPECT_TRUE(Has(globals.substr(shaderAt, globals.find("\nobject ", shaderAt) - shaderAt), "\"Unlit/Color\""));
    // Mesh renderers with their filters, and the game objects on layers 8 and 9.
    EXPECT_TRUE(Has(level0, "\"m_AdditionalVertexStreams\": {\"m_FileID\": 0, \"m_PathID\": 0}")) << level0;
    EXPECT_TRUE(Has(level0, "\"m_Enabled\": false, \"m_CastShadows\""));
    EXPECT_TRUE(Has(level0, "\"m_Layer\": 8, \"m_Name\": \"Left Out\""));
    EXPECT_TRUE(Has(level0, "\"m_Layer\": 9, \"m_Name\": \"Overlay Quad\""));
    // The UI font embeds its file whole, with the family and metrics of its size.
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"UIFont\"")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_ConvertCase\": -2"));
    // The dump shows a byte count in place of the font's data, so this checks the size of the
    // embedded file and not its content.
    EXPECT_TRUE(Has(assets, "\"m_FontData\": \"(759720 bytes)\""));
    EXPECT_TRUE(Has(assets, "\"m_FontNames\": [\"DejaVu Sans\"]"));
    // DejaVu Sans at 16 px: ascender 1901 and descender -483 of 2048 units.
    EXPECT_TRUE(Has(assets, "\"m_Ascent\": 14.8515625, \"m_Descent\": -3.7734375"));
}

// Animation assets: a controller's states, transitions, conditions, clips and
// behaviours are checked by name, each fault reported at its line.
TEST_F(BundleTextTest, AnimationDescriptionsNameTheirFaults)
{
    const std::string head = R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
"assets": [
{"class": "AnimationClip", "name": "Walk", "loopTime": true},
)";
    auto controller = [&](const std::string& body)
    {
        return head + R"({"class": "AnimatorController", "name": "C",
 "fields": {"m_AnimationClips": [{"asset": "Walk"}]},
 "controller": )" +
               body + "}]}]}";
    };
    struct Case
    {
        const char* what;
        // The text is put together at run time, so the case owns it as a std::string; the other
        // two members point to literals.
        std::string text;
        const char* message;
    };
    // A good list of one layer, for the cases whose fault lies elsewhere.
    const std::string layers = R"("layers": [{"name": "Base"}])";
    // Most cases are right but for one name or number. The layer that asks for state machine 1 has
    // only machine 0 to choose from, hence the range "from 0 to 0", and a blending of 2 is one
    // above its limit. In the undeclared-parameter case the state and the condition's mode are
    // good, and in the bad-mode case the parameter is declared, so the two faults stay apart.
    const Case cases[] = {
        {"no layers", controller(R"({"stateMachines": [{"states": [{"name": "A"}]}]})"),
         "line 6: a controller needs its \"layers\""},
        {"unknown state", controller(R"({)" + layers + R"(, "stateMachines": [{"states": [
{"name": "A", "transitions": [{"to": "B"}]}]}]})"),
         "line 7: this state machine has no state \"B\""},
        {"unknown clip", controller(R"({)" + layers + R"(, "stateMachines": [{"states": [
{"name": "A", "clip": "Run"}]}]})"),
         "line 7: \"Run\" is not in the controller's \"m_AnimationClips\""},
        {"undeclared parameter", controller(R"({)" + layers + R"(, "stateMachines": [{"states": [
{"name": "A", "transitions": [{"to": "A", "conditions": [{"mode": "if", "parameter": "go"}]}]}]}]})"),
         "line 7: no parameter named \"go\""},
        {"bad mode",
         controller(R"({"parameters": [{"name": "go", "type": "bool"}], )" + layers +
                    R"(, "stateMachines": [{"states": [
{"name": "A", "transitions": [{"to": "A", "conditions": [{"mode": "sometimes", "parameter": "go"}]}]}]}]})"),
         "line 7: \"sometimes\" is no condition mode"},
        {"layer past the machines", controller(R"({"layers": [{"name": "Base", "stateMachine": 1}],
 "stateMachines": [{"states": [{"name": "A"}]}]})"),
         "line 6: \"stateMachine\" must be a whole number from 0 to 0"},
        {"behaviour not an asset", controller(R"({)" + layers + R"(, "stateMachines": [{"states": [
{"name": "A", "behaviours": ["Nobody"]}]}]})"),
         "line 7: a state's behaviour is the name of a script asset described before it"},
        {"negative duration", controller(R"({)" + layers + R"(, "stateMachines": [{"states": [
{"name": "A", "transitions": [{"to": "A", "duration": -1}]}]}]})"),
         "line 7: a transition's \"duration\" cannot be negative"},
        {"controller on a clip", head + R"({"class": "AnimationClip", "name": "X", "controller": {}}]}]})",
         "line 4: a clip has no \"controller\""},
        {"mask element without a path", controller(R"({"layers": [{"name": "Base", "mask": [{"weight": 1}]}],
 "stateMachines": [{"states": [{"name": "A"}]}]})"),
         "line 6: \"path\" is missing"},
        {"blending past additive", controller(R"({"layers": [{"name": "Base", "blending": 2}],
 "stateMachines": [{"states": [{"name": "A"}]}]})"),
         "line 6: \"blending\" must be a whole number from 0 to 1"},
        {"loop pose not a flag", head + R"({"class": "AnimationClip", "name": "X", "loopPose": 1}]}]})",
         "line 4: \"loopPose\" must be true or false"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Make(c.text);
        EXPECT_TRUE(Has(error, c.message)) << c.what << ": " << error;
        // There is no older bundle in this test, so a refused description must not leave an out
        // folder at all.
        EXPECT_FALSE(fs::exists(m_Dir + "/out")) << c.what;
    }
}

// So does the scripting API exercise's, with its prefab under "props/crate".
TEST_F(BundleTextTest, TheApiExerciseDescriptionIndexesItsCrate)
{
    BundleDescription d;
    std::string error;
    // As with the sample above, the description is read in its own folder, where the files it
    // names by relative path are found.
    ASSERT_TRUE(ReadBundleDescription(std::string(ORVEX_SAMPLE_DATA_DIR) + "/ApiExerciseBundle.json", d, error))
        << error;
    ASSERT_TRUE(ReplaceBundle(m_Dir + "/out", d, error)) << error;
    // The resource has to appear twice: its path in the index among the global managers, and the
    // object itself in the first scene's shared assets.
    EXPECT_TRUE(Has(Dump("globalgamemanagers"), "{\"first\": \"props/crate\""));
    EXPECT_TRUE(Has(Dump("sharedassets0.assets"), "\"m_Name\": \"Crate\""));
}

// Three shapes are written, the quad plain and the other two with compression, and checked by
// counts that follow from their geometry. Two descriptions with a bad shape are refused at the
// end.
TEST_F(BundleTextTest, MeshShapesAreWrittenPlainAndCompressed)
{
    // Three segments are accepted for the disc, the fewest that enclose an area. The sphere has
    // its own lower limit of 4, checked further down.
    const std::string description = R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "scenes": [{"path": "Assets/Scenes/M.orvex", "assets": [
    {"class": "Mesh", "name": "Quad", "shape": {"kind": "quad", "size": 2}},
    {"class": "Mesh", "name": "Disc", "shape": {"kind": "disc", "segments": 3, "compression": 2,
                                               "color": [10, 20, 30, 255]}},
    {"class": "Mesh", "name": "Ball", "shape": {"kind": "sphere", "segments": 4, "compression": 2}}]}]
})";
    ASSERT_EQ(Make(description), "");
    const std::string assets = Dump("sharedassets0.assets");
    // The quad's two triangles (0, 3, 2) and (0, 2, 1), clockwise seen from -Z where its
    // normal points, as little-endian 16-bit indices.
    EXPECT_TRUE(Has(assets, "\"m_Name\": \"Quad\"")) << assets;
    // Each pair of numbers is one index, low byte first: 0,0 is 0, then 3,0 is 3 and 2,0 is 2,
    // which is the first triangle. Six indices make the twelve bytes.
    EXPECT_TRUE(Has(assets, "\"m_IndexBuffer\": [0, 0, 3, 0, 2, 0, 0, 0, 2, 0, 1, 0]")) << assets;
    // The extent is half the size along each side, 2 / 2 = 1, and 0 along z because the quad is
    // flat.
    EXPECT_TRUE(Has(assets, "\"m_Extent\": {\"x\": 1, \"y\": 1, \"z\": 0}")) << "a quad of size 2";
    // The disc: a centre and 3 rim vertices, 3 triangles, stored only in the compressed form.
    EXPECT_TRUE(Has(assets, "\"m_MeshCompression\": 2")) << assets;
    // The compressed form counts single numbers: 3 triangles of 3 indices are 9, and below, 4
    // vertices of 3 coordinates are 12.
    EXPECT_TRUE(Has(assets, "\"m_Triangles\": {\"m_NumItems\": 9")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_Vertices\": {\"m_NumItems\": 12")) << assets;
    // The sphere of 4 slices: 2 rings, (4 + 1) x (2 + 1) = 15 vertices (the
    // seam and the poles repeated), 2 x 4 quads of two triangles each.
    EXPECT_TRUE(Has(assets, "\"m_Triangles\": {\"m_NumItems\": 48")) << assets;
    // 15 vertices of 3 coordinates each are 45.
    EXPECT_TRUE(Has(assets, "\"m_Vertices\": {\"m_NumItems\": 45")) << assets;
    EXPECT_TRUE(Has(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "a",
        "assets": [{"class": "Mesh", "name": "M", "shape": {"kind": "sphere", "segments": 3}}]}]})"),
                    "mesh segments are 4 to 360"));

    EXPECT_TRUE(Has(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "a",
        "assets": [{"class": "Mesh", "name": "M", "shape": {"kind": "torus"}}]}]})"),
                    "unknown mesh shape \"torus\""));
}

TEST_F(BundleTextTest, BuiltinMeshesGoIntoTheEnginesResourceFileAtTheirIds)
{
    // Unlike a scene's mesh, a builtin mesh states its local id itself with "builtin", and it goes
    // into a file shared by the whole bundle and not into a scene's assets.
    const std::string description = R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "builtinMeshes": [
    {"name": "icosphere.fbx", "shape": {"kind": "icosphere", "size": 2}, "builtin": 10211},
    {"name": "pyramid.fbx", "shape": {"kind": "pyramid", "size": 1}, "builtin": 10213}],
  "scenes": [{"path": "Assets/Scenes/M.orvex"}]
})";
    ASSERT_EQ(Make(description), "");
    const std::string resources = Dump("orvex default resources");
    EXPECT_TRUE(Has(resources, "\"m_Name\": \"icosphere.fbx\"")) << resources;
    EXPECT_TRUE(Has(resources, "\"m_Name\": \"pyramid.fbx\"")) << resources;
    // The sphere: 320 faces; its bounds the unit sphere's. The pyramid from
    // its apex at the origin to its base at z = 1: centre (0, 0, 0.5).
    EXPECT_TRUE(Has(resources, "\"m_Center\": {\"x\": 0, \"y\": 0, \"z\": 0.5}")) << resources;
    // A pyramid of size 1 has a base from -1 to 1 in x and y, so its size is half the base's side;
    // the quad in the test above has the same extent from a size of 2. Half the height of 1 gives
    // 0.5 along z.
    EXPECT_TRUE(Has(resources, "\"m_Extent\": {\"x\": 1, \"y\": 1, \"z\": 0.5}")) << resources;
    struct Bad
    {
        const char* entry;
        const char* message;
    };
    // A missing id and a negative one are refused with the same message. The unknown shape has a
    // good id, and the last entry is good but for one key too many.
    const Bad bad[] = {
        {R"({"name": "a.fbx", "shape": {"kind": "icosphere"}})", "positive \"builtin\" id"},
        {R"({"name": "a.fbx", "shape": {"kind": "icosphere"}, "builtin": -3})", "positive \"builtin\" id"},
        {R"({"name": "a.fbx", "shape": {"kind": "torus"}, "builtin": 5})", "unknown mesh shape \"torus\""},
        {R"({"name": "a.fbx", "shape": {"kind": "quad"}, "builtin": 5, "extra": 1})", "a builtin mesh"},
    };
    for (const Bad& b : bad)
        EXPECT_TRUE(Has(Make(std::string(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config",
            "builtinMeshes": [)") +
                             b.entry + R"(], "scenes": [{"path": "a"}]})"),
                        b.message))
            << b.entry;
}

// A texture, a sprite cut from it and an atlas that packs the sprite are described in that order,
// since each names the one before. The refused cases then break one of these links or one of the
// sprite's numbers.
TEST_F(BundleTextTest, SpritesAreCutFromDescribedArtAndPackedIntoAtlases)
{
    const std::string head = R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "S",
"assets": [
{"class": "Texture2D", "name": "Panel", "art": "panel"},
)";
    // The sprite uses 48 x 24 texels of the panel at 48 texels per unit, which makes it 1 x 0.5
    // units. The tag "ui" is on both the sprite and the atlas.
    ASSERT_EQ(Make(head + R"({"class": "Sprite", "name": "P", "sprite": {"texture": "Panel", "pixelsPerUnit": 48,
 "border": [12, 12, 12, 12], "rect": [0, 0, 48, 24], "atlasTags": ["ui"], "key": 7}},
{"class": "SpriteAtlas", "name": "A", "atlas": {"tag": "ui", "sprites": ["P"]}}]}]})"),
              "");
    const std::string assets = Dump("sharedassets0.assets");
    // 48 x 24 texels at 48 per unit, centred: uvTransform offsets 24 and 12.
    EXPECT_TRUE(Has(assets, "\"m_Border\": {\"x\": 12, \"y\": 12, \"z\": 12, \"w\": 12}")) << assets;
    // x and z are the texels per unit, y and w the middle of the rectangle: 48 / 2 = 24 across and
    // 24 / 2 = 12 up. A point at the sprite's centre, (0, 0), thus falls on texel (24, 12).
    EXPECT_TRUE(Has(assets, "\"uvTransform\": {\"x\": 48, \"y\": 24, \"z\": 48, \"w\": 12}")) << assets;
    EXPECT_TRUE(Has(assets, "\"m_AtlasTags\": [\"ui\"]"));
    EXPECT_TRUE(Has(assets, "\"m_Tag\": \"ui\""));
    // The atlas entry: packed and rectangle-packed, at the sprite's place in the page.
    EXPECT_TRUE(Has(assets, "\"atlasRectOffset\": {\"x\": 0, \"y\": 0}"));
    EXPECT_TRUE(Has(assets, "\"settingsRaw\": 3}")) << assets;

    struct Case
    {
        // The text is joined from the head at run time, so the case keeps it in a std::string.
        std::string text;
        const char* message;
    } cases[] = {
        {head + R"({"class": "Sprite", "name": "P", "sprite": {"texture": "Nope"}}]}]})",
         "line 4: a sprite names a \"texture\" described before it"},
        {head + R"({"class": "Sprite", "name": "P", "sprite": {"texture": "Panel", "rect": [40, 0, 16, 16]}}]}]})",
         "line 4: a sprite's \"rect\" lies outside its texture"},
        {head + R"({"class": "Sprite", "name": "P", "sprite": {"texture": "Panel", "pixelsPerUnit": 0}}]}]})",
         "line 4: a sprite's \"pixelsPerUnit\" must be above 0"},
        {head + R"({"class": "SpriteAtlas", "name": "A", "atlas": {"tag": "ui", "sprites": ["Panel"]}}]}]})",
         "line 4: an atlas packs sprites described before it"},
        {head + R"({"class": "Mesh", "name": "M", "sprite": {"texture": "Panel"}}]}]})",
         "only a Sprite takes \"sprite\""},
    };
    // The second Make after the << runs only when the check has failed, so a passing case is built
    // once. In the cases above, the rectangle from 40 with a width of 16 ends at 56, while the one
    // ending at 48 was accepted; and "Panel" in the atlas exists but is a texture and no sprite.
    for (const Case& c : cases)
        EXPECT_NE(Make(c.text).find(c.message), std::string::npos) << c.message << "\n" << Make(c.text);
}

// A procedural package is written from its graph, and a material refers to
// it and to its output texture by name. Read back, the material's texture
// and package resolve, its input keeps its value and the outputs it alters,
// and the package's assembly reads as the graph described.
TEST_F(BundleTextTest, ProceduralMaterialsCarryTheirGraphTexturesAndInputs)
{
    // The numbers of the description belong together: the graph's output 100 is the one the
    // material's input says it alters, and the input's internal identifier 30 is the uid of the
    // graph's own input. The texture's 429496729600 is 100 * 2^32, so it holds the output's uid in
    // its upper 32 bits.
    ASSERT_EQ(Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [
    {"class": "SubstanceArchive", "name": "Tiles_package", "graph": {
       "nodes": [{"op": "gradient", "params": [1, 0, 0, 1, 0, 0, 1, 1, 0]}],
       "outputs": [{"uid": 100, "node": 0, "name": "gradient"}],
       "inputs": [{"uid": 30, "type": 8, "name": "$outputsize", "defaults": [2, 2]}]}},
    {"class": "ProceduralTexture", "name": "Tiles_gradient",
     "fields": {"m_SubstanceTextureUID": 429496729600, "Format": 1, "AlphaSourceIsGrayscale": false}},
    {"class": "ProceduralMaterial", "name": "Tiles", "fields": {
       "m_Textures": [{"asset": "Tiles_gradient"}], "m_SubstancePackage": {"asset": "Tiles_package"},
       "m_LoadingBehavior": 4, "m_PrototypeName": "tiles",
       "m_Inputs": [{"name": "$outputsize", "label": "Size", "group": "", "visibleIf": "", "type": 1,
                     "value": {"scalar[0]": 2, "scalar[1]": 2, "scalar[2]": 0, "scalar[3]": 0, "texture": null,
                               "stringvalue": ""},
                     "internalType": 8, "internalIndex": 0, "internalIdentifier": 30, "componentLabels": [],
                     "minimum": 0, "maximum": 12, "step": 1, "flags": 0, "alteredTexturesUID": [100],
                     "enumValues": []}]}}],
  "gameObjects": []}]})"),
              "");
    CreatePersistentManager();
    const std::string path = m_Dir + "/out/Data/sharedassets0.assets";
    // The assets are numbered in the order described, after the preload table's 1: the package is
    // 2, the texture 3 and the material 4. Only the material is asked for by id; the other two are
    // reached through its references.
    auto* material = dynamic_object_cast<ProceduralMaterial>(
        PPtrToObject(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 4)));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetData().loadingBehavior, 4);
    EXPECT_STREQ(material->GetData().prototypeName.c_str(), "tiles");
    // The count is asserted because the next line takes the first element.
    ASSERT_EQ(material->GetTextures().size(), 1u);
    auto* texture = dynamic_object_cast<ProceduralTexture>(PPtrToObject(material->GetTextures()[0].instanceID));
    ASSERT_NE(texture, nullptr);
    // The graph's uid comes back as 100, from the upper half of the stored 64-bit number.
    EXPECT_EQ(texture->GetOutputRecord().GraphUID(), 100u);
    EXPECT_EQ(texture->GetOutputRecord().format, 1);
    ASSERT_EQ(material->GetData().inputs.size(), 1u);
    const SubstanceInput& input = material->GetData().inputs[0];
    // The second of the four scalars is compared: it was described as 2, while the third and
    // fourth are 0, so values that had moved along by one or two would be noticed.
    EXPECT_EQ(input.value.scalar[1], 2.0f);
    EXPECT_TRUE(input.alteredTexturesUID.Contains(100));
    auto* package = dynamic_object_cast<SubstanceArchive>(PPtrToObject(material->GetPackageID()));
    ASSERT_NE(package, nullptr);
    proceduralkit::Graph graph;
    // The package does not store the description's text but an assembly built from it. Reading
    // that with the kit's own reader shows that the bytes are well formed before the graph's
    // contents are compared.
    ASSERT_EQ(proceduralkit::ReadAssembly(package->GetAssembly().data(), package->GetAssembly().size(), graph),
              proceduralkit::kOk);
    ASSERT_EQ(graph.outputs.size(), 1u);
    EXPECT_EQ(graph.outputs[0].identifier, "gradient");
    EXPECT_EQ(graph.inputs[0].defaults[1], 2.0f);
    // The objects loaded through the manager are destroyed first and the manager after them. The
    // casts are needed because the braces must hold pointers of a single type.
    for (Object* o : {static_cast<Object*>(material), static_cast<Object*>(texture), static_cast<Object*>(package)})
        Object::DestroyObject(o);
    DestroyPersistentManager();
}

// Each case is the "graph" of an otherwise good archive. The last check leaves the loop because
// its fault is the asset's class and not the graph.
TEST_F(BundleTextTest, ProceduralGraphDescriptionsNameTheirFaults)
{
    struct Case
    {
        const char* graph;
        const char* message;
    };
    // The second case has one node and takes its inputs from nodes 3 and 4, so each entry is
    // readable but the graph as a whole is not. The third shows that 0 is no uid for an output.
    const Case cases[] = {
        {R"({"nodes": [{"op": "swirl"}]})", "no node operation is named \"swirl\""},
        {R"({"nodes": [{"op": "blend", "inputs": [3, 4], "params": [0.5]}]})", "the graph does not hold together"},
        {R"({"outputs": [{"uid": 0, "node": 0, "name": "x"}]})", "an output's \"uid\" must be a whole number"},
        {R"({"edges": []})", "\"graph\" has no entry \"edges\""},
    };
    for (const Case& c : cases)
    {
        const std::string error =
            Make(std::string(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A", )") +
                 R"("assets": [{"class": "SubstanceArchive", "name": "P", "graph": )" + c.graph +
                 R"(}], "gameObjects": []}]})");
        EXPECT_TRUE(Has(error, c.message)) << error;
    }
    // The graph is empty, and still the message is about the class that carries it.
    const std::string error = Make(R"({"infoPlist": "Info.plist", "bootConfig": "boot.config", "scenes": [{"path": "A",
  "assets": [{"class": "Texture2D", "name": "P", "graph": {}}], "gameObjects": []}]})");
    EXPECT_TRUE(Has(error, "only a \"SubstanceArchive\" asset takes \"graph\"")) << error;
}
} // namespace
