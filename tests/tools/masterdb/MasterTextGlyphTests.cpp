// The master tables' texts in the four languages: valid UTF-8, written with
// their own letters rather than gender templates, and every character drawn
// by the font the game ships (DejaVu Sans).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text-and-canvas/FontEngine.h"
#include "tests/support/BuildTreePath.h"
#include "tools/masterdb/MasterDatabase.h"

namespace
{
// The code points of a UTF-8 text; false at the first malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();)
    {
        const uint8_t b = uint8_t(text[i]);
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        uint32_t code = extra == 0 ? b : (b & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k)
        {
            const uint8_t c = uint8_t(text[i + size_t(k)]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3Fu);
        }
        // Overlong forms and surrogates are not UTF-8.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
            (code >= 0xD800 && code < 0xE000))
            return false;
        out.push_back(code);
        i += size_t(extra) + 1;
    }
    return true;
}

std::vector<masterdb::Table> SampleTables()
{
    std::vector<masterdb::Table> tables;
    std::string error;
    EXPECT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    return tables;
}

TEST(MasterTexts, DecoderTellsGoodFromMalformedUtf8)
{
    const std::pair<const char*, std::vector<uint32_t>> good[] = {
        {"a", {0x61}}, {"\xC3\xB6", {0xF6}}, {"\xE2\x98\x85", {0x2605}}, {"\xF0\x9F\x99\x82", {0x1F642}}};
    for (const auto& [text, codes] : good)
    {
        std::vector<uint32_t> out;
        EXPECT_TRUE(DecodeUtf8(text, out)) << text;
        EXPECT_EQ(out, codes) << text;
    }
    // A lone continuation byte, a cut sequence, an overlong slash, a surrogate.
    for (const char* bad : {"\x80", "\xC3", "\xE2\x98", "\xC0\xAF", "\xED\xA0\x80"})
    {
        std::vector<uint32_t> out;
        EXPECT_FALSE(DecodeUtf8(bad, out)) << bad;
    }
}

// Every cell of every table is UTF-8 whose characters the font draws, and no
// text is a gender template ("Un(e)", "fait(e)", "Un(a)").
TEST(MasterTexts, EveryTextOfEveryLanguageIsUtf8TheFontDraws)
{
    ASSERT_TRUE(TextRendering::InitializeFontEngine());
    const std::string fontPath = ORVEX_FONT_DIR "/DejaVuSans.ttf";
    FT_Face face = TextRendering::OpenFaceFromFile(fontPath.c_str(), 0);
    ASSERT_NE(face, nullptr) << fontPath;
    const std::vector<masterdb::Table> tables = SampleTables();
    ASSERT_EQ(tables.size(), 16u);
    std::set<uint32_t> missing;
    size_t cells = 0, accented = 0;
    for (const masterdb::Table& table : tables)
        for (const std::vector<std::string>& row : table.rows)
            for (const std::string& cell : row)
            {
                std::vector<uint32_t> codes;
                ASSERT_TRUE(DecodeUtf8(cell, codes)) << table.name << " row " << row[0] << ": " << cell;
                for (const char* tmpl : {"(e)", "(a)", "(n)", "(in)"})
                    EXPECT_EQ(cell.find(tmpl), std::string::npos) << table.name << " row " << row[0] << ": " << cell;
                ++cells;
                for (uint32_t c : codes)
                {
                    accented += c >= 0x80;
                    if (c >= 0x20 && !TextRendering::FaceHasCharacter(face, c))
                        missing.insert(c);
                }
            }
    EXPECT_TRUE(missing.empty()) << "characters the font lacks: " << missing.size() << ", first U+" << std::hex
                                 << (missing.empty() ? 0u : *missing.begin());
    EXPECT_GT(cells, 20000u);
    // The French, German and Spanish texts use their own letters.
    EXPECT_GT(accented, 1000u);
    // The marks the game's screens put around names and grades come from the same font.
    for (uint32_t mark : {0x2605u, 0x201Cu, 0x201Du, 0x25BCu, 0xA0u, 0xBFu, 0xA1u})
        EXPECT_TRUE(TextRendering::FaceHasCharacter(face, mark)) << std::hex << mark;
    TextRendering::CloseFace(face);
}

