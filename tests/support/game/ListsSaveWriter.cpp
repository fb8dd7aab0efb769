// lists_save_writer FOLDER: saves slot 0 in FOLDER as a game past the guided
// start with nine members of different levels (member m is named by the
// letters from the end of the alphabet, so the name order is the reverse of
// the member order), a first column with every workshop and the storehouse
// at level 1, member 2 at its workbench, money for the shop, and one owned
// blade (kind 120, which boosts stat 1) for an equipment place. The lists'
// end-to-end runs start the player on it.

#include <cstdio>
#include <string>

#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"

namespace
{
using TextList = SaveTableRecord::TextList;

Ref<TextList> Texts(std::initializer_list<std::string> values)
{
    Ref<TextList> row = zaltro::New<TextList>();
    for (const std::string& v : values)
        row->Add(System::String::FromUtf8(v));
    return row;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: lists_save_writer FOLDER\n");
        return 2;
    }
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::containerPath = argv[1];
    auto slot = zaltro::New<SaveSlot>(0);
    SaveTableRecord* r = slot->record.get();
    r->slotLabel = System::String::FromUtf8("Lists");
    r->storyStep = 50;
    r->money = 5000;
    r->valueC = 20;
    (*r->state4)[0] = Texts({"1", "1", "1", "1", "1", "1", "0", "0", "2", "0", "0", "0", "0"});
    (*r->state4)[1] = Texts({"1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    for (int m = 1; m <= 9; ++m)
    {
        const std::string name(3, char('Z' - m));
        // Stat 1 (strength) rises with the member, stat 2 (skill) falls.
        const std::string strength = std::to_string(10 * m), skill = std::to_string(100 - 10 * m);
        (*r->state60)[m] = Texts({name, "30", "0", strength, "0", skill, "0", "20", "0", "20", "0", "20", "0", "999",
                                  "999", "999", "999", "999", "2"});
    }
    r->stateList->Add(Texts({"120", "0", "0", "3", "7", "0", "0", "0", "2", "40"}));
    slot->Save();
    std::printf("saved\n");
    return 0;
}
