// Master data: the database load, the cache, malformed rows and lookups.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTableRecord.h"
#include "game/scene/formulas/GameFormula.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/MasterFixture.h"
#include "zaltro/exception.h"

using gametest::FakeEngine;

namespace
{
std::string U(const Ref<System::String>& s)
{
    return zaltro::ToUtf8(s);
}

class MasterData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEngine::Reset();
        FakeEngine::dataPath = dir_.Path();
        FakeEngine::streamingAssetsPath = dir_.Path();
        tables_ = gametest::SmallMasterTables();
    }
    void WriteDatabase()
    {
        std::string error;
        ASSERT_TRUE(masterdb::WriteDatabase(dir_ / "master.db", tables_, error)) << error;
    }
    std::string Cache() const { return dir_ / "master.cache"; }
    Ref<MasterDataManager> Load() { return zaltro::New<MasterDataManager>(); }

    gametest::TempDir dir_;
    std::vector<masterdb::Table> tables_;
};

TEST_F(MasterData, BuildsFromTheDatabaseThenReadsTheSameFromTheCache)
{
    WriteDatabase();
    auto built = Load();
    EXPECT_TRUE(FakeEngine::Logged("Building the master tables"));
    ASSERT_TRUE(std::filesystem::exists(Cache()));
    EXPECT_EQ(U((*(*built->GetRows278())[277])[1]), "units-277-b");

    // The second construction reads the cache alone: the database is gone.
    std::filesystem::remove(dir_ / "master.db");
    FakeEngine::log.clear();
    auto cached = Load();
    EXPECT_FALSE(FakeEngine::Logged("Building the master tables"));
    EXPECT_EQ(gametest::Dump(cached->tables.get()), gametest::Dump(built->tables.get()));
    EXPECT_EQ(cached->GetTexts()->get_Length(), 370);
    EXPECT_EQ(U((*(*cached->GetTexts())[1])[0]), "texts-1-a");
}

// Cells with equal texts, in one table or across tables, are stored in the
// cache once: read back, they are one text object, and the contents still
// equal the database's.
TEST_F(MasterData, EqualCellsAreStoredOnceInTheCache)
{
    gametest::FindTable(tables_, "texts")->rows[0][1] = "shared";
    gametest::FindTable(tables_, "texts")->rows[1][2] = "shared";
    tables_.front().rows[2][1] = "shared";
    WriteDatabase();
    auto built = Load();
    FakeEngine::log.clear();
    auto cached = Load();
    EXPECT_FALSE(FakeEngine::Logged("Building the master tables"));
    EXPECT_EQ(gametest::Dump(cached->tables.get()), gametest::Dump(built->tables.get()));
    System::String* first = (*(*cached->GetTexts())[0])[0].get();
    EXPECT_EQ(U(Ref<System::String>(first)), "shared");
    EXPECT_EQ((*(*cached->GetTexts())[1])[1].get(), first);
    Ref<MasterDataManager::Table> front = cached->tables.get()->*MasterTables::kShapes[0].field;
    EXPECT_EQ((*(*front)[MasterTables::kShapes[0].capacity - 1])[0].get(), first);
    // Texts that differ stay apart.
    EXPECT_NE((*(*cached->GetTexts())[1])[0].get(), first);
}

TEST_F(MasterData, RowsByIdNegativeIdsDuplicatesAndGaps)
{
    auto* units = gametest::FindTable(tables_, "units");
    units->rows.push_back({"-1", "dropped", "x"});
    units->rows.push_back({"1", "later", "wins"});
    WriteDatabase();
    auto m = Load();
    auto table = m->GetRows278();
    EXPECT_EQ(U((*(*table)[1])[0]), "later");
    EXPECT_EQ((*table)[2].get(), nullptr);
    EXPECT_EQ((*table)[100].get(), nullptr);
    EXPECT_FALSE(FakeEngine::Logged("Master table", 0));
}

// What a failed load raises: the class of the managed error out of the
// constructor, or "none" when it returned.
std::string RaisedBy(const std::function<void()>& load)
{
    try
    {
        load();
    }
    catch (const zaltro::ManagedException& e)
    {
        return e.Object()->klass->FullName();
    }
    return "none";
}

