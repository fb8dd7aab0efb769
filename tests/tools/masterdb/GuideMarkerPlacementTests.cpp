// The guide's markers as the game scene places them: for each guided state
// of the menu bar, the marker it shows points at the very button the state
// leaves open and the guide page names (the shop, the roster, the task
// list, the collapse arrow, the battle view): an arrow sprite standing on
// the button or just above it, over no other button, taking no taps.
// Read from the scene files themselves, laid out in the 1334 x 750 canvas
// both the menu bar's layer and the field's windows fill. The band's
// buttons against the speed panel, the money box's ground and unit, and the
// fourth stat's one word in the lists and the result panel, read likewise.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tools/masterdb/MasterDatabase.h"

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
    float alpha = -1; // its image's or text's tint alpha (-1: no tint)
    std::string text; // its text's own words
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
                if (f.HasMember("tintColor") && f["tintColor"].IsObject() && f["tintColor"].HasMember("a") &&
                    f["tintColor"]["a"].IsNumber())
                    out->alpha = f["tintColor"]["a"].GetFloat();
                if (f.HasMember("text") && f["text"].IsString())
                    out->text = f["text"].GetString();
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

// The speed panel (the HUD, over every canvas) lies over none of the guide
// band's arrows or its close, wherever the band stands: it once stood at
// (340, 692) on the band's own row, over the back arrow from the yard's
// first seconds. The band's places, bottom left of its 600 x 120 box: x 340
// (440 while a workshop's window is up) along the top at y 630, and at
// x 340 low over the log box (y 58) or at the very foot (y 0). Its buttons,
// from its corner: back (8, 40) 56 x 40, on (536, 8) 56 x 40, close
// (548, 76) 44 x 36; so along the top in the yard the back arrow covers
// x 348 to 404, y 670 to 710.
TEST(GuideBand, TheSpeedPanelLiesOverNoneOfTheBandsButtonsWhereverTheBandStands)
{
    const rapidjson::Document game = ReadScene("Game.json");
    const rapidjson::Document band = ReadScene("stage/GuideWindow.json");
    const Box window = Object(game, "Guide Window").box;
    EXPECT_EQ(window.x, 340.0f) << "the yard's place of the band";
    EXPECT_EQ(window.y, 630.0f);
    EXPECT_EQ(window.w, 600.0f);
    EXPECT_EQ(window.h, 120.0f);
    const Box speed = Object(game, "Speed Panel").box;
    ASSERT_GT(speed.w, 0.0f);
    ASSERT_GT(speed.h, 0.0f);
    const struct
    {
        float x, y;
    } places[] = {{340, 630}, {440, 630}, {340, 58}, {340, 0}};
    const struct
    {
        const char* name;
        float x, y, w, h; // by hand, from the band's corner
    } buttons[] = {{"Guide Previous", 8, 40, 56, 40}, {"Guide Next", 536, 8, 56, 40}, {"Guide Close", 548, 76, 44, 36}};
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(b.name);
        const Box own = Object(band, b.name).box;
        EXPECT_EQ(own.x, b.x);
        EXPECT_EQ(own.y, b.y);
        EXPECT_EQ(own.w, b.w);
        EXPECT_EQ(own.h, b.h);
        for (const auto& p : places)
        {
            const float x = p.x + own.x, y = p.y + own.y;
            const bool overlaps =
                x < speed.x + speed.w && speed.x < x + own.w && y < speed.y + speed.h && speed.y < y + own.h;
            EXPECT_FALSE(overlaps) << "the band at " << p.x << ", " << p.y << ": the speed panel (" << speed.x << ", "
                                   << speed.y << ", " << speed.w << " x " << speed.h << ") covers it";
        }
    }
}

// The money box's ground is opaque, so the yard never shows through the
// amount, and the box ends in its unit "G": the amount's box (16 to 244
// from the box's left) and the unit's (248 to 288) inside the box's 300.
TEST(MoneyBox, ItsGroundIsOpaqueAndItsUnitStandsAfterTheAmountInsideIt)
{
    const rapidjson::Document game = ReadScene("Game.json");
    const SceneObject box = Object(game, "Money Box");
    EXPECT_EQ(box.alpha, 1.0f);
    const SceneObject amount = Object(game, "Money");
    const SceneObject unit = Object(game, "Money Unit");
    EXPECT_EQ(unit.text, "G");
    EXPECT_EQ(unit.alpha, 1.0f);
    // The children's boxes are placed from the box's corner.
    EXPECT_GE(amount.box.x, box.box.x);
    EXPECT_LE(amount.box.x + amount.box.w, unit.box.x) << "the amount runs under its unit";
    EXPECT_LE(unit.box.x + unit.box.w, box.box.x + box.box.w) << "the unit runs out of the box";
    EXPECT_LE(unit.box.y + unit.box.h, box.box.y + box.box.h);
    EXPECT_GE(unit.box.y, box.box.y);
}

