#pragma once
// The event system: keeps the input modules of its game object and runs one
// each frame, holds the selection and tells the old and new selected objects,
// and casts a pointer through every registered raycaster, ordering the hits
// so that the first is the object the pointer is over. Only the first enabled
// system (the current one) works in a frame.

#include "ui-library/events/EventDispatch.h"
#include "ui-library/events/InputModuleBase.h"
#include "ui-library/events/RaycasterBase.h"

namespace OrvexEngine::EventSystems
{
class EventSystem : public UIComponentBase
{
    ZALTRO_DECLARE(EventSystem)
public:
    using ModuleList = System::Collections::Generic::List<Ref<InputModuleBase>>;
    using SystemList = System::Collections::Generic::List<Ref<EventSystem>>;

    Ref<ModuleList> inputModules;
    Ref<InputModuleBase> activeModule;
    Ref<GameObject> initialSelection;
    bool navigationEventsEnabled;
    int32_t dragThresholdPixels;
    Ref<GameObject> currentSelection;
    bool appFocused;
    bool selectingNow;
    Ref<EventDataBase> sharedRecord;

    void ctor();
    static Ref<SystemList> LiveSystems();
    static Ref<EventSystem> get_Current();
    static void set_Current(Ref<EventSystem> system);

    Ref<InputModuleBase> get_activeModule() { return activeModule; }
    Ref<GameObject> get_currentSelection() { return currentSelection; }
    bool isFocused() { return appFocused; }
    bool alreadySelecting() { return selectingNow; }
    Ref<GameObject> get_lastSelectedGameObject() { return nullptr; }

    void SetSelection(Ref<GameObject> selection, Ref<EventDataBase> record);
    void SetSelectionSimple(Ref<GameObject> selection) { SetSelection(selection, SharedBaseRecord()); }
    Ref<EventDataBase> SharedBaseRecord();
    void CollectPointerHits(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results);
    static int32_t CompareRaycastResults(const RaycastResult& a, const RaycastResult& b);
    bool IsPointerOverObject(int32_t pointerId = -1);
    void RefreshModules();
    void SwitchModule(Ref<InputModuleBase> module);

    void OnEnable() override;
    void OnDisable() override;
    void Update();
    void OnApplicationFocus(bool focused) { appFocused = focused; }
    Ref<System::String> ToString() override;
};

// The value of a sorting layer id, from the engine's tag settings.
int32_t SortingLayerValueOf(int32_t layerId);
} // namespace OrvexEngine::EventSystems
