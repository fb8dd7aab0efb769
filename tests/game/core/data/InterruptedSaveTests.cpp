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
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/FakeEngine.h"

using gametest::FakeEngine;

TEST(InterruptedSave, KilledWritersLeaveACompleteSave)
{
    FakeEngine::Reset();
    gametest::TempDir dir;
    FakeEngine::containerPath = dir.Path();
    std::mt19937 random(20261217);
    int32_t last = 0;
    int rolledBack = 0;
    for (int run = 0; run < 20; ++run)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            ::dup2(ready[1], 1);
            ::close(ready[0]);
            ::execl(ORVEX_SAVE_WRITER, ORVEX_SAVE_WRITER, dir.Path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Even runs kill from the start of saving, so a kill can land inside
        // the very first save; odd runs wait until the first save is on disk.
        const std::string wanted = run % 2 == 0 ? "ready\n" : "saved\n";
        std::string heard;
        char chunk[16];
        while (heard.find(wanted) == std::string::npos)
        {
            ssize_t got = ::read(ready[0], chunk, sizeof(chunk));
            ASSERT_GT(got, 0) << "the writer did not say " << wanted;
            heard.append(chunk, size_t(got));
        }
        ::close(ready[0]);
        // A few saves' time: the kill lands anywhere inside one of them.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        SCOPED_TRACE("run " + std::to_string(run));
        FakeEngine::log.clear();
        auto slot = zaltro::New<SaveSlot>(0);
        ASSERT_EQ(slot->damagedFile.get(), nullptr);
        rolledBack += FakeEngine::Logged("rolled back to its backup") ? 1 : 0;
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
    // How many kills fell between moving the old save aside and putting the new one in.
    RecordProperty("rolledBack", rolledBack);
}
