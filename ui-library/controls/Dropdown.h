/*
 * Declares the option data, the row component and the control that ties them together. A
 * DropdownEntryList holds the entries, Show turns them into DropdownRow objects, and a picked row
 * comes back as chosenIndex and goes out through onSelectionChanged. The virtual Create and
 * Destroy methods let a subclass supply or recycle the pop-up's objects without changing that
 * flow.
 */
#pragma once
// The drop-down choice control: a selectable that shows the chosen option as
// a caption and, when clicked or submitted, builds a pop-up list of toggle
// rows from an inactive template, keeps it inside the canvas, fades it in and
// lays a full-canvas blocker under it that closes the list when clicked.

#include "core/events/Events.h"
#include "core/events/Pools.h"
#include "graphics/Sprite.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/controls/Toggle.h"
#include "ui-library/drawing/Tweens.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;

// One option: a label, a picture, either or both.
class DropdownEntry : public System::Object
{
    ZALTRO_DECLARE(DropdownEntry)
public:
    Ref<System::String> label;
    Ref<Sprite> picture;

    // The overloads that take one part leave the other null, and the drawing code accepts a null
    // label or picture.
    void ctor() {}
    void ctor(Ref<System::String> text) { label = text; }
    void ctor(Ref<Sprite> image) { picture = image; }
    void ctor(Ref<System::String> text, Ref<Sprite> image)
    {
        label = text;
        picture = image;
    }
};

// The constructor supplies an empty list. optionEntries must stay non-null, since the control
// reads its count without a test.
class DropdownEntryList : public System::Object
{
    ZALTRO_DECLARE(DropdownEntryList)
public:
    using Entries = System::Collections::Generic::List<Ref<DropdownEntry>>;
    Ref<Entries> optionEntries;
    void ctor();
};

class DropdownSelectionEvent : public Events::OrvexEvent<int32_t>
{
    ZALTRO_DECLARE(DropdownSelectionEvent)
public:
    void ctor() { Events::OrvexEvent<int32_t>::ctor(); }
};

// A row of the pop-up list: hovering selects it, cancelling closes the list.
class DropdownRow : public NovaBehaviour, public EventSystems::HoverEnterListener, public EventSystems::CancelListener
{
    ZALTRO_DECLARE(DropdownRow)
public:
    Ref<UIText> rowText;
    Ref<UIImage> rowImage;
    Ref<Transform> rowRect;
    Ref<UIToggle> rowToggle;

    void HandleHoverEnter(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleCancel(Ref<EventSystems::EventDataBase> record) override;
};

class UIDropdown : public UISelectable,
                   public EventSystems::ClickListener,
                   public EventSystems::SubmitListener,
                   public EventSystems::CancelListener
{
    ZALTRO_DECLARE(UIDropdown)
public:
    using RowList = System::Collections::Generic::List<Ref<DropdownRow>>;
    using StringList = System::Collections::Generic::List<Ref<System::String>>;
    using SpriteList = System::Collections::Generic::List<Ref<Sprite>>;
    using FadeDriver = TweenRunner<FloatTween>;

    // Serves both as the tween's length and as the delay before the list is destroyed, so the two
    // end together.
    static constexpr float kFadeSeconds = 0.15f;
    static constexpr int32_t kListSortingOrder = 30000;

    Ref<Transform> listTemplate;
    Ref<UIText> choiceText;
    Ref<UIImage> choiceImage;
    Ref<UIText> rowTextTemplate;
    Ref<UIImage> rowImageTemplate;
    // Zero-based index into the options. SetChosenIndex clamps it, but it can lie past the end
    // after options are removed, so code that reads an entry with it must clamp again.
    int32_t chosenIndex;
    Ref<DropdownEntryList> entryList;
    Ref<DropdownSelectionEvent> onSelectionChanged;
    // Set from Show until DelayedDestroy finishes, which includes the closing fade.
    Ref<GameObject> listObject;
    Ref<GameObject> blockerObject;
    // Rows of the open list in option order, without the template row. Show empties it before
    // filling it, and DelayedDestroy when the list goes.
    Ref<RowList> rows;
    Ref<FadeDriver> fadeRunner;
    // True once PrepareTemplate has succeeded, which keeps it from adding a second DropdownRow to
    // the template.
    bool templateValid;

    void ctor();

    Ref<Transform> GetTemplate() { return listTemplate; }
    void SetTemplate(Ref<Transform> v);
    Ref<UIText> GetCaptionText() { return choiceText; }
    void SetCaptionText(Ref<UIText> v);
    Ref<UIImage> GetCaptionImage() { return choiceImage; }
    void SetCaptionImage(Ref<UIImage> v);
    Ref<UIText> GetItemText() { return rowTextTemplate; }
    void SetItemText(Ref<UIText> v);
    Ref<UIImage> GetItemImage() { return rowImageTemplate; }
    void SetItemImage(Ref<UIImage> v);
    // Hands out the live list. After changing it directly, call RefreshCaption to bring the
    // caption up to date.
    Ref<DropdownEntryList::Entries> GetOptions() { return entryList->optionEntries; }
    void SetOptions(Ref<DropdownEntryList::Entries> v);
    Ref<DropdownSelectionEvent> GetOnValueChanged() { return onSelectionChanged; }
    void SetOnValueChanged(Ref<DropdownSelectionEvent> v) { onSelectionChanged = v; }
    int32_t GetChosenIndex() { return chosenIndex; }
    void SetChosenIndex(int32_t value);

    void AddEntries(Ref<DropdownEntryList::Entries> entries);
    void AddEntries(Ref<StringList> labels);
    void AddEntries(Ref<SpriteList> pictures);
    void ClearEntries();
    void RefreshCaption();
    void Show();
    void Hide();

    void HandleClick(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleSubmit(Ref<EventSystems::EventDataBase> record) override;
    void HandleCancel(Ref<EventSystems::EventDataBase> record) override;

    // The hooks come in pairs: an override that takes objects from a pool, for example, needs the
    // matching Destroy override to give them back.
    virtual Ref<GameObject> CreateBlocker(Ref<Canvas> rootCanvas);
    virtual void DestroyBlocker(Ref<GameObject> blocker);
    virtual Ref<GameObject> CreateDropdownList(Ref<GameObject> templateObject);
    virtual void DestroyDropdownList(Ref<GameObject> list);
    virtual Ref<DropdownRow> CreateItem(Ref<DropdownRow> rowTemplate);
    // Empty because the rows are children of the list and go with it. A subclass that pools rows
    // can take them back here, before the list is destroyed.
    virtual void DestroyItem(Ref<DropdownRow>) {}

    void Awake() override;

    // Checks the template and prepares it for copying; false when unusable.
    bool PrepareTemplate();
    Ref<DropdownRow> AddRow(Ref<DropdownEntry> entry, Ref<DropdownRow> rowTemplate);
    void ChooseRow(Ref<UIToggle> toggle);
    void FadeList(float duration, float start, float end);
    void SetListAlpha(float alpha);
    zaltro::Iterator DelayedDestroy(float delay);
};
} // namespace OrvexEngine::UI
