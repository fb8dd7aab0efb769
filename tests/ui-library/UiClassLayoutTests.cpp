// Every UI library class's metadata agrees with its C++ layout: registered
// fields, unreflected ranges and interface subobjects cover the object in
// order, raw construction writes only zeroes, and every declared interface
// agrees with the C++ cast.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/RenderPipeline.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/controls/Toggle.h"
#include "ui-library/controls/ToggleGroup.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/drawables/UIDrawable.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawables/UIRawImage.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/events/EventTrigger.h"
#include "ui-library/events/PhysicsRaycaster.h"
#include "ui-library/events/StandaloneInputModule.h"
#include "ui-library/events/TouchInputModule.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/layout/CanvasScaler.h"
#include "ui-library/layout/Fitters.h"
#include "ui-library/layout/LayoutGroups.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/masking/UIRectMask2D.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"

#include "zaltro/metadata.h"
#include "zaltro/string.h"

using zaltro::Class;
using zaltro::ElementType;

// Each class of the UI image goes through two passes. The first turns its fields, unreflected
// ranges and interfaces into byte spans and walks them to find holes; the second constructs the
// object in a raw buffer and uses the same spans to decide which bytes must be zero. Classes
// without a walked layout still take the second pass if they can be constructed, with an empty
// span list.
TEST(UiLibraryClasses, MetadataCoversTheLayout)
{
    // Counts the classes that pass the image filter, so that the final check fails if the filter
    // matches nothing and the loop tests nothing.
    int checked = 0;
    for (Class* k : zaltro::AllClasses())
    {
        if (!k->image || k->image->fileName != "OrvexEngine.UI.dll")
            continue;
        ++checked;
        zaltro::EnsureClass(k);
        SCOPED_TRACE(k->FullName());
        // A value type whose byval kind is neither ValueType nor GenericInst is treated as having
        // no member layout, which keeps it out of the span checks.
        bool primitive = k->kind == zaltro::ClassKind::ValueType && k->byval.kind != ElementType::ValueType &&
                         k->byval.kind != ElementType::GenericInst;

        // Registered fields strictly increase and, with alignment padding,
        // cover the object after the base part.
        struct Span
        {
            // Offsets count from the start of the object, header included; for value types that
            // means the boxed object.
            int32_t offset, size;
            bool vtable = false; // an interface subobject's vtable pointer
        };
        std::vector<Span> spans;
        // Kept apart from spans because the coverage walk starts after the base part; only the
        // zero check further down uses these.
        std::vector<Span> inherited;
        bool hasLayout = (k->kind == zaltro::ClassKind::Class || k->kind == zaltro::ClassKind::GenericInstance ||
                          (k->kind == zaltro::ClassKind::ValueType && !primitive)) &&
                         k != System::String::StaticClass() && k != System::Object::StaticClass();
        if (hasLayout)
        {
            // Static fields take no room in the object. References and byRef fields are one 8-byte
            // pointer; a value type field takes its class's valueSize, and that class goes through
            // EnsureClass before the size is read.
            for (const zaltro::Field* f : k->fields)
                if (!(f->flags & zaltro::FieldAttr::Static))
                    spans.push_back({f->offset, f->type->byRef || !f->type->klass->IsValueType()
                                                    ? 8
                                                    : zaltro::EnsureClass(f->type->klass)->valueSize});
            // Has to run while spans holds fields alone: the ranges added next may lie between
            // fields and would break the order. Equal offsets fail as well, so two fields can't
            // share a start.
            for (size_t i = 1; i < spans.size(); ++i)
                EXPECT_GT(spans[i].offset, spans[i - 1].offset) << k->fields[i]->name << " is out of order";
            for (const zaltro::UnreflectedRange& u : k->unreflected)
                spans.push_back({u.offset, u.size});
            // An interface offset of a value type counts from the bare value, so 16 is added to
            // bring it in line with the field offsets, which count from the boxed object. Each
            // entry covers the 8 bytes of a vtable pointer.
            for (const zaltro::InterfaceEntry& e : k->interfaces)
                spans.push_back({e.offset + (k->IsValueType() ? 16 : 0), 8, true});
            // Interface subobjects of the bases lie in the base part: their
            // vtable pointers are written by construction too.
            for (Class* p = k->parent; p != nullptr; p = p->parent)
                for (const zaltro::InterfaceEntry& e : p->interfaces)
                    inherited.push_back({e.offset, 8, true});
            std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.offset < b.offset; });
            // A class is walked from where its parent's C++ size ends, or from after the 16-byte
            // header when it has no parent. A value type's cppSize leaves the header out, so 16 is
            // added at both ends: a 12-byte struct is walked from 16 to 28.
            int32_t at = k->IsValueType() ? 16 : (k->parent ? k->parent->cppSize : 16);
            int32_t end = k->IsValueType() ? 16 + k->cppSize : k->cppSize;
            for (const Span& s : spans)
            {
                // A gap under 8 bytes passes as alignment padding. After a 4-byte field at 24, at
                // is 28: a pointer at 32 leaves a gap of 4 and passes, one at 40 leaves 12 and
                // fails.
                EXPECT_LT(s.offset - at, 8) << "unregistered bytes before offset " << s.offset;
                // Taking the maximum keeps at from moving back when a span ends inside an earlier
                // one.
                at = std::max(at, s.offset + s.size);
            }
            EXPECT_LT(end - at, 8) << "unregistered bytes at the end (" << at << " of " << end << ")";
        }

        // Raw construction writes nothing but zeroes after the header (no user
        // constructor, no default member initialiser), and on dirty memory it
        // zeroes every registered member.
        if (k->placementConstruct)
        {
            size_t size = static_cast<size_t>(k->cppSize);
            // The first 16 bytes of a class are its header, which construction may fill, so the
            // check begins after them. A value type has no header in the buffer and is checked
            // from byte 0.
            size_t from = k->IsValueType() ? 0 : 16;
            int32_t shift = k->IsValueType() ? 16 : 0; // value spans count from the boxed object
            // The two fills catch different things. Over zeroes, any other value left behind was
            // written by construction. Over 0xAB, a member byte that still reads 0xAB was never
            // cleared; padding is exempt in that run, since nothing has to write it.
            for (unsigned char fill : {0x00, 0xAB})
            {
                alignas(16) static unsigned char buffer[4096];
                // Must precede the memset and the construction, which write into the fixed buffer.
                // ASSERT leaves the test at once, so an oversized class never reaches them.
                ASSERT_LE(size, sizeof(buffer));
                std::memset(buffer, fill, size);
                k->placementConstruct(buffer);
                for (size_t b = from; b < size; ++b)
                {
                    // Byte b counts from the buffer start, so shift moves it to the origin the
                    // spans use: byte 4 of a value type is offset 20, which lies in a span of
                    // offset 16 and size 8. The span's end is exclusive.
                    auto covers = [&](Span s)
                    { return int32_t(b) + shift >= s.offset && int32_t(b) + shift < s.offset + s.size; };
                    bool inMember = std::any_of(spans.begin(), spans.end(), covers);
                    // Besides the header, vtable pointers are what construction may set to
                    // something other than zero, so the bytes of the class's own interfaces and of
                    // its bases' are left out in both runs.
                    bool inVtable =
                        std::any_of(spans.begin(), spans.end(), [&](Span s) { return s.vtable && covers(s); }) ||
                        std::any_of(inherited.begin(), inherited.end(), covers);
                    // With the zero fill every other byte counts, padding included; with 0xAB only
                    // bytes inside a span do.
                    if ((fill == 0 || inMember) && !inVtable)
                    {
                        ASSERT_EQ(buffer[b], 0) << "byte " << b << " after filling with " << int(fill);
                    }
                }
                // Every declared interface agrees with the C++ cast.
                if (!k->IsValueType())
                    for (const zaltro::InterfaceEntry& e : k->interfaces)
                    {
                        // Interfaces registered without a cast record are not checked here.
                        if (e.iface->interfaceCast == nullptr)
                            continue;
                        // The buffer holds a whole object with its header here, so it can be
                        // passed as an Object; value types are left out above because their buffer
                        // starts with the value itself.
                        void* cast = e.iface->interfaceCast(reinterpret_cast<System::Object*>(buffer));
                        ASSERT_NE(cast, nullptr) << e.iface->FullName();
                        // The distance from the object start to the cast result is where C++ put
                        // the subobject: with a registered offset of 24 the cast must return
                        // buffer + 24.
                        EXPECT_EQ(static_cast<unsigned char*>(cast) - buffer, e.offset) << e.iface->FullName();
                    }
            }
        }
    }
    // A lower bound, so adding classes doesn't break it, while an image name that no longer
    // matches does.
    EXPECT_GE(checked, 40);
}