// A cache that does not read back, a malformed row and a cache that cannot be
// written each raise out of the constructor; none falls back to another source.
TEST_F(MasterData, FailedLoadsRaiseOutOfTheConstructor)
{
    WriteDatabase();
    std::string good = gametest::Dump(Load()->tables.get());
    std::vector<uint8_t> foreign =
        System::Runtime::Serialization::BinaryObjectSerializer::ToBytes(zaltro::New<SaveTableRecord>().get());
    std::ifstream in(Cache(), std::ios::binary);
    std::vector<char> cache((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The same tables with a text table of 100 rows instead of 370.
    Ref<MasterTables> shortTexts = Load()->tables;
    Ref<MasterTables::Table> first = MasterTables::Table::New(100);
    for (int32_t i = 0; i < 100; ++i)
        (*first)[i] = (*shortTexts->texts)[i];
    shortTexts->texts = first;
    std::vector<uint8_t> cut = System::Runtime::Serialization::BinaryObjectSerializer::ToBytes(shortTexts.get());

    enum class Source
    {
        Cache,       // the cache file holds `bytes`
        ItemRow,     // no cache; the items table gains `row`
        CacheFolder, // no cache, and its folder does not exist
    };
    struct Case
    {
        const char* what;
        Source source;
        std::vector<char> bytes;
        std::vector<std::string> row;
        const char* raised;
    };
    const char* const serialization = "System.Runtime.Serialization.SerializationException";
    const Case cases[] = {
        {"garbage cache", Source::Cache, std::vector<char>(64, '\x5a'), {}, serialization},
        {"empty cache", Source::Cache, {}, {}, serialization},
        {"truncated cache",
         Source::Cache,
         std::vector<char>(cache.begin(), cache.begin() + long(cache.size() / 2)),
         {},
         serialization},
        {"cache of another class",
         Source::Cache,
         std::vector<char>(foreign.begin(), foreign.end()),
         {},
         "System.InvalidCastException"},
        {"cache with a short text table", Source::Cache, std::vector<char>(cut.begin(), cut.end()), {}, serialization},
        {"id not decimal", Source::ItemRow, {}, {"x7", "not", "decimal"}, "System.FormatException"},
        {"id empty", Source::ItemRow, {}, {"", "no", "id"}, "System.FormatException"},
        {"id at the capacity", Source::ItemRow, {}, {"1130", "beyond", "capacity"}, "System.IndexOutOfRangeException"},
        {"cache folder missing", Source::CacheFolder, {}, {}, "System.IO.DirectoryNotFoundException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        std::filesystem::remove(Cache());
        if (c.source == Source::ItemRow)
            gametest::FindTable(tables_, "items")->rows.push_back(c.row);
        WriteDatabase();
        if (c.source == Source::Cache)
        {
            std::ofstream out(Cache(), std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), std::streamsize(c.bytes.size()));
        }
        if (c.source == Source::CacheFolder)
            FakeEngine::streamingAssetsPath = dir_ / "absent";
        EXPECT_EQ(RaisedBy([&] { Load(); }), c.raised);
        // A bad cache is left as it is and the database is not read in its place.
        EXPECT_EQ(FakeEngine::Logged("Building the master tables"), c.source != Source::Cache);
        if (c.source == Source::Cache)
            EXPECT_EQ(std::filesystem::file_size(Cache()), c.bytes.size());
        else
            EXPECT_FALSE(std::filesystem::exists(Cache()));
        EXPECT_FALSE(FakeEngine::Logged("Master data cache written"));
    }
    // The same database without the bad row, and a cache that reads back, load.
    SetUp();
    std::filesystem::remove(Cache());
    WriteDatabase();
    EXPECT_EQ(gametest::Dump(Load()->tables.get()), good);
    EXPECT_EQ(gametest::Dump(Load()->tables.get()), good);
}

TEST_F(MasterData, MissingDatabaseRaisesOutOfTheConstructorAfterLogging)
{
    EXPECT_THROW(Load(), zaltro::ManagedException);
    EXPECT_FALSE(std::filesystem::exists(Cache()));
}

TEST_F(MasterData, RowWithIdAndRowSearch)
{
    auto* items = gametest::FindTable(tables_, "items");
    items->rows.push_back({"5", "a", "b"});
    items->rows.push_back({"7", "", "b"});
    items->rows.push_back({"9", "z", "b"});
    WriteDatabase();
    auto m = Load();
    auto row = MasterDataManager::GetRowWithId(5, m->GetRows1130());
    ASSERT_EQ(row->Count(), 3);
    EXPECT_EQ(U((*row)[0]), "5");
    EXPECT_EQ(U((*row)[1]), "a");
    EXPECT_EQ(U((*row)[2]), "b");
    EXPECT_THROW(MasterDataManager::GetRowWithId(6, m->GetRows1130()), zaltro::ManagedException);
    EXPECT_THROW(MasterDataManager::GetRowWithId(1130, m->GetRows1130()), zaltro::ManagedException);

    auto ids = MasterDataManager::FindRowIds(m->GetRows1130(), 1, System::String::FromUtf8("b"));
    std::vector<int> got(ids->Data(), ids->Data() + ids->Count());
    EXPECT_EQ(got, (std::vector<int>{5, 7, 9}));
    // An empty cell never matches, whatever is asked for.
    EXPECT_EQ(MasterDataManager::FindRowIds(m->GetRows1130(), 0, System::String::Empty())->Count(), 0);
    EXPECT_EQ(MasterDataManager::FindRowIds(m->GetRows1130(), 5, System::String::FromUtf8("b"))->Count(), 0);
}

// The sample game's own tables fit their capacities and read as the CSV says.
TEST_F(MasterData, SampleTablesLoad)
{
    std::vector<masterdb::Table> sample;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", sample, error)) << error;
    ASSERT_EQ(sample.size(), 16u);
    tables_ = sample;
    WriteDatabase();
    auto m = Load();
    EXPECT_FALSE(FakeEngine::Logged("Master table", 0));
    // Row 0 is the class of a technique before the first band (as row 346).
    EXPECT_EQ(U((*(*m->GetTexts())[0])[0]), "Trait");
    EXPECT_EQ(U((*(*m->GetTexts())[0])[2]), "Eigenschaft");
    for (const MasterTables::Shape& shape : MasterTables::kShapes)
    {
        auto* table = (m->tables.get()->*shape.field).get();
        EXPECT_NE(table->Data()[shape.capacity - 1].get(), nullptr) << shape.name;
    }
}

// Letters beyond ASCII travel from the CSV through the database and the
// cache into the game's strings unchanged (UTF-8 in, UTF-16 in the game).
TEST_F(MasterData, SampleTextsKeepTheirLettersThroughTheDatabase)
{
    std::vector<masterdb::Table> sample;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", sample, error)) << error;
    tables_ = sample;
    WriteDatabase();
    for (int pass = 0; pass < 2; ++pass) // from the database, then from the cache it wrote
    {
        auto m = Load();
        auto text = [&](int id, int language) { return (*(*m->GetTexts())[id])[language]; };
        // "Die Werkstatt öffnet ihre Tore." as UTF-16 units: the umlaut is one unit, 0xF6.
        Ref<System::String> opens = text(90, 2);
        ASSERT_EQ(opens->get_Length(), 31) << U(opens);
        EXPECT_EQ((*opens)[14], u'\u00F6');
        const std::tuple<int, int, const char*> texts[] = {{90, 2, "Die Werkstatt öffnet ihre Tore."},
                                                           {195, 1, "Écran titre"},
                                                           {211, 3, "¿Quién te acompaña?"},
                                                           {18, 2, "Schließen"}};
        for (const auto& [id, language, expected] : texts)
            EXPECT_EQ(U(text(id, language)), expected) << id << " " << language;
        // Entry 6 of an item row is its French description.
        EXPECT_EQ(U((*(*m->GetRows1130())[130])[6]), "Une Lame de Mimon faite à l'atelier.");
    }
}

// The sample tables' words for the low text rows are the item and member
// screens' words (the detail panel's buttons, class, bonus, band, price and
// maker lines), and an owned entry's name reads as stars, refined prefix,
// grade word and kind name with one space between the words.
TEST_F(MasterData, SampleEntryNamesAndDetailWords)
{
    std::vector<masterdb::Table> sample;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", sample, error)) << error;
    tables_ = sample;
    WriteDatabase();
    GameState::masterData = Load();
    auto text = [](int id, int language) { return U((*(*GameState::masterData->GetTexts())[id])[language]); };
    const std::pair<int, const char*> words[] = {
        {1, "Sell"},       {3, "One-handed"},   {4, "Two-handed"}, {5, "Ember"},    {10, "Dusk"},
        {12, "Blade art"}, {15, "Element art"}, {16, "Price: "},   {17, "Made by"}, {19, "Upgrade"},
        {21, "Fee"},       {22, "Status"},      {28, "Mastered"},  {45, "Make"},    {297, "Sell all"},
    };
    for (const auto& [id, word] : words)
        EXPECT_EQ(text(id, 0), word) << id;
    // A piece's training-rate line per stat, in each language's order.
    const struct
    {
        int language, stat;
        const char* line;
    } bonuses[] = {
        {0, 0, "HP training rate"},
        {0, 1, "Strength training rate"},
        {1, 1, "Taux d'entraînement de Force"},
        {1, 3, "Taux d'entraînement d'Esprit"},
        {2, 1, "Trainingsrate Stärke"},
        {2, 5, "Trainingsrate Glück"},
        {3, 2, "Tasa de entrenamiento de Destreza"},
        {3, 1, "Tasa de entrenamiento de Fuerza"},
    };
    for (const auto& b : bonuses)
    {
        GameState::languageIndex = b.language;
        EXPECT_EQ(U(GameState::BonusLine(b.stat)), b.line) << b.language << " " << b.stat;
    }
    // Text 26: the upgrade button's top-level label, then why an upgrade
    // window offers nothing or a purchase falls short, then the refinery's
    // word for an empty list (a part past the last reads the last).
    const struct
    {
        int language, part;
        const char* line;
    } upgradeParts[] = {
        {0, 0, "Top level"},
        {0, 1, "This workshop has no upgrade to offer at its level."},
        {0, 2, "Not enough materials for this upgrade: the red lines show what is missing."},
        {0, 3, "Not enough money for this upgrade: its grey price is more than you have."},
        {1, 0, "Niveau maximal"},
        {1, 2, "Il manque des matériaux pour cette amélioration\u00a0: les lignes rouges montrent ce qui manque."},
        {2, 1, "Diese Werkstatt hat auf ihrer Stufe keinen Ausbau zu bieten."},
        {3, 3, "No tienes dinero suficiente para esta mejora: el precio en gris supera lo que tienes."},
        {1, 4,
         "Aucune pièce à raffiner\u00a0: les pièces faites à la forge ou à l'établi s'affichent dans cette "
         "liste\u00a0; "
         "touchez-en une, puis choisissez sa gemme avec les flèches."},
        {3, 4,
         "Aún no hay piezas que refinar: las piezas que haces en la forja o en el banco de trabajo salen en esta "
         "lista; toca una y elige su gema con las flechas."},
        // A piece short of materials: its missing lines are drawn in the
        // workshop's red ink (the upgrade window's in grey).
        {0, 5, "Not enough materials for this piece: the red lines show what is missing."},
        {1, 5, "Il manque des matériaux pour cette pièce\u00a0: les lignes en rouge montrent ce qui manque."},
        {2, 5, "Für dieses Stück fehlt Material: Die roten Zeilen zeigen, was fehlt."},
        {3, 5, "Faltan materiales para esta pieza: las líneas rojas muestran lo que falta."},
        // The set-out button's lead before a time of day: the button's own
        // word (text 39), which the warnings before a run tell the player to
        // tap again ("Touchez encore « En route »").
        {0, 9, "Set out: "},
        {1, 9, "En route\u00a0: "},
        {2, 9, "Aufbrechen: "},
        {3, 9, "Partir: "},
        // The word before a refined piece's refiner.
        {0, 10, "Refined by"},
        {1, 10, "Raffiné par"},
        {2, 10, "Veredelt von"},
        {3, 10, "Refinado por"},
        // The look page's caption.
        {0, 11,
         "Each look changes the menu bar's buttons. Tap one to use it: looks cost nothing, and new ones open as the "
         "workshop grows. The green one is in use."},
    };
    for (const auto& u : upgradeParts)
    {
        GameState::languageIndex = u.language;
        EXPECT_EQ(U(GameState::TextPart(26, u.part)), u.line) << u.language << " " << u.part;
    }
    GameState::languageIndex = 0;

    struct Case
    {
        int language, kind, grade, a, refineLevel, label;
        const char* name;
    };
    // Kinds 130 "Mimon Blade" (ordinary) and 910 "Irvik Tool" (special, 900-949).
    const Case cases[] = {
        // grade 0: n = rounded(9 x 0.5) = 5 -> three stars; no refinement, no prefix
        {0, 130, 0, 0, 0, 0, "★★★ Masterwork Mimon Blade"},
        // grade 8: n = 1 -> one star
        {0, 130, 8, 0, 0, 0, "★ Rough Mimon Blade"},
        // grade 9 adds nothing: n = 0 -> one star
        {0, 130, 9, 0, 0, 0, "★ Crude Mimon Blade"},
        // refine level 2, label 7 = element 1 (Tide) in band 1: n = 6 / 6 + 1 = 2, + rounded(1.5) = 2 -> 4
        {0, 130, 6, 0, 2, 7, "★★★ Tide-blessed Decent Mimon Blade"},
        // label 24 = element 0 (Ember) in band 4 at level 1: n = 24 / 6 + 1 = 5, + 5 = 10 -> five stars
        {0, 130, 0, 0, 1, 24, "★★★★★ Ember-crowned Masterwork Mimon Blade"},
        // a refinement below the refined base (label 99) adds no star: a crude
        // piece so refined keeps its one, and its word says it was refined lightly
        {0, 130, 9, 0, 2, 99, "★ Lightly refined Crude Mimon Blade"},
        {1, 130, 9, 0, 2, 99, "★ Lame de Mimon rudimentaire (peu affinée)"},
        {2, 130, 9, 0, 2, 99, "★ Rohe Mimon-Klinge (leicht veredelt)"},
        {3, 130, 9, 0, 2, 99, "★ Hoja de Mimon basta (poco refinada)"},
        // special grade 44 with variant 2 (skill): step 2, n = 2 + 1 = 3 -> two stars
        {0, 910, 44, 2, 0, 0, "★★ Truly deft Irvik Tool"},
        // special grade 30: variant 0, step 0, n = 1
        {0, 910, 30, 0, 0, 0, "★ Hearty Irvik Tool"},
        // French, grade 3: n = rounded(3) = 3 -> two stars; "lame" is feminine,
        // and French puts the grade word after the name, in small letters
        {1, 130, 3, 0, 0, 0, "★★ Lame de Mimon fine"},
        // French refined as the German case below: the refined word after
        // the grade word, in brackets
        {1, 130, 8, 0, 3, 14, "★★★ Lame de Mimon grossière (rafale ardente)"},
        // German, refine level 3, label 14 = element 2 (Gale) in band 2: n = 12 / 6 + 1 = 3, + 1 = 4;
        // "Klinge" is feminine; the grade word before the noun, the
        // refinement (a noun) after it in brackets, capital kept
        {2, 130, 8, 0, 3, 14, "★★★ Grobe Mimon-Klinge (Sturmkraft)"},
        // The grade word agrees with the noun: German masculine "Stab", neuter
        // "Werkzeug" (after the step word, small); Spanish feminine "hoja" and
        // "herramienta", masculine "bastón" ("bueno" after it; French and Spanish put
        // the grade word after the name); French
        // masculine "outil".
        {2, 560, 8, 0, 0, 0, "★ Grober Kador-Stab"},
        {2, 910, 44, 2, 0, 0, "★★ Wahrhaft geschicktes Irvik-Werkzeug"},
        {3, 130, 8, 0, 0, 0, "★ Hoja de Mimon tosca"},
        // grade 5: n = rounded(2) = 2 -> two stars
        {3, 560, 5, 0, 0, 0, "★★ Bastón de Kador bueno"},
        // special grade 33: variant 3 (spirit), step 0, n = 1
        {3, 910, 33, 3, 0, 0, "★ Herramienta de Irvik sabia"},
        // special grade 31: variant 1 (strength), step 0, n = 1
        {1, 910, 31, 1, 0, 0, "★ Outil d'Irvik fort"},
    };
    for (const Case& c : cases)
    {
        GameState::languageIndex = c.language;
        auto e = zaltro::New<EntryRecord>();
        e->kindId = c.kind;
        e->grade = c.grade;
        e->valueA = c.a;
        e->refineLevel = c.refineLevel;
        e->refineLabel = c.label;
        EXPECT_EQ(U(GameFormula::GetEntryText(e)), c.name);
    }
    GameState::languageIndex = 0;
    GameState::masterData = nullptr;
}
} // namespace
