/*
 * Holds the state that the scenes share as static fields, with the lookups that turn it into
 * texts, colours and tables. InitStatics copies the constant arrays into managed ones, and the
 * table getters call it when theirs is still null. Text is the base of the text lookups: it picks
 * a cell by id and language, and the others cut parts out of what it returns. FieldType objects
 * enter field types beforehand, and the class record at the end finds them by name.
 */
#include "game/core/GameState.h"

#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/texts/TextIds.h"
#include "zaltro/register.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Group bounds of the 1130 item kinds (see data/master/README.md): materials,
// consumables, weapons of two hands' kinds, guards, accessories, specials.
constexpr int32_t kIdBounds[15] = {0, 1, 60, 120, 300, 420, 540, 660, 800, 850, 900, 950, 1000, 1060, 1130};
constexpr const char* kKindNames[7] = {"ember", "tide", "gale", "stone", "dawn", "dusk", "plain"};
// Components run from 0 to 255 and KindColour scales them. There are six rows for seven kind
// names, so the last kind has no colour.
constexpr float kKindColours[6][4] = {{255, 78, 69, 255}, {48, 137, 224, 255},  {150, 222, 118, 255},
                                      {154, 84, 0, 255},  {250, 252, 160, 255}, {175, 119, 249, 255}};
constexpr const char* kLanguageNames[4] = {"English", "Français", "Deutsch", "Español"};
// The action-id bands of the 528-row action table: techniques below 101,
// skills from 101 to 199, passive traits from 200 (never chosen in a duel),
// abilities from 401, support ids from 501 (never chosen).
constexpr int32_t kParamTableA[6] = {0, 101, 200, 401, 501, 528};
// The position-kind codes of a run: B[1] to B[5] are the codes the roll
// gives for weights w1 to w5, each the start of its range, B[6] the end.
constexpr int32_t kParamTableB[7] = {0, 7, 8, 9, 10, 11, 12};
// The battle background's tile ranges: area group g takes its tiles from
// entry g (included) to entry g + 1 (excluded) of the 24 tiles.
constexpr int32_t kParamTableC[9] = {0, 3, 6, 9, 12, 15, 18, 21, 24};
constexpr int32_t kTripleA[3] = {3, 6, 9};
constexpr int32_t kTripleShared[3] = {2, 5, 8};

// The entered types of the fields whose classes sit above the base, by field name.
std::vector<std::pair<std::string, GameState::TypeOfField>>& EnteredTypes()
{
    // A static inside the function is built on first use, so FieldType objects in other source
    // files can add to it during start-up in whatever order those files are initialised.
    static std::vector<std::pair<std::string, GameState::TypeOfField>> entered;
    return entered;
}

// A scene field of the class record, with the type its class's file entered.
template <class M> void EnteredField(zaltro::ClassBuilder<GameState>& c, const char* name, M* address)
{
    // The first entry with the name wins, so a second one for the same field has no effect. Its
    // type() is called only now, while the record is built.
    for (const auto& [field, type] : EnteredTypes())
        if (field == name)
        {
            c.AddField(name, type(), 0, zaltro::FieldAttr::Public | zaltro::FieldAttr::Static, address);
            return;
        }
    GameApi::LogError(
        (std::string("The shared state's field ") + name + " has no class entered; the class record leaves it out")
            .c_str());
}

template <size_t N> Ref<zaltro::Array<int32_t>> IntsFrom(const int32_t (&data)[N])
{
    auto a = zaltro::Array<int32_t>::New(int32_t(N));
    for (size_t i = 0; i < N; ++i)
        a->Data()[i] = data[i];
    return a;
}
template <size_t N> Ref<zaltro::Array<Ref<System::String>>> TextsFrom(const char* const (&data)[N])
{
    auto a = zaltro::Array<Ref<System::String>>::New(int32_t(N));
    for (size_t i = 0; i < N; ++i)
        a->Data()[i] = System::String::FromUtf8(data[i]);
    return a;
}
} // namespace

