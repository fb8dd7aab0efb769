/*
 * Reorders the rows of the current record's entry table, then opens the reward window. The key
 * readers take two strings and a number from fixed cells of a row; Setup gathers them for the
 * whole table, sorts a list of positions by them and builds a new list in that order to replace
 * the old one. The window is shown last, so it opens on the finished order.
 */
#include "game/menus/entries/RewardListSorter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "System/Number.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "zaltro/register.h"

using System::String;

Ref<String> RewardListSorter::KeyName(Ref<TextList> row)
{
    return (*row)[0];
}

Ref<String> RewardListSorter::KeySecond(Ref<TextList> row)
{
    return (*row)[5];
}

// Parse throws on text that is no number, and Setup relies on that to give up the sort. Comparing
// as numbers puts 9 before 10, which a text comparison would not.
int32_t RewardListSorter::KeyNumber(Ref<TextList> row)
{
    return System::Int32::Parse((*row)[4]);
}

void RewardListSorter::Setup()
{
    SaveTableRecord* record = GameState::saveSlot->record.get();
    auto units = SaveTables::EntryRows(record);
    const int32_t n = units->Count();
    // The keys live in managed arrays (the collector does not look into
    // native containers); only the positions are sorted natively.
    auto names = zaltro::Array<Ref<String>>::New(n);
    auto seconds = zaltro::Array<Ref<String>>::New(n);
    std::vector<int32_t> numbers(size_t(n), 0), order(size_t(n), 0);
    try
    {
        // Every key is read before the order changes: a short row or a cell 4
        // that is no number leaves the list as it was.
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<TextList> row = (*units)[i];
            (*names)[i] = KeyName(row);
            (*seconds)[i] = KeySecond(row);
            numbers[size_t(i)] = KeyNumber(row);
            order[size_t(i)] = i;
        }
        // Stable, so rows equal in all three keys keep their relative order. With equal names and
        // the numbers 12 and 3, the positions go from 0, 1 to 1, 0.
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b)
                         {
                             if (int32_t c = String::Compare((*names)[a], (*names)[b]); c != 0)
                                 return c < 0;
                             if (int32_t c = String::Compare((*seconds)[a], (*seconds)[b]); c != 0)
                                 return c < 0;
                             return numbers[size_t(a)] < numbers[size_t(b)];
                         });
        auto sorted = zaltro::New<System::Collections::Generic::List<Ref<TextList>>>();
        for (int32_t i : order)
            sorted->Add((*units)[i]);
        // Swapped in only once the new list is complete. The row objects are the same, but the
        // list is a new one, so a reference to the list taken earlier still shows the former
        // order.
        SaveTables::EntryRows(record) = sorted;
    }
    catch (const zaltro::ManagedException& failure)
    {
        GameApi::LogError((std::string("The owned units keep their order: ") + failure.what()).c_str());
    }
    // Stands outside the try, so the window also opens after a caught failure.
    rewardWindow->Show(0);
}

ZALTRO_CLASS(RewardListSorter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using V = RewardListSorter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rewardWindow", &V::rewardWindow);
    c.Method<&V::Setup>("Start").Private();
    c.Method<&V::Setup>("Setup");
    c.StaticMethod<&V::KeyName>("KeyName");
    c.StaticMethod<&V::KeySecond>("KeySecond");
    c.StaticMethod<&V::KeyNumber>("KeyNumber");
}
