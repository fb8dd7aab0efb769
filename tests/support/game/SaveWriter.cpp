// save_writer FOLDER: saves slot 0 in FOLDER over and over, each generation n
// a record whose money, label and counters all say n, until it is killed.
// The interrupted-save test kills it at random moments.

#include <csignal>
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
    // A test that stopped listening after "ready" must not end the writer
    // through the closed pipe: only its kill may.
    std::signal(SIGPIPE, SIG_IGN);
    bool toldSaved = false;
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
        if (!toldSaved)
        {
            toldSaved = true;
            // The first generation is on disk: some kills wait for this, so
            // that a slow run (a sanitizer build) still lands kills among
            // saves that have an older complete one to fall back to.
            std::printf("saved\n");
            std::fflush(stdout);
        }
    }
}