void GameState::InitStatics()
{
    // Each call makes new arrays, so a reference taken earlier keeps pointing at the old one.
    kindNames = TextsFrom(kKindNames);
    kindColours = zaltro::Array<OrvexEngine::Color>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        kindColours->Data()[i] = {kKindColours[i][0], kKindColours[i][1], kKindColours[i][2], kKindColours[i][3]};
    languageNames = TextsFrom(kLanguageNames);
    idBounds = IntsFrom(kIdBounds);
    paramTableA = IntsFrom(kParamTableA);
    paramTableB = IntsFrom(kParamTableB);
    paramTableC = IntsFrom(kParamTableC);
    tripleA = IntsFrom(kTripleA);
    // Three separate arrays with equal contents, so a write to one leaves the others alone.
    tripleB = IntsFrom(kTripleShared);
    tripleC = IntsFrom(kTripleShared);
    tripleD = IntsFrom(kTripleShared);
}

Ref<zaltro::Array<int32_t>> GameState::IdBounds()
{
    // InitStatics builds all the tables, so the first getter to find its own null fills the others
    // too.
    if (!idBounds.get())
        InitStatics();
    return idBounds;
}

Ref<zaltro::Array<Ref<System::String>>> GameState::KindNames()
{
    if (!kindNames.get())
        InitStatics();
    return kindNames;
}

Ref<zaltro::Array<Ref<System::String>>> GameState::LanguageNames()
{
    if (!languageNames.get())
        InitStatics();
    return languageNames;
}

Ref<zaltro::Array<OrvexEngine::Color>> GameState::KindColours()
{
    if (!kindColours.get())
        InitStatics();
    return kindColours;
}

