// The audio internal calls' checks made before any object is resolved.
#include "Modules/Audio/Public/AudioBindings.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace audiotest;

// Calls the script-facing audio functions with null objects, showing that a non-finite pitch is
// refused with a warning before the source is looked at, and that a one-shot without source or
// clip is silently ignored.
TEST(AudioBindings, NonFinitePitchIsRefusedWithAWarningEvenWithoutASource)
{
    LogCapture log;
    AudioBindings::Source_set_pitch(nullptr, std::nanf(""));
    AudioBindings::Source_set_pitch(nullptr, INFINITY);
    AudioBindings::Source_set_pitch(nullptr, -INFINITY);
    std::string text = log.Take();
    EXPECT_NE(text.find("Attempt to set pitch to NaN value from script ignored!"), std::string::npos);
    // Both infinities must warn with the same text, so the second search starts one character past
    // the first hit.
    size_t first = text.find("Attempt to set pitch to infinite value from script ignored!");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Attempt to set pitch to infinite value from script ignored!", first + 1), std::string::npos);
}

TEST(AudioBindings, OneShotWithoutAClipDoesNothingAndListenerLookupFindsNone)
{
    StartManager("bindings.wav");
    LogCapture log;
    AudioBindings::Source_PlayOneShotHelper(nullptr, nullptr, 1.0f);
    EXPECT_EQ(AudioBindings::GetAudioListener(), nullptr);
    EXPECT_TRUE(log.messages.empty());
    StopManager();
}
