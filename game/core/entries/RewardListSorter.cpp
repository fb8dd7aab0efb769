/*
 * Puts the owned units of the current save record in order and then calls "Show" on the reward
 * window. Setup reads three keys from each row, sorts by them and swaps a new list into the
 * record. A managed exception on the way is logged, and the window call still follows.
 */
#include "game/core/entries/RewardListSorter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "System/Number.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneLinks.h"
#include "game/core/data/SaveSlot.h"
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

// Parsed so that the order is numeric: 9 comes before 10, which a text comparison would reverse.
int32_t RewardListSorter::KeyNumber(Ref<TextList> row)
{
    return System::Int32::Parse((*row)[4]);
}

void RewardListSorter::Setup()
{
    // The save slot and its record must exist by now, since these reads lie outside the try.
    SaveTableRecord* record = GameState::saveSlot->record.get();
    auto units = record->stateList;
    struct Keyed
    {
        Ref<String> name, second;
        int32_t number;
        Ref<TextList> row;
    };
    std::vector<Keyed> keyed;
    try
    {
        // Every key is read before the order changes: a short row or a cell 4
        // that is no number leaves the list as it was.
        for (int32_t i = 0; i < units->Count(); ++i)
        {
            Ref<TextList> row = (*units)[i];
            keyed.push_back({KeyName(row), KeySecond(row), KeyNumber(row), row});
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b)
                         {
                             if (int32_t c = String::Compare(a.name, b.name); c != 0)
                                 return c < 0;
                             if (int32_t c = String::Compare(a.second, b.second); c != 0)
                                 return c < 0;
                             // The number decides between rows whose two texts are equal. Rows
                             // equal in all three keys keep their earlier order, because the sort
                             // is stable.
                             return a.number < b.number;
                         });
        auto sorted = zaltro::New<System::Collections::Generic::List<Ref<TextList>>>();
        for (const Keyed& k : keyed)
            sorted->Add(k.row);
        // Assigned last, once the new list is complete. It holds the same row objects, but a
        // reference taken earlier to the old list still shows the old order.
        record->stateList = sorted;
    }
    catch (const zaltro::ManagedException& failure)
    {
        GameApi::LogError((std::string("The owned units keep their order: ") + failure.what()).c_str());
    }
    SceneLinks::Call(Ref<System::Object>(rewardWindow.get()), "Show", 0);
}

ZALTRO_CLASS(RewardListSorter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using V = RewardListSorter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rewardWindow", &V::rewardWindow);
    // Both names run the same method, so a further call sorts the current list again and repeats
    // "Show".
    c.Method<&V::Setup>("Start").Private();
    c.Method<&V::Setup>("Setup");
    c.StaticMethod<&V::KeyName>("KeyName");
    c.StaticMethod<&V::KeySecond>("KeySecond");
    c.StaticMethod<&V::KeyNumber>("KeyNumber");
}
