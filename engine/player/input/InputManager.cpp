/*
 * Turns key, mouse and joystick state into named axis values. The setters record raw state,
 * UpdateAxes merges the joysticks and lets every InputAxis compute its value from that state, and
 * the name queries then search the axis list. Several axes may share a name, so a query looks at
 * all of them. Key edges and mouse deltas last until ClearFrameState, which therefore has to run
 * after UpdateAxes and after the frame's readers. The axis list comes from the built-in tables or
 * from a transfer.
 */
#include "engine/player/input/InputManager.h"

#include <cmath>
#include <type_traits>

#include "engine/core/hash/Fnv1a.h"
#include "engine/player/time/TimeManager.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(InputManager, "InputManager", "", kClassID_InputManager, false, true)

uint32_t HashAxisName(const char* bytes, size_t length)
{
    // Stored hashes and lookup hashes both come from here; computing either one differently would
    // make names stop matching.
    return Fnv1aHash32(bytes, length);
}

// --- InputAxis ---------------------------------------------------------------------

InputAxis::InputAxis() : m_NameHash(HashAxisName("", 0)) {}

// The hash reads m_Name, so m_Name must be declared before m_NameHash: members initialise in
// declaration order, not in the order written here.
InputAxis::InputAxis(const char* name) : m_Name(name), m_NameHash(HashAxisName(m_Name.data(), m_Name.size())) {}

void InputAxis::SetName(const core::string& name)
{
    m_Name = name;
    m_NameHash = HashAxisName(m_Name.data(), m_Name.size());
}

namespace
{
// A button stored as its key name; the code changes only when the field was
// stored (a converting read leaves a missing field alone).
template <class TransferFunction> void TransferButton(TransferFunction& transfer, int32_t& code, const char* name)
{
    core::string keyName;
    if constexpr (!TransferFunction::kIsReading)
        keyName = KeyToString(code);
    else
        keyName.assign("\x01"); // never a key name: tells "not stored" apart from ""
    // Stored as a name, so saved data does not depend on the numeric key codes.
    transfer.Transfer(keyName, name, kAlignAfter);
    if constexpr (TransferFunction::kIsReading)
        if (!(keyName.size() == 1 && keyName.data()[0] == '\x01'))
            code = StringToKey(keyName);
}
} // namespace

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name", kAlignAfter);
    // The transfer writes m_Name directly, bypassing SetName. Without a new hash, lookups would
    // still compare against the old name's hash.
    if constexpr (TransferFunction::kIsReading)
        m_NameHash = HashAxisName(m_Name.data(), m_Name.size());
    transfer.Transfer(descriptiveName, "descriptiveName", kAlignAfter);
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName", kAlignAfter);
    TransferButton(transfer, negativeButton, "negativeButton");
    TransferButton(transfer, positiveButton, "positiveButton");
    TransferButton(transfer, altNegativeButton, "altNegativeButton");
    TransferButton(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert", kAlignAfter);
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

// Moves the value towards 0 at gravity units per second and stops there instead of crossing over.
// With gravity 3 and a 0.02 s frame the step is 0.06, so 0.5 becomes 0.44 and 0.05 becomes 0. Zero
// gravity leaves the value where it is.
void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    const float step = gravity * deltaTime;
    if (m_Value > 0.0f)
        m_Value = m_Value - step > 0.0f ? m_Value - step : 0.0f;
    else if (m_Value < 0.0f)
        m_Value = m_Value + step < 0.0f ? m_Value + step : 0.0f;
}

