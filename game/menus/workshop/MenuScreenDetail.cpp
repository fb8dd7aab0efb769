// The menu screen's entry detail: the chosen entry's lines, its materials
// with owned and needed counts, the make and repeat buttons' look, and the
// information messages of the panel's three buttons.

#include <algorithm>
#include <vector>

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/menus/workshop/VariantSelector.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/YardSeam.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"

using namespace MenuTexts;
using OrvexEngine::GameObject;
using System::String;
using TextList = RowValues::TextList;

namespace
{
// Bound k of the kind id bands. The tests below include the lower bound and exclude the upper one,
// so id T(11) already belongs to the band after T(10).
int32_t T(int32_t k)
{
    return (*GameState::IdBounds())[k];
}
// Bound k of the technique bands. The table may not be set up yet on first use, so it is fetched
// again after InitStatics has run.
int32_t U(int32_t k)
{
    Ref<zaltro::Array<int32_t>> bands = GameState::paramTableA;
    if (bands == nullptr)
    {
        GameState::InitStatics();
        bands = GameState::paramTableA;
    }
    return (*bands)[k];
}
Ref<TextList> KindRow(int32_t k)
{
    return (*GameState::masterData->GetRows1130())[k];
}
// In this table the language cells start at 1, because cell 0 holds the workshop number that
// ShowMaterialSources reads. Technique rows start at 0 instead, so the two offsets must not be
// mixed.
Ref<String> Name(int32_t kind)
{
    return (*KindRow(kind))[GameState::languageIndex + 1];
}
// Two separate id ranges count as special: the fixed 801 to 849, and the band from T(10) up to but
// not including T(11). Their detail shows the still-hidden text in place of a strike or guard
// value.
bool IsSpecial(int32_t id)
{
    return (801 <= id && id <= 849) || (T(10) <= id && id < T(11));
}
// Plain kinds have no bonus or technique block in the detail; they show a description and the
// owned count instead.
bool IsPlain(int32_t id)
{
    return id < T(3) || (T(11) <= id && id < T(12));
}
// Acts on the text's parent, so whatever else sits under that parent appears and disappears along
// with the text.
void ShowParent(const Ref<OrvexEngine::UI::UIText>& t, bool on)
{
    t->get_transform()->get_parent()->get_gameObject()->SetActive(on);
}
Ref<String> TechniqueName(int32_t t)
{
    return (*(*GameState::masterData->GetRows528())[t])[GameState::languageIndex];
}
// The mastered-class text of a technique id: the bands of the technique table.
int32_t TechniqueClassText(int32_t t)
{
    // The tests run from the highest bound down, so each needs only a lower limit; in another
    // order a high id would stop at a lower band. Id 500 still goes through the bands, and 501 is
    // the first trait.
    if (t > 500)
        return TextIds::kTraitClass;
    if (t >= U(3))
        return TextIds::TechniqueCategory(3);
    if (t >= U(2))
        return TextIds::TechniqueCategory(2);
    if (t >= U(1))
        return TextIds::TechniqueCategory(1);
    return TextIds::TechniqueCategory(0);
}
} // namespace

// Each slot has one cell in queue row 10: column 2 of category 1 reads cell 2 + 4 = 6. A stored
// "0" means no repeat and becomes -1, which matches no entry, as ShowEntryDetail turns negative
// ones away.
int32_t MenuScreen::SavedRepeatKind()
{
    Ref<String> v = (*SaveTables::QueueRow(10))[SlotColumn()];
    return String::Equals(v, ZSTR(u"0")) ? -1 : System::Int32::Parse(v);
}

// The flag shares row 10 with the repeat kinds, in cell 12. Column 0 of category 3 would map to
// that same cell (0 + 4 x 3), so SavedRepeatKind must not be asked for category 3; ShowEntryDetail
// tests the category before it does.
bool MenuScreen::RepeatOwned()
{
    return String::Equals((*SaveTables::QueueRow(10))[12], ZSTR(u"1"));
}

