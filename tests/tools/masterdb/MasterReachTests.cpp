// What a player can reach after the guided start, read from the generated
// tables: the great task (entry 2) opens the late-night stage, whose foes
// hit hard, so its reward also teaches a piece that trains HP, made at the
// workbench (the one workshop of the guided start) from materials the
// morning fields (area 0) drop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tools/masterdb/MasterDatabase.h"

namespace
{
struct Tables
{
    std::vector<masterdb::Table> all;
    Tables()
    {
        std::string error;
        EXPECT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", all, error)) << error;
    }
    const masterdb::Table& Find(const std::string& name) const
    {
        for (const masterdb::Table& t : all)
            if (t.name == name)
                return t;
        ADD_FAILURE() << "no table " << name;
        return all.front();
    }
    std::string Cell(const std::string& table, int id, const std::string& column) const
    {
        const masterdb::Table& t = Find(table);
        size_t c = 0;
        while (c < t.columns.size() && t.columns[c] != column)
            ++c;
        EXPECT_LT(c, t.columns.size()) << table << " has no column " << column;
        for (const std::vector<std::string>& r : t.rows)
            if (!r.empty() && r[0] == std::to_string(id) && c < r.size())
                return r[c];
        ADD_FAILURE() << table << " has no row " << id;
        return "";
    }
};

// The "@"-joined tokens of a reward.
std::vector<std::string> Tokens(const std::string& reward)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= reward.size())
    {
        const size_t at = reward.find('@', from);
        out.push_back(reward.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    return out;
}
} // namespace

TEST(MasterReach, TheGreatTaskTeachesAnHpPieceTheWorkbenchMakesFromMorningFinds)
{
    const Tables t;
    const std::vector<std::string> reward = Tokens(t.Cell("entries", 2, "reward"));
    // It still opens the late-night stage (area 32) and pays its materials.
    EXPECT_NE(std::find(reward.begin(), reward.end(), "A32"), reward.end());
    // Kind 810, the charm: made at the workbench (category 2), trains stat 0
    // (HP), from 3 of material 12 and 3 of material 7.
    EXPECT_NE(std::find(reward.begin(), reward.end(), "R810"), reward.end());
    EXPECT_EQ(t.Cell("items", 810, "category"), "2");
    EXPECT_EQ(t.Cell("items", 810, "boost"), "0");
    EXPECT_EQ(t.Cell("items", 810, "material1"), "12");
    EXPECT_EQ(t.Cell("items", 810, "material2"), "7");
    EXPECT_EQ(t.Cell("items", 810, "material3"), "");
    // Area 0's fourteen finds are kinds 1 to 14: both materials are there.
    std::vector<std::string> finds;
    for (int k = 0; k < 14; ++k)
        finds.push_back(t.Cell("areas", 0, "kind" + std::to_string(k)));
    for (const char* m : {"12", "7"})
        EXPECT_NE(std::find(finds.begin(), finds.end(), m), finds.end()) << m;
}

// The story task of a forge raised past its first level (entry 10) pays
// 100,000 G, back a good part of that level's price, and its window says
// what the town gives (text 271), not a coin.
TEST(MasterReach, TheRaisedForgesStoryTaskPaysAWorkshopsThanks)
{
    const Tables t;
    EXPECT_EQ(t.Cell("entries", 10, "requirement"), "Z5");
    EXPECT_EQ(t.Cell("entries", 10, "reward"), "C100000");
    EXPECT_EQ(t.Cell("texts", 271, "text_en"),
              "The town counts on your workshop now; here is its thanks for the forge.");
    EXPECT_EQ(t.Cell("texts", 271, "text_de"),
              "Die Stadt zählt jetzt auf deine Werkstatt; hier ist ihr Dank für die Schmiede.");
}