void InputAxis::Update(const InputManager& input, float dt)
{
    if (invert)
        m_Value = -m_Value; // undoes last frame's inversion

    switch (type)
    {
    case kKeyOrMouseButton:
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        m_RawValue = 0.0f;
        // Opposite buttons cancel out: the raw value is 0, while the smoothed value stays put,
        // without gravity.
        if (positive && negative)
            break;
        if (positive)
        {
            // Snap spends this frame on going to 0; the climb to the other side starts in the next
            // one.
            if (snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                // Without snap, a value on the wrong side is pulled back by gravity as well. With
                // sensitivity and gravity both 3 and dt 0.02, -0.5 goes to -0.44 and then to -0.38
                // in one frame.
                m_Value += dt * sensitivity;
                if (m_Value < 0.0f)
                    m_Value += dt * gravity;
            }
            if (m_Value > 1.0f)
                m_Value = 1.0f;
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= dt * sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= dt * gravity;
            }
            if (m_Value < -1.0f)
                m_Value = -1.0f;
            m_RawValue = -1.0f;
        }
        else
            ApplyGravity(dt);
        break;
    }
    case kMouseMovement:
    {
        float source;
        // Axes 0 and 1 are mouse x and y, 3 is horizontal scroll, and any other number, such as
        // the default table's 2, is vertical scroll. The deltas are movement already, so they are
        // not multiplied by dt, and the result is not clamped.
        if (axis == 0)
            source = input.GetMouseDelta().x;
        else if (axis == 1)
            source = input.GetMouseDelta().y;
        else if (axis == 3)
            source = input.GetScrollDelta().x;
        else
            source = input.GetScrollDelta().y;
        m_RawValue = source;
        m_Value = source * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        // joyNum picks the row: 0 is the merge of all joysticks made by UpdateAxes, higher rows
        // are single ones. A row or axis out of range reads as 0.
        const float source = input.GetJoystickAxis(joyNum, axis);
        m_RawValue = source;
        // With dead 0.19 and sensitivity 1, a source of 0.1 gives 0, 0.595 gives (0.595 - 0.19) /
        // 0.81 = 0.5, and -0.595 gives -0.5.
        const float v = source * sensitivity;
        // The dead zone applies after the sensitivity; the rest of the range
        // is stretched to start at 0.
        if (v > 1.0f)
            m_Value = 1.0f;
        else if (v < -1.0f)
            m_Value = -1.0f;
        else if (-dead < v && v < dead)
            m_Value = 0.0f;
        else if (v > 0.0f)
            m_Value = (v - dead) / (1.0f - dead);
        else
            m_Value = -((-v - dead) / (1.0f - dead));
        break;
    }
    default:
        break;
    }

    // Smoothing works on the uninverted value, so the sign is flipped only on the way out. A key
    // axis at 0.06 is published as -0.06, turned back to 0.06 at the next update, advanced, and
    // flipped again.
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// --- InputManager ------------------------------------------------------------------

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_KeysHeld(kMemInput), m_KeysDown(kMemInput), m_KeysUp(kMemInput)
{
    // The bit sets are indexed by key code, so they need their full size before any key is set or
    // tested.
    m_KeysHeld.resize(kKeyCodeCount, false);
    m_KeysDown.resize(kKeyCodeCount, false);
    m_KeysUp.resize(kKeyCodeCount, false);
    MakeDefaultAxes();
}

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
    // Data stored at version 1 or below gets the Submit and Cancel axes appended after its own
    // list. This must follow the transfer of m_Axes, which fills that list.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            AddSubmitCancelAxes();
}
ORVEX_IMPLEMENT_TRANSFERS(InputManager)

