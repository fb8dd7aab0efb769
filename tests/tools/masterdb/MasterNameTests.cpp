// The names a player reads, from the generated tables: people (the
// characters, members among them), ores (kinds 1 to 59) and foes (the units)
// each have names of their own, so a lane's "+... Ore" never reads as a
// member's name and no foe is called after an ore.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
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
    size_t Column(const masterdb::Table& t, const std::string& column) const
    {
        for (size_t c = 0; c < t.columns.size(); ++c)
            if (t.columns[c] == column)
                return c;
        ADD_FAILURE() << t.name << " has no column " << column;
        return 0;
    }
    std::string Cell(const std::string& table, int id, const std::string& column) const
    {
        const masterdb::Table& t = Find(table);
        const size_t c = Column(t, column);
        for (const std::vector<std::string>& r : t.rows)
            if (!r.empty() && r[0] == std::to_string(id) && c < r.size())
                return r[c];
        ADD_FAILURE() << table << " has no row " << id;
        return "";
    }
};

std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}
} // namespace

TEST(MasterNames, OresAndFoesAreNamedInEachLanguagesOrder)
{
    const Tables t;
    const struct
    {
        const char* table;
        int id;
        const char* names[4];
    } cases[] = {
        {"items", 1, {"Corane Ore", "Minerai de Corane", "Corane-Erz", "Mineral de Corane"}},
        // A vowel takes d' in French.
        {"items", 3, {"Eskium Ore", "Minerai d'Eskium", "Eskium-Erz", "Mineral de Eskium"}},
        {"items", 16, {"Brunane Ore", "Minerai de Brunane", "Brunane-Erz", "Mineral de Brunane"}},
        // A foe of an element: Ember (1 % 7 = 1).
        {"units", 1, {"Ember Skarub", "Skarub de braise", "Glut-Skarub", "Skarub de brasa"}},
        // No element (7 % 7 = 0): the bare name.
        {"units", 7, {"Thogesh", "Thogesh", "Thogesh", "Thogesh"}},
    };
    const char* columns[] = {"name_en", "name_fr", "name_de", "name_es"};
    for (const auto& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(t.Cell(c.table, c.id, columns[k]), c.names[k]) << c.table << " " << c.id << " " << k;
}

TEST(MasterNames, NoOreOrFoeSharesANameWithAPersonOrWithEachOther)
{
    const Tables t;
    std::set<std::string> people, ores, foes;
    const masterdb::Table& characters = t.Find("characters");
    const size_t personName = t.Column(characters, "name_en");
    for (const std::vector<std::string>& r : characters.rows)
        people.insert(r[personName]);
    // An ore's own word is its name without the noun.
    for (int id = 1; id <= 59; ++id)
    {
        const std::vector<std::string> w = Words(t.Cell("items", id, "name_en"));
        ASSERT_EQ(w.size(), 2u) << id;
        EXPECT_EQ(w[1], "Ore") << id;
        EXPECT_TRUE(ores.insert(w[0]).second) << "two ores named " << w[0];
    }
    // A foe's own word is its last (the element word comes first).
    const masterdb::Table& units = t.Find("units");
    const size_t foeName = t.Column(units, "name_en");
    for (const std::vector<std::string>& r : units.rows)
        foes.insert(Words(r[foeName]).back());
    EXPECT_EQ(ores.size(), 59u);
    for (const std::string& o : ores)
    {
        EXPECT_EQ(people.count(o), 0u) << o << " is a person and an ore";
        EXPECT_EQ(foes.count(o), 0u) << o << " is a foe and an ore";
    }
    for (const std::string& f : foes)
        EXPECT_EQ(people.count(f), 0u) << f << " is a person and a foe";
}

// A technique past the named weapon ones reads as a quality, its kind and
// its school, the quality agreeing with the kind in French, German and
// Spanish; no technique's name carries a number.
TEST(MasterNames, TechniquesAreNamedByQualityKindAndSchoolWithNoNumber)
{
    const Tables t;
    const struct
    {
        int id;
        const char* names[4];
    } cases[] = {
        // 46: quality 46 % 6 = 4 (bold), an art (37-199), school 46 - 37 = 9: "jun" + "ith".
        {46, {"Bold Art of Junith", "Art hardi de Junith", "Kühne Kunst von Junith", "Arte audaz de Junith"}},
        // 200: quality 2 (keen), a gift, school 0: "al" + "dan"; French d' before the vowel.
        {200, {"Keen Gift of Aldan", "Don aigu d'Aldan", "Scharfe Gabe von Aldan", "Don agudo de Aldan"}},
        // 401: quality 5 (wise), a knack (Kniff masculine, maña feminine), school 1: "bel" + "ven".
        {401, {"Wise Knack of Belven", "Talent sage de Belven", "Weiser Kniff von Belven", "Maña sabia de Belven"}},
    };
    const char* columns[] = {"name_en", "name_fr", "name_de", "name_es"};
    for (const auto& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(t.Cell("traits", c.id, columns[k]), c.names[k]) << c.id << " " << k;
    const masterdb::Table& traits = t.Find("traits");
    for (const char* column : columns)
    {
        const size_t n = t.Column(traits, column);
        std::set<std::string> seen;
        for (const std::vector<std::string>& r : traits.rows)
        {
            EXPECT_EQ(r[n].find_first_of("0123456789"), std::string::npos) << r[0] << " " << r[n];
            seen.insert(r[n]);
        }
        EXPECT_EQ(seen.size(), traits.rows.size()) << column << ": two techniques share a name";
    }
}

// The times of day head the gate's area panel and the catalogue's tabs: as
// headings they start with a capital in every language (text 26's part 26,
// ","-joined), while the same words inside a sentence ("Set out at evening",
// "Fields (morning)") keep texts 35-38 and 350. The places the panel heads
// (the areas' names) start with a capital too.
TEST(MasterNames, TimesOfDayAndPlacesHeadAPanelWithACapital)
{
    const Tables t;
    const char* columns[] = {"text_en", "text_fr", "text_de", "text_es"};
    const int times[] = {35, 36, 37, 38, 350};
    const char* expected[4][5] = {{"Morning", "Day", "Evening", "Night", "Late night"},
                                  {"Matin", "Jour", "Soir", "Nuit", "Nuit noire"},
                                  {"Morgen", "Tag", "Abend", "Nacht", "Tiefe Nacht"},
                                  {"Mañana", "Día", "Tarde", "Noche", "Madrugada"}};
    for (int k = 0; k < 4; ++k)
    {
        const std::string all = t.Cell("texts", 26, columns[k]);
        std::vector<std::string> parts;
        for (size_t from = 0;;)
        {
            const size_t bar = all.find('|', from);
            parts.push_back(all.substr(from, bar == std::string::npos ? bar : bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        ASSERT_GT(parts.size(), 26u) << columns[k];
        std::vector<std::string> headings;
        std::istringstream in(parts[26]);
        for (std::string h; std::getline(in, h, ',');)
            headings.push_back(h);
        ASSERT_EQ(headings.size(), 5u) << columns[k] << ": " << parts[26];
        for (int q = 0; q < 5; ++q)
        {
            EXPECT_EQ(headings[size_t(q)], expected[k][q]) << columns[k] << " " << q;
            // The heading is the sentence's word with its first letter raised.
            std::string word = t.Cell("texts", times[q], columns[k]);
            ASSERT_FALSE(word.empty());
            word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
            EXPECT_EQ(headings[size_t(q)], word) << columns[k] << " " << times[q];
        }
    }
    const char* names[] = {"name_en", "name_fr", "name_de", "name_es"};
    for (const std::vector<std::string>& row : t.Find("areas").rows)
        for (const char* n : names)
        {
            const std::string name = row[t.Column(t.Find("areas"), n)];
            ASSERT_FALSE(name.empty()) << row[0];
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0]))) << row[0] << " " << n << ": " << name;
        }
}

// The player chooses a boy or a girl to lead, and the greetings address
// them in words with no gender: Spanish "Bienvenido"/"amigo", French "ami"
// and German "Freund" would name a boy only. German calls a dispatch by its
// own word. The opening's line takes the
// personal "a" before the master it looks for, and stays short enough for
// the opening's box.
TEST(MasterNames, TheGreetingsSpeakToThePlayerInWordsWithNoGender)
{
    const Tables t;
    struct Shown
    {
        const char *table, *column;
        int id;
        const char* part; // the words the cell holds
    } shown[] = {
        {"events", "script_fr", 0, "Bienvenue à l'atelier, @entre donc\u00a0!"},
        {"events", "script_de", 0, "Willkommen in der Werkstatt, @komm herein."},
        {"events", "script_es", 0, "¡Hola! @Te damos la bienvenida al taller."},
        {"labels", "text_es", 0, "¡Hola! Abre la "},
        {"texts", "text_es", 176, "¡Hola de nuevo!"},
        {"opening", "text_es", 5, "Una noche, un compañerito vino a buscar a un maestro."},
        // Before each kind a task's reward teaches a workshop, ores among
        // them: no word that names a piece.
        {"texts", "text_en", 185, "unlocks: "},
        {"texts", "text_fr", 185, "débloque\u00a0: "},
        {"texts", "text_de", 185, "neu: "},
        {"texts", "text_es", 185, "desbloquea: "},
    };
    for (const Shown& s : shown)
        EXPECT_NE(t.Cell(s.table, s.id, s.column).find(s.part), std::string::npos)
            << s.table << " " << s.id << " " << s.column << ": " << t.Cell(s.table, s.id, s.column);
    // No cell a player reads greets with a gendered word.
    struct Word
    {
        const char *column, *word;
    } words[] = {{"text_es", "Bienvenido"},
                 {"script_es", "Bienvenido"},
                 {"script_es", "amigo."},
                 {"script_fr", "@ami."},
                 {"text_fr", "Bienvenu "},
                 {"script_de", "@Freund."},
                 // A dispatch is a "Einsatz" in German: an "Auszug" is a move out.
                 {"text_de", "Auszug"}};
    for (const char* table : {"events", "labels", "texts", "opening"})
    {
        const masterdb::Table& tab = t.Find(table);
        for (const Word& w : words)
            for (size_t c = 0; c < tab.columns.size(); ++c)
            {
                if (tab.columns[c] != w.column)
                    continue;
                for (const std::vector<std::string>& r : tab.rows)
                {
                    const std::string cell = c < r.size() ? r[c] : std::string();
                    EXPECT_EQ(cell.find(w.word), std::string::npos)
                        << table << " " << r[0] << " " << w.column << ": " << cell;
                }
            }
    }
}

// The guide's pages name what to tap where the screen alone does not: the
// gate's areas are buttons that show only a number, and on the last page
// the workbench may stand empty (its worker went to the gate and, with a
// blade still owned at the equip step, no page sent another).
TEST(MasterNames, TheGuidesPagesNameTheButtonsTheScreenLeavesUnnamed)
{
    const Tables t;
    struct Page
    {
        int id;
        const char *column, *part;
    } pages[] = {
        {24, "text_en", "Choose an area by its number"},
        {24, "text_fr", "Choisissez une zone par son numéro"},
        {24, "text_de", "Wähle ein Gebiet per Nummer"},
        {24, "text_es", "Elige una zona por su número"},
        // and, the area chosen, the marked button that sets the run out
        {24, "text_en", "then tap the marked <color=#c04020>Set out</color>"},
        {34, "text_en", "No one at the workbench? Tap <color=#c04020>Work</color> for a free member."},
        {34, "text_fr", "Personne à l'établi\u00a0? Touchez <color=#c04020>Travail</color> d'un membre libre."},
        {34, "text_de", "Werkbank leer? Tipp bei einem freien Mitglied auf <color=#c04020>Arbeit</color>."},
        {34, "text_es", "¿Nadie en el banco? Toca <color=#c04020>Trabajo</color> en un miembro libre."},
    };
    for (const Page& p : pages)
        EXPECT_NE(t.Cell("labels", p.id, p.column).find(p.part), std::string::npos)
            << p.id << " " << p.column << ": " << t.Cell("labels", p.id, p.column);
}

// A trader's offer asks for a stat "at least" a number, the number written
// right after these words: French, German and Spanish put the number after
// a "de"/"von", as a native writes it ("mit einer Kraft von mindestens 71",
// never "mit Kraft mindestens 71"). The settings' way back to the title
// names the title screen in German, not a cover picture.
TEST(MasterNames, AnOffersStatAndTheWayBackToTheTitleReadAsANativeWritesThem)
{
    const Tables t;
    struct Case
    {
        int id;
        const char *column, *text;
    } cases[] = {
        {300, "text_fr", "d'une puissance d'au moins "},
        {300, "text_de", "mit einer Kraft von mindestens "},
        {300, "text_es", "con un poder de al menos "},
        {301, "text_fr", "d'une force d'au moins "},
        {301, "text_de", "mit einer Stärke von mindestens "},
        {301, "text_es", "con una fuerza de al menos "},
        {303, "text_fr", "d'une adresse d'au moins "},
        {303, "text_de", "mit einem Geschick von mindestens "},
        {303, "text_es", "con una destreza de al menos "},
        {304, "text_fr", "d'un esprit d'au moins "},
        {304, "text_de", "mit einem Geist von mindestens "},
        {304, "text_es", "con un espíritu de al menos "},
        {195, "text_de", "Zum Titel"},
    };
    for (const Case& w : cases)
        EXPECT_EQ(t.Cell("texts", w.id, w.column), w.text) << w.id << " " << w.column;
}

// A battle's meeting line with a field foe: the member's name, text 67, the
// words of text 26's part 41 and the foe's kind's name, opened by part 42
// and closed by the game's mark (French sets it after a no-break space).
// Each reads as its language's sentence, the foe named with no article its
// gender would choose.
TEST(MasterNames, AFoeMetInTheFieldIsNamedAsAWildCreatureOfItsKind)
{
    const Tables t;
    const struct
    {
        const char* text;
        const char* name;
        const char* end;
        const char* line;
    } cases[] = {
        {"text_en", "name_en", "!", "Ada meets a wild Sod Mite!"},
        {"text_fr", "name_fr", "\u00a0!", "Ada rencontre un monstre sauvage\u00a0: Mite des mottes\u00a0!"},
        {"text_de", "name_de", "!", "Ada trifft auf ein wildes Wesen: Sodenmilbe!"},
        {"text_es", "name_es", "!", "¡Ada encuentra un monstruo salvaje: Ácaro del césped!"},
    };
    for (const auto& c : cases)
    {
        const std::string all = t.Cell("texts", 26, c.text);
        std::vector<std::string> parts;
        for (size_t from = 0;;)
        {
            const size_t bar = all.find('|', from);
            parts.push_back(all.substr(from, bar == std::string::npos ? bar : bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        ASSERT_GT(parts.size(), 42u) << c.text;
        EXPECT_EQ(parts[42] + "Ada" + t.Cell("texts", 67, c.text) + parts[41] + t.Cell("units", 2, c.name) + c.end,
                  c.line);
    }
}

// The workbench page marks in red the word the player acts on; the menu's
// button carries that word (text 45), so a reader finds it on the screen.
// Worked by hand: "make"/"Make", "fabriquer"/"Fabriquer",
// "Herstellen"/"Herstellen", "fabricarla"/"Fabricar" (the word with its
// pronoun).
TEST(MasterNames, TheWorkbenchPagesRedWordIsTheMakeButtons)
{
    const Tables t;
    const std::string open = ">", close = "</color>";
    for (const char* lang : {"en", "fr", "de", "es"})
    {
        const std::string page = t.Cell("labels", 6, std::string("text_") + lang);
        const size_t from = page.find(open), to = page.find(close);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << page;
        std::string red = page.substr(from + 1, to - from - 1);
        std::string button = t.Cell("texts", 45, std::string("text_") + lang);
        for (std::string* s : {&red, &button})
            for (char& c : *s)
                c = char(std::tolower(uint8_t(c)));
        EXPECT_EQ(red.rfind(button, 0), 0u)
            << lang << ": the page reads \"" << red << "\", the button \"" << button << "\"";
    }
}

// The empty-handed worker's warning at the gate leads to the gate window's
// own Status button (text 22), which works at every step, never to the
// members list, whose button the guide may keep unlit. With no weapon in
// stock (part 23) it says to make a blade at the workbench (text 29's
// building); with one in the storehouse (part 30) it does not.
TEST(MasterNames, TheEmptyHandsWarningLeadsToTheGateWindowsStatus)
{
    const Tables t;
    const struct
    {
        const char* text;
        const char* membersList;
        const char* makeABlade;
    } cases[] = {
        {"text_en", "members list", "Make a blade"},
        {"text_fr", "liste des membres", "Faites une lame"},
        {"text_de", "Mitgliederliste", "Fertige an der Werkbank eine Klinge"},
        {"text_es", "lista de miembros", "Haz una hoja"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string all = t.Cell("texts", 26, c.text);
        std::vector<std::string> parts;
        for (size_t from = 0;;)
        {
            const size_t bar = all.find('|', from);
            parts.push_back(all.substr(from, bar == std::string::npos ? bar : bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        ASSERT_GT(parts.size(), 30u);
        const std::string status = t.Cell("texts", 22, c.text);
        for (int part : {23, 30})
        {
            EXPECT_NE(parts[part].find(" " + status + " "), std::string::npos) << part << ": " << parts[part];
            EXPECT_EQ(parts[part].find(c.membersList), std::string::npos) << part << ": " << parts[part];
        }
        EXPECT_NE(parts[23].find(c.makeABlade), std::string::npos) << parts[23];
        EXPECT_EQ(parts[30].find(c.makeABlade), std::string::npos) << parts[30];
    }
}

// A task's body names its thing by the kind's own name, which takes an
// article only with the name's gender ("Rendez Minerai de Holast ×3" had
// none): French, German and Spanish read it as a list's line, "what to do:
// the thing ×n", in the three shapes a body takes (hand in from the stock,
// hand in a made piece, beat foes). The rows: task 4 (Holast Ore ×3 from the
// stock), task 11 (a Tatas Blade ×1 with its two bounds: French, the longest,
// leaves out a count of one to keep inside the row), task 26 (Mimon Blade ×3
// of the Gale kind), task 12 (Ember Hiskom ×22 beaten).
TEST(MasterNames, ATasksBodyNamesItsThingAsAListLineNeedsNoArticle)
{
    const Tables t;
    const struct
    {
        int task;
        const char* column;
        const char* body;
    } cases[] = {
        {4, "description_fr", "À rendre de votre stock\u00a0: Minerai de Holast ×3."},
        {4, "description_de", "Aus deinem Lager abzugeben: Holast-Erz ×3."},
        {4, "description_es", "A entregar de tus existencias: Mineral de Holast ×3."},
        {4, "description_en", "Hand in Holast Ore ×3 from your stock."},
        {11, "description_fr", "Rendre\u00a0: Lame de Tatas, puissance ≥ 16, adresse ≥ 4."},
        {26, "description_fr", "Rendre\u00a0: Lame de Mimon ×3 de type Rafale."},
        {11, "description_de", "Abzugeben: Tatas-Klinge ×1, Kraft ≥ 16, Geschick ≥ 4."},
        {11, "description_es", "A entregar: Hoja de Tatas ×1, poder ≥ 16, destreza ≥ 4."},
        {12, "description_fr", "À battre en expédition\u00a0: Hiskom de braise ×22."},
        {12, "description_de", "Auf deinen Auszügen zu besiegen: Glut-Hiskom ×22."},
        {12, "description_es", "A vencer en tus expediciones: Hiskom de brasa ×22."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Cell("entries", c.task, c.column), c.body) << "task " << c.task << " " << c.column;
}

// What a player reads on a workshop and on a member's row: the gathering
// bench's make button gathers (text 26's part 45, beside text 45's "Make"
// of the other workshops), and a member row's two lines are a caption
// (text 188) over its value: a workshop's name, or text 189 for a member
// with none, free (the guide's word for a member to put to work) and resting
// ("Resting / Free" and "Works at / Workbench" read as two loose words).
TEST(MasterNames, TheGatheringBenchGathersAndAMemberRowReadsAsCaptionAndValue)
{
    const Tables t;
    const struct
    {
        const char* column;
        const char* make;
        const char* gather;
        const char* caption;
        const char* none;
    } cases[] = {
        {"text_en", "Make", "Gather", "Workplace", "Free, resting"},
        {"text_fr", "Fabriquer", "Récolter", "Poste", "Libre, au repos"},
        {"text_de", "Herstellen", "Sammeln", "Arbeitsplatz", "Frei, ruht"},
        {"text_es", "Fabricar", "Recolectar", "Puesto", "Libre, descansa"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(t.Cell("texts", 45, c.column), c.make);
        const std::string all = t.Cell("texts", 26, c.column);
        size_t from = 0;
        for (int part = 0; part < 45 && from != std::string::npos; ++part)
            from = all.find('|', from) == std::string::npos ? std::string::npos : all.find('|', from) + 1;
        ASSERT_NE(from, std::string::npos) << "text 26 has no part 45";
        EXPECT_EQ(all.substr(from, all.find('|', from) - from), c.gather);
        EXPECT_EQ(t.Cell("texts", 188, c.column), c.caption);
        EXPECT_EQ(t.Cell("texts", 189, c.column), c.none);
    }
}

// Words a German or Spanish player met in a played game that read as a
// translation, each as a native writes it: the guide's pages name the list
// they open ("die Mitgliederliste", not "die Mitglieder", which opens the
// members), the place they mean ("Ausrüstungsplatz"), where to buy ("im
// Laden") and whom to send ("deinen Arbeiter", where "ihn" named no one);
// the band is "die Führung" everywhere it is named; the page that waits is
// waiting for the player's step ("deinen", "tu"), not its own; a place with
// nothing on it, equipment or technique, reads one word, "leer", "vacío"
// (not "gehalten", and not only in the hand, "en mano"); a
// save slot ("la ranura") is "Vacía"; a balloon's advice takes "probieren".
TEST(MasterNames, GermanAndSpanishPlayersReadTheirOwnLanguagesWords)
{
    const Tables t;
    struct Case
    {
        const char* table;
        int id;
        int part; // the "|" part of the row, -1 for the whole row
        const char *column, *text;
    } cases[] = {
        {"labels", 0, -1, "text_de", "Willkommen! Öffne den <color=#c04020>Laden</color> mit dem markierten Knopf."},
        {"labels", 3, -1, "text_de", "Öffne die <color=#c04020>Mitgliederliste</color> mit dem markierten Knopf."},
        {"labels", 4, -1, "text_de", "Tippe auf <color=#c04020>Arbeit</color>: das Mitglied übernimmt die Werkbank."},
        {"labels", 5, -1, "text_de", "Schließe die Liste und tippe auf die <color=#c04020>Werkbank</color>."},
        {"labels", 12, -1, "text_de",
         "Aufträge zahlen gut. Kauf im Laden das <color=#c04020>Tor</color>: dein Arbeiter braucht bald eine Klinge."},
        {"labels", 15, -1, "text_de",
         "Öffne die <color=#c04020>Mitgliederliste</color>: dein Arbeiter am Tor bekommt das Stück."},
        {"labels", 16, -1, "text_de",
         "Tippe auf den markierten <color=#c04020>Status</color> (Arbeiter am Tor), dann auf einen Ausrüstungsplatz."},
        {"labels", 23, -1, "text_de", "Tippe auf das <color=#c04020>Tor</color> und schicke deinen Arbeiter los."},
        {"labels", 12, -1, "text_es",
         "Las tareas pagan bien. Compra la <color=#c04020>puerta</color> en la tienda: tu trabajador querrá una hoja "
         "nueva."},
        {"labels", 15, -1, "text_es",
         "Abre la lista de <color=#c04020>miembros</color>: tu trabajador de la puerta recibe la pieza."},
        {"labels", 25, -1, "text_de",
         "Öffne die <color=#c04020>Kampfansicht</color> mit dem markierten Knopf: sie zeigt jede Bahn."},
        {"texts", 216, -1, "text_de", "<color=#a8deec>Führung</color>"},
        {"texts", 26, 22, "text_de",
         "Diese Seite wartet auf deinen Schritt: Tu, was sie sagt, dann öffnet sich die nächste Seite von selbst."},
        {"texts", 26, 22, "text_es",
         "Esta página espera tu paso: haz lo que dice y la siguiente página se abrirá sola."},
        {"texts", 26, 24, "text_de", "Die Führung schließen? Sie kommt in diesem Spiel nicht wieder."},
        {"texts", 26, 40, "text_de",
         "Folge zuerst der Führung: Das Band sagt, was du jetzt tippen sollst. Dieser Knopf leuchtet auf, wenn er "
         "dran ist."},
        {"texts", 48, -1, "text_de", "(leer)"},
        {"texts", 2, -1, "text_de", "Nicht angelegt"},
        {"texts", 48, -1, "text_es", "(vacío)"},
        {"texts", 2, -1, "text_es", "Sin equipar"},
        {"texts", 203, -1, "text_es", "Vacía"},
        {"texts", 336, -1, "text_de", "Probier als Nächstes ein veredeltes Stück."},
        // After a stat's name: "Destreza: la clave de este taller." ("Destreza
        // mueve este taller" had the stat push the bench).
        {"texts", 24, -1, "text_es", ": la clave de este taller."},
    };
    for (const Case& c : cases)
    {
        std::string cell = t.Cell(c.table, c.id, c.column);
        if (c.part >= 0)
        {
            std::istringstream in(cell);
            std::string piece;
            for (int k = 0; k <= c.part && std::getline(in, piece, '|'); ++k)
                ;
            cell = piece;
        }
        EXPECT_EQ(cell, c.text) << c.table << " " << c.id << " " << c.part << " " << c.column;
    }
    // The scenes' own labels likewise: the shop's awards tab is "Erfolge"
    // ("Preise" reads as the shop's prices), and a player who does what the
    // guide's page says finds its verb on the button.
    struct Label
    {
        const char *file, *name, *language, *text;
    } labels[] = {
        {"lists/Lists.json", "Shop Tab 3 Label", "german", "Erfolge"},
        // A task's button is named by the verb the guide's pages use for it
        // ("gib ... ab", "entrega"), not "Erledigen" or "Hacer".
        {"EntryRow.json", "Entry Action Label", "german", "Abgeben"},
        {"EntryRow.json", "Entry Action Label", "spanish", "Entregar"},
    };
    for (const Label& l : labels)
    {
        std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/" + l.file);
        std::stringstream all;
        all << in.rdbuf();
        const std::string scene = all.str();
        const size_t at = scene.find(std::string("\"name\": \"") + l.name + "\"");
        ASSERT_NE(at, std::string::npos) << l.name;
        const std::string key = std::string("\"") + l.language + "\": \"";
        const size_t from = scene.find(key, at);
        ASSERT_NE(from, std::string::npos) << l.name;
        const size_t start = from + key.size();
        EXPECT_EQ(scene.substr(start, scene.find('"', start) - start), l.text) << l.name;
    }
}

// What a French player met in the guided start and the first runs, as a
// French reader would write it: a blow takes "16 PV" ("subit 16 de dégâts"
// is not French, and "points" would need its plural after 1); a run meets
// "un visiteur rare" (a guest is received, not met on the road); a task that
// asks for a thing is a "Demande", a noun like "Commande" and "Chasse" beside
// it ("Demandé" agreed with nothing: "Demandé : Herbe de Hutho"); the members
// are opened as their list; a job's fee is the job's own ("coûte des frais"
// says the cost twice); an offer "s'ouvrira".
TEST(MasterNames, AFrenchPlayerReadsLinesThatSayWhatTheyMean)
{
    const Tables t;
    struct Case
    {
        const char* table;
        int id;
        const char *column, *text;
    } cases[] = {
        {"texts", 83, "text_fr", " perd "},
        {"texts", 84, "text_fr", " PV."},
        {"texts", 85, "text_fr", " PV\u00a0! Coup critique\u00a0!"},
        {"texts", 78, "text_fr", "un visiteur rare"},
        {"entries", 4, "subtitle_fr", "Demande\u00a0: Minerai de Holast"},
        {"labels", 6, "text_fr",
         "Touchez une pièce à gauche pour la voir, puis encore pour la <color=#c04020>fabriquer</color>."},
        {"labels", 7, "text_fr", "Chaque travail coûte ses frais et ses matériaux."},
        // A dawn foe: "de aube" elided (the battle line read "Kragik de aube
        // perd 29 PV.").
        {"units", 5, "name_fr", "Kragik d'aube"},
        // A workshop's help pages name what the player taps as the guide does,
        // a "pièce", and a worker's "caractéristique" as the awards do.
        {"texts", 219, "text_fr",
         "Touchez une pièce pour voir ce qu'elle demande\u00a0; touchez-la encore pour la fabriquer."},
        {"texts", 220, "text_fr",
         "Chaque atelier a besoin d'un ouvrier. Sa caractéristique décide de la vitesse et de la qualité du "
         "travail."},
        {"texts", 221, "text_fr",
         "Les améliorations élèvent le niveau de l'atelier\u00a0: plus de pièces, de meilleurs résultats."},
        // And the German help page's quality, "Güte".
        {"texts", 220, "text_de",
         "Jede Werkstatt braucht einen Arbeiter. Sein Wert bestimmt Tempo und Güte der Arbeit."},
        {"entries", 45, "subtitle_fr", "Chasse\u00a0: Skarub d'aube"},
        {"labels", 15, "text_fr",
         "Ouvrez la liste des <color=#c04020>membres</color>\u00a0: votre ouvrier à la porte reçoit la pièce."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Cell(c.table, c.id, c.column), c.text) << c.table << " " << c.id << " " << c.column;
    std::istringstream parts(t.Cell("texts", 26, "text_fr"));
    std::string part;
    for (int k = 0; k <= 70 && std::getline(parts, part, '|'); ++k)
        ;
    EXPECT_EQ(part, "Cette offre s'ouvrira plus tard\u00a0: achetez maintenant celle que le guide nomme.");
}

// French writes "d'" for "de" before a vowel ("Gemme d'aube", "Lame
// d'Eskorn"): no French cell of any table reads "de" as a word before one.
TEST(MasterNames, FrenchElidesDeBeforeAVowelInEveryTable)
{
    const Tables t;
    const std::vector<std::string> vowels = {"a", "e", "i", "o", "u", "A", "E", "I", "O", "U", "é",
                                             "è", "ê", "à", "â", "î", "ô", "û", "É", "È", "Ê"};
    auto letter = [](unsigned char c) { return std::isalpha(c) || c >= 0x80; };
    for (const masterdb::Table& table : t.all)
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            const std::string& column = table.columns[c];
            if (column.size() < 3 || column.compare(column.size() - 3, 3, "_fr") != 0)
                continue;
            for (const std::vector<std::string>& row : table.rows)
            {
                if (c >= row.size())
                    continue;
                const std::string& cell = row[c];
                for (size_t at = cell.find("e "); at != std::string::npos; at = cell.find("e ", at + 1))
                {
                    if (at == 0 || (cell[at - 1] != 'd' && cell[at - 1] != 'D') ||
                        (at >= 2 && letter(static_cast<unsigned char>(cell[at - 2]))))
                        continue;
                    for (const std::string& v : vowels)
                        EXPECT_NE(cell.compare(at + 2, v.size(), v), 0)
                            << table.name << " " << row[0] << " " << column << ": " << cell;
                }
            }
        }
}