// The road to that story task after the great task (which opens it, E10):
// the forge from the shop (offer 1, 40,000 G), then its second level from
// the forge's own Upgrade (row 1100 + 2 + 4 x 1, "Forge II": 150,000 G and
// Wyrond Ore (15) x 2 and Ulmald Ore (14) x 3), 190,000 G in all, about a
// quarter of what the guided bags leave on the average after the great task. Wyrond Ore the
// gathering bench makes once the first news (task 5, opened by task 0)
// teaches it; both ores lie among the finds of the first field's day (area
// 1, kinds 4 to 17), and Ulmald Ore among the morning's (area 0, 1 to 14).
TEST(MasterReach, TheRaisedForgesRoadIsOpenAfterTheGreatTask)
{
    const Tables t;
    EXPECT_EQ(t.Cell("entries", 2, "opens"), "E10");
    EXPECT_EQ(t.Cell("offers", 1, "price"), "40000");
    EXPECT_EQ(t.Cell("items", 1106, "name_en"), "Forge II");
    EXPECT_EQ(t.Cell("items", 1106, "price"), "150000");
    const struct
    {
        const char *material, *count, *kind;
    } needs[] = {{"material1", "count1", "15"}, {"material2", "count2", "14"}};
    EXPECT_EQ(t.Cell("items", 1106, "count1"), "2");
    EXPECT_EQ(t.Cell("items", 1106, "count2"), "3");
    for (const auto& n : needs)
        EXPECT_EQ(t.Cell("items", 1106, n.material), n.kind);
    const std::vector<std::string> teaches = Tokens(t.Cell("entries", 5, "reward"));
    EXPECT_NE(std::find(teaches.begin(), teaches.end(), "R15"), teaches.end());
    const std::vector<std::string> opened = Tokens(t.Cell("entries", 0, "opens"));
    EXPECT_NE(std::find(opened.begin(), opened.end(), "E5"), opened.end());
    auto finds = [&](int area)
    {
        std::vector<std::string> out;
        for (int k = 0; k < 14; ++k)
            out.push_back(t.Cell("areas", area, "kind" + std::to_string(k)));
        return out;
    };
    const std::vector<std::string> day = finds(1), morning = finds(0);
    for (const char* kind : {"14", "15"})
        EXPECT_NE(std::find(day.begin(), day.end(), kind), day.end()) << kind;
    EXPECT_NE(std::find(morning.begin(), morning.end(), "14"), morning.end());
}

// The technique window's title (text 56) says what the window holds.
TEST(MasterReach, TheTechniqueWindowIsTitledByWhatItHolds)
{
    const Tables t;
    const char* titles[][2] = {
        {"text_en", "Techniques"}, {"text_fr", "Techniques"}, {"text_de", "Techniken"}, {"text_es", "Técnicas"}};
    for (const auto& c : titles)
        EXPECT_EQ(t.Cell("texts", 56, c[0]), c[1]);
}