// Texts a player reads first, as a native reader writes them.
TEST(MasterTexts, LanguagesReadWithTheirOwnLetters)
{
    const std::vector<masterdb::Table> tables = SampleTables();
    auto cell = [&](const char* name, int id, const char* column) -> std::string
    {
        for (const masterdb::Table& t : tables)
            if (t.name == name)
                for (size_t c = 0; c < t.columns.size(); ++c)
                    if (t.columns[c] == column)
                        for (const std::vector<std::string>& row : t.rows)
                            if (row[0] == std::to_string(id))
                                return row[c];
        return "<missing>";
    };
    struct Case
    {
        const char* table;
        int id;
        const char *column, *text;
    };
    const Case cases[] = {
        {"texts", 90, "text_de", "Die Werkstatt öffnet ihre Tore."},
        {"texts", 18, "text_de", "Schließen"},
        {"texts", 195, "text_fr", "Écran titre"},
        {"texts", 211, "text_es", "¿Quién te acompaña?"},
        {"texts", 206, "text_es", "¿Borrar esta partida?"},
        {"texts", 198, "text_de", "Übernehmen"},
        {"items", 1, "description_fr", "De l'établi de cueillette ou des ennemis."},
        {"items", 130, "description_fr", "Une Lame de Mimon faite à l'atelier."},
        {"items", 130, "description_de", "Eine Mimon-Klinge aus der Werkstatt."},
        {"items", 130, "description_es", "Una Hoja de Mimon hecha en el taller."},
        {"items", 0, "description_de", "Gar nichts."},
        {"prefixes", 0, "word_fr", "Chef-d'œuvre "},
        // The guide's pages name what the screen shows: the task "Nouvelles
        // de la ville", the button "État" (not the State), and the place the
        // blade goes to.
        {"labels", 11, "text_fr",
         "Ouvrez la <color=#c04020>liste des tâches</color>\u00a0: rendez les nouvelles, puis la commande de votre "
         "lame."},
        {"labels", 16, "text_fr",
         "Touchez le bouton <color=#c04020>État</color> marqué (l'ouvrier à la porte), puis une place d'équipement."},
        {"labels", 17, "text_fr", "Touchez la <color=#c04020>première place</color>\u00a0: c'est celle de la lame."},
        {"labels", 24, "text_fr",
         "Choisissez une zone par son numéro, puis touchez <color=#c04020>En route</color> (marqué)\u00a0: les frais "
         "se paient au départ."},
        // The bags' pop-up calls them as the item (112) and the battle view's tip do.
        {"texts", 97, "text_fr", "Sacs d'argent"},
        {"items", 112, "name_fr", "Sac d'argent"},
        // A piece's training-rate lines (text 11, one per stat from HP, "|"
        // between): the growth factor a run multiplies, in each language's
        // order, French eliding "de" before a vowel.
        {"texts", 11, "text_en",
         "HP training rate|Strength training rate|Skill training rate|Spirit training rate|Guard training "
         "rate|Fortune training rate"},
        {"texts", 11, "text_fr",
         "Taux d'entraînement des PV|Taux d'entraînement de Force|Taux d'entraînement d'Adresse|Taux "
         "d'entraînement d'Esprit|Taux d'entraînement de Garde|Taux d'entraînement de Fortune"},
        {"texts", 11, "text_de",
         "Trainingsrate LP|Trainingsrate Stärke|Trainingsrate Geschick|Trainingsrate Geist|Trainingsrate "
         "Schutz|Trainingsrate Glück"},
        {"texts", 11, "text_es",
         "Tasa de entrenamiento de PV|Tasa de entrenamiento de Fuerza|Tasa de entrenamiento de Destreza|Tasa de "
         "entrenamiento de Espíritu|Tasa de entrenamiento de Guardia|Tasa de entrenamiento de Fortuna"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.table, c.id, c.column), c.text) << c.table << " " << c.id << " " << c.column;
}

