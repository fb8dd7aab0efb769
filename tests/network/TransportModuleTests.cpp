// The transport module's shell: without a transport its clean-up and pause
// notice touch nothing; with one, the clean-up removes every hook it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/network/TransportModule.h"
#include "tests/network/NetworkTestSupport.h"

namespace
{
void OtherPauseListener(bool) {}
void SomeStep() {}

TEST(TransportModuleTest, WithoutATransportNothingIsTouched)
{
    ASSERT_EQ(GetTransportManager(), nullptr);
    ITransport* sentinel = reinterpret_cast<ITransport*>(static_cast<uintptr_t>(0x10));
    SetTransportInterface(sentinel);
    gFrameSteps.sparePostFixedStep72 = &SomeStep;
    CallbackArray& pause = GetEngineEventCallbacks().playerPauseChanged();
    pause.Register(&TransportPauseNotice);
    const int listeners = pause.GetCount();
    networktest::KeptLog kept;
    CleanupTransportModule(nullptr);
    TransportPauseNotice(true);
    TransportPauseNotice(false);
    EXPECT_EQ(GetTransportInterface(), sentinel);
    EXPECT_EQ(gFrameSteps.sparePostFixedStep72, &SomeStep);
    EXPECT_EQ(pause.GetCount(), listeners);
    EXPECT_EQ(kept.Size(), 0u);
    pause.Unregister(&TransportPauseNotice);
    gFrameSteps.sparePostFixedStep72 = nullptr;
    SetTransportInterface(nullptr);
}

TEST(TransportModuleTest, ARunningTransportLogsOnPauseAndIsRemovedByTheCleanUp)
{
    auto* transport = new TransportManager;
    transport->running = true;
    SetTransportManager(transport);
    gFrameSteps.sparePostFixedStep72 = &SomeStep;
    CallbackArray& pause = GetEngineEventCallbacks().playerPauseChanged();
    pause.Register(&OtherPauseListener);
    pause.Register(&TransportPauseNotice);
    const int listeners = pause.GetCount();
    networktest::KeptLog kept;
    TransportPauseNotice(false);
    EXPECT_EQ(kept.Size(), 0u);
    TransportPauseNotice(true);
    EXPECT_EQ(kept.entries, (std::vector<std::string>{"Network layer will still work after application suspends"}));

    CleanupTransportModule(nullptr);
    EXPECT_EQ(GetTransportManager(), nullptr);
    EXPECT_EQ(gFrameSteps.sparePostFixedStep72, nullptr);
    EXPECT_EQ(GetTransportInterface(), nullptr);
    EXPECT_EQ(pause.GetCount(), listeners - 1); // only the notice left the list
    pause.Unregister(&OtherPauseListener);
}
} // namespace
