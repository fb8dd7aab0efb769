/*
 * Tests the input manager from raw device state to the values a game reads. Setters record keys,
 * joystick axes and mouse deltas; UpdateAxes, or Update on a single axis, turns them into a raw
 * and a processed value, which the named queries then combine. ClearFrameState ends a frame by
 * dropping the marks that last one frame, so it belongs before the next frame's input. Tests pick
 * axes of the default list by index, and the last two write the list out and read it back,
 * including from an older version.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/player/input/InputManager.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlayerTestClasses(); }
    // A new manager for each test, so changes to its axis list do not reach the next one.
    ScopedManager<InputManager> input{kManagerInputManager};

    // The reference points into the axis vector and is invalid once the list is resized.
    InputAxis& Axis(size_t index) { return input->GetAxes()[index]; }
    static int32_t Key(const char* name) { return StringToKey(core::string(name)); }
};

TEST_F(InputManagerTest, KeyNamesAndCodesMapBothWays)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // The table samples the edges of the named runs and the gaps between them. Buttons of a
    // numbered joystick follow 350 + (joystick - 1) * 20 + button, so joystick 16 button 19 is 350
    // + 300 + 19 = 669, the last code. 670 is the first one past the table.
    const Case cases[] = {
        {0, ""},
        {8, "backspace"},
        {13, "return"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {37, ""},
        {48, "0"},
        {64, "@"},
        {65, ""},
        {91, "["},
        {96, "`"},
        {97, "a"},
        {122, "z"},
        {127, "delete"},
        {128, ""},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {266, "[.]"},
        {270, "[+]"},
        {271, "enter"},
        {272, "equals"},
        {273, "up"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {297, ""},
        {300, "numlock"},
        {313, "alt gr"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {369, "joystick 1 button 19"},
        {370, "joystick 2 button 0"},
        {669, "joystick 16 button 19"},
        {670, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyToString(c.code), core::string(c.name)) << c.code;
        // Codes without a name are left out of the way back, since an empty name reads as 0 and
        // not as the code it came from.
        if (c.name[0] && c.code > 0 && c.code < kKeyCodeCount)
        {
            EXPECT_EQ(Key(c.name), c.code) << c.name;
        }
    }
    // Names are exact: a capitalised name or an empty one is no key.
    EXPECT_EQ(Key("Return"), 0);
    EXPECT_EQ(Key(""), 0);
    // Joystick names end at 16, so this one is no key.
    EXPECT_EQ(Key("joystick 17 button 0"), 0);
}

TEST_F(InputManagerTest, KeyTransitionsAreMarkedOncePerFrameAndLiveOneFrame)
{
    const int32_t space = Key("space");
    // Pressed and released between two frames: pressed for that frame.
    input->SetKeyState(space, true);
    input->SetKeyState(space, false);
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_TRUE(input->GetKeyDown(space));
    EXPECT_TRUE(input->GetKeyUp(space));
    input->ClearFrameState();
    // The release takes effect for GetKey only now; until the frame was cleared the key still read
    // as pressed.
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));
    EXPECT_FALSE(input->GetKeyUp(space));

    input->SetKeyState(space, true);
    // Drops the down mark but keeps the key held, so the press that follows meets a key already
    // down.
    input->ClearFrameState();
    input->SetKeyState(space, true); // a repeated press is no new transition
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));

    // Codes outside the table are ignored and read as not set.
    for (int32_t code : {-1, 670, 100000})
    {
        // -1 and 670 lie just outside the table at either end.
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code));
        EXPECT_FALSE(input->GetKeyDown(code));
    }
}

TEST_F(InputManagerTest, KeyAxesMoveBySensitivityReturnByGravityAndSnap)
{
    // Default "Horizontal" keyboard axis: sensitivity 3, gravity 3, snap.
    struct Step
    {
        const char* keys; // "R" right held, "L" left held, "LR" both, "" none
        float value;
        // The direction asked for by the keys: 1, -1, or 0 when both or neither are held.
        float raw;
    };
    struct Case
    {
        const char* name;
        float start;
        std::vector<Step> steps;
    };
    const float dt = 0.1f;
    // An update moves the value by 3 * 0.1 = 0.3. From -0.5 with right held, the first update only
    // snaps to 0; then come 0.3, 0.6, 0.9, and 1.2 cut to 1. Letting go takes off 0.3 again, and a
    // value of 0.2 stops at 0 instead of passing it. With both keys held the raw value is 0 but
    // gravity does not pull, so 0.4 stays.
    const std::vector<Case> cases = {
        {"snap to zero first",
         -0.5f,
         {{"R", 0.0f, 1.0f},
          {"R", 0.3f, 1.0f},
          {"R", 0.6f, 1.0f},
          {"R", 0.9f, 1.0f},
          {"R", 1.0f, 1.0f},
          {"", 0.7f, 0.0f}}},
        {"gravity never crosses zero", 0.2f, {{"", 0.0f, 0.0f}, {"", 0.0f, 0.0f}}},
        {"negative side mirrors", 0.5f, {{"L", 0.0f, -1.0f}, {"L", -0.3f, -1.0f}, {"", 0.0f, 0.0f}}},
        {"both keys hold the value", 0.4f, {{"LR", 0.4f, 0.0f}, {"LR", 0.4f, 0.0f}}},
    };
    const int32_t right = Key("right"), left = Key("left");
    for (const Case& c : cases)
    {
        InputAxis& h = Axis(0);
        ASSERT_EQ(h.GetName(), core::string("Horizontal"));
        // Written straight into the axis, so a case can begin anywhere without lead-in updates and
        // does not inherit the last case's value.
        h.m_Value = c.start;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            // Has to come before the keys are set. A key pressed in the same frame still reads as
            // held after its release, so an old down mark would hide the release from this update.
            input->ClearFrameState();
            input->SetKeyState(right, std::string(s.keys).find('R') != std::string::npos);
            input->SetKeyState(left, std::string(s.keys).find('L') != std::string::npos);
            h.Update(*input, dt);
            // Repeated steps of 0.3 add up rounding errors, so the value gets a tolerance; the raw
            // value is exact.
            EXPECT_NEAR(h.m_Value, s.value, 1e-5f) << c.name << " step " << i;
            EXPECT_EQ(h.m_RawValue, s.raw) << c.name << " step " << i;
        }
    }
}

TEST_F(InputManagerTest, JoystickAxesApplySensitivityThenTheDeadZone)
{
    struct Case
    {
        size_t axisIndex; // 9 joystick "Horizontal", 10 joystick "Vertical" (inverted)
        int32_t joystickAxis;
        float input;
        float value;
    };
    // The dead zone is 0.19, and the range beyond it is stretched back to start at 0: 0.5 becomes
    // 0.31 / 0.81, about 0.383.
    const float rescaled = (0.5f - 0.19f) / 0.81f;
    // An input of 0.1 lies inside the dead zone and gives 0, while 1.5 and -3 are cut to 1 and -1.
    // Axis 10 is inverted, so a positive input comes out negative.
    const Case cases[] = {
        {9, 0, 0.5f, rescaled}, {9, 0, -0.5f, -rescaled}, {9, 0, 0.1f, 0.0f},  {9, 0, 1.5f, 1.0f},
        {9, 0, -3.0f, -1.0f},   {10, 1, 0.5f, -rescaled}, {10, 1, 0.1f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The manager is shared by the cases, so the previous joystick input has to be cleared.
        input->ResetInputAxes();
        input->SetJoystickAxis(1, c.joystickAxis, c.input);
        input->UpdateAxes();
        EXPECT_NEAR(Axis(c.axisIndex).m_Value, c.value, 1e-5f) << c.axisIndex << " " << c.input;
        // The raw value carries the inversion but neither dead zone nor limit: 0.1 stays 0.1 and
        // 1.5 stays 1.5.
        EXPECT_FLOAT_EQ(Axis(c.axisIndex).m_RawValue, c.axisIndex == 10 ? -c.input : c.input);
    }
}

TEST_F(InputManagerTest, JoystickRowZeroHoldsTheLargestMagnitudeLowerJoystickWinningTies)
{
    // On axis 0, -0.6 beats 0.3 by magnitude and keeps its sign. On axis 1, 0.4 and -0.4 tie, and
    // joystick 3 wins over joystick 4.
    input->SetJoystickAxis(1, 0, 0.3f);
    input->SetJoystickAxis(2, 0, -0.6f);
    input->SetJoystickAxis(3, 1, 0.4f);
    input->SetJoystickAxis(4, 1, -0.4f);
    input->SetJoystickAxis(17, 0, 1.0f); // outside the table: ignored
    // Axis numbers end at 27, so this one is ignored too.
    input->SetJoystickAxis(1, 28, 1.0f);
    input->UpdateAxes();
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(0, 0), -0.6f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(0, 1), 0.4f);
    EXPECT_EQ(input->GetJoystickAxis(17, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 28), 0.0f);
}

TEST_F(InputManagerTest, NamedQueriesCombineEveryAxisOfTheName)
{
    input->SetJoystickAxis(1, 0, 0.5f);
    input->UpdateAxes();
    // No key: the joystick axis's processed value.
    EXPECT_NEAR(input->GetAxisRaw(core::string("Horizontal")), (0.5f - 0.19f) / 0.81f, 1e-5f);
    // A held key's raw 1 outweighs any joystick value below 1.
    input->SetKeyState(Key("d"), true);
    input->UpdateAxes();
    // The strongest axis answers alone: the joystick's 0.383 is still there but is not added to
    // the 1.
    EXPECT_EQ(input->GetAxisRaw(core::string("Horizontal")), 1.0f);
    // An unknown name reads as 0.
    EXPECT_EQ(input->GetAxisRaw(core::string("NoSuchAxis")), 0.0f);

    // "Fire1" answers its keyboard, mouse and joystick keys.
    for (const char* key : {"left ctrl", "mouse 0", "joystick button 0"})
    {
        // Drops the previous key's down mark, which would otherwise still answer for the button in
        // the check below.
        input->ClearFrameState();
        EXPECT_FALSE(input->GetButtonDown(core::string("Fire1"))) << key;
        input->SetKeyState(Key(key), true);
        EXPECT_TRUE(input->GetButtonDown(core::string("Fire1"))) << key;
        input->SetKeyState(Key(key), false);
    }
}

TEST_F(InputManagerTest, MouseAxesFollowTheirDeltaSource)
{
    struct Case
    {
        int32_t axis;
        float raw;
    };
    // Mouse delta (3, 4), scroll delta (5, 6): 0 mouse x, 1 mouse y, 3 scroll
    // x, anything else scroll y.
    const Case cases[] = {{0, 3.0f}, {1, 4.0f}, {2, 6.0f}, {3, 5.0f}, {5, 6.0f}};
    for (const Case& c : cases)
    {
        InputAxis& scroll = Axis(8); // "Mouse ScrollWheel", sensitivity 0.1
        // Retargets the one axis to each source in turn; its sensitivity stays as it was.
        scroll.axis = c.axis;
        // The four numbers all differ, so reading from the wrong source or component gives a wrong
        // value.
        input->SetMouseDelta(Vector2f(3.0f, 4.0f));
        input->SetScrollDelta(Vector2f(5.0f, 6.0f));
        scroll.Update(*input, 0.1f);
        EXPECT_EQ(scroll.m_RawValue, c.raw) << c.axis;
        // Only the sensitivity scales a delta. The time step is 0.1 as well, so if it were applied
        // too, 3 would give 0.03 and not 0.3.
        EXPECT_FLOAT_EQ(scroll.m_Value, c.raw * 0.1f) << c.axis;
    }
}

TEST_F(InputManagerTest, ResetAndFrameClearKeepWhatTheyShould)
{
    input->SetKeyState(Key("a"), true);
    input->SetJoystickAxis(2, 3, 0.7f);
    input->SetMousePosition(Vector2f(10.0f, 20.0f));
    input->SetMouseDelta(Vector2f(1.0f, 1.0f));
    Axis(0).m_Value = 0.5f;
    // Ending a frame drops the mouse delta but keeps the held key. The reset after it goes further
    // and clears keys, joystick values and axis values.
    input->ClearFrameState();
    EXPECT_TRUE(input->GetKey(Key("a")));
    EXPECT_EQ(input->GetMouseDelta().x, 0.0f);
    input->ResetInputAxes();
    EXPECT_FALSE(input->GetKey(Key("a")));
    EXPECT_EQ(input->GetJoystickAxis(2, 3), 0.0f);
    EXPECT_EQ(Axis(0).m_Value, 0.0f);
    EXPECT_EQ(input->GetMousePosition().y, 20.0f); // the position is kept

    // A request raises both flags, and a cancel has to lower both.
    input->RequestQuit();
    EXPECT_TRUE(input->GetQuitRequested() && input->GetExitRequested());
    input->CancelQuit();
    EXPECT_FALSE(input->GetQuitRequested() || input->GetExitRequested());
}

TEST_F(InputManagerTest, StoredAxisListRoundTripsWithButtonsAsKeyNames)
{
    std::vector<InputAxis>& axes = input->GetAxes();
    // Two entries are enough: one with changed fields, one with a key that has no name.
    axes.resize(2);
    axes[0].SetName(core::string("Throttle"));
    axes[0].positiveButton = Key("joystick 3 button 7");
    axes[0].negativeButton = Key("page down");
    axes[0].gravity = 7.5f;
    axes[0].invert = true;
    axes[0].type = InputAxis::kJoystickAxis;
    axes[0].joyNum = 3;
    axes[1].SetName(core::string("Nameless keys"));
    axes[1].positiveButton = 65; // a code without a name is stored as "" and reads back as no key

    const std::vector<uint8_t> bytes = WriteObject(*input);
    ScopedManager<InputManager> loaded(kManagerInputManager);
    // The read must use up exactly the bytes written; a smaller count would mean that reader and
    // writer disagree on the layout.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    ASSERT_EQ(loaded->GetAxes().size(), 2u);
    const InputAxis& a = loaded->GetAxes()[0];
    EXPECT_EQ(a.GetName(), core::string("Throttle"));
    // 8 is the length of "Throttle" without its terminator.
    EXPECT_EQ(a.GetNameHash(), HashAxisName("Throttle", 8));
    EXPECT_EQ(a.positiveButton, Key("joystick 3 button 7"));
    EXPECT_EQ(a.negativeButton, Key("page down"));
    EXPECT_EQ(a.gravity, 7.5f);
    EXPECT_TRUE(a.invert);
    EXPECT_EQ(a.joyNum, 3);
    EXPECT_EQ(loaded->GetAxes()[1].positiveButton, 0);
    // The name lookup works on read axes (the hash was recomputed).
    loaded->GetAxes()[0].m_Value = 0.25f;
    // No update has run on this manager, so the 0.25 written above can only be found through the
    // name.
    EXPECT_EQ(loaded->GetAxisRaw(core::string("Throttle")), 0.25f);
}

TEST_F(InputManagerTest, OldStoredListGainsTheSubmitAndCancelAxes)
{
    // Cuts off the Submit and Cancel axes at the end of the default list, leaving what an old list
    // held.
    input->GetAxes().resize(15);
    const std::vector<uint8_t> bytes = WriteObject(*input);
    TypeTree stored = BuildTree(*input);
    // The table below takes 2 as the current version, so a change of version has to stop the test
    // here.
    ASSERT_EQ(stored.GetNode(0).version, 2);

    struct Case
    {
        uint16_t version;
        size_t axes;
    };
    // Both cases read the same bytes. Version 1 gets three axes appended, 15 + 3 = 18, and version
    // 2 keeps its 15, since a current list may lack them on purpose.
    for (const Case& c : {Case{1, 18}, Case{2, 15}})
    {
        // The version in the root node is what tells the read how old the data is, so changing it
        // is enough to make the bytes count as an older list.
        stored.GetNode(0).version = c.version;
        ScopedManager<InputManager> loaded(kManagerInputManager);
        ConvertRead(*loaded, stored, bytes);
        ASSERT_EQ(loaded->GetAxes().size(), c.axes) << c.version;
        if (c.axes == 18)
        {
            EXPECT_EQ(loaded->GetAxes()[15].GetName(), core::string("Submit"));
            EXPECT_EQ(loaded->GetAxes()[16].GetName(), core::string("Submit"));
            EXPECT_EQ(loaded->GetAxes()[17].GetName(), core::string("Cancel"));
            // Looks past the name, to show that the appended axis comes with its keys set.
            EXPECT_EQ(loaded->GetAxes()[17].altPositiveButton, Key("joystick button 1"));
        }
    }
}
} // namespace