// French sets a space before : ; ? ! and inside « », and a line may not
// start with the sign: the space is a no-break one (U+00A0), which the text
// layout never breaks at. Seen on the shop's looks tab, where a plain space
// let ": elles ne coûtent rien" open the second line.
TEST(MasterTexts, FrenchKeepsItsHighSignsOnTheWordBeforeThem)
{
    const std::string nbsp = "\xC2\xA0";
    size_t signs = 0;
    for (const masterdb::Table& t : SampleTables())
        for (size_t c = 0; c < t.columns.size(); ++c)
        {
            const std::string& column = t.columns[c];
            if (column.size() < 3 || column.compare(column.size() - 3, 3, "_fr") != 0)
                continue;
            for (const std::vector<std::string>& row : t.rows)
            {
                const std::string& text = row[c];
                for (const char* plain : {" :", " ;", " ?", " !", " \xC2\xBB", "\xC2\xAB "})
                    EXPECT_EQ(text.find(plain), std::string::npos)
                        << t.name << " row " << row[0] << " " << column << " has \"" << plain << "\": " << text;
                for (const char* sign : {":", ";", "?", "!", "\xC2\xBB"})
                    for (size_t at = text.find(nbsp + sign); at != std::string::npos;
                         at = text.find(nbsp + sign, at + 1))
                        ++signs;
            }
        }
    // The tables hold such signs by the hundred (the guide alone has dozens).
    EXPECT_GT(signs, 300u);
    // The scenes' own French labels follow the same rule ("Où ?" on each
    // task's button, the title's help and the empty task list).
    size_t labels = 0;
    const std::regex french(R"re("french": "((?:[^"\\]|\\.)*)")re");
    for (const auto& file :
         std::filesystem::recursive_directory_iterator(std::string(ORVEX_SOURCE_DIR) + "/data/scenes"))
    {
        if (file.path().extension() != ".json")
            continue;
        std::ifstream in(file.path());
        std::stringstream all;
        all << in.rdbuf();
        const std::string scene = all.str();
        for (std::sregex_iterator m(scene.begin(), scene.end(), french), end; m != end; ++m)
        {
            const std::string text = (*m)[1];
            ++labels;
            for (const char* plain : {" :", " ;", " ?", " !", " \xC2\xBB", "\xC2\xAB "})
                EXPECT_EQ(text.find(plain), std::string::npos)
                    << file.path().filename() << " has \"" << plain << "\": " << text;
        }
    }
    EXPECT_GT(labels, 50u);
    // Worked by hand: the looks tab's help as the shop shows it.
    std::string looksHelp;
    for (const masterdb::Table& t : SampleTables())
        for (const std::vector<std::string>& row : t.rows)
            if (t.name == "texts" && row[0] == "26")
                looksHelp = row[2];
    EXPECT_NE(looksHelp.find("Touchez-en une pour l'utiliser\xC2\xA0: elles ne co\xC3\xBBtent rien"), std::string::npos)
        << looksHelp;
}
// A technique is learned in battle, not made: its description in each
// language tells how it is mastered, at its own row's points, and never
// reads as a piece from the workshop.
TEST(MasterTexts, ATechniquesDescriptionTellsHowItIsMastered)
{
    const std::vector<masterdb::Table> tables = SampleTables();
    const masterdb::Table* traits = nullptr;
    for (const masterdb::Table& t : tables)
        if (t.name == "traits")
            traits = &t;
    ASSERT_NE(traits, nullptr);
    auto column = [&](const std::string& name)
    { return size_t(std::find(traits->columns.begin(), traits->columns.end(), name) - traits->columns.begin()); };
    const size_t points = column("points");
    ASSERT_LT(points, traits->columns.size());
    // Technique 9 at 50 + 9 x 25 points, as a native reader of each language writes it.
    const std::pair<const char*, const char*> nine[] = {
        {"description_en", "Each battle fought with this technique adds to its mastery; mastered at 275 points."},
        {"description_fr",
         "Chaque combat mené avec cette technique fait progresser sa maîtrise, acquise à 275 points."},
        {"description_de",
         "Jeder Kampf mit dieser Technik bringt sie der Meisterschaft näher; gemeistert bei 275 Punkten."},
        {"description_es", "Cada combate librado con esta técnica suma a su maestría; se domina a los 275 puntos."}};
    const char* made[] = {"workshop", "atelier", "Werkstatt", "taller"};
    for (int k = 0; k < 4; ++k)
    {
        const size_t c = column(nine[k].first);
        ASSERT_LT(c, traits->columns.size()) << nine[k].first;
        for (const std::vector<std::string>& row : traits->rows)
        {
            if (row[0] == "9")
            {
                EXPECT_EQ(row[c], nine[k].second);
            }
            EXPECT_NE(row[c].find(" " + row[points] + " "), std::string::npos) << row[0] << ": " << row[c];
            EXPECT_EQ(row[c].find(made[k]), std::string::npos) << row[0] << ": " << row[c];
        }
    }
}

// The gate's provision place with no provision owned tells what a provision
// is and where it comes from: in each language the notice names the gems by
// that language's word and the workshop that makes them by its shop name
// (offer 0), as the shop shows it.
TEST(MasterTexts, TheEmptyProvisionNoticeSaysWhatAProvisionIsAndWhichWorkshopMakesIt)
{
    const std::vector<masterdb::Table> tables = SampleTables();
    const masterdb::Table *texts = nullptr, *offers = nullptr;
    for (const masterdb::Table& t : tables)
    {
        if (t.name == "texts")
            texts = &t;
        if (t.name == "offers")
            offers = &t;
    }
    ASSERT_NE(texts, nullptr);
    ASSERT_NE(offers, nullptr);
    const std::vector<std::string>* notice = nullptr;
    for (const std::vector<std::string>& row : texts->rows)
        if (row[0] == "41")
            notice = &row;
    ASSERT_NE(notice, nullptr);
    const struct
    {
        const char *bench, *gems;
    } words[] = {{"Gathering bench", "gems"},
                 {"Établi de cueillette", "gemmes"},
                 {"Sammelbank", "Edelsteine"},
                 {"Banco de recolección", "gemas"}};
    ASSERT_GE(offers->rows.size(), 1u);
    for (int k = 0; k < 4; ++k)
    {
        const std::string& text = (*notice)[size_t(k + 1)];
        EXPECT_EQ(offers->rows[0][size_t(k + 1)], words[k].bench) << k;
        EXPECT_NE(text.find(words[k].bench), std::string::npos) << text;
        EXPECT_NE(text.find(words[k].gems), std::string::npos) << text;
    }
}

// The slot panel's lines that stand alone read as labels, each starting
// with a capital in every language: an empty slot's name line (text 203)
// beside "Mira / 520 G", its Play (204) and Delete (205), and the panel's
// Quit (202).
TEST(MasterTexts, TheSlotPanelsOwnWordsStartWithACapital)
{
    const std::vector<masterdb::Table> tables = SampleTables();
    const masterdb::Table* texts = nullptr;
    for (const masterdb::Table& t : tables)
        if (t.name == "texts")
            texts = &t;
    ASSERT_NE(texts, nullptr);
    // The first letter of each, as written by hand: "Empty", "Vide",
    // "Leer", "Vacía"; "Play", "Jouer", "Spielen", "Jugar"; and so on.
    const struct
    {
        const char* row;
        const char* first[4];
    } lines[] = {{"203", {"E", "V", "L", "V"}},
                 {"204", {"P", "J", "S", "J"}},
                 {"205", {"D", "E", "L", "B"}},
                 {"202", {"Q", "Q", "B", "S"}}};
    for (const auto& line : lines)
    {
        const std::vector<std::string>* found = nullptr;
        for (const std::vector<std::string>& row : texts->rows)
            if (row[0] == line.row)
                found = &row;
        ASSERT_NE(found, nullptr) << line.row;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ((*found)[size_t(k + 1)].substr(0, 1), line.first[k])
                << "text " << line.row << " language " << k << ": " << (*found)[size_t(k + 1)];
    }
}

} // namespace

// A number of four digits or more that a player reads in a text stands in
// groups of three with its language's own mark ("180,000", "180 000" with a
// no-break space, "180.000"), as the money box writes it; colour tags and
// the story scripts' cue codes are not read.
TEST(MasterTexts, ANumberAPlayerReadsIsGroupedByItsLanguagesMark)
{
    const std::vector<masterdb::Table> tables = SampleTables();
    const char* suffixes[] = {"_en", "_fr", "_de", "_es"};
    const std::string marks[] = {",", "\u00a0", ".", "."};
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t grouped = 0;
    for (const masterdb::Table& table : tables)
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            const std::string& column = table.columns[c];
            int language = -1;
            for (int k = 0; k < 4; ++k)
                if (column.size() > 3 && column.compare(column.size() - 3, 3, suffixes[k]) == 0)
                    language = k;
            if (language < 0)
                continue;
            for (const std::vector<std::string>& row : table.rows)
            {
                if (c >= row.size())
                    continue;
                // What a player reads: the cell without its tags and cue codes.
                std::string read;
                const std::string& cell = row[c];
                for (size_t i = 0; i < cell.size(); ++i)
                {
                    if (cell[i] == '<')
                    {
                        const size_t end = cell.find('>', i);
                        i = end == std::string::npos ? cell.size() : end;
                        continue;
                    }
                    if (cell[i] == '^')
                    {
                        while (i + 1 < cell.size() && digit(cell[i + 1]))
                            ++i;
                        continue;
                    }
                    read += cell[i];
                }
                const std::string where = table.name + " " + column + " row " + row[0] + ": " + read;
                size_t run = 0;
                for (size_t i = 0; i <= read.size(); ++i)
                {
                    if (i < read.size() && digit(read[i]))
                    {
                        ++run;
                        continue;
                    }
                    EXPECT_LT(run, 4u) << "an ungrouped number in " << where;
                    run = 0;
                }
                // A group mark between digits is the language's own.
                for (const std::string& mark : {std::string(","), std::string("."), std::string("\u00a0")})
                    for (size_t at = read.find(mark); at != std::string::npos; at = read.find(mark, at + 1))
                    {
                        const size_t after = at + mark.size();
                        if (at == 0 || !digit(read[at - 1]) || after + 3 > read.size() || !digit(read[after]) ||
                            !digit(read[after + 1]) || !digit(read[after + 2]) ||
                            (after + 3 < read.size() && digit(read[after + 3])))
                            continue;
                        EXPECT_EQ(mark, marks[language]) << "a foreign group mark in " << where;
                        ++grouped;
                    }
            }
        }
    // The great task's money and the awards' goals are among them.
    EXPECT_GT(grouped, 40u);
}
