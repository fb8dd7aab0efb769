// The input field's class records: its enumerations, its filter callback and
// text event types, and the component with its stored settings.

#include "ui-library/input/UIInputField.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
// The record repeats the header's enumerators by hand, names and numbers both. Nothing ties the
// two lists together, so a value added or renumbered in the header must be changed here in the
// same edit. The same holds for the other enumerations below.
ZALTRO_ENUM(ContentPreset, "OrvexEngine.UI", "ContentPreset", "OrvexEngine.UI.dll")
{
    c.Value("plainText", 0);
    c.Value("plainTextAutocorrected", 1);
    c.Value("wholeNumber", 2);
    c.Value("fractionalNumber", 3);
    c.Value("lettersDigits", 4);
    c.Value("personName", 5);
    c.Value("mailAddress", 6);
    c.Value("hiddenText", 7);
    c.Value("hiddenDigits", 8);
    c.Value("freeForm", 9);
}
ZALTRO_ENUM(EntryKind, "OrvexEngine.UI", "EntryKind", "OrvexEngine.UI.dll")
{
    c.Value("plainEntry", 0);
    c.Value("correctedEntry", 1);
    c.Value("hiddenEntry", 2);
}
// Several of these names also occur in ContentPreset, but one number higher there: wholeNumber is
// 1 here and 2 there, mailAddress is 5 here and 6 there. A cast from one enumeration to the other
// would pick the wrong entry, so they have to be mapped by name.
ZALTRO_ENUM(CharacterRule, "OrvexEngine.UI", "CharacterRule", "OrvexEngine.UI.dll")
{
    c.Value("anyCharacter", 0);
    c.Value("wholeNumber", 1);
    c.Value("fractionalNumber", 2);
    c.Value("lettersDigits", 3);
    c.Value("personName", 4);
    c.Value("mailAddress", 5);
}
ZALTRO_ENUM(LineMode, "OrvexEngine.UI", "LineMode", "OrvexEngine.UI.dll")
{
    c.Value("oneLine", 0);
    c.Value("multiLineReturnEnds", 1);
    c.Value("multiLineReturnBreaks", 2);
}
ZALTRO_ENUM(KeyResult, "OrvexEngine.UI", "KeyResult", "OrvexEngine.UI.dll")
{
    c.Value("keepEditing", 0);
    c.Value("finishEditing", 1);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

// No base, field or constructor is listed for the filter, because RegisterDelegateClass fills in
// the record. The signature comes from the DelegateOf base in the header.
ZALTRO_CLASS_NAMED(CharacterFilter, "OrvexEngine.UI", "CharacterFilter", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    zaltro::RegisterDelegateClass(c);
}
// The Serializable flag matters because UIInputField keeps two events of this type, onEditFinished
// and onValueChanged, among its stored settings.
ZALTRO_CLASS_NAMED(InputFieldTextEvent, "OrvexEngine.UI", "InputFieldTextEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<OrvexEngine::Events::OrvexEvent<Ref<System::String>>>();
    c.Ctor<&InputFieldTextEvent::ctor>();
}

// The strings given to Field are separate from the C++ member names, and stored data is matched by
// them. To rename a stored field, add its present name as one more FormerName, or data saved under
// that name no longer finds the field.
ZALTRO_CLASS_NAMED(UIInputField, "OrvexEngine.UI", "UIInputField", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Input Field");
    using T = UIInputField;
    using namespace OrvexEngine::EventSystems;
    // Stored data written under the fields' earlier names still reaches them.
    using FormerName = OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    c.Base<UISelectable>();
    // These eight interfaces match the header's base list one for one. An interface added to the
    // class there needs its own line here to be part of the record.
    c.Implements<ClickListener>();
    c.Implements<DragStartListener>();
    c.Implements<DragListener>();
    c.Implements<DragEndListener>();
    c.Implements<SelectedTickListener>();
    c.Implements<SubmitListener>();
    c.Implements<RebuildableElement>();
    c.Implements<ILayoutSizeSource>();
    // Registered without SerializeField, unlike the settings that follow: a keyboard belongs to a
    // running edit, not to the stored control.
    c.Field("touchKeyboard", &T::touchKeyboard).Private();
    c.Field("textElement", &T::textElement).Private().Attr<SerializeField>().Attr<FormerName>("text");
    c.Field("placeholderGraphic", &T::placeholderGraphic).Private().Attr<SerializeField>();
    c.Field("contentPreset", &T::contentPreset).Private().Attr<SerializeField>();
    c.Field("entryKind", &T::entryKind).Private().Attr<SerializeField>().Attr<FormerName>("inputType");
    c.Field("maskCharacter", &T::maskCharacter).Private().Attr<SerializeField>().Attr<FormerName>("asteriskChar");
    c.Field("keyboardKind", &T::keyboardKind).Private().Attr<SerializeField>().Attr<FormerName>("keyboardType");
    c.Field("lineMode", &T::lineMode).Private().Attr<SerializeField>();
    c.Field("hideMobileInput", &T::hideMobileInput).Private().Attr<SerializeField>();
    c.Field("characterRule", &T::characterRule).Private().Attr<SerializeField>().Attr<FormerName>("validation");
    c.Field("characterLimit", &T::characterLimit).Private().Attr<SerializeField>();
    // The former names add up rather than replace each other: data saved as onSubmit, m_OnSubmit
    // or m_EndEdit ends up in this one field.
    c.Field("onEditFinished", &T::onEditFinished)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerName>("onSubmit")
        .Attr<FormerName>("m_OnSubmit")
        .Attr<FormerName>("m_EndEdit");
    c.Field("onValueChanged", &T::onValueChanged)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerName>("onValueChange")
        .Attr<FormerName>("m_OnValueChange");
    c.Field("characterFilter", &T::characterFilter)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerName>("onValidateInput");
    c.Field("caretTint", &T::caretTint).Private().Attr<SerializeField>();
    c.Field("useCaretTint", &T::useCaretTint).Private().Attr<SerializeField>();
    c.Field("selectionColor", &T::selectionColor).Private().Attr<SerializeField>();
    // The text itself is stored, while the caret and selection indexes below are not.
    c.Field("textValue", &T::textValue).Private().Attr<SerializeField>().Attr<FormerName>("mValue");
    c.Field("caretBlinksPerSecond", &T::caretBlinksPerSecond).Private().Attr<SerializeField>();
    c.Field("caretWidthPixels", &T::caretWidthPixels).Private().Attr<SerializeField>();
    c.Field("locked", &T::locked).Private().Attr<SerializeField>();
    // From here down to keyEvent no field carries SerializeField. They are working state of the
    // running control, so a value that must survive saving does not belong in this group.
    c.Field("anchorIndex", &T::anchorIndex).Private();
    c.Field("focusIndex", &T::focusIndex).Private();
    c.Field("caretRect", &T::caretRect).Private();
    c.Field("caretVertices", &T::caretVertices).Private();
    c.Field("fieldGenerator", &T::fieldGenerator).Private();
    c.Field("caretRenderer", &T::caretRenderer).Private();
    c.Field("labelUpdating", &T::labelUpdating).Private();
    c.Field("caretMesh", &T::caretMesh).Private();
    c.Field("focused", &T::focused).Private();
    c.Field("pendingActivation", &T::pendingActivation).Private();
    c.Field("dragSelecting", &T::dragSelecting).Private();
    c.Field("dragOutside", &T::dragOutside).Private();
    c.Field("caretShown", &T::caretShown).Private();
    c.Field("blinkRoutine", &T::blinkRoutine).Private();
    c.Field("blinkStart", &T::blinkStart).Private();
    c.Field("visibleStart", &T::visibleStart).Private();
    c.Field("visibleEnd", &T::visibleEnd).Private();
    c.Field("dragRoutine", &T::dragRoutine).Private();
    c.Field("textBeforeEdit", &T::textBeforeEdit).Private();
    c.Field("editCancelled", &T::editCancelled).Private();
    c.Field("pressedOnce", &T::pressedOnce).Private();
    c.Field("keyEvent", &T::keyEvent).Private();
    c.Ctor<&T::ctor>();
    // The template argument binds the function and the string gives the name it is registered
    // under. Renaming the C++ method leaves the string as it was, so callers that look up by name
    // depend on the string alone.
    c.Method<&T::LateUpdate>("LateUpdate");
    c.Method<&T::MarkCaretDirty>("MarkCaretDirty");
    c.Method<&T::RefreshLabel>("RefreshLabel");
    c.Method<&T::RefreshCaretMaterial>("RefreshCaretMaterial");
}
