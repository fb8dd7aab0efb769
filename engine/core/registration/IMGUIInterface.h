#pragma once
// What the scripting bridge and the immediate-mode GUI module know of each
// other. Behaviours whose script has OnGUI implement IGUIBehaviour and hand
// their list node to the module when they join the managers; the module calls
// back into them to run OnGUI. The module publishes itself with
// SetIMGUIInterface; without it nothing registers and OnGUI never runs.
#include <cstdint>

struct IDList;
class IGUIBehaviour;

// A node of the module's circular list of GUI behaviours; it lives inside its
// behaviour. Unlinked nodes point nowhere.
struct GUIBehaviourListNode
{
    GUIBehaviourListNode* previous = nullptr;
    GUIBehaviourListNode* next = nullptr;
    IGUIBehaviour* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

class IGUIBehaviour
{
public:
    // Runs the behaviour's OnGUI through the module; true when it used the event.
    virtual bool DoGUI(int32_t layoutType, int32_t skinMode, int32_t displayIndex) = 0;
    virtual IDList& GetGUIIDList() = 0;
    virtual int32_t GetGUIInstanceID() const = 0;
    virtual bool GetUseGUILayout() const = 0;
    virtual int32_t GetGUIDisplayMask() const = 0;

protected:
    ~IGUIBehaviour() = default;
};

class IIMGUI
{
public:
    IIMGUI() = default;
    IIMGUI(const IIMGUI&) = delete;
    IIMGUI& operator=(const IIMGUI&) = delete;
    virtual ~IIMGUI() = default;

    // `onGUIMethod` is the script's method handle, `instanceID` its behaviour.
    virtual bool CallBehaviourOnGUI(int32_t displayIndex, IDList* idList, int32_t layoutType, int32_t skinMode,
                                    const void* onGUIMethod, int32_t instanceID) = 0;
    // Appends at the end, unlinking the node first, so the list keeps
    // registration order.
    virtual void RegisterGUIBehaviour(GUIBehaviourListNode& node) = 0;
    // The managed GUIStyle class, for serialized script fields.
    virtual void* GetGUIStyleClass() = 0;
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual int32_t Reserved5() { return 0; }
    // The display mask of a managed object's OnGUI; 1 when it has none.
    virtual int32_t GetGUITargetDisplayMask(void* managedObject) = 0;
};
