// A save process killed at random moments always leaves either the previous
// or the new complete save, never a partial one.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"

using gametest::FakeEngine;

TEST(InterruptedSave, KilledWritersLeaveACompleteSave)
{
    FakeEngine::Reset();
    gametest::TempDir dir;
    FakeEngine::containerPath = dir.Path();
    std::mt19937 random(20261217);
    int32_t last = 0;
    for (int run = 0; run < 20; ++run)
    {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            ::execl(ORVEX_SAVE_WRITER, ORVEX_SAVE_WRITER, dir.Path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Long enough for the writer to start and save a few times.
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 60000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        SCOPED_TRACE("run " + std::to_string(run));
        FakeEngine::log.clear();
        auto slot = zaltro::New<SaveSlot>(0);
        ASSERT_EQ(slot->damagedFile.get(), nullptr);
        SaveTableRecord* r = slot->record.get();
        EXPECT_GE(r->money, last);
        EXPECT_EQ(zaltro::ToUtf8(r->slotLabel), r->money ? "generation " + std::to_string(r->money) : "");
        for (int32_t v : *r->counts1002)
            ASSERT_EQ(v, r->money);
        last = r->money;
        EXPECT_FALSE(std::filesystem::exists(dir / "save0.tmp"));
        EXPECT_FALSE(std::filesystem::exists(dir / "save0.bak"));
    }
    EXPECT_GT(last, 0);
}