Ref<String> MenuScreen::MakeWord()
{
    return category == 0 ? GameState::TextPart(TextIds::kTopLevel, TextIds::kGather) : Text(TextIds::kMake);
}

// The meaning of entry depends on the category: in category 3 it is the index of an owned piece in
// the entry rows, elsewhere it is a kind id in the master rows. A negative entry changes nothing,
// and the panel shown before stays up.
void MenuScreen::ShowEntryDetail(int32_t entry)
{
    if (entry < 0)
        return;
    namespace Rects = OrvexEngine::UI::RectGeometry;
    HidePanels();
    GameState::uiManager->menuPartB->SetActive(true);
    Ref<OrvexEngine::UI::UIText> makeText = makeButton->GetComponentInChildren<OrvexEngine::UI::UIText>(true);
    makeText->SetText(MakeWord());
    // The make button is 70 wide next to the repeat button and 140 wide alone. Category 3 never
    // offers repeating, even when it is owned.
    if (RepeatOwned() && category != 3)
    {
        repeatButton->SetActive(true);
        // The button offers to stop only on the entry this slot is already repeating; on any other
        // entry it offers to repeat that one.
        repeatButton->GetComponentInChildren<OrvexEngine::UI::UIText>(true)->SetText(
            Text(entry == SavedRepeatKind() ? TextIds::kStopRepeating : TextIds::kRepeat));
        Rects::SetSizeDelta(makeButton->get_transform(), OrvexEngine::Vector2{70, 30});
    }
    else
    {
        repeatButton->SetActive(false);
        Rects::SetSizeDelta(makeButton->get_transform(), OrvexEngine::Vector2{140, 30});
    }
    auto line = [&](int32_t i) { return (*detailTexts)[i]; };
    const int32_t worker = slot->workerIndex;
    if (category == 3)
    {
        // Keeps the entry row index here, not the kind; ShowTechniqueInfo relies on this and
        // converts it back for category 3.
        selectedEntry = entry;
        Ref<TextList> e = (*SaveTables::EntryRows())[entry];
        // The entry row holds what is particular to this piece, such as its rolled values and its
        // producer, while the master row of its kind holds what all pieces of the kind share.
        const int32_t kind = RowValues::Int(e, 0);
        Ref<TextList> row = KindRow(kind);
        detailIcon->set_sprite((*GameState::assets->sprites)[kind]);
        ShowParent(line(2), true);
        ShowParent(line(3), true);
        // The describing word is first made to agree with the kind and then joined with the name
        // in the order of the language, so neither step can be replaced by plain concatenation.
        line(0)->SetText(GameFormula::OrderedPieceName(
            String::Empty(),
            GameFormula::AgreeingWord(
                (*(*GameState::masterData->GetRows54())[RowValues::Int(e, 1)])[GameState::languageIndex], kind),
            Name(kind), GameState::languageIndex));
        // For special kinds cell 3 selects a text and cell 4 is its value: a cell 3 of 2 shows
        // text 316. For the others the same two cells are the ends of a value range.
        if (IsSpecial(kind))
            line(1)->SetText(Join({Text(RowValues::Int(e, 3) + 314), Lit(kTextStatSep), (*e)[4], Lit(kTextLineBreak),
                                   Text(TextIds::kStillHidden)}));
        else
        {
            // Kinds below T(7) strike and the rest guard; the same bound decides further down
            // whether a hold name is shown.
            const bool first = kind < T(7);
            // A range whose ends meet reads as its one value, as the
            // storehouse's and the picker's details read it.
            line(1)->SetText(Join({Text(first ? TextIds::kStrikeValue : TextIds::kGuardValue), Lit(kTextWrapPoint),
                                   TextPieces::ValueRange(RowValues::Int(e, 3), RowValues::Int(e, 4), kTextValueSep),
                                   Lit(kTextLineBreak), Text(first ? TextIds::kRefinedStrike : TextIds::kRefinedGuard),
                                   Lit(kTextWrapPoint), (*row)[10]}));
        }
        // Master cell 12 selects the bonus and cell 11 is its amount, so the pair is read in
        // reverse order.
        line(2)->SetText(
            Join({GameState::BonusLine(RowValues::Int(row, 12)), Lit(kTextBonusSep), Dec(RowValues::Int(row, 11))}));
        detailTechnique = RowValues::Int(row, 13);
        line(3)->SetText(
            Join({Text(TechniqueClassText(detailTechnique)), Lit(kTextLineBreak), TechniqueName(detailTechnique)}));
        line(4)->SetText(Join({Text(TextIds::kFee), Lit(kTextWrapPoint),
                               GroupedDigits::Of(GameFormula::GetFee(worker, 0), GameState::languageIndex)}));
        line(5)->SetText(kind < T(7) ? Text(TextIds::HoldName(RowValues::Int(row, 16))) : Lit(kTextWrapPoint));
        Ref<SaveTables::Rows> members = SaveTables::MemberRows();
        const int32_t producer = RowValues::Int(e, 8);
        // A producer index outside the member rows, or one whose row is missing, leaves the name
        // empty, while the maker label is still shown.
        Ref<TextList> maker = producer >= 0 && producer < members->get_Length() ? (*members)[producer] : nullptr;
        line(6)->SetText(Join({GameState::MakerLabel(RowValues::Int(e, 5)), Lit(kTextWrapPoint),
                               maker != nullptr ? (*maker)[0] : String::Empty()}));
        variantSelectorObject->SetActive(true);
        Ref<VariantSelector> selector = variantSelectorObject->GetComponent<VariantSelector>();
        // The kind is set first, so that the variant is applied to the new kind. Passing
        // requestedVariant back in keeps the variant asked for last when another entry is chosen.
        selector->kind = kind;
        selector->SetVariant(selector->requestedVariant);
        detailTechniqueIcon->SetSprite((*GameState::assets->techniqueIcons)[detailTechnique]);
        // Category 3 stops here with the variant selector showing. It never reaches ShowMaterials,
        // so materialKinds keeps what an earlier entry left there.
        return;
    }
    Ref<TextList> row = KindRow(entry);
    selectedEntry = entry;
    detailIcon->set_sprite((*GameState::assets->sprites)[entry]);
    line(0)->SetText(Name(entry));
    if (IsPlain(entry))
    {
        // The description stands four cells after the name in the same language: language 0 has
        // its name in cell 1 and its description in cell 5.
        line(1)->SetText((*row)[GameState::languageIndex + 5]);
        ShowParent(line(2), false);
        ShowParent(line(3), false);
        line(4)->SetText(Join({Text(TextIds::kFee), Lit(kTextWrapPoint),
                               GroupedDigits::Of(GameFormula::GetFee(worker, entry), GameState::languageIndex)}));
        line(5)->SetText(Lit(kTextWrapPoint));
        // The owned count, said as such ("In stock 2"), not a bare number.
        line(6)->SetText(Join({Text(TextIds::kInStock), Lit(kTextWrapPoint),
                               GroupedDigits::Of((*SaveTables::StockCounts())[entry], GameState::languageIndex)}));
    }
    else
    {
        ShowParent(line(2), true);
        ShowParent(line(3), true);
        // Nothing has been made yet, so there is no rolled range to show: a special kind gives
        // only the hidden note, and the others show cell 9 of the master row as it stands.
        if (IsSpecial(entry))
            line(1)->SetText(Text(TextIds::kStillHidden));
        else
            line(1)->SetText(Join(
                {Text(entry < T(7) ? TextIds::kStrikeValue : TextIds::kGuardValue), Lit(kTextWrapPoint), (*row)[9]}));
        line(2)->SetText(
            Join({GameState::BonusLine(RowValues::Int(row, 12)), Lit(kTextBonusSep), Dec(RowValues::Int(row, 11))}));
        detailTechnique = RowValues::Int(row, 13);
        detailTechniqueIcon->SetSprite((*GameState::assets->techniqueIcons)[detailTechnique]);
        line(3)->SetText(
            Join({Text(TechniqueClassText(detailTechnique)), Lit(kTextLineBreak), TechniqueName(detailTechnique)}));
        line(4)->SetText(Join({Text(TextIds::kFee), Lit(kTextWrapPoint),
                               GroupedDigits::Of(GameFormula::GetFee(worker, entry), GameState::languageIndex)}));
        line(5)->SetText(entry < T(7) ? Text(TextIds::HoldName(RowValues::Int(row, 16))) : Lit(kTextWrapPoint));
        line(6)->SetText(
            String::Concat(Text(TextIds::kPriceLabel), GroupedDigits::OfText((*row)[14], GameState::languageIndex)));
    }
    ShowMaterials(entry);
    variantSelectorObject->SetActive(false);
}