// Ores and herbs are not made in the workshop: their descriptions say the
// gathering bench brings them in (kinds 1-59 ores, 60-119 herbs).
TEST(MasterReach, OresAndHerbsSayWhereTheyComeFrom)
{
    const Tables t;
    const struct
    {
        int id;
        const char* column;
        const char* text;
    } cases[] = {
        {1, "description_en", "From the gathering bench; foes drop it too."},
        {59, "description_de", "Von der Sammelbank oder von Gegnern."},
        {30, "description_fr", "De l'établi de cueillette ou des ennemis."},
        {60, "description_en", "From the gathering bench; foes drop it too."},
        {119, "description_es", "Del banco de recolección o de enemigos."},
        // A made piece keeps its own words.
        {120, "description_en", "A Riquilsa Blade made in the workshop."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Cell("items", c.id, c.column), c.text) << c.id;
    // Every ore or herb a foe drops says so (a player meets it in a field
    // before owning a gathering bench).
    const masterdb::Table& units = t.Find("units");
    int dropped = 0;
    for (const std::vector<std::string>& r : units.rows)
        for (const char* cell : {"drop1", "drop2", "drop3"})
        {
            const int item = std::stoi(t.Cell("units", std::stoi(r[0]), cell));
            // 112 among the herbs' ids is the money bag.
            if (item < 1 || item >= 120 || item == 112)
                continue;
            ++dropped;
            EXPECT_NE(t.Cell("items", item, "description_en").find("foes drop it"), std::string::npos) << item;
        }
    EXPECT_GT(dropped, 0);
}

// What a beaten foe drops is counted in the stock, which the storehouse's
// list reads for the kinds 0 to 300; a made piece lives among the owned
// pieces, not there. So every drop is a material (ids 1 to 119: ores and
// herbs, 112 being the money bag), never a piece (120 and up), or the find
// would be counted where no window shows it.
TEST(MasterReach, EveryFindAFoeDropsIsAMaterialTheStorehouseShows)
{
    const Tables t;
    const masterdb::Table& units = t.Find("units");
    for (const std::vector<std::string>& r : units.rows)
        for (const char* cell : {"drop1", "drop2", "drop3"})
        {
            const int item = std::stoi(t.Cell("units", std::stoi(r[0]), cell));
            EXPECT_TRUE(item >= 1 && item < 120) << "foe " << r[0] << " " << cell << " drops item " << item;
        }
}

// An upgrade says its level once, in its name ("Quick hands II"); its
// description says what it does, with no second, other form of the level.
TEST(MasterReach, AnUpgradeSaysItsLevelOnceInItsName)
{
    const Tables t;
    const struct
    {
        int row;
        const char* name;
        const char* description;
    } cases[] = {{0, "Haggling I", "Fees drop."},
                 {5, "Quick hands II", "Jobs take less time."},
                 {15, "Fair prices IV", "Pieces sell for more."}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(t.Cell("upgrades", c.row, "name_en"), c.name);
        EXPECT_EQ(t.Cell("upgrades", c.row, "description_en"), c.description);
    }
    for (int row = 0; row < 20; ++row)
        for (const char* column : {"description_en", "description_fr", "description_de", "description_es"})
        {
            const std::string d = t.Cell("upgrades", row, column);
            EXPECT_EQ(d.find_first_of("0123456789"), std::string::npos) << row << " " << column << ": " << d;
        }
}

// Every award says what its goal is; counts read in groups of three by the
// language's mark.
TEST(MasterReach, EachAwardSaysWhatItsGoalIs)
{
    const Tables t;
    const struct
    {
        int id;
        const char* column;
        const char* text;
    } cases[] = {
        {0, "description_fr", "Posséder 10\u00a0000 G d'un coup."},
        {3, "description_de", "Besitze 10.000.000 G auf einmal."},
        {4, "description_en", "Raise one of a member's stats to 50."},
        {9, "description_es", "Sube las cinco estadísticas de un miembro a 999."},
        // Goal 10 is foe 7 (7 % 7 = 0: no element; "thog" + "esh").
        {10, "description_en", "Defeat the foe Thogesh."},
        // Goal 50 is technique 206 (a gift, school 6: "gor" + "wyn", quality 206 % 6 = 2, keen).
        {50, "description_fr", "Maîtriser la technique Don aigu de Gorwyn."},
        // Goal 61 is kind 331, an axe named "fen" + "ra".
        {61, "description_de", "Fertige das Stück Fenra-Axt."},
        // A single goal's award is named after what it asks, not after a person.
        {10, "name_en", "Bane of Thogesh"},
        {50, "name_fr", "Adepte\u00a0: Don aigu de Gorwyn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Cell("achievements", c.id, c.column), c.text) << c.id;
    const masterdb::Table& awards = t.Find("achievements");
    size_t en = 0;
    while (en < awards.columns.size() && awards.columns[en] != "description_en")
        ++en;
    for (const std::vector<std::string>& r : awards.rows)
        EXPECT_NE(r[en], "A goal of the workshop.") << r[0];
}

// A task's award (74 to 122, each unlocked by one task) thanks the one who
// asks for the task and names it; the asker's later awards count on by the
// tasks' order, and the same task of the same asker again says so. Award 74
// is task 205, Velsin's (character 2) "Hunt: Gnarug", after his tasks 79,
// 114 and 121: the fourth. Award 99 is task 247, his sixth and his second
// "Goal: a long task done" (79 the first). Award 119 is task 10, the first of Tatas
// (character 1); award 114 is task 64, asked by character 65, who is named
// Tatas too: the second award of that name. Task 64 is a town fund of
// 10,000 x (1 + 64 % 20) = 50,000 G, written in German grouping.
TEST(MasterReach, EachTasksAwardThanksItsAskerAndNamesTheTask)
{
    const Tables t;
    const struct
    {
        int id;
        const char* column;
        const char* text;
    } cases[] = {
        {74, "name_en", "Velsin's Thanks IV"},
        {74, "description_en", "Finish \"Hunt: Gnarug\" for Velsin."},
        {99, "name_de", "Velsins Dank VI"},
        {99, "description_fr", "Terminer encore «\u00a0But\u00a0: une longue tâche finie\u00a0» pour Velsin."},
        {119, "name_de", "Tatas' Dank"},
        {119, "description_es", "Termina «Meta: una forja más allá del nivel 1» para Tatas."},
        {114, "name_fr", "Merci de Tatas II"},
        {114, "description_de", "Erledige „Stadtkasse: 50.000 G“ für Tatas."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Cell("achievements", c.id, c.column), c.text) << c.id << " " << c.column;
}

// A task's title says what the task wants, as its body does, in every
// language: a story task's title names its condition (task 10 waits for a
// forge raised past its first level, task 7 for a long task, task 15 for a
// later chapter; only the always-open news, task 0, is "News from town"),
// and a fund task's title names the money its body says it takes (task 3:
// 500 G).
TEST(MasterReach, EveryTasksTitleSaysWhatItsBodyAsks)
{
    const Tables t;
    const struct
    {
        int id;
        const char* language;
        const char* title;
        const char* body;
    } cases[] = {
        {10, "en", "Goal: a forge past level 1", "Ready once a forge is raised past its first level."},
        {10, "fr", "But\u00a0: une forge au-delà du niveau 1", "Prête quand une forge dépasse son premier niveau."},
        {10, "de", "Ziel: eine Schmiede über Stufe 1",
         "Bereit, sobald eine Schmiede über ihre erste Stufe hinaus ist."},
        {10, "es", "Meta: una forja más allá del nivel 1", "Lista cuando una forja pase de su primer nivel."},
        {7, "en", "Goal: a long task done", "Ready once one of the town's long tasks is done."},
        {15, "en", "Goal: the next chapter", "Ready later in the story."},
        {0, "en", "News from town", "Come by: the town has news for the workshop."},
        {3, "en", "Town fund: 500 G", "Give 500 G to the town's fund: the task takes the money."},
        {3, "de", "Stadtkasse: 500 G", "Gib 500 G an die Stadtkasse: der Auftrag nimmt das Geld."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(t.Cell("entries", c.id, std::string("subtitle_") + c.language), c.title) << c.id;
        EXPECT_EQ(t.Cell("entries", c.id, std::string("description_") + c.language), c.body) << c.id;
    }
    // Over the whole table: a title is "News from town" only where its body
    // is the news one, and a fund task's title carries its body's amount.
    const masterdb::Table& tasks = t.Find("entries");
    for (const char* language : {"en", "fr", "de", "es"})
    {
        const std::string news = t.Cell("entries", 0, std::string("subtitle_") + language);
        const std::string newsBody = t.Cell("entries", 0, std::string("description_") + language);
        for (const std::vector<std::string>& r : tasks.rows)
        {
            const int id = std::stoi(r[0]);
            const std::string title = t.Cell("entries", id, std::string("subtitle_") + language);
            const std::string body = t.Cell("entries", id, std::string("description_") + language);
            EXPECT_EQ(title == news, body == newsBody) << id << " " << language << ": " << title << " / " << body;
            if (t.Cell("entries", id, "requirement")[0] == 'C')
            {
                std::smatch m;
                ASSERT_TRUE(std::regex_search(title, m, std::regex("([0-9][^G]*) G"))) << title;
                EXPECT_NE(body.find(m[1].str() + " G"), std::string::npos) << title << " / " << body;
            }
        }
    }
}

// No two awards share a name or a line in any language: the two masters
// name their group's steps (65 the Smith's, 70 the Scholar's), and of two
// foes of one name the far stronger one's award counts on and names its
// level (goal 127 is foe 242, a level-81 Stone Vornax; goal 12 foe 18, the
// level-7 one).
TEST(MasterReach, NoTwoAwardsReadAlike)
{
    const Tables t;
    const struct
    {
        int id;
        const char* column;
        const char* text;
    } cases[] = {
        {65, "description_fr", "Les quatre étapes de Forgeron faites."},
        {65, "name_de", "Schmiedemeister"},
        {70, "description_de", "Alle vier Gelehrten-Stufen geschafft."},
        {70, "description_es", "Los cuatro pasos de Erudito hechos."},
        {127, "name_en", "Bane of Stone Vornax II"},
        {127, "description_fr", "Vaincre l'ennemi Vornax de pierre de niveau 81."},
        {12, "description_en", "Defeat the foe Stone Vornax."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Cell("achievements", c.id, c.column), c.text) << c.id << " " << c.column;
    const masterdb::Table& awards = t.Find("achievements");
    for (const char* column : {"name_en", "name_fr", "name_de", "name_es", "description_en", "description_fr",
                               "description_de", "description_es"})
    {
        size_t c = 0;
        while (c < awards.columns.size() && awards.columns[c] != column)
            ++c;
        ASSERT_LT(c, awards.columns.size()) << column;
        for (size_t a = 0; a < awards.rows.size(); ++a)
            for (size_t b = a + 1; b < awards.rows.size(); ++b)
                EXPECT_NE(awards.rows[a][c], awards.rows[b][c])
                    << column << " of " << awards.rows[a][0] << " and " << awards.rows[b][0];
    }
}

// Setting out names the area with its article: every area is a plural of
// fields ("Champs de Gallumhu", "Gallumhu-Felder", "Campos de Gallumhu"), so
// the log reads "... part pour les Champs de Gallumhu", "... bricht auf in
// die Gallumhu-Felder", "... parte hacia los Campos de Gallumhu" (the line's
// full stop is the battle's).
TEST(MasterReach, SettingOutNamesTheAreaWithItsArticle)
{
    const Tables t;
    const struct
    {
        const char* text;
        const char* area;
        const char* line;
    } cases[] = {
        {"text_fr", "name_fr", "Ada part pour les Champs de Gallumhu"},
        // A separable verb: its prefix closes the German line.
        {"text_de", "name_de", "Ada bricht in die Gallumhu-Felder auf"},
        {"text_es", "name_es", "Ada parte hacia los Campos de Gallumhu"},
        {"text_en", "name_en", "Ada sets out for Gallumhu Fields"},
    };
    for (const auto& c : cases)
    {
        // The line is the member's name, then the text with the area at its {0}.
        std::string line = "Ada" + t.Cell("texts", 275, c.text);
        const size_t at = line.find("{0}");
        ASSERT_NE(at, std::string::npos) << c.text;
        line.replace(at, 3, t.Cell("areas", 0, c.area));
        EXPECT_EQ(line, c.line) << c.text;
    }
}

// A member fresh from the guide against each foe the first area (0) puts in
// its fighting places once the guide is over (opponents 1 to 4; opponent 0,
// the guided foe, gives its place to opponent 1). The blows are worked out
// with the battle's damage rule for the worst case: bare hands, no armour,
// the least of the weapon range and of the 0.2-0.4 floor for the member, the
// most for the foe:
//   blow = max(strike + weapon - defence - guard, trunc((strike + weapon) * f), 1)
//   plus the foe's element: max(0, power + spirit - member's spirit)
// and the hit rule: chance = (aim + luck / 4) / (the target's aim / 2).
// A member's stats are the character row's hp (sprite), strike (speed), aim
// (size), spirit (voice), guard (kind) and luck (mood): Velsin (2) has 18, 3,
// 1, 2, 2, 2 and Nonesu (3) 19, 1, 2, 3, 3, 3. Level-1 foes (units 0 and 1)
// have 6 hit points, aim 5 and luck 1 and no strike; level-2 foes (3 and 4)
// have 9 hit points, aim 6, luck 2 and 1 in attack, strike and guard, and an
// element power of 1. Each blow a member lands takes least hit points, the
// foe needs ceil(hp / least) of them, and if the foe lands every one of its
// blows meanwhile (one a turn) the member still stands.
TEST(MasterReach, AFreshMemberBeatsEachFirstAreaFoeWithBareHands)
{
    const Tables t;
    auto at = [&](const char* table, int id, const char* column) { return std::stoi(t.Cell(table, id, column)); };
    struct Case
    {
        int member, opponent, unit, least, blows, turns, foeBlow;
        bool foeAims;
    };
    // Velsin lands 60% of his blows on a level-1 foe (aim 1, luck 2 against
    // aim 5), 50% on a level-2 one (aim 6); Nonesu (aim 2, luck 3) all of
    // them and 11 in 12. Each foe's blow takes 1 and lands every turn.
    const Case cases[] = {
        {2, 1, 0, 3, 2, 4, 1, true},  {2, 2, 1, 3, 2, 4, 1, true},  {2, 3, 3, 2, 5, 10, 1, true},
        {2, 4, 4, 2, 5, 10, 1, true}, {3, 1, 0, 1, 6, 6, 1, true},  {3, 2, 1, 1, 6, 6, 1, true},
        {3, 3, 3, 1, 9, 10, 1, true}, {3, 4, 4, 1, 9, 10, 1, true},
    };
    const int hp[] = {0, 0, 18, 19};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("member " + std::to_string(c.member) + " against unit " + std::to_string(c.unit));
        EXPECT_EQ(at("areas", 0, ("opponent" + std::to_string(c.opponent)).c_str()), c.unit);
        EXPECT_EQ(at("characters", c.member, "sprite"), hp[c.member]);
        const int strike = at("characters", c.member, "speed");
        const int aim = at("characters", c.member, "size");
        const int spirit = at("characters", c.member, "voice");
        const int guard = at("characters", c.member, "kind");
        const int foeHp = at("units", c.unit, "hp");
        const int blow = strike - at("units", c.unit, "defence") - at("units", c.unit, "defence_stat");
        const int least = std::max(std::max(blow, int(float(strike) * 0.2f)), 1);
        EXPECT_EQ(least, c.least);
        EXPECT_EQ((foeHp + least - 1) / least, c.blows);
        // The member's blows land: the foe's aim is 0 (a sure hit) or at most
        // twice the member's aim.
        // The member lands a blow with the chance (aim + luck / 4) / (the
        // foe's aim / 2), at most sure: the blows needed over that chance.
        const int foeAim = at("units", c.unit, "accuracy");
        const float chance =
            std::min(1.0f, (float(aim) + 0.25f * float(at("characters", c.member, "mood"))) / (0.5f * float(foeAim)));
        EXPECT_EQ(int(std::ceil(float((foeHp + least - 1) / least) / chance - 0.001f)), c.turns);
        const int foeStrike = at("units", c.unit, "attack_stat") + at("units", c.unit, "attack");
        const int foeElement =
            at("units", c.unit, "element") == 0
                ? 0
                : std::max(0, at("units", c.unit, "element_power") + at("units", c.unit, "power") - spirit);
        const int most = std::max(std::max(foeStrike - guard, int(float(foeStrike) * 0.4f)), 1) + foeElement;
        EXPECT_EQ(most, c.foeBlow);
        EXPECT_EQ(foeAim + at("units", c.unit, "luck") > 0, c.foeAims);
        EXPECT_LT(c.turns * most, hp[c.member]);
    }
    // A later time of day is harder step by step: each level of foe (three
    // units a level) up to the fifth, the late night's and the next
    // area's, has more hit points and strike than the one before.
    for (int unit = 3; unit < 15; unit += 3)
    {
        EXPECT_GT(at("units", unit, "hp"), at("units", unit - 3, "hp"));
        EXPECT_GT(at("units", unit, "attack"), at("units", unit - 3, "attack"));
    }
}

// A fresh member (the character row's stats, level 1) who holds a blade
// from the workbench wins the fights of the first field's day (area 1) and
// evening (area 2), which tasks 4 and 8 open after the guide. Empty hands
// strike no blow at all (the gate warns of that before Set out), so the
// member holds the first blade, kind 120, of base 15: a worker factor of at
// least 0.85 (all but the rare flops) makes its attack at least
// trunc(15 x 0.85) = 12. By the battle's damage rule at the member's least
// (floor 0.2) and the foe's most (floor 0.4):
//   member's blow = max(strike + 12 - defence - guard, trunc((strike + 12) x 0.2), 1)
//   foe's blow = max(strike + attack - member's guard, trunc((strike + attack) x 0.4), 1)
//                + max(0, element power + power - member's spirit) (no worn resistance)
// the member lands with the chance (aim + luck / 4) / (foe's aim / 2), at
// most sure; a foe of aim and luck 0 never lands. The rounds a fight takes
// are the blows needed over that chance, rounded up; each round the foe
// lands its blow. A place is a fight with the chance 10 in 34 (the run's
// first weights 10, 10, 10, 1, 1, 2), against one of the stage's five foes
// alike: nine places take 9 x 10 / 34 x the mean of the five fights.
TEST(MasterReach, AFreshMemberWithAWorkbenchBladeWinsTheFirstFieldsDayAndEvening)
{
    const Tables t;
    auto at = [&](const char* table, int id, const char* column) { return std::stoi(t.Cell(table, id, column)); };
    struct Fight
    {
        int unit, least, blows, rounds, foeBlow;
    };
    struct Case
    {
        int member, area, hp;
        Fight fights[5];
        float runCost; // 9 x 10 / 34 x the mean HP a fight costs
        float share;   // of the member's HP that a run costs at most on the average
    };
    // Velsin (2): strike 3, aim 1, spirit 2, guard 2, luck 2; Nonesu (3):
    // strike 1, aim 2, spirit 3, guard 3, luck 3. Units 3, 4, 5: 9 HP,
    // guard 1, aim 6, strike 1 + 1, element power 1. Units 6, 7, 8: 12 HP,
    // defence 1, guard 2, aim 7, strike 2 + 2, element power 2 (unit 7, the
    // day's first foe, has none).
    const Case cases[] = {
        {2,
         1,
         18,
         {{7, 12, 1, 3, 2}, {3, 14, 1, 2, 1}, {4, 14, 1, 2, 1}, {5, 14, 1, 2, 1}, {6, 12, 1, 3, 2}},
         9.0f * 10.0f / 34.0f * (6 + 2 + 2 + 2 + 6) / 5.0f,
         0.7f},
        {3,
         1,
         19,
         {{7, 10, 2, 3, 1}, {3, 12, 1, 2, 1}, {4, 12, 1, 2, 1}, {5, 12, 1, 2, 1}, {6, 10, 2, 3, 1}},
         9.0f * 10.0f / 34.0f * (3 + 2 + 2 + 2 + 3) / 5.0f,
         0.5f},
        {2,
         2,
         18,
         {{4, 14, 1, 2, 1}, {5, 14, 1, 2, 1}, {6, 12, 1, 3, 2}, {7, 12, 1, 3, 2}, {8, 12, 1, 3, 2}},
         9.0f * 10.0f / 34.0f * (2 + 2 + 6 + 6 + 6) / 5.0f,
         0.7f},
        {3,
         2,
         19,
         {{4, 12, 1, 2, 1}, {5, 12, 1, 2, 1}, {6, 10, 2, 3, 1}, {7, 10, 2, 3, 1}, {8, 10, 2, 3, 1}},
         9.0f * 10.0f / 34.0f * (2 + 2 + 3 + 3 + 3) / 5.0f,
         0.5f},
    };
    const int blade = 12;
    EXPECT_EQ(int(15.0f * 0.85f), blade);
    EXPECT_EQ(t.Cell("items", 120, "base"), "15");
    for (const Case& c : cases)
    {
        const int strike = at("characters", c.member, "speed");
        const int aim = at("characters", c.member, "size");
        const int spirit = at("characters", c.member, "voice");
        const int guard = at("characters", c.member, "kind");
        const int luck = at("characters", c.member, "mood");
        EXPECT_EQ(at("characters", c.member, "sprite"), c.hp);
        float cost = 0.0f;
        for (int k = 0; k < 5; ++k)
        {
            const Fight& f = c.fights[k];
            SCOPED_TRACE("member " + std::to_string(c.member) + " area " + std::to_string(c.area) + " unit " +
                         std::to_string(f.unit));
            EXPECT_EQ(at("areas", c.area, ("opponent" + std::to_string(k)).c_str()), f.unit);
            const int g = strike + blade;
            const int least =
                std::max(std::max(g - at("units", f.unit, "defence") - at("units", f.unit, "defence_stat"),
                                  int(float(g) * 0.2f)),
                         1);
            EXPECT_EQ(least, f.least);
            const int blows = (at("units", f.unit, "hp") + least - 1) / least;
            EXPECT_EQ(blows, f.blows);
            const int foeAim = at("units", f.unit, "accuracy");
            const float chance =
                foeAim == 0 ? 1.0f : std::min(1.0f, (float(aim) + 0.25f * float(luck)) / (0.5f * float(foeAim)));
            EXPECT_EQ(int(std::ceil(float(blows) / chance - 0.001f)), f.rounds);
            const int foeStrike = at("units", f.unit, "attack_stat") + at("units", f.unit, "attack");
            const int element =
                at("units", f.unit, "element") == 0
                    ? 0
                    : std::max(0, at("units", f.unit, "element_power") + at("units", f.unit, "power") - spirit);
            const bool lands = foeAim + at("units", f.unit, "luck") > 0;
            const int foeBlow =
                lands ? std::max(std::max(foeStrike - guard, int(float(foeStrike) * 0.4f)), 1) + element : 0;
            EXPECT_EQ(foeBlow, f.foeBlow);
            // Each fight alone leaves the member standing.
            EXPECT_LT(f.rounds * f.foeBlow, c.hp);
            cost += float(f.rounds * f.foeBlow);
        }
        const float run = 9.0f * 10.0f / 34.0f * cost / 5.0f;
        EXPECT_FLOAT_EQ(run, c.runCost);
        // A run of nine places costs Nonesu on the average less than half
        // the HP; the day's two and the evening's three level-3 foes take
        // Velsin, who lands only 3 blows in 7 on them, to under 0.7 (9.5 and
        // 11.6 of 18).
        EXPECT_LT(run, c.share * float(c.hp));
    }
}

// Which stages a member fresh from the guide is warned of before setting out
// (one blow of a foe there takes all its HP): none from the first field's
// morning to its evening, its night (level-4 foes strike 13 + 18 = 31) and
// the late-night stage that the great task opens (its level-33 foe 71 + 105).
TEST(MasterReach, AFreshMemberIsWarnedOfTheFirstFieldsNightAndLateNightOnly)
{
    const Tables t;
    auto at = [&](const char* table, int id, const char* column) { return std::stoi(t.Cell(table, id, column)); };
    struct Case
    {
        int area;
        int strongest; // the stage's hardest strike, worked out from its foes' levels
        bool warned;
    };
    const Case cases[] = {{0, 2, false}, {1, 4, false}, {2, 4, false}, {3, 31, true}, {32, 176, true}};
    for (int member : {2, 3})
        for (const Case& c : cases)
        {
            SCOPED_TRACE("member " + std::to_string(member) + " area " + std::to_string(c.area));
            const int hp = at("characters", member, "sprite");
            const int guard = at("characters", member, "kind");
            int strongest = 0;
            bool fells = false;
            for (int k = 0; k < 5; ++k)
            {
                const int unit = at("areas", c.area, ("opponent" + std::to_string(k)).c_str());
                const int strike = at("units", unit, "attack") + at("units", unit, "attack_stat");
                strongest = std::max(strongest, strike);
                fells = fells || std::max(std::max(strike - guard, int(float(strike) * 0.2f)), 1) >= hp;
            }
            EXPECT_EQ(strongest, c.strongest);
            EXPECT_EQ(fells, c.warned);
        }
}

// After the guide the first field's morning meets no bag-carrying foe: the
// day (area 1), whose first foe (unit 7) drops a money bag as its rare find,
// and the evening (area 2) open with tasks asking for what the morning's
// foes drop, so a new player's runs come to pay.
TEST(MasterReach, TheFirstFieldsDayAndEveningOpenWithTasksOfMorningFinds)
{
    const Tables t;
    auto at = [&](const char* table, int id, const char* column) { return std::stoi(t.Cell(table, id, column)); };
    struct Case
    {
        int entry;
        const char* opens; // the reward's area token
        int kind, count;   // what the task asks for
        int foe;           // the morning foe that drops it
        int firstFoe;      // the first foe of the area opened
    };
    const Case cases[] = {{4, "A1", 5, 3, 4, 7}, {8, "A2", 61, 10, 1, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        const std::vector<std::string> reward = Tokens(t.Cell("entries", c.entry, "reward"));
        EXPECT_NE(std::find(reward.begin(), reward.end(), c.opens), reward.end());
        EXPECT_EQ(t.Cell("entries", c.entry, "requirement"),
                  "G" + std::to_string(c.kind) + "@N" + std::to_string(c.count));
        bool morning = false;
        for (int k = 1; k < 5; ++k)
            morning = morning || at("areas", 0, ("opponent" + std::to_string(k)).c_str()) == c.foe;
        EXPECT_TRUE(morning);
        bool drops = false;
        for (const char* cell : {"drop1", "drop2", "drop3"})
            drops = drops || at("units", c.foe, cell) == c.kind;
        EXPECT_TRUE(drops);
        // The day leads with the foe whose rare drop is a bag.
        const int area = std::stoi(std::string(c.opens + 1));
        EXPECT_EQ(at("areas", area, "opponent0"), c.firstFoe);
    }
    for (const char* cell : {"drop1", "drop2", "drop3"})
        EXPECT_EQ(at("units", 2, cell), 112) << cell;
    {
    }
    // No other task opens them.
    const masterdb::Table& entries = t.Find("entries");
    int opened = 0;
    for (const std::vector<std::string>& r : entries.rows)
        for (const std::string& token : Tokens(t.Cell("entries", std::stoi(r[0]), "reward")))
            opened += token == "A1" || token == "A2";
    EXPECT_EQ(opened, 2);
}

// Renaming is bought: the renaming help names the offer that sells it, by
// the offer's own name in each language.
TEST(MasterReach, TheRenamingHelpNamesTheOfferThatAllowsIt)
{
    const Tables t;
    for (const char* language : {"en", "fr", "de", "es"})
    {
        const std::string offer = t.Cell("upgrades", 20, std::string("name_") + language);
        std::string help = t.Cell("texts", 283, std::string("text_") + language);
        std::transform(help.begin(), help.end(), help.begin(), [](unsigned char ch) { return std::tolower(ch); });
        std::string lower = offer;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_NE(help.find(lower), std::string::npos) << language << ": " << help;
    }
}

// A workshop's rows are its levels I to IV (1101 + 4 x category to 1104 + 4 x
// category): each names the workshop with its level's numeral, so the two
// ends offered at level II (III and IV) are both the same workshop's.
TEST(MasterReach, EachWorkshopsFourLevelRowsNameThatWorkshop)
{
    const Tables t;
    const char* workshops[] = {"Gathering bench", "Forge", "Workbench", "Refinery", "Gate to the areas"};
    const char* numerals[] = {"", " II", " III", " IV"};
    for (int c = 0; c < 5; ++c)
        for (int level = 1; level <= 4; ++level)
        {
            const int row = 1100 + 4 * c + level;
            EXPECT_EQ(t.Cell("items", row, "name_en"), std::string(workshops[c]) + numerals[level - 1]) << row;
            EXPECT_EQ(t.Cell("items", row, "category"), std::to_string(c)) << row;
        }
    // The two ends say how they differ.
    EXPECT_NE(t.Cell("items", 1107, "description_en"), t.Cell("items", 1108, "description_en"));
}

// A finished lane says how it ended once: its banner (the battle view's own
// words, one per language), the result label and the lane's message line
// (text 116 for a clear, 117 for a defeat) and the lane's status (text 118,
// or 29 once knocked out) share no word, a word counted once more where
// another begins with it ("clear", "cleared"; "defeat", "defeated").
TEST(MasterReach, AFinishedLaneSaysHowItEndedInOnePlaceOnly)
{
    const Tables t;
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/battle/BattleView.json");
    const std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Ending
    {
        const char* banner;
        int message;
        int status;
    };
    const Ending endings[] = {{"\"Cleared Label 0\"", 116, 118}, {"\"Defeat Label 0\"", 117, 29}};
    const auto words = [](const std::string& text)
    {
        std::vector<std::string> out;
        std::string w;
        for (const char c : text + " ")
            if (std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0 ||
                (static_cast<unsigned char>(c) >= 0x80 && !w.empty()))
                w += char(std::tolower(static_cast<unsigned char>(c)));
            else if (!w.empty())
            {
                // "★" is three bytes from 0xE2: a mark, not a word.
                if (w.size() >= 3 && static_cast<unsigned char>(w[0]) != 0xE2)
                    out.push_back(w);
                w.clear();
            }
        return out;
    };
    const char* languages[] = {"english", "french", "german", "spanish"};
    const char* columns[] = {"text_en", "text_fr", "text_de", "text_es"};
    for (const Ending& ending : endings)
        for (int l = 0; l < 4; ++l)
        {
            SCOPED_TRACE(std::string(ending.banner) + " " + languages[l]);
            const size_t label = scene.find(ending.banner);
            ASSERT_NE(label, std::string::npos);
            const std::regex field("\"" + std::string(languages[l]) + "\": \"([^\"]*)\"");
            std::smatch m;
            const std::string after = scene.substr(label, 2000);
            ASSERT_TRUE(std::regex_search(after, m, field));
            const std::vector<std::vector<std::string>> said = {words(m[1]),
                                                                words(t.Cell("texts", ending.message, columns[l])),
                                                                words(t.Cell("texts", ending.status, columns[l]))};
            for (size_t a = 0; a < said.size(); ++a)
                for (size_t b = a + 1; b < said.size(); ++b)
                    for (const std::string& x : said[a])
                        for (const std::string& y : said[b])
                            EXPECT_FALSE(x.rfind(y, 0) == 0 || y.rfind(x, 0) == 0)
                                << "\"" << x << "\" and \"" << y << "\" (places " << a << " and " << b << ")";
        }
}
