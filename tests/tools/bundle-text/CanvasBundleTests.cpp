// Canvases, canvas renderers and canvas groups in a bundle description: the
// data builder writes their stored fields and the dumper prints them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "tools/datadump/SerializedFileDump.h"
#include "tools/datagen/BundleText.h"

namespace
{
namespace fs = std::filesystem;

TEST(CanvasBundle, CanvasAndRendererFieldsAreWrittenAndPrinted)
{
    // Linked units register themselves with the engine's class registration.
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    ASSERT_EQ(TypeRegistry::FindByClassID(UI::Canvas::kClassID), &UI::Canvas::s_TypeRecord);
    // The dumper reads through the engine's file layer.
    CreateVirtualFileSystem();
    CreateAsyncReadManager();

    std::string pattern = (fs::temp_directory_path() / "orvex-canvas-bundle-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/Info.plist") << "<plist><dict/></plist>\n";
    std::ofstream(dir + "/boot.config") << "";
    std::ofstream(dir + "/bundle.json") << R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "scenes": [{"path": "A", "gameObjects": [
    {"name": "Menu", "components": [{"class": "Canvas", "fields": {
      "m_RenderMode": 0, "m_PlaneDistance": 40, "m_PixelPerfect": true, "m_AdditionalShaderChannelsFlag": 9,
      "m_SortingOrder": -2, "m_TargetDisplay": 1}}],
     "children": [{"name": "Button", "components": [{"class": "CanvasRenderer"}]}]}]}]
})";
    BundleDescription description;
    std::string error;
    ASSERT_TRUE(ReadBundleDescription(dir + "/bundle.json", description, error)) << error;
    ASSERT_TRUE(ReplaceBundle(dir + "/out", description, error)) << error;
    std::string level;
    ASSERT_TRUE(DumpSerializedFile((dir + "/out/Data/level0").c_str(), level)) << level;
    // Fields the description leaves out keep their defaults: receives events,
    // no overrides, bucket size 0, layer 0; the renderer stores its game object only.
    EXPECT_NE(level.find("object 5: {\"m_GameObject\": {\"m_FileID\": 0, \"m_PathID\": 1}, \"m_Enabled\": 1, "
                         "\"m_RenderMode\": 0, \"m_Camera\": {\"m_FileID\": 0, \"m_PathID\": 0}, "
                         "\"m_PlaneDistance\": 40, \"m_PixelPerfect\": true, \"m_ReceivesEvents\": true, "
                         "\"m_OverrideSorting\": false, \"m_OverridePixelPerfect\": false, "
                         "\"m_SortingBucketNormalizedSize\": 0, \"m_AdditionalShaderChannelsFlag\": 9, "
                         "\"m_SortingLayerID\": 0, \"m_SortingOrder\": -2, \"m_TargetDisplay\": 1}"),
              std::string::npos)
        << level;
    // Game objects and their transforms come first: Menu 1 (transform 2),
    // Button 3 (transform 4); then the canvas 5 and the renderer 6.
    EXPECT_NE(level.find("object 6: {\"m_GameObject\": {\"m_FileID\": 0, \"m_PathID\": 3}}"), std::string::npos)
        << level;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(CanvasBundle, CanvasGroupFieldsAreWrittenAndPrinted)
{
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    std::string pattern = (fs::temp_directory_path() / "orvex-canvas-group-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/Info.plist") << "<plist><dict/></plist>\n";
    std::ofstream(dir + "/boot.config") << "";
    std::ofstream(dir + "/bundle.json") << R"({
  "infoPlist": "Info.plist", "bootConfig": "boot.config",
  "scenes": [{"path": "A", "gameObjects": [
    {"name": "Faded", "components": [{"class": "CanvasGroup", "fields": {"m_Alpha": 0.25, "m_Interactable": false}}]}]}]
})";
    BundleDescription description;
    std::string error;
    ASSERT_TRUE(ReadBundleDescription(dir + "/bundle.json", description, error)) << error;
    ASSERT_TRUE(ReplaceBundle(dir + "/out", description, error)) << error;
    std::string level;
    ASSERT_TRUE(DumpSerializedFile((dir + "/out/Data/level0").c_str(), level)) << level;
    // The game object 1 and its transform 2, then the group; the flags the
    // description leaves out keep their defaults.
    EXPECT_NE(level.find("object 3: {\"m_GameObject\": {\"m_FileID\": 0, \"m_PathID\": 1}, \"m_Enabled\": 1, "
                         "\"m_Alpha\": 0.25, \"m_Interactable\": false, \"m_BlocksRaycasts\": true, "
                         "\"m_IgnoreParentGroups\": false}"),
              std::string::npos)
        << level;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
} // namespace
