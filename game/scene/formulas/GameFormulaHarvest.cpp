// GameFormula: the grade, price and name of what a work slot produces and
// the worker's luck factor. The rolls of its values and extra stock read the
// work slot and are defined beside it (game/yard/GameFormulaSlotRolls.cpp).

#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/formulas/FormulaMath.h"
#include "game/scene/formulas/GameFormula.h"

using FormulaMath::Round;
using FormulaMath::Trunc;
using GameApi::RandomRange;
using GameApi::RandomRangeInt;
using RowValues::Int;
using RowValues::TextList;
using System::String;

namespace
{
// The kind row's genders column (French, German, Spanish letters m, f, n).
constexpr int32_t kGendersColumn = 23;

Ref<TextList> ItemRow(int32_t kind)
{
    return (*GameState::masterData->GetRows1130())[kind];
}
Ref<TextList> MemberRow(int32_t m)
{
    return (*SaveTables::MemberRows(GameState::saveSlot->record))[m];
}
// The level of stat k: entry 2k + 1 of the member row.
int32_t Level(const Ref<TextList>& member, int32_t k)
{
    return Int(member, 2 * k + 1);
}
SaveTableRecord* Save()
{
    return GameState::saveSlot->record.get();
}
int32_t Bound(int32_t k)
{
    return (*GameState::IdBounds())[k];
}
bool IsSpecial(int32_t kind)
{
    return (Bound(10) <= kind && kind < Bound(11)) || (801 <= kind && kind <= 849);
}
float UpgradeFactor(int32_t level)
{
    return level == 1 ? 1.2f : level == 2 ? 1.3f : level == 3 ? 1.5f : 1.1f;
}
} // namespace

float GameFormula::RollWorkerFactor(int32_t m)
{
    if (SaveTables::StoryProgress(Save()) == 4)
        return 1.0f;
    int32_t a = Level(MemberRow(m), 5);
    int32_t r = RandomRangeInt(0, 2000);
    int32_t v = (*SaveTables::Counters6(Save()))[2];
    double g = 200.0, h = 25.5;
    if (v >= 0)
    {
        g = 200.0 * (v + 2);
        h = 20.0 * (v + 2) + 5.5;
    }
    if (r <= a / h)
        return RandomRange(1.7f, 2.0f);
    if (r <= a + g)
        return RandomRange(1.3f, 1.5f);
    if (r >= a / 5.5 + 1800.0)
        return RandomRange(0.0f, 0.2f);
    return RandomRange(0.85f, 1.15f);
}

void GameFormula::GradeEntry(Ref<EntryRecord> entry)
{
    EntryRecord* e = entry.operator->();
    Ref<TextList> item = ItemRow(e->kindId);
    int32_t b9 = Int(item, 9), b10 = Int(item, 10);
    if (!IsSpecial(e->kindId))
    {
        float a = float(e->valueA) / float(b9), b = float(e->valueB) / float(b9);
        if (a >= 2.0f)
            e->grade = b >= 3.0f ? 0 : b >= 2.5f ? 1 : 2;
        else if (a >= 1.5f)
            e->grade = b >= 2.5f ? 3 : b >= 2.0f ? 4 : 5;
        else if (e->valueA < b9)
            e->grade = 9;
        else
            e->grade = b >= 2.0f ? 6 : b >= 1.5f ? 7 : 8;
        if (e->refineLevel != 0)
        {
            if (e->valueC < b10)
                e->refineLabel = 99;
            else
            {
                float c = float(e->valueC) / float(b10);
                e->refineLabel = e->refineLevel + (c > 2.0f ? 23 : c > 1.75f ? 17 : c > 1.5f ? 11 : c > 1.25f ? 5 : -1);
            }
        }
        return;
    }
    int32_t h = e->valueB < 2 * b9 ? 0 : e->valueB < 3 * b9 ? 1 : e->valueB < 4 * b9 ? 2 : 3;
    e->grade = e->valueB < b9 ? 9 : e->valueA + 6 * h + 30;
    if (e->refineLevel != 0)
    {
        float d = float(e->valueD);
        if (e->valueD < b10)
            e->refineLabel = 99;
        else
            e->refineLabel = e->refineLevel + (d < 1.5f * float(b10)   ? -1
                                               : d < 2.0f * float(b10) ? 5
                                               : d < 2.5f * float(b10) ? 11
                                               : d < 3.0f * float(b10) ? 17
                                                                       : 23);
    }
}

