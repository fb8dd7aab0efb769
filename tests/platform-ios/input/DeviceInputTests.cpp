// Device inputs besides touches: the latest motion values are kept as
// reported, and key names map to the input manager's key codes.
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/input/DeviceInput.h"

#include <gtest/gtest.h>

namespace
{
TEST(DeviceInput, MotionValuesAreKeptFromTheLastReport)
{
    ResetDeviceInputState();
    DeviceMotionState start = GetDeviceMotionState();
    EXPECT_FLOAT_EQ(start.attitude[3], 1);
    EngineStoreGravity(0, -1, 0);
    EngineStoreGravity(0.5f, -0.5f, 0);
    EngineStoreAttitude(0.1f, 0.2f, 0.3f, 0.9f);
    EngineStoreHeading(90, 91, 1, 2, 3, 1500000000.5);
    DeviceMotionState m = GetDeviceMotionState();
    EXPECT_FLOAT_EQ(m.gravity[0], 0.5f);
    EXPECT_FLOAT_EQ(m.gravity[1], -0.5f);
    EXPECT_FLOAT_EQ(m.attitude[2], 0.3f);
    EXPECT_FLOAT_EQ(m.rotationRate[0], 0);
    EXPECT_DOUBLE_EQ(GetDeviceHeadingState().timestamp, 1500000000.5);
    EXPECT_FLOAT_EQ(GetDeviceHeadingState().raw[2], 3);
}

TEST(DeviceInput, KeyNamesMapToKeyCodes)
{
    EXPECT_EQ(EngineKeyCodeFromName("space"), 32);
    EXPECT_EQ(EngineKeyCodeFromName("no such key"), 0);
    EXPECT_EQ(EngineKeyCodeFromName(""), 0);
    EXPECT_EQ(EngineKeyCodeFromName(nullptr), 0);
}
} // namespace
