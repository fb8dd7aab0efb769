// The guide's markers as the game scene places them: for each guided state
// of the menu bar, the marker it shows points at the very button the state
// leaves open and the guide page names (the shop, the roster, the task
// list, the collapse arrow, the battle view): an arrow sprite standing on
// the button or just above it, over no other button, taking no taps.
// Read from the scene files themselves, laid out in the 1334 x 750 canvas
// both the menu bar's layer and the field's windows fill.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BuildTreePath.h"

namespace
{
struct Box
{
    float x = 0, y = 0, w = 0, h = 0;
    bool found = false;
};

struct SceneObject
{
    Box box;
    std::vector<std::string> methods; // the ButtonAction methods it calls
    std::string sprite;               // its image's source sprite
    bool takesTaps = true;
};

rapidjson::Document ReadScene(const std::string& relative)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/" + relative);
    std::stringstream all;
    all << in.rdbuf();
    rapidjson::Document d;
    d.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(all.str().c_str());
    EXPECT_FALSE(d.HasParseError()) << relative;
    return d;
}

float Num(const rapidjson::Value& a, int i)
{
    return a.IsArray() && int(a.Size()) > i && a[i].IsNumber() ? a[i].GetFloat() : 0.0f;
}

// Finds the object by name below `v`; every rectangle on the way is
// anchored at its parent's lower left corner with its pivot there, so an
// object's place is the sum of its and its ancestors' anchored positions.
bool Find(const rapidjson::Value& v, const std::string& name, float ox, float oy, SceneObject* out)
{
    if (v.IsArray())
    {
        for (const rapidjson::Value& c : v.GetArray())
            if (Find(c, name, ox, oy, out))
                return true;
        return false;
    }
    if (!v.IsObject())
        return false;
    float x = ox, y = oy, w = 0, h = 0;
    if (v.HasMember("rect") && v["rect"].IsObject())
    {
        const rapidjson::Value& r = v["rect"];
        if (r.HasMember("anchoredPosition"))
            x += Num(r["anchoredPosition"], 0), y += Num(r["anchoredPosition"], 1);
        if (r.HasMember("sizeDelta"))
            w = Num(r["sizeDelta"], 0), h = Num(r["sizeDelta"], 1);
    }
    if (v.HasMember("name") && v["name"].IsString() && name == v["name"].GetString())
    {
        out->box = {x, y, w, h, true};
        if (v.HasMember("components") && v["components"].IsArray())
            for (const rapidjson::Value& c : v["components"].GetArray())
            {
                if (!c.IsObject() || !c.HasMember("fields") || !c["fields"].IsObject())
                    continue;
                const rapidjson::Value& f = c["fields"];
                if (f.HasMember("method") && f["method"].IsString())
                    out->methods.push_back(f["method"].GetString());
                if (f.HasMember("sourceSprite") && f["sourceSprite"].IsObject() && f["sourceSprite"].HasMember("asset"))
                    out->sprite = f["sourceSprite"]["asset"].GetString();
                if (f.HasMember("receivesRaycasts") && f["receivesRaycasts"].IsBool())
                    out->takesTaps = f["receivesRaycasts"].GetBool();
            }
        return true;
    }
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
        if ((m->value.IsArray() || m->value.IsObject()) && std::string(m->name.GetString()) != "components")
            if (Find(m->value, name, x, y, out))
                return true;
    return false;
}

SceneObject Object(const rapidjson::Document& d, const std::string& name)
{
    SceneObject o;
    Find(d, name, 0, 0, &o);
    EXPECT_TRUE(o.box.found) << name;
    return o;
}