// Material ids stand in cells 17, 19 and 21, each followed by its amount. Empty cells, and cells a
// short row does not have, are passed over. With 17 and 19 filled, the second line takes its id
// from 19 and its amount from 18 + 2 = 20, and the third line is hidden.
void MenuScreen::ShowMaterials(int32_t kindId)
{
    // A new array on each call, so no kind of the previous entry stays in a position this one does
    // not use.
    materialKinds = zaltro::Array<int32_t>::New(3);
    Ref<TextList> row = KindRow(kindId);
    std::vector<int32_t> ids;
    for (int32_t c : {17, 19, 21})
        if (c < row->Count() && !String::IsNullOrEmpty((*row)[c]))
            ids.push_back(System::Int32::Parse((*row)[c]));
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<OrvexEngine::SpriteRenderer> icon = (*materialIcons)[i];
        Ref<OrvexEngine::UI::UIText> name = (*materialNameTexts)[i];
        Ref<OrvexEngine::UI::UIText> count = (*materialCountTexts)[i];
        // The texts are emptied as well as the icon's parent switched off, so no old name or count
        // can remain on the line.
        if (i >= int32_t(ids.size()))
        {
            icon->get_transform()->get_parent()->get_gameObject()->SetActive(false);
            name->SetText(String::Empty());
            count->SetText(String::Empty());
            continue;
        }
        const int32_t m = ids[size_t(i)];
        // Amounts pair with the collected materials by position.
        const int32_t needed = RowValues::Int(row, 18 + 2 * i);
        const int32_t owned = (*SaveTables::StockCounts())[m];
        (*materialKinds)[i] = m;
        icon->get_transform()->get_parent()->get_gameObject()->SetActive(true);
        icon->set_sprite((*GameState::assets->sprites)[m]);
        name->SetText(Name(m));
        count->SetText(Join({Dec(owned), Lit(kTextTagSlash), Dec(needed)}));
        // Having exactly the needed amount is enough: owned 3 of 3 stays in the normal ink, 2 of 3
        // turns both name and count to the short colour.
        const OrvexEngine::Color c = owned < needed ? kParchmentShort : kParchmentInk;
        name->SetColor(c);
        count->SetColor(c);
    }
}