OrvexEngine::Color GameState::KindColour(int32_t index)
{
    const OrvexEngine::Color c = (*KindColours())[index];
    // Index 1 turns 48, 137, 224 and 255 into about 0.19, 0.54, 0.88 and 1; the stored table keeps
    // the large values.
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

Ref<System::String> GameState::BonusLine(int32_t stat)
{
    return TextPart(TextIds::kBonusLines, stat);
}

Ref<System::String> GameState::MakerLabel(int32_t refineLevel)
{
    return refineLevel != 0 ? TextPart(TextIds::kTopLevel, TextIds::kRefinedBy) : Text(TextIds::kMadeBy);
}

Ref<System::String> GameState::TimeHeading(int32_t time, int32_t sentenceText)
{
    // A headings text that does not hold the five times (a table written
    // before it) leaves the heading in the sentence form the caller names.
    const Ref<System::String> all = TextPart(TextIds::kTopLevel, TextIds::kTimeHeadings);
    const std::u16string_view text = all.get() ? all->View() : std::u16string_view{};
    // Five headings need exactly four commas. The check also guards the loop below, where a failed
    // find would return npos, and npos + 1 wraps to 0, back to the first heading. The fallback
    // that Text returns has no comma and ends here too.
    if (time < 0 || time > 4 || std::count(text.begin(), text.end(), u',') != 4)
        return Text(sentenceText);
    size_t from = 0;
    for (int32_t k = 0; k < time; ++k)
        from = text.find(u',', from) + 1;
    // For "a,b,c,d,e" and time 2, from is 4 and to is 5, which gives "c"; time 4 takes the rest.
    const size_t to = text.find(u',', from);
    const std::u16string_view heading = text.substr(from, to == std::u16string_view::npos ? to : to - from);
    return heading.empty() ? Text(sentenceText) : System::String::FromUtf16(std::u16string(heading));
}

Ref<System::String> GameState::TextPartOrEmpty(int32_t id, int32_t wanted)
{
    const Ref<System::String> all = Text(id);
    const std::u16string_view text = all.get() ? all->View() : std::u16string_view{};
    // Part 2 needs two bars. With "a|b" and wanted 2 this returns an empty string, where TextPart
    // would return "b".
    if (wanted < 0 || std::count(text.begin(), text.end(), u'|') < wanted)
        return System::String::Empty();
    return TextPart(id, wanted);
}

Ref<System::String> GameState::TextPart(int32_t id, int32_t wanted)
{
    const Ref<System::String> all = Text(id);
    const std::u16string_view text = all->View();
    // Steps over one bar per part and stays on the last part when there are too few: in "x|y|z"
    // part 1 is "y" and part 7 is "z". A wanted of zero or less gives the first part.
    size_t from = 0;
    for (int32_t part = 0; part < wanted; ++part)
    {
        const size_t bar = text.find(u'|', from);
        if (bar == std::u16string_view::npos)
            break;
        from = bar + 1;
    }
    const size_t to = text.find(u'|', from);
    return System::String::FromUtf16(
        std::u16string(text.substr(from, to == std::u16string_view::npos ? to : to - from)));
}

Ref<System::String> GameState::Text(int32_t id)
{
    const Ref<System::String> fallback = System::String::FromUtf8(GameLiterals::kMissingText);
    // Each level is checked before the next is touched, so an early call, a bad id, a short row or
    // a null cell gives the fallback. A text absent in the current language is not taken from
    // another.
    if (!masterData.get() || !masterData->tables.get())
        return fallback;
    Ref<MasterTables::Table> table = masterData->GetTexts();
    if (!table.get() || id < 0 || id >= table->get_Length())
        return fallback;
    Ref<MasterTables::TextList> row = (*table)[id];
    const int32_t column = languageIndex;
    if (!row.get() || column < 0 || column >= row->Count() || !(*row)[column].get())
        return fallback;
    return (*row)[column];
}

GameState::FieldType::FieldType(const char* field, TypeOfField type)
{
    // Has to run before the class record is built, or EnteredField logs the field and leaves it
    // out.
    EnteredTypes().emplace_back(field, type);
}

bool GameState::SceneRunning()
{
    return facadeCalls.running && facadeCalls.running();
}

bool GameState::SceneQuitting()
{
    // quitting is called without a check of its own, so code that sets running has to set quitting
    // and quit as well.
    return SceneRunning() && facadeCalls.quitting();
}

void GameState::QuitScene()
{
    if (SceneRunning())
        facadeCalls.quit();
}

void GameState::ResetForTests()
{
    initialised = dragMode = battleMode = menuCollapsed = false;
    masterData = nullptr;
    saveSlot = nullptr;
    formula = nullptr;
    assets = nullptr;
    gameSystem = nullptr;
    battlerFactory = nullptr;
    traitRules = nullptr;
    achievements = nullptr;
    storyPlayer = nullptr;
    soundPlayer = nullptr;
    uiManager = nullptr;
    languageIndex = 0;
    // Undoes any write a test made to the tables. facadeCalls and the entered field types stay as
    // they are.
    InitStatics();
}

ZALTRO_CLASS(GameState, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("initialised", &GameState::initialised);
    c.StaticField("dragMode", &GameState::dragMode);
    c.StaticField("battleMode", &GameState::battleMode);
    c.StaticField("menuCollapsed", &GameState::menuCollapsed);
    c.StaticField("masterData", &GameState::masterData);
    c.StaticField("saveSlot", &GameState::saveSlot);
    // The name must match the one given to FieldType letter for letter, since EnteredField
    // compares the text.
    EnteredField(c, "formula", &GameState::formula);
    c.StaticField("assets", &GameState::assets);
    EnteredField(c, "gameSystem", &GameState::gameSystem);
    EnteredField(c, "battlerFactory", &GameState::battlerFactory);
    EnteredField(c, "traitRules", &GameState::traitRules);
    EnteredField(c, "achievements", &GameState::achievements);
    EnteredField(c, "storyPlayer", &GameState::storyPlayer);
    EnteredField(c, "soundPlayer", &GameState::soundPlayer);
    EnteredField(c, "uiManager", &GameState::uiManager);
    c.StaticField("languageIndex", &GameState::languageIndex);
    c.StaticField("kindNames", &GameState::kindNames);
    c.StaticField("kindColours", &GameState::kindColours);
    c.StaticField("languageNames", &GameState::languageNames);
    c.StaticField("idBounds", &GameState::idBounds);
    c.StaticField("paramTableA", &GameState::paramTableA);
    c.StaticField("paramTableB", &GameState::paramTableB);
    c.StaticField("paramTableC", &GameState::paramTableC);
    c.StaticField("tripleA", &GameState::tripleA);
    c.StaticField("tripleB", &GameState::tripleB);
    c.StaticField("tripleC", &GameState::tripleC);
    c.StaticField("tripleD", &GameState::tripleD);
}
