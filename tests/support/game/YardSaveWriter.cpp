// yard_save_writer FOLDER: saves slot 0 in FOLDER as a game some way in:
// the slot grid's first column has every workshop (categories 0 to 4) and
// the storehouse at level 1, the second column the field plot at level 2,
// members 2 and 3 work at the plot and the forge of the first column, and
// the lead is kind 0, and the story is past its guided start. The game bundle's end-to-end test starts the player on
// it to see the yard built.

#include <cstdio>
#include <string>

#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"

namespace
{
using TextList = SaveTableRecord::TextList;

// A slot-grid row: entries 0 to 5 the levels of categories 0 to 5, entries
// 6 to 10 the member placed in cells 0 to 4 ("0" = none), 13 entries in all.
Ref<TextList> Row(const int (&levels)[6], const int (&members)[5])
{
    Ref<TextList> row = zaltro::New<TextList>();
    for (int level : levels)
        row->Add(System::String::FromUtf8(std::to_string(level)));
    for (int member : members)
        row->Add(System::String::FromUtf8(std::to_string(member)));
    while (row->Count() < 13)
        row->Add(System::String::FromUtf8("0"));
    return row;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: yard_save_writer FOLDER\n");
        return 2;
    }
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::containerPath = argv[1];
    auto slot = zaltro::New<SaveSlot>(0);
    SaveTableRecord* r = slot->record.get();
    r->valueE = 0;
    // A named slot: the title's slot panel continues it instead of starting a new game.
    r->slotLabel = System::String::FromUtf8("Yard");
    // Past the guided start, its opening event seen: the game resumes on the
    // yard with no story event or guide page in front of it.
    r->storyStep = 99;
    (*r->counts350)[0] = 2;
    (*r->state4)[0] = Row({1, 1, 1, 1, 1, 1}, {2, 3, 0, 0, 0});
    (*r->state4)[1] = Row({2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
    slot->Save();
    std::printf("saved\n");
    return 0;
}
