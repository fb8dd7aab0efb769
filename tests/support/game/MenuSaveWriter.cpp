// menu_save_writer FOLDER: saves slot 0 in FOLDER as a game past the guided
// start for the menus' end-to-end run: the first column has the field plot
// and the storehouse at level 1, member 2 (all stats at level 5) works the
// plot, two entries are owned (kind 120 at 40, kind 121 at 25), the money is
// 100 and the party holds ten. The plot's first list tab (materials) is
// open and three of its kinds are known, so its menu shows them.
//
// menu_save_writer herbs FOLDER: the same game, but the plot's one open tab
// is the consumables' (list category 2) with herb 60 known, four each of
// its materials 4 and 8 in stock, 200 money and a queue of four places, so
// two herb jobs can be queued and the second taken back.
//
// menu_save_writer workshops FOLDER: the first game, with the first column
// holding a work slot of every category at level 1 (the field plot, the
// forge, the workbench, the refinery and the gate), for the screens of
// every workshop menu.
//
// menu_save_writer stocked FOLDER: the first game with four of the town's
// entries open (0, 1, 3 and 4, the list's first tab) and the storehouse
// holding its three known ores (6, 3 and 2 of them) and four herbs (kind
// 60), for the screens of the task list and the stock window.
//
// menu_save_writer tasks FOLDER: the stocked game with six of the town's
// entries open (5 and 25 besides), more than the task list's view holds.
//
// menu_save_writer offers FOLDER: the stocked game past story step 51, so
// the task list's second tab opens with the two timed offers.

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
    const bool herbs = argc == 3 && std::string(argv[1]) == "herbs";
    const bool workshops = argc == 3 && std::string(argv[1]) == "workshops";
    const bool offers = argc == 3 && std::string(argv[1]) == "offers";
    const bool tasks = argc == 3 && std::string(argv[1]) == "tasks";
    const bool stocked = offers || tasks || (argc == 3 && std::string(argv[1]) == "stocked");
    if (argc != 2 && !herbs && !workshops && !stocked)
    {
        std::fprintf(stderr, "usage: menu_save_writer [herbs|workshops|stocked|tasks|offers] FOLDER\n");
        return 2;
    }
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::containerPath = argv[argc - 1];
    auto slot = zaltro::New<SaveSlot>(0);
    SaveTableRecord* r = slot->record.get();
    r->slotLabel = System::String::FromUtf8("Menus");
    r->valueE = 0;
    r->money = 100;
    r->storyStep = offers ? 52 : 20;
    r->valueC = 10;
    (*r->state4)[0] = workshops ? Texts({"1", "1", "1", "1", "1", "1", "2", "0", "0", "0", "0", "0", "0"})
                                : Texts({"1", "0", "0", "0", "0", "1", "2", "0", "0", "0", "0", "0", "0"});
    // Member 2: a name, six stats at level 5 with no growth, no techniques.
    (*r->state60)[2] = Texts({"Brin", "5",   "0",   "5", "0", "5", "0", "5", "0", "5", "0", "5", "0", "999", "999",
                              "999",  "999", "999", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",   "0"});
    (*r->state15)[1] = Texts({"1", "0", "0", "0", "0"});
    for (int k : {1, 2, 3})
        (*r->flags1001)[k] = true;
    if (herbs)
    {
        r->money = 200;
        // The queue holds four jobs (row 4 of the queue marks it full).
        r->valueA = 4;
        (*r->state15)[1] = nullptr;
        (*r->state15)[2] = Texts({"1", "0", "0", "0", "0"});
        for (int k : {1, 2, 3})
            (*r->flags1001)[k] = false;
        (*r->flags1001)[60] = true;
        (*r->counts1002)[4] = 4;
        (*r->counts1002)[8] = 4;
    }
    if (stocked)
    {
        for (int entry : {0, 1, 3, 4})
            (*r->counts350)[entry] = 1;
        if (tasks)
            for (int entry : {5, 25})
                (*r->counts350)[entry] = 1;
        (*r->counts1002)[1] = 6;
        (*r->counts1002)[2] = 3;
        (*r->counts1002)[3] = 2;
        (*r->counts1002)[60] = 4;
        (*r->flags1001)[60] = true;
    }
    r->stateList->Add(Texts({"120", "0", "0", "3", "7", "0", "0", "0", "2", "40"}));
    r->stateList->Add(Texts({"121", "0", "0", "2", "5", "0", "0", "0", "2", "25"}));
    slot->Save();
    std::printf("saved\n");
    return 0;
}
