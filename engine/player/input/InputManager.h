#pragma once
// InputManager: the project-wide manager (table entry 1) that turns raw input
// into what scripts query: named virtual axes, the state of 670 key codes
// (keys, mouse buttons, joystick buttons), the mouse fields that the touch
// emulation fills, a joystick axis table and the quit-request flags.
//
// Key codes run 0..669, 0 meaning no key; mouse button b is 323 + b. Codes
// outside the range are ignored by the setter and read as not set.
#include <cstdint>
#include <vector>

#include "engine/core/containers/dynamic_bitset.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"

constexpr int32_t kKeyCodeCount = 670;
constexpr int32_t kMouseButtonKeyBase = 323;
constexpr int32_t kJoystickRowCount = 17; // row 0 merges rows 1..16
constexpr int32_t kJoystickAxisCount = 28;

// Key names: exact and case-sensitive; 0 for an empty or unknown name.
int32_t StringToKey(const core::string& name);
// The empty string for unnamed codes and codes outside 0..669.
core::string KeyToString(int32_t keyCode);

// 32-bit FNV-1a of the name's bytes, the key of every by-name axis lookup.
uint32_t HashAxisName(const char* bytes, size_t length);

class InputManager;

struct InputAxis
{
    enum Type : int32_t
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis();
    explicit InputAxis(const char* name);
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // One frame of processing with the frame's scaled delta time.
    virtual void Update(const InputManager& input, float deltaTime);
    // Moves the value toward 0 by gravity x dt without crossing 0.
    void ApplyGravity(float deltaTime);

    void SetName(const core::string& name);
    const core::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    core::string m_Name;
    uint32_t m_NameHash;
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrMouseButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

class InputManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Class initialiser and clean-up of the type record: the key-name map.
    static void InitializeClass();
    static void CleanupClass();

    // Destroys the axes, empties the composition text, rebuilds the defaults.
    void Reset() override;
    // Brings loaded data into a consistent state: the axes start from rest.
    void CheckConsistency() override;

    void MakeDefaultAxes();
    void AddSubmitCancelAxes();

    // --- key state ---
    void SetKeyState(int32_t keyCode, bool pressed);
    bool GetKey(int32_t keyCode) const; // held or went down this frame
    bool GetKeyDown(int32_t keyCode) const;
    bool GetKeyUp(int32_t keyCode) const;

    // --- axes ---
    float GetAxisRaw(const core::string& name) const;
    bool GetButtonDown(const core::string& name) const;
    // Merges the joystick rows, then updates every axis in list order.
    void UpdateAxes();
    float GetJoystickAxis(int32_t row, int32_t axisIndex) const;
    void SetJoystickAxis(int32_t row, int32_t axisIndex, float value);
    void ResetInputAxes();
    void ClearFrameState();

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // --- mouse, IME and quit ---
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& p) { m_MousePosition = p; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& d) { m_MouseDelta = d; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& d) { m_ScrollDelta = d; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& p) { m_CompositionCursorPos = p; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    bool GetGUIInputFlag() const { return m_GUIInputFlag; }
    void SetGUIInputFlag(bool flag) { m_GUIInputFlag = flag; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool on) { m_SimulateMouseWithTouches = on; }

    void RequestQuit() { m_QuitRequested = m_ExitRequested = true; }
    void CancelQuit() { m_QuitRequested = m_ExitRequested = false; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    bool GetExitRequested() const { return m_ExitRequested; }

    // Run-time fields in their declared order; only m_Axes is stored.
    std::vector<InputAxis> m_Axes;
    dynamic_bitset m_KeysHeld;
    dynamic_bitset m_KeysDown;
    dynamic_bitset m_KeysUp;
    Vector2f m_MouseDelta{0.0f, 0.0f};
    Vector2f m_ScrollDelta{0.0f, 0.0f};
    Vector2f m_MousePosition{0.0f, 0.0f};
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount] = {};
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPos{0.0f, 0.0f};
    bool m_GUIInputFlag = false;
    int32_t m_IMECompositionMode = 0;
    bool m_QuitRequested = false;
    bool m_ExitRequested = false;
    bool m_SimulateMouseWithTouches = true;

private:
    static bool TestBit(const dynamic_bitset& set, int32_t keyCode);
};

// Manager-table entry 1; null before the global managers are loaded.
InputManager* GetInputManagerPtr();
// The manager; the caller must know it exists (after start-up).
InputManager& GetInputManager();