void MenuScreen::ShowTechniqueInfo()
{
    // Needs an entry chosen through ShowEntryDetail before, as selectedEntry starts at -1 and is
    // used as an index here.
    const int32_t kind = category == 3 ? RowValues::Int((*SaveTables::EntryRows())[selectedEntry], 0) : selectedEntry;
    detailTechnique = RowValues::Int(KindRow(kind), 13);
    Ref<TextList> t = (*GameState::masterData->GetRows528())[detailTechnique];
    // Title and body are four cells apart in the technique row: language 1 reads cells 1 and 5.
    GameState::gameSystem->ShowMessageWindow((*t)[GameState::languageIndex], (*t)[GameState::languageIndex + 4],
                                             Text(TextIds::kClose));
}

// position is a line of the material list, 0 to 2, and means something only after ShowMaterials
// has filled materialKinds. The message gathers areas first, then opponents, then the workshop
// that makes the kind.
void MenuScreen::ShowMaterialSources(int32_t position)
{
    const int32_t kind = (*materialKinds)[position];
    Ref<String> key = Dec(kind);
    // A kind can stand in several columns of the same row, so the hits of all columns are sorted
    // and made unique. Hits 4 and 12 in one column and 12 in another give 4, 12, and each source
    // is listed once in table order.
    auto unionOf = [&](const Ref<MasterTables::Table>& table, int32_t from, int32_t to)
    {
        std::vector<int32_t> rows;
        for (int32_t c = from; c <= to; ++c)
        {
            Ref<System::Collections::Generic::List<int32_t>> found = MasterDataManager::FindRowIds(table, c, key);
            for (int32_t i = 0; i < found->Count(); ++i)
                rows.push_back((*found)[i]);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    };
    // A managed list: the collector does not look into native containers.
    Ref<System::Collections::Generic::List<Ref<String>>> lines =
        zaltro::New<System::Collections::Generic::List<Ref<String>>>();
    const int32_t language = GameState::languageIndex;
    Ref<MasterTables::Table> areas = GameState::masterData->GetRows40();
    // Area rows come in groups of four, one for each time of day: row 6 gives 6 % 4 = 2. Rows
    // above 31 are left out of the list.
    for (int32_t r : unionOf(areas, 9, 22))
        if (r <= 31)
            lines->Add(Join({(*(*areas)[r])[language], Lit(kTextWrapPoint), Text(TextIds::TimeOfDay(r % 4))}));
    Ref<MasterTables::Table> opponents = GameState::masterData->GetRows278();
    // The opponent's row number tells when it appears: up to 99 reads as morning and day, from 100
    // on as evening and night.
    for (int32_t j : unionOf(opponents, 9, 11))
        lines->Add(Join({(*(*opponents)[j])[language], Lit(kTextWrapPoint),
                         j > 99 ? Join({Text(TextIds::kEvening), Lit(kTextTagSlash), Text(TextIds::kNight)})
                                : Join({Text(TextIds::kMorning), Lit(kTextTagSlash), Text(TextIds::kDay)})}));
    Ref<TextList> own = KindRow(kind);
    // An empty cell 0 means no workshop line at all. Otherwise 0 to 2 name the workshop by its
    // first level row, so 2 gives 1101 + 8 = 1109; any other number leaves the name empty but
    // still adds the line with its obtained mark.
    if (!String::IsNullOrEmpty((*own)[0]))
    {
        const int32_t k = System::Int32::Parse((*own)[0]);
        Ref<String> l = String::Empty();
        if (k >= 0 && k <= 2)
            l = Name(1101 + 4 * k);
        const bool known = (*SaveTables::KindKnown())[kind];
        l = Join({l, Lit(known ? kTextMarkHeadKnown : kTextMarkHeadUnknown),
                  Text(known ? TextIds::kAlreadyObtained : TextIds::kNotObtainedYet), Lit(kTextMarkTail)});
        lines->Add(l);
    }
    Ref<String> body = String::Empty();
    // The break goes in only from the second line on, so the text has none at its start or end.
    // With no source found the body is empty and the window still opens.
    for (int32_t i = 0; i < lines->Count(); ++i)
        body = i == 0 ? (*lines)[i] : Join({body, Lit(kTextLineBreak), (*lines)[i]});
    GameState::gameSystem->ShowMessageWindow(Text(TextIds::kWhereToFindIt), body, Text(TextIds::kClose));
}

void MenuScreen::ShowHelp(int32_t topic)
{
    GameState::gameSystem->ShowMessageWindow(Text(TextIds::kHelp), Text(TextIds::HelpTopic(topic)),
                                             Text(TextIds::kTapToClose));
}