void GameFormula::ComputeEntryPrice(Ref<EntryRecord> entry)
{
    EntryRecord* e = entry.operator->();
    Ref<TextList> item = ItemRow(e->kindId);
    int32_t p = Int(item, 14), b9 = Int(item, 9), b10 = Int(item, 10);
    int32_t upgrade = (*SaveTables::Counters6(Save()))[3];
    if (Bound(10) <= e->kindId && e->kindId < Bound(11))
    {
        int32_t price = p + (e->valueB - b9) * 4;
        if (e->refineLevel != 0)
            price += (e->valueD - b10) * 4;
        if (price < 1)
            price = 1;
        if (upgrade >= 0)
            price = Trunc(float(price) * UpgradeFactor(upgrade));
        e->price = price;
        return;
    }
    int32_t price = p + (e->valueB - b9) * 2;
    if (price < 1)
        price = 1;
    if (e->refineLevel != 0)
    {
        price += (e->valueD - b10) * 2;
        if (price < 1)
            price = 1;
    }
    if (upgrade >= 0)
        price = Round(float(price) * UpgradeFactor(upgrade));
    if (e->producer == 16)
        price = Round(float(price) * 1.1f);
    else if (e->producer == 24 || e->producer == 49 || e->producer == 50)
        price = Round(float(price) * 1.2f);
    e->price = price;
}

namespace
{
// A word without the spaces the tables set around it.
std::u16string Trimmed(const Ref<String>& word)
{
    std::u16string text(word->View());
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    while (!text.empty() && text.front() == u' ')
        text.erase(text.begin());
    return text;
}

// A word set after a noun: its spaces trimmed and its first letter small
// (the Latin capitals the tables use, A-Z and those with accents).
std::u16string AfterNoun(const Ref<String>& word)
{
    std::u16string text = Trimmed(word);
    if (!text.empty())
    {
        char16_t& c = text.front();
        if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
            c = char16_t(c + 0x20);
    }
    return text;
}
} // namespace

Ref<String> GameFormula::OrderedPieceName(Ref<String> refined, Ref<String> grade, Ref<String> name, int32_t language)
{
    if (language == 2)
    {
        // German keeps the grade word before the noun; the refinement, a
        // noun of its own, follows in brackets with its capital.
        std::u16string out(String::Concat(grade, name)->View());
        if (const std::u16string r = Trimmed(refined); !r.empty())
            out += u" (" + r + u")";
        return String::FromUtf16(out);
    }
    if (language != 1 && language != 3)
        return String::Concat(refined, grade, name);
    std::u16string out(name->View());
    if (const std::u16string g = AfterNoun(grade); !g.empty())
        out += u" " + g;
    if (const std::u16string r = AfterNoun(refined); !r.empty())
        out += u" (" + r + u")";
    return String::FromUtf16(out);
}

Ref<String> GameFormula::AgreeingWord(Ref<String> word, int32_t kindId)
{
    const std::u16string_view text = word->View();
    if (text.find(u'|') == std::u16string_view::npos)
        return word;
    // The kind row's last column holds one gender letter per language after
    // English (French, German, Spanish); a row without it, or a language
    // without a letter, takes the first form.
    int32_t form = 0;
    Ref<TextList> row = ItemRow(kindId);
    const int32_t language = GameState::languageIndex;
    if (row != nullptr && row->Count() > kGendersColumn && language >= 1)
    {
        const std::u16string_view genders = (*row)[kGendersColumn]->View();
        if (size_t(language - 1) < genders.size())
            form = genders[size_t(language - 1)] == u'f' ? 1 : genders[size_t(language - 1)] == u'n' ? 2 : 0;
    }
    size_t from = 0;
    for (int32_t f = 0; f < form; ++f)
    {
        const size_t bar = text.find(u'|', from);
        if (bar == std::u16string_view::npos)
            break;
        from = bar + 1;
    }
    const size_t to = text.find(u'|', from);
    return String::FromUtf16(std::u16string(text.substr(from, to == std::u16string_view::npos ? to : to - from)));
}

Ref<String> GameFormula::GetEntryText(Ref<EntryRecord> entry)
{
    EntryRecord* e = entry.operator->();
    Ref<MasterDataManager::Table> words = GameState::masterData->GetRows54();
    int32_t language = GameState::languageIndex;
    int32_t n = 0;
    Ref<String> prefix = String::Empty();
    if (e->refineLevel != 0)
    {
        // A refinement below the refined base (label 99) is a light one: it
        // names no element and adds no star (counted from the label, it gave
        // a crude piece five).
        prefix = e->refineLabel == 99 ? (*(*words)[10])[language] : (*(*words)[e->refineLabel])[language + 4];
        n = e->refineLabel == 99 ? 0 : (e->refineLabel - e->refineLevel + 1) / 6 + 1;
    }
    if (e->grade != 9)
    {
        if (IsSpecial(e->kindId))
            n += (e->grade - e->valueA - 30) / 6 + 1;
        else
            n += Round(float(9 - e->grade) * 0.5f);
    }
    const char* stars = n > 7   ? kTextStars5
                        : n > 5 ? kTextMarkHead
                        : n > 3 ? kTextStars3
                        : n > 1 ? kTextStars2
                                : kTextStars1;
    Ref<String> gradeWord = AgreeingWord((*(*words)[e->grade])[language], e->kindId);
    prefix = AgreeingWord(prefix, e->kindId);
    Ref<String> itemName = (*ItemRow(e->kindId))[language + 1];
    return String::Concat(String::FromUtf8(stars), OrderedPieceName(prefix, gradeWord, itemName, language),
                          String::FromUtf8(kTextMarkTail));
}
