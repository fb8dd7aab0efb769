// save_writer FOLDER: saves slot 0 in FOLDER over and over, each generation n
// a record whose money, label and counters all say n, until it is killed.
// The interrupted-save test kills it at random moments.

#include <cstdio>
#include <string>

#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: save_writer FOLDER\n");
        return 2;
    }
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::containerPath = argv[1];
    auto slot = zaltro::New<SaveSlot>(0);
    // Tells the test that saving starts now, so its kill lands among saves
    // however long the start-up took.
    std::printf("ready\n");
    std::fflush(stdout);
    for (int32_t n = slot->record->money + 1;; ++n)
    {
        SaveTableRecord* r = slot->record.get();
        r->money = n;
        r->slotLabel = System::String::FromUtf8("generation " + std::to_string(n));
        for (int32_t& v : *r->counts1002)
            v = n;
        slot->Save();
        // The log of a long run is not needed.
        gametest::FakeEngine::log.clear();
    }
}
