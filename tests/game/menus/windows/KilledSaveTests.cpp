// The three savers of the game (the new game's first save, the pause menu's
// save, the background save) in copies of this process that are killed with
// SIGKILL at random moments: the slot read back afterwards is whole and holds
// the old or the new state, and it saves again.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/PauseMenu.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/text/UIText.h"
#include "zaltro/gc.h"

namespace
{
using gameworld::S;
using gameworld::U;

// Reads until the line is heard; false when the pipe ends first or nothing
// comes for a minute.
bool Hear(int fd, const std::string& wanted)
{
    std::string heard;
    char chunk[16];
    while (heard.find(wanted) == std::string::npos)
    {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 60000) != 1)
            return false;
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got <= 0)
            return false;
        heard.append(chunk, size_t(got));
    }
    return true;
}

class KilledSaves : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
        StartGameSystem();
        menu = Inactive<PauseMenu>("Pause Menu");
        menu->subPanel = Make("Pause Sub-panel");
        menu->savingIndicator = Make("Pause Saving");
        menu->messagePanel = Make("Pause Message");
        menu->messageText = Make("Pause Message Text")->AddComponent<OrvexEngine::UI::UIText>();
        menu->doneButton = Make("Pause Done");
        menu->confirmPanel = Make("Pause Confirm");
        menu->confirmPanel->AddComponent<PauseButton>()->menu = menu;
        Activate(menu);
        Frame();
    }
    // A record large enough that its writing takes a while: many rows.
    static void Fill(SaveTableRecord* r, const char* label, int32_t money)
    {
        r->slotLabel = S(label);
        r->money = money;
        r->stateList->Clear();
        for (int i = 0; i < 4000; ++i)
        {
            Ref<SaveTableRecord::TextList> row = zaltro::New<SaveTableRecord::TextList>();
            row->Add(S((std::string(label) + " line " + std::to_string(i)).c_str()));
            r->stateList->Add(row);
        }
    }
    // Twenty copies run `save` on the slot that holds the old state and are
    // killed at a random moment from its start on (every fourth once it is on
    // disk); each time the slot reads back whole, old or new, and saves again.
    void Run(const std::function<void()>& save)
    {
        // What a kill can leave is a matter of the files; a collection every
        // few allocations only makes the thousands of texts each run writes
        // take minutes.
        if (zaltro::GCStress() > 0)
            GTEST_SKIP() << "not under the collector's stress run";
        std::mt19937 random(20261228);
        int renewed = 0;
        for (int run = 0; run < 20; ++run)
        {
            SCOPED_TRACE("run " + std::to_string(run));
            Fill(GameState::saveSlot->record.get(), "Old", 1);
            GameState::saveSlot->Save();
            ASSERT_FALSE(GameState::saveSlot->IsSaving());
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0)
            {
                ::close(pipeFds[0]);
                std::signal(SIGPIPE, SIG_IGN);
                Fill(GameState::saveSlot->record.get(), "New", 2);
                (void)!::write(pipeFds[1], "ready\n", 6);
                save();
                (void)!::write(pipeFds[1], "saved\n", 6);
                for (;;)
                    ::pause();
            }
            ::close(pipeFds[1]);
            const bool late = run % 4 == 3;
            const bool heard = Hear(pipeFds[0], late ? "saved\n" : "ready\n");
            if (!late && heard)
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::close(pipeFds[0]);
            ASSERT_TRUE(heard) << "the copy did not get on";
            ASSERT_TRUE(WIFSIGNALED(status));

            Ref<SaveSlot> slot = zaltro::New<SaveSlot>(0);
            ASSERT_EQ(slot->damagedFile.get(), nullptr) << "a damaged slot";
            const std::string label = U(slot->record->slotLabel);
            ASSERT_TRUE(label == "Old" || label == "New") << label;
            EXPECT_EQ(slot->record->money, label == "New" ? 2 : 1);
            EXPECT_EQ(slot->record->stateList->Count(), 4000);
            EXPECT_EQ(U((*(*slot->record->stateList)[3999])[0]), label + " line 3999");
            if (late)
            {
                EXPECT_EQ(label, "New");
            }
            renewed += label == "New" ? 1 : 0;
            // The slot still saves: the next state reads back.
            slot->record->slotLabel = S("Again");
            slot->Save();
            EXPECT_EQ(U(zaltro::New<SaveSlot>(0)->record->slotLabel), "Again");
            GameState::saveSlot = zaltro::New<SaveSlot>(0);
        }
        RecordProperty("newStateBeforeTheKill", renewed);
    }
    Ref<PauseMenu> menu;
};

TEST_F(KilledSaves, TheNewGamesFirstSave)
{
    // The new game writes its fresh record with the slot's own save.
    Run([] { GameState::saveSlot->Save(); });
}

TEST_F(KilledSaves, ThePauseMenusSave)
{
    Run([this] { menu->BeginSequence(); });
}

TEST_F(KilledSaves, TheBackgroundSave)
{
    // The job's writing, which the timer's thread runs, runs here on the
    // copy's only thread: a forked copy of a process with threads may not
    // start new ones under the thread sanitizer, and what a kill can leave
    // does not depend on the thread (the thread itself is checked in the
    // upkeep tests).
    Run(
        []
        {
            ASSERT_TRUE(GameState::saveSlot->BeginBackgroundSave());
            GameState::saveSlot->BackgroundJob();
        });
}
} // namespace