namespace
{
struct DefaultAxis
{
    const char* name;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t type;
    int32_t axis;
};

// Names repeat on purpose of lookup: keyboard and joystick entries for "Horizontal" or "Fire1"
// answer to the same query. A sensitivity of 1000 makes a button axis act as a switch, since a
// 0.02 s frame adds 20 and the clamp brings it to 1.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0, 0},
    {"Vertical", "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0, 0},
    {"Fire1", "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", "space", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Mouse X", "", "", "", "", 0, 0, 0.1f, false, false, 1, 0},
    {"Mouse Y", "", "", "", "", 0, 0, 0.1f, false, false, 1, 1},
    {"Mouse ScrollWheel", "", "", "", "", 0, 0, 0.1f, false, false, 1, 2},
    {"Horizontal", "", "", "", "", 0, 0.19f, 1, false, false, 2, 0},
    {"Vertical", "", "", "", "", 0, 0.19f, 1, false, true, 2, 1},
    {"Fire1", "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire2", "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Fire3", "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Jump", "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0, 0},
};

const DefaultAxis kSubmitCancelAxes[] = {
    {"Submit", "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Submit", "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0, 0},
    {"Cancel", "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0, 0},
};

// The table has no joystick number, so joyNum keeps the value the InputAxis constructor gave it.
InputAxis MakeAxis(const DefaultAxis& d)
{
    InputAxis a(d.name);
    a.positiveButton = StringToKey(core::string(d.positive));
    a.negativeButton = StringToKey(core::string(d.negative));
    a.altPositiveButton = StringToKey(core::string(d.altPositive));
    a.altNegativeButton = StringToKey(core::string(d.altNegative));
    a.gravity = d.gravity;
    a.dead = d.dead;
    a.sensitivity = d.sensitivity;
    a.snap = d.snap;
    a.invert = d.invert;
    a.type = d.type;
    a.axis = d.axis;
    return a;
}

bool NameMatches(const InputAxis& a, uint32_t hash, const core::string& name)
{
    // The hash rejects most mismatches cheaply; the text comparison is still needed because
    // different names can share a hash.
    return a.GetNameHash() == hash && a.GetName() == name;
}
} // namespace

void InputManager::MakeDefaultAxes()
{
    m_Axes.clear();
    for (const DefaultAxis& d : kDefaultAxes)
        m_Axes.push_back(MakeAxis(d));
    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    for (const DefaultAxis& d : kSubmitCancelAxes)
        m_Axes.push_back(MakeAxis(d));
}

// Restores the axis list and empties the composition text. Clearing held keys and joystick values
// is left to ResetInputAxes.
void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Axis settings may have changed, so live values start again from rest.
    ResetInputAxes();
}

// The range test must come first, as it keeps codes outside the set from reaching test(). Such
// codes read as not pressed.
bool InputManager::TestBit(const dynamic_bitset& set, int32_t keyCode)
{
    return keyCode >= 0 && keyCode < kKeyCodeCount && set.test(static_cast<size_t>(keyCode));
}

void InputManager::SetKeyState(int32_t keyCode, bool pressed)
{
    if (keyCode < 0 || keyCode >= kKeyCodeCount)
        return;
    const size_t i = static_cast<size_t>(keyCode);
    if (pressed)
    {
        // Only a change of state records an edge, so repeated presses of a held key give one
        // "down". The held bit must be tested before it is updated.
        if (!m_KeysHeld.test(i))
            m_KeysDown.set(i);
        m_KeysHeld.set(i);
    }
    else
    {
        if (m_KeysHeld.test(i))
            m_KeysUp.set(i);
        m_KeysHeld.reset(i);
    }
}

bool InputManager::GetKey(int32_t keyCode) const
{
    // A key pressed and released within one frame is no longer held, but its down bit remains.
    // Testing both makes such a tap visible until ClearFrameState.
    return TestBit(m_KeysHeld, keyCode) || TestBit(m_KeysDown, keyCode);
}

bool InputManager::GetKeyDown(int32_t keyCode) const
{
    return TestBit(m_KeysDown, keyCode);
}

bool InputManager::GetKeyUp(int32_t keyCode) const
{
    return TestBit(m_KeysUp, keyCode);
}

float InputManager::GetAxisRaw(const core::string& name) const
{
    const uint32_t hash = HashAxisName(name.data(), name.size());
    float result = 0.0f;
    for (const InputAxis& a : m_Axes)
    {
        if (!NameMatches(a, hash, name))
            continue;
        // Key axes give the unsmoothed -1, 0 or 1; mouse and joystick axes give the processed
        // value, with sensitivity and dead zone applied. The largest magnitude wins and the
        // earlier axis keeps a tie, so a key at 1 beats a stick at -0.5. An unknown name gives 0.
        const float candidate = a.type == InputAxis::kKeyOrMouseButton ? a.m_RawValue : a.m_Value;
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

bool InputManager::GetButtonDown(const core::string& name) const
{
    const uint32_t hash = HashAxisName(name.data(), name.size());
    // Any of the four buttons counts, the negative ones included, on any key axis of that name.
    for (const InputAxis& a : m_Axes)
        if (a.type == InputAxis::kKeyOrMouseButton && NameMatches(a, hash, name) &&
            (GetKeyDown(a.positiveButton) || GetKeyDown(a.negativeButton) || GetKeyDown(a.altPositiveButton) ||
             GetKeyDown(a.altNegativeButton)))
            return true;
    return false;
}

void InputManager::UpdateAxes()
{
    // Row 0 holds, per axis, the value of largest magnitude over all
    // joysticks; on a tie the lower-numbered joystick keeps it.
    for (float& v : m_JoystickAxes[0])
        v = 0.0f;
    // Row 0 is rebuilt on each update, so a value set there directly does not last. Joysticks at
    // 0.4 and -0.7 merge to -0.7, sign kept. The axes read this row, so the merge comes before
    // their updates.
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
        for (int32_t i = 0; i < kJoystickAxisCount; ++i)
            if (std::fabs(m_JoystickAxes[row][i]) > std::fabs(m_JoystickAxes[0][i]))
                m_JoystickAxes[0][i] = m_JoystickAxes[row][i];

    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager dt is 0: smoothed key values stand still, except for snapping, while
    // raw, mouse and joystick values still update.
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& a : m_Axes)
        a.Update(*this, dt);
}

float InputManager::GetJoystickAxis(int32_t row, int32_t axisIndex) const
{
    if (row < 0 || row >= kJoystickRowCount || axisIndex < 0 || axisIndex >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[row][axisIndex];
}

void InputManager::SetJoystickAxis(int32_t row, int32_t axisIndex, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axisIndex < 0 || axisIndex >= kJoystickAxisCount)
        return;
    m_JoystickAxes[row][axisIndex] = value;
}

// Drops held keys as well as edges, so a key still physically down reads as up until the next
// press is reported.
void InputManager::ResetInputAxes()
{
    for (InputAxis& a : m_Axes)
        a.m_Value = a.m_RawValue = 0.0f;
    m_KeysHeld.reset();
    m_KeysDown.reset();
    m_KeysUp.reset();
    for (auto& row : m_JoystickAxes)
        for (float& v : row)
            v = 0.0f;
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

// Held keys and joystick values carry over to the next frame; only edges and movement belong to a
// single one.
void InputManager::ClearFrameState()
{
    m_KeysDown.reset();
    m_KeysUp.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetGameManagerByIndex(kManagerInputManager));
}

// Dereferences without a check, so the manager must already exist; use GetInputManagerPtr where it
// may not.
InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}
