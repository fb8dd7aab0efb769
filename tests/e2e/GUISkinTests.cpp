// The default GUI skin as the player loads it from the engine's resource
// file: a script reading GUI.skin sees the stored styles; a missing skin, or
// one whose script does not load, is reported once and the built-in styles
// stand in (label, button and box; the other controls draw as buttons).
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Description(const std::string& skin)
{
    return R"({
  "infoPlist": ")" +
           std::string(ORVEX_DATA_DIR) + R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) +
           R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll",
                                                   "OrvexEngine.IMGUIModule.dll"],
                               "m_AssemblyTypes": [0, 0, 0, 0]}},
  "scripts": [{"name": "SkinProbe", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts", "class": "SkinProbe"}],
  "builtinTextures": [{"name": "GameSkin/button.png", "art": "gui-box", "builtin": 11006}],)" +
           skin + R"(
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [
      {"name": "Camera", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 5}}]},
      {"name": "Probe", "components": [{"script": "SkinProbe"}]}
  ]}]
})";
}

std::string SkinObject(const char* className)
{
    return std::string(R"(
  "builtinScriptObjects": [{"name": "GameSkin/GameSkin.guiskin", "builtin": 11000,
    "script": {"builtin": 12001, "assembly": "OrvexEngine.IMGUIModule.dll", "namespace": "OrvexEngine", "class": ")") +
           className + R"("},
    "fields": {
      "m_button": {"m_Name": "fixture button", "m_Normal": {"m_Background": {"builtin": 11006}},
                   "m_Padding": {"m_Left": 7}, "m_FixedHeight": 21},
      "m_verticalSlider": {"m_Name": "fixture slider", "m_StretchHeight": true}
    }}],)";
}

std::string RunProbe(const std::string& skin, const char* name)
{
    const std::string bundle = MakeTempDir(std::string(name) + "-bundle");
    FixtureOptions options;
    options.description = Description(skin);
    const std::string error = WriteFixtureBundle(bundle, options);
    EXPECT_EQ(error, "");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir(std::string(name) + "-home"), "--headless",
                               "--frames=4", "--capture=" + MakeTempDir(std::string(name) + "-capture")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return run.out + run.err;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
} // namespace

TEST(GUISkin, AScriptReadsTheStoredStylesOfTheDefaultSkin)
{
    const std::string out = RunProbe(SkinObject("GUISkin"), "skin-stored");
    const char* const expected[] = {
        // Set in the description.
        ("skin probe: button name=fixture button background=GameSkin/button.png padding=7 fixedHeight=21 "
         "stretchHeight=0\n"),
        "skin probe: verticalSlider name=fixture slider background=none padding=0 fixedHeight=0 stretchHeight=1\n",
        // Left out: stored with a new style's values (empty name, no
        // background, no padding, not stretching vertically).
        "skin probe: label name= background=none padding=0 fixedHeight=0 stretchHeight=0\n",
        "skin probe: scrollView name= background=none padding=0 fixedHeight=0 stretchHeight=0\n",
        // The description gives no custom styles: the one empty slot a new
        // skin's constructor makes is stored.
        "skin probe: customStyles=1\n",
    };
    for (const char* line : expected)
        EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    EXPECT_EQ(Count(out, "skin probe:"), 21u) << out; // twenty styles and the custom slots
    EXPECT_EQ(out.find("missing"), std::string::npos) << out;
    EXPECT_EQ(out.find("default GUI skin"), std::string::npos) << out;
}

TEST(GUISkin, AMissingOrDamagedSkinIsReportedOnceAndTheBuiltInStylesStandIn)
{
    struct Case
    {
        const char* what;
        std::string skin;
        const char* message;
    };
    const Case cases[] = {
        {"missing", "", "Couldn't load the default GUI skin"},
        {"its script's class does not exist", SkinObject("NoSuchSkin"),
         "The default GUI skin has no skin script instance"},
    };
    for (const Case& c : cases)
    {
        const std::string out = RunProbe(c.skin, c.skin.empty() ? "skin-missing" : "skin-damaged");
        EXPECT_EQ(Count(out, c.message), 1u) << c.what << ":\n" << out;
        for (const char* line : {"skin probe: label name=label background=none padding=3",
                                 "skin probe: button name=button background=OrvexGUIBox padding=4",
                                 "skin probe: box name=box background=OrvexGUIBox padding=4",
                                 "skin probe: toggle name=button ", "skin probe: customStyles=1"})
            EXPECT_NE(out.find(line), std::string::npos) << c.what << ": " << line << " in:\n" << out;
    }
}
