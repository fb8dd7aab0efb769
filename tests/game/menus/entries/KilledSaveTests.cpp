// Completing an entry with the auto-save on, in a copy of this process that
// is killed at random moments: the slot read back afterwards has the entry
// either done with its cost and reward or not done with nothing paid.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "game/core/data/SaveSlot.h"
#include "game/core/entries/EntryKeys.h"
#include "tests/support/game/EntriesWorld.h"

namespace
{
using gametest::FakeEngine;

class KilledSave : public entriestest::EntriesWorld
{
};

// Reads until the line is heard; false when the pipe ends first or nothing
// comes for a minute (a copy that hangs fails the test rather than stalls it).
bool Hear(int fd, const std::string& wanted)
{
    std::string heard;
    char chunk[16];
    while (heard.find(wanted) == std::string::npos)
    {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 60000) != 1)
            return false;
        ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got <= 0)
            return false;
        heard.append(chunk, size_t(got));
    }
    return true;
}

TEST_F(KilledSave, TheEntryIsEitherWhollyDoneOrNotAtAll)
{
    StartGameSystem();
    FakeEngine::prefs[OfferKeys::kAutoSave] = 1;
    // Entry 20: C500, gives 100 and 3 of item 5.
    Save()->money = 600;
    std::mt19937 random(20261228);
    int done = 0;
    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        GameState::saveSlot->Save();
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            ::close(pipeFds[0]);
            std::signal(SIGPIPE, SIG_IGN);
            (void)!::write(pipeFds[1], "ready\n", 6);
            system->CompleteEntry(20);
            Frames(30);
            (void)!::write(pipeFds[1], "saved\n", 6);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        // Even runs are killed anywhere from the start of the completion on,
        // odd runs once its save is on disk.
        const bool heard = Hear(pipeFds[0], run % 2 == 0 ? "ready\n" : "saved\n");
        if (!heard)
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(heard) << "the copy did not get on";
        if (run % 2 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(0);
        slot->Load();
        ASSERT_EQ(slot->damagedFile.get(), nullptr);
        SaveTableRecord* r = slot->record.get();
        const bool complete = (*r->counts350)[20] == 2;
        done += complete ? 1 : 0;
        EXPECT_EQ(r->money, complete ? 200 : 600);
        EXPECT_EQ((*r->counts1002)[5], complete ? 3 : 0);
        EXPECT_EQ((*r->counts350)[21], complete ? 1 : 0);
        if (run % 2 == 1)
        {
            EXPECT_TRUE(complete);
        }
    }
    EXPECT_GE(done, 10);
    RecordProperty("completedBeforeTheKill", done);
}
} // namespace