namespace
{
const rapidjson::Value* Node(const rapidjson::Value& v, const std::string& name)
{
    if (v.IsArray())
    {
        for (const rapidjson::Value& c : v.GetArray())
            if (const rapidjson::Value* found = Node(c, name))
                return found;
        return nullptr;
    }
    if (!v.IsObject())
        return nullptr;
    if (v.HasMember("name") && v["name"].IsString() && name == v["name"].GetString() && v.HasMember("components"))
        return &v;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
        if (m->value.IsArray() || m->value.IsObject())
            if (const rapidjson::Value* found = Node(m->value, name))
                return found;
    return nullptr;
}

const std::vector<std::string>* TextRow(const masterdb::Table& texts, int id)
{
    for (const std::vector<std::string>& r : texts.rows)
        if (!r.empty() && r[0] == std::to_string(id))
            return &r;
    return nullptr;
}

// The words an object shows in the four languages: a language label's own
// four, or its row of the text table; a text button's row.
std::vector<std::string> ShownWords(const rapidjson::Value& object, const masterdb::Table& texts)
{
    for (const rapidjson::Value& c : object["components"].GetArray())
    {
        if (!c.IsObject() || !c.HasMember("script") || !c.HasMember("fields"))
            continue;
        const std::string script = c["script"].GetString();
        const rapidjson::Value& f = c["fields"];
        const bool fromTable =
            (script == "LanguageLabel" && f.HasMember("fromTextTable") && f["fromTextTable"].GetBool()) ||
            script == "UITextButton";
        if (fromTable && f.HasMember("textId"))
        {
            const std::vector<std::string>* row = TextRow(texts, f["textId"].GetInt());
            if (row == nullptr || row->size() < 5)
                return {};
            return {(*row)[1], (*row)[2], (*row)[3], (*row)[4]};
        }
        if (script == "LanguageLabel")
        {
            std::vector<std::string> words;
            for (const char* language : {"english", "french", "german", "spanish"})
                words.push_back(f.HasMember(language) ? f[language].GetString() : "");
            return words;
        }
    }
    return {};
}
} // namespace

// The fourth stat is one word wherever a player reads its name: the members
// list's header, the member status's stat row and a run's result panel (the
// list and the status once read "Toughness" over the value the result
// panel and the pieces' lines call "Guard"), in each language; and the
// pieces' lines that name it (the guard value, the refined guard and the
// training rate, text 11's fifth line) carry that word.
TEST(StatWords, TheFourthStatIsOneWordInTheListTheStatusAndTheResultInEveryLanguage)
{
    const std::vector<std::string> word = {"Guard", "Garde", "Schutz", "Guardia"}; // text 318
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    const masterdb::Table* texts = nullptr;
    for (const masterdb::Table& t : tables)
        if (t.name == "texts")
            texts = &t;
    ASSERT_NE(texts, nullptr);
    const rapidjson::Document lists = ReadScene("lists/Lists.json");
    const rapidjson::Document battle = ReadScene("battle/BattleView.json");
    const struct
    {
        const rapidjson::Document* scene;
        const char* name;
    } places[] = {{&lists, "Roster Tab 4 Label"}, {&lists, "Status Stat Name 4"}, {&battle, "Result Stat 4"}};
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.name);
        const rapidjson::Value* object = Node(*p.scene, p.name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(ShownWords(*object, *texts), word);
        // What the text shows before its label is set up: the English word
        // or nothing.
        SceneObject shown;
        Find(*p.scene, p.name, 0, 0, &shown);
        EXPECT_TRUE(shown.text.empty() || shown.text == word[0]) << shown.text;
    }
    // The lines that name the stat, by hand from the text table:
    // "Guard value", "Valeur de garde", "Schutzwert", "Valor de guardia";
    // "Refined guard", "Garde raffinée", "Veredelter Schutz", "Guardia
    // refinada"; "Guard training rate", "Taux d'entraînement de Garde",
    // "Trainingsrate Schutz", "Tasa de entrenamiento de Guardia".
    auto lower = [](std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        return s;
    };
    for (int id : {323, 343, 11})
    {
        const std::vector<std::string>* row = TextRow(*texts, id);
        ASSERT_NE(row, nullptr) << id;
        for (size_t language = 0; language < 4; ++language)
        {
            std::string line = (*row)[language + 1];
            if (id == 11)
            {
                // One line a stat, parted by "|": the fifth is the guard's.
                for (int part = 0; part < 4; ++part)
                    line = line.substr(line.find('|') + 1);
                line = line.substr(0, line.find('|'));
            }
            EXPECT_NE(lower(line).find(lower(word[language])), std::string::npos) << id << ": " << line;
        }
    }
}