// Stored fields are marked stored and name the keys older data stores them under.
TEST(UiLibraryClasses, StoredFieldsNameTheirOlderKeys)
{
    struct Case
    {
        zaltro::Class* klass;
        const char* field;
        // Compared in order and in full; an empty list means the field must be stored but declare
        // no older key.
        std::vector<std::string> olderKeys;
    };
    const Case cases[] = {
        {OrvexEngine::UI::UIDrawable::StaticClass(), "customMaterial", {"m_Mat"}},
        {OrvexEngine::UI::UISelectable::StaticClass(), "stateDrawable", {"highlightGraphic", "m_HighlightGraphic"}},
        {OrvexEngine::UI::GraphicRaycaster::StaticClass(), "ignoreReversed", {"ignoreReversedGraphics"}},
        {OrvexEngine::UI::GraphicRaycaster::StaticClass(), "blockingMode", {"blockingObjects"}},
        {OrvexEngine::UI::GraphicRaycaster::StaticClass(), "blockingMask", {}},
        {OrvexEngine::UI::LayoutGroupBase::StaticClass(), "childAnchor", {"m_Alignment"}},
        {OrvexEngine::EventSystems::EventTrigger::StaticClass(), "m_Delegates", {"delegates"}},
        {OrvexEngine::EventSystems::EventSystem::StaticClass(), "initialSelection", {"m_Selected"}},
        {OrvexEngine::EventSystems::EventSystem::StaticClass(), "dragThresholdPixels", {}},
        {OrvexEngine::EventSystems::StandaloneInputModule::StaticClass(),
         "forceModuleActive",
         {"m_AllowActivationOnMobileDevice"}},
        {OrvexEngine::EventSystems::StandaloneInputModule::StaticClass(), "firstRepeatDelay", {}},
        {OrvexEngine::EventSystems::TouchInputModule::StaticClass(),
         "forceModuleActive",
         {"m_AllowActivationOnStandalone"}},
        {OrvexEngine::UI::Navigation::StaticClass(), "m_Mode", {"mode"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "textElement", {"text"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "entryKind", {"inputType"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "maskCharacter", {"asteriskChar"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "keyboardKind", {"keyboardType"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "characterRule", {"validation"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "onEditFinished", {"onSubmit", "m_OnSubmit", "m_EndEdit"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "onValueChanged", {"onValueChange", "m_OnValueChange"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "characterFilter", {"onValidateInput"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "textValue", {"mValue"}},
        {OrvexEngine::UI::UIInputField::StaticClass(), "characterLimit", {}},
        {OrvexEngine::UI::TextFontSettings::StaticClass(), "fontAsset", {"font"}},
        {OrvexEngine::UI::TextFontSettings::StaticClass(), "pointSize", {"fontSize"}},
        {OrvexEngine::UI::TextFontSettings::StaticClass(), "textStyle", {"fontStyle"}},
        {OrvexEngine::UI::TextFontSettings::StaticClass(), "autoSize", {}},
        {OrvexEngine::UI::TextFontSettings::StaticClass(), "anchor", {"alignment"}},
        {OrvexEngine::UI::TextFontSettings::StaticClass(), "markupEnabled", {"richText"}},
        {OrvexEngine::UI::Navigation::StaticClass(), "m_SelectOnUp", {"selectOnUp"}},
        {OrvexEngine::UI::Navigation::StaticClass(), "m_SelectOnDown", {"selectOnDown"}},
        {OrvexEngine::UI::Navigation::StaticClass(), "m_SelectOnLeft", {"selectOnLeft"}},
        {OrvexEngine::UI::Navigation::StaticClass(), "m_SelectOnRight", {"selectOnRight"}},
        {OrvexEngine::UI::SpriteState::StaticClass(), "m_HighlightedSprite", {"highlightedSprite", "m_SelectedSprite"}},
        {OrvexEngine::UI::SpriteState::StaticClass(), "m_PressedSprite", {"pressedSprite"}},
        {OrvexEngine::UI::SpriteState::StaticClass(), "m_DisabledSprite", {"disabledSprite"}},
        {OrvexEngine::UI::SelectableAnimationTriggers::StaticClass(), "normalTrigger", {}},
        {OrvexEngine::UI::SelectableAnimationTriggers::StaticClass(), "highlightedTrigger", {"m_SelectedTrigger"}},
        {OrvexEngine::UI::SelectableColors::StaticClass(), "normalTint", {"normalColor"}},
        {OrvexEngine::UI::SelectableColors::StaticClass(), "highlightTint", {"highlightedColor", "m_SelectedColor"}},
        {OrvexEngine::UI::SelectableColors::StaticClass(), "pressedTint", {"pressedColor"}},
        {OrvexEngine::UI::SelectableColors::StaticClass(), "disabledTint", {"disabledColor"}},
        {OrvexEngine::UI::SelectableColors::StaticClass(), "tintMultiplier", {}},
        {OrvexEngine::UI::SelectableColors::StaticClass(), "fadeSeconds", {"fadeDuration"}},
    };
    for (const Case& c : cases)
    {
        zaltro::EnsureClass(c.klass);
        zaltro::Field* field = zaltro::ClassGetField(c.klass, c.field);
        // ASSERT rather than EXPECT, because the lines below read through the pointer; a renamed
        // field ends the test here and prints the name that was looked up.
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_TRUE(zaltro::FieldHasAttribute(field, OrvexEngine::SerializeField::StaticClass())) << c.field;
        std::vector<std::string> keys;
        // A field with several older keys carries one attribute for each, so all are gathered in
        // the order of the attribute list. The class comparison comes first because it is what
        // makes the static_cast on the instance valid.
        for (zaltro::Attribute* a : field->attributes)
            if (a->attributeClass == OrvexEngine::Serialization::FormerlySerializedAsAttribute::StaticClass())
                keys.push_back(static_cast<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(
                                   zaltro::AttributeInstance(a))
                                   ->m_oldName->ToUtf8());
        // Whole-vector equality also catches an extra, missing or reordered key: onValueChanged
        // must yield onValueChange and then m_OnValueChange.
        EXPECT_EQ(keys, c.olderKeys) << c.field;
    }
}

// The editing hints the stored fields carry: a tooltip text, or the line
// range of a multi-line text area.
TEST(UiLibraryClasses, StoredFieldsCarryTheirTooltipsAndTextAreas)
{
    struct Case
    {
        zaltro::Class* klass;
        const char* field;
        const char* tooltip;        // null: none
        int32_t minLines, maxLines; // 0, 0: no text area
    };
    zaltro::Class* scaler = OrvexEngine::UI::CanvasScaler::StaticClass();
    // The last row expects neither hint, which covers a stored field that should carry no tooltip
    // and no text area.
    const Case cases[] = {
        {scaler, "scaleMode", "Determines how UI elements in the Canvas are scaled.", 0, 0},
        {scaler, "spritePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.",
         0, 0},
        {scaler, "constantScale", "Scales all UI elements in the Canvas by this factor.", 0, 0},
        {scaler, "designResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, "
         "and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.",
         0, 0},
        {scaler, "screenMatch",
         "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the "
         "reference resolution.",
         0, 0},
        {scaler, "widthHeightBlend",
         "Determines if the scaling is using the width or height as reference, or a mix in between.", 0, 0},
        {scaler, "unitOfMeasure", "The physical unit to specify positions and sizes in.", 0, 0},
        {scaler, "fallbackDpi", "The DPI to assume if the screen DPI is not known.", 0, 0},
        {scaler, "spriteDpi",
         "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference "
         "Pixels Per Unit' setting.",
         0, 0},
        {scaler, "bitmapPixelsPerUnit",
         "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.", 0, 0},
        {OrvexEngine::UI::UISelectable::StaticClass(), "interactable", "Can the Selectable be interacted with?", 0, 0},
        {OrvexEngine::UI::UIToggle::StaticClass(), "switchedOn", "Is the toggle currently on or off?", 0, 0},
        {OrvexEngine::UI::UIText::StaticClass(), "text", nullptr, 3, 10},
        {OrvexEngine::UI::UISelectable::StaticClass(), "transition", nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        zaltro::EnsureClass(c.klass);
        zaltro::Field* field = zaltro::ClassGetField(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        // A list instead of one string, so that a second tooltip on the same field makes the
        // comparison fail.
        std::vector<std::string> tooltips;
        std::vector<int32_t> lines;
        for (zaltro::Attribute* a : field->attributes)
            if (a->attributeClass == OrvexEngine::InspectorTooltipAttribute::StaticClass())
                tooltips.push_back(static_cast<OrvexEngine::InspectorTooltipAttribute*>(zaltro::AttributeInstance(a))
                                       ->tooltip->ToUtf8());
            else if (a->attributeClass == OrvexEngine::InspectorTextAreaAttribute::StaticClass())
            {
                auto* area = static_cast<OrvexEngine::InspectorTextAreaAttribute*>(zaltro::AttributeInstance(a));
                // Assigned, not appended: the list stays at two numbers and compares directly with
                // the wanted minimum and maximum.
                lines = {area->minLines, area->maxLines};
            }
        // A null tooltip leaves this list empty, so the test then demands that the field has no
        // tooltip at all.
        std::vector<std::string> wantTooltips;
        if (c.tooltip)
            wantTooltips.push_back(c.tooltip);
        // maxLines alone decides if a text area is wanted: the row for "text" has 3 and 10 and
        // expects both, while 0 leaves the list empty and so forbids one.
        std::vector<int32_t> wantLines;
        if (c.maxLines)
            wantLines = {c.minLines, c.maxLines};
        EXPECT_EQ(tooltips, wantTooltips) << c.field;
        EXPECT_EQ(lines, wantLines) << c.field;
    }
}

namespace
{
// What a component declares for authoring: its place in the component menu,
// the components it needs beside it and whether an object holds one only.
TEST(UiLibraryClasses, ComponentsDeclareTheirMenuPlaceAndCompanions)
{
    using namespace OrvexEngine::UI;
    using namespace OrvexEngine::EventSystems;
    struct Case
    {
        zaltro::Class* klass;
        const char* menu;
        // Read only when menu is set; a row without a menu must have no AddComponentMenu at all.
        int32_t order;
        // Order matters: the list is compared with the components in the order the attributes name
        // them.
        std::vector<zaltro::Class*> required;
        bool onlyOne;
    };
    zaltro::Class* rect = OrvexEngine::RectTransform::StaticClass();
    zaltro::Class* canvas = OrvexEngine::Canvas::StaticClass();
    const Case cases[] = {
        {EventSystem::StaticClass(), "Event/Event System", 0, {}, false},
        {StandaloneInputModule::StaticClass(), "Event/Standalone Input Module", 0, {}, false},
        {TouchInputModule::StaticClass(), "Event/Touch Input Module", 0, {}, false},
        {PhysicsRaycaster::StaticClass(), "Event/Physics Raycaster", 0, {OrvexEngine::Camera::StaticClass()}, false},
        {Physics2DRaycaster::StaticClass(), "Event/Physics 2D Raycaster", 0, {}, false},
        {EventTrigger::StaticClass(), "Event/Event Trigger", 0, {}, false},
        {GraphicRaycaster::StaticClass(), "Event/Graphic Raycaster", 0, {canvas}, false},
        {UIMask::StaticClass(), "UI/Mask", 0, {rect}, true},
        {CanvasScaler::StaticClass(), "Layout/Canvas Scaler", 101, {canvas}, false},
        {UIText::StaticClass(), "UI/Text", 10, {}, false},
        {UIImage::StaticClass(), "UI/Image", 11, {}, false},
        {UIRawImage::StaticClass(), "UI/Raw Image", 12, {}, false},
        {UIRectMask2D::StaticClass(), "UI/Rect Mask 2D", 13, {rect}, true},
        {UIShadow::StaticClass(), "UI/Effects/Shadow", 14, {}, false},
        {UIOutline::StaticClass(), "UI/Effects/Outline", 15, {}, false},
        {UIPositionAsUV1::StaticClass(), "UI/Effects/Position As UV1", 16, {}, false},
        {UIButton::StaticClass(), "UI/Button", 30, {}, false},
        {UISlider::StaticClass(), "UI/Slider", 33, {}, false},
        {UIScrollbar::StaticClass(), "UI/Scrollbar", 34, {}, false},
        {UIScrollRect::StaticClass(), "UI/Scroll Rect", 37, {}, false},
        {UISelectable::StaticClass(), "UI/Selectable", 70, {}, false},
        {AspectRatioFitter::StaticClass(), "Layout/Aspect Ratio Fitter", 142, {}, false},
        {ContentSizeFitter::StaticClass(), "Layout/Content Size Fitter", 0, {}, false},
        {UIInputField::StaticClass(), "UI/Input Field", 0, {}, false},
        {UIDropdown::StaticClass(), "UI/Dropdown", 0, {rect}, false},
        {UIToggle::StaticClass(), "UI/Toggle", 0, {}, false},
        {UIToggleGroup::StaticClass(), "UI/Toggle Group", 0, {}, false},
        // Every drawable needs its rect and its canvas renderer.
        {UIDrawable::StaticClass(), nullptr, 0, {rect, OrvexEngine::CanvasRenderer::StaticClass()}, true},
    };
    for (const Case& c : cases)
    {
        zaltro::EnsureClass(c.klass);
        SCOPED_TRACE(c.klass->FullName());
        std::vector<std::string> menus;
        std::vector<int32_t> orders;
        std::vector<zaltro::Class*> required;
        // Declared inside the loop so each class starts from false; the attribute's presence alone
        // sets it, and its instance is never read.
        bool onlyOne = false;
        for (zaltro::Attribute* a : c.klass->attributes)
        {
            if (a->attributeClass == OrvexEngine::AddComponentMenu::StaticClass())
            {
                auto* menu = static_cast<OrvexEngine::AddComponentMenu*>(zaltro::AttributeInstance(a));
                menus.push_back(menu->m_AddComponentMenu->ToUtf8());
                orders.push_back(menu->m_Ordering);
            }
            else if (a->attributeClass == OrvexEngine::RequireComponent::StaticClass())
            {
                auto* need = static_cast<OrvexEngine::RequireComponent*>(zaltro::AttributeInstance(a));
                // One attribute has three type slots, and null ones are skipped. The attribute
                // stores a System::Type and the row a zaltro::Class, so each slot is compared with
                // the type objects of the row's classes and a match adds that class to required.
                // The two entries of UIDrawable may therefore come from one attribute or from two.
                for (const Ref<System::Type>& t : {need->m_Type0, need->m_Type1, need->m_Type2})
                    if (t.get() != nullptr)
                        for (zaltro::Class* k : c.required)
                            if (t.get() == System::Type::GetTypeFromClass(k).get())
                                required.push_back(k);
            }
            else if (a->attributeClass == OrvexEngine::DisallowMultipleComponent::StaticClass())
                onlyOne = true;
        }
        if (c.menu != nullptr)
        {
            // A one-element list on the right means that exactly one menu attribute is allowed.
            EXPECT_EQ(menus, std::vector<std::string>{c.menu});
            EXPECT_EQ(orders, std::vector<int32_t>{c.order});
        }
        else
            EXPECT_TRUE(menus.empty());
        EXPECT_EQ(required, c.required);
        // Checked both ways: a class whose row says false must not carry the attribute either.
        EXPECT_EQ(onlyOne, c.onlyOne);
    }
}
} // namespace
