// SDL game controllers feed the same controllers the script's pad lines do.
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host-sdl/SdlGameControllers.h"
#include "platform/sensors/Controller.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace
{
// The largest raw reading on either side has to come out as a full 1.0, so 32767 and -32768 both
// reach the end of the range. Vertical axes change sign, as SDL counts down as positive: a right
// stick at 16384 gives -16384 / 32767. A trigger has no negative side, so a stray -5 reads 0.
TEST(SdlGameControllers, AxisValuesAndNames)
{
    struct Case
    {
        int axis, raw;
        const char* name;
        bool trigger;
        float value;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, "leftx", false, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, "leftx", false, -1.0f},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, "lefty", false, 1.0f}, // pushed up
        {SDL_CONTROLLER_AXIS_RIGHTY, 16384, "righty", false, -16384.0f / 32767},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, "lefttrigger", true, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -5, "righttrigger", true, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so a lookup that leaves the flag
        // unwritten fails the check.
        bool trigger = !c.trigger;
        EXPECT_STREQ(plat::host::ControllerAxisName(c.axis, &trigger), c.name);
        EXPECT_EQ(trigger, c.trigger);
        EXPECT_FLOAT_EQ(plat::host::ControllerAxisValue(c.axis, c.raw), c.value) << c.name;
    }
    bool trigger = false;
    EXPECT_EQ(plat::host::ControllerAxisName(99, &trigger), nullptr);
    EXPECT_STREQ(plat::host::ControllerButtonName(SDL_CONTROLLER_BUTTON_A), "A");
    EXPECT_STREQ(plat::host::ControllerButtonName(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "left");
    // Start has no button name of its own: on a controller it is the pause, which the virtual pad
    // test below counts through the paused handler.
    EXPECT_EQ(plat::host::ControllerButtonName(SDL_CONTROLLER_BUTTON_START), nullptr);
}

// A virtual SDL pad: connected, pressed, moved, paused, removed.
TEST(SdlGameControllers, VirtualPadDrivesAController)
{
    plat::frameworks::SetPresent({"GameKit", "GameController"});
    ASSERT_TRUE(plat::frameworks::Load("GameController"));
    // The controller list is shared by the whole process; a pad left by another test would break
    // the check for exactly one controller.
    plat::sensors::Controller::DisconnectAll();
    plat::host::SdlGameControllers pads;
    if (!pads.open())
        GTEST_SKIP() << "no SDL controller subsystem: " << SDL_GetError();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    auto pump = [&pads]
    {
        // SDL applies a virtual pad's new state only in an update, which queues the events that
        // the loop then hands to the pads.
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            pads.handle(e);
    };
    pump();
    auto list = plat::sensors::Controller::controllers();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_NE(list[0]->extendedGamepad(), nullptr);

    // The calls that set virtual state take an open joystick, not the device index.
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    int paused = 0;
    list[0]->setControllerPausedHandler([&paused](plat::sensors::Controller*) { ++paused; });
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump();
    const plat::sensors::ExtendedGamepad& g = *list[0]->extendedGamepad();
    EXPECT_TRUE(g.buttonA.pressed);
    EXPECT_FLOAT_EQ(g.leftThumbstick.xAxis, 1.0f);
    EXPECT_TRUE(g.rightTrigger.pressed);
    EXPECT_EQ(paused, 1);

    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    // The removal is an event too, so the controller stays listed until this pump.
    pump();
    EXPECT_TRUE(plat::sensors::Controller::controllers().empty());
}
} // namespace