// The window stack's menu buttons, by entry.
std::vector<std::string> MenuButtonEntries(const rapidjson::Document& d)
{
    std::vector<std::string> names;
    SceneObject stack;
    Find(d, "Window Stack", 0, 0, &stack);
    std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& v)
    {
        if (v.IsObject())
        {
            if (v.HasMember("menuButtons") && v["menuButtons"].IsArray() && names.empty())
                for (const rapidjson::Value& n : v["menuButtons"].GetArray())
                    names.push_back(n.IsString() ? n.GetString() : "");
            for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
                walk(m->value);
        }
        else if (v.IsArray())
            for (const rapidjson::Value& c : v.GetArray())
                walk(c);
    };
    walk(d);
    return names;
}

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(GuideMarkers, EachGuidedStatesMarkerPointsAtTheButtonItLeavesOpen)
{
    const rapidjson::Document game = ReadScene("Game.json");
    const rapidjson::Document windows = ReadScene("field/Windows.json");
    const std::vector<std::string> entries = MenuButtonEntries(game);
    ASSERT_EQ(entries.size(), 7u);
    std::vector<SceneObject> bar;
    for (int i = 0; i < 7; ++i)
        bar.push_back(Object(game, "Menu Button " + std::to_string(i)));
    bar.push_back(Object(windows, "Collapse Button"));

    // The guided state, the menu entry it makes interactable (-1: the
    // collapse arrow, which no state locks), the marker it shows and what
    // the button does, as the guide's page for that state asks.
    struct Case
    {
        int mode, entry, marker;
        const char* method;
    } cases[] = {{0, 4, 1, "OpenShop"},
                 {1, 2, 4, "OpenRoster"},
                 {3, 5, 2, "ShowFirstCategory"},
                 {4, -1, 5, "ToggleMenuCollapse"},
                 {7, 6, 6, "OpenBattleView"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const SceneObject target = c.entry < 0 ? bar.back() : Object(game, entries[size_t(c.entry)]);
        EXPECT_TRUE(Has(target.methods, c.method)) << (c.entry < 0 ? "Collapse Button" : entries[size_t(c.entry)]);
        const SceneObject marker = Object(game, "Guide Marker " + std::to_string(c.marker));
        EXPECT_EQ(marker.sprite, "ui:balloon/next");
        EXPECT_FALSE(marker.takesTaps);
        const Box& m = marker.box;
        const Box& t = target.box;
        const float cx = m.x + m.w / 2;
        // Over the button's width, its foot on the button or at most 12
        // units above its top.
        EXPECT_GE(cx, t.x);
        EXPECT_LE(cx, t.x + t.w);
        EXPECT_GE(m.y, t.y);
        EXPECT_LE(m.y, t.y + t.h + 12);
        // Over no other button of the bar.
        for (const SceneObject& other : bar)
        {
            if (other.box.x == t.x && other.box.y == t.y)
                continue;
            const Box& o = other.box;
            const bool overlaps = m.x < o.x + o.w && o.x < m.x + m.w && m.y < o.y + o.h && o.y < m.y + m.h;
            EXPECT_FALSE(overlaps) << "lies over the button at " << o.x << ", " << o.y;
        }
    }
}
} // namespace

// Every button of the menu bar that opens a window first closes the windows
// open before it, so the window it opens is never drawn under an older one.
TEST(GuideMarkers, EveryWindowButtonClosesTheOpenWindowsFirst)
{
    const rapidjson::Document game = ReadScene("Game.json");
    const std::vector<std::string> entries = MenuButtonEntries(game);
    std::vector<std::string> openers;
    for (const std::string& name : entries)
    {
        const SceneObject button = Object(game, name);
        for (const char* m : {"ShowFirstCategory", "OpenRoster", "OpenCatalogue", "OpenShop", "ShowExtraPanelC"})
            if (Has(button.methods, m))
            {
                openers.push_back(m);
                ASSERT_FALSE(button.methods.empty());
                EXPECT_EQ(button.methods.front(), "CloseMenuWindows") << name;
            }
    }
    std::sort(openers.begin(), openers.end());
    EXPECT_EQ(openers, (std::vector<std::string>{"OpenCatalogue", "OpenRoster", "OpenShop", "ShowExtraPanelC",
                                                 "ShowFirstCategory"}));
}
