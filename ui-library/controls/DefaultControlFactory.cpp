/*
 * Builds whole control hierarchies: a maker creates the root, hangs the parts under it, adds
 * drawables and anchors them, and where there is a control component, hands it references to those
 * parts. MakeScrollbar doubles as a supplier of parts for the dropdown and the scroll view, which
 * rename, attach and re-anchor what it returns. The root comes back without a parent, so placing
 * it is the caller's step. Nothing is kept between calls.
 */
#include "ui-library/controls/DefaultControlFactory.h"

#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/controls/Toggle.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawables/UIRawImage.h"
#include "ui-library/drawing/RectObjects.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/text/UIText.h"
#include "ui/Canvas.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// One literal per role; parts that play the same role in several controls
// share theirs.
constexpr const char* kPanel = "Panel";
// Serves both as the root object's name and as the caption the button shows, so editing it changes
// the two together. kToggle is used the same way.
constexpr const char* kButton = "Button";
constexpr const char* kText = "Text";
constexpr const char* kImage = "Image";
constexpr const char* kRawImage = "Raw Image";
constexpr const char* kSlider = "Slider";
// Names the slider's background and also the toggle's box.
constexpr const char* kTrack = "Track";
constexpr const char* kFillSpan = "Fill Span";
constexpr const char* kFill = "Fill";
constexpr const char* kHandleSpan = "Handle Span";
constexpr const char* kHandle = "Handle";
constexpr const char* kScrollbar = "Scrollbar";
constexpr const char* kSlideSpan = "Slide Span";
constexpr const char* kToggle = "Toggle";
constexpr const char* kCheck = "Check";
constexpr const char* kLabel = "Label";
constexpr const char* kInputField = "Input Field";
constexpr const char* kHint = "Hint";
constexpr const char* kDropdown = "Dropdown";
constexpr const char* kArrow = "Arrow";
constexpr const char* kTemplate = "List Template";
constexpr const char* kViewport = "View";
constexpr const char* kContent = "Content";
constexpr const char* kRow = "Row";
constexpr const char* kRowPlate = "Row Plate";
constexpr const char* kRowCheck = "Row Check";
constexpr const char* kRowLabel = "Row Label";
constexpr const char* kScrollView = "Scroll View";
constexpr const char* kAcrossBar = "Across Bar";
constexpr const char* kDownBar = "Down Bar";
constexpr const char* kSampleText = "Some text";
constexpr const char* kHintText = "Type here...";
// The first entry doubles as the sample text of the dropdown's row; the whole array becomes the
// starting entries.
constexpr const char* kChoices[] = {"First choice", "Second choice", "Third choice"};

Ref<System::String> Str(const char* s)
{
    return System::String::FromUtf8(s);
}

Ref<Transform> RT(const Ref<GameObject>& go)
{
    return go->get_transform();
}

// Moves only the anchors. The final size also depends on the size delta, which callers set
// themselves, either directly or through Offsets: a delta of zero then means exactly the parent's
// size.
void Stretch(const Ref<Transform>& t)
{
    RectGeometry::SetAnchorMin(t, Vector2{0, 0});
    RectGeometry::SetAnchorMax(t, Vector2{1, 1});
}

void Anchors(const Ref<Transform>& t, Vector2 lo, Vector2 hi)
{
    RectGeometry::SetAnchorMin(t, lo);
    RectGeometry::SetAnchorMax(t, hi);
}

// The offsets from the anchor rectangle's corners, as the rect transform
// keeps them through its anchored position and size delta.
void Offsets(const Ref<Transform>& t, Vector2 lo, Vector2 hi)
{
    // The anchored position refers to the pivot, so the pivot must have its final value before
    // this is called. With stretched anchors, pivot (0.5, 0.5), lo (23, 1) and hi (-5, -2), the
    // size delta is (-28, -3) and the position (9, -0.5); under a 160 wide parent the part is 132
    // wide and starts at 23.
    const Vector2 pivot = RectGeometry::Pivot(t);
    const Vector2 size{hi.x - lo.x, hi.y - lo.y};
    RectGeometry::SetSizeDelta(t, size);
    RectGeometry::SetAnchoredPosition(t, Vector2{lo.x + size.x * pivot.x, lo.y + size.y * pivot.y});
}

// A drawable part: its canvas renderer first, which the drawable draws through.
template <class T> Ref<T> AddDrawable(const Ref<GameObject>& go)
{
    // An object that already has a renderer keeps it, so it does not get a second one.
    if (go->GetComponent<CanvasRenderer>() == nullptr)
        go->AddComponent<CanvasRenderer>();
    return go->AddComponent<T>();
}

// The selectable flag affects nothing but the tint: true applies selectableColor, false leaves the
// image's own colour for the caller to keep or replace, as the panel does.
Ref<UIImage> SlicedImage(const Ref<GameObject>& go, const Ref<Sprite>& sprite, bool selectable)
{
    Ref<UIImage> image = AddDrawable<UIImage>(go);
    image->SetSprite(sprite);
    image->SetImageKind(ImageKind::Sliced);
    if (selectable)
        image->SetColor(DefaultControlFactory::selectableColor);
    return image;
}
} // namespace

// The size goes in as a size delta, which equals the real size only while the two anchors
// coincide. Makers that stretch the root or re-anchor a finished control must therefore set the
// delta again.
Ref<GameObject> DefaultControlFactory::MakeRoot(const char* name, Vector2 size)
{
    Ref<GameObject> go = NewRectObject(Str(name));
    RectGeometry::SetSizeDelta(go->get_transform(), size);
    return go;
}

Ref<GameObject> DefaultControlFactory::MakeChild(const char* name, Ref<GameObject> parent)
{
    Ref<GameObject> go = NewRectObject(Str(name));
    AttachToParent(go, parent);
    return go;
}

void DefaultControlFactory::AttachToParent(Ref<GameObject> child, Ref<GameObject> parent)
{
    // A null parent is accepted: the child stays a root and keeps its layer.
    if (parent == nullptr)
        return;
    child->get_transform()->SetParent(parent->get_transform(), false);
    // Runs over the whole subtree because the child may arrive already built, like a scrollbar
    // with its span and handle.
    SetLayerDeep(child, parent->get_layer());
}

// Sets the object first and then recurses into its children, so the call depth equals the depth of
// the hierarchy. Existing layers below go are overwritten.
void DefaultControlFactory::SetLayerDeep(Ref<GameObject> go, int32_t layer)
{
    go->set_layer(layer);
    Ref<Transform> t = go->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetLayerDeep(t->GetChild(i)->get_gameObject(), layer);
}

// Covers colour and font only. Text, alignment and style stay with the caller, and a colour set
// earlier is replaced.
void DefaultControlFactory::ApplyTextDefaults(Ref<UIText> text)
{
    text->SetColor(textColor);
    text->AssignDefaultFont();
}

Ref<GameObject> DefaultControlFactory::MakePanel(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kPanel, thickSize);
    Ref<Transform> t = RT(root);
    // The thickSize given to MakeRoot does not last: with stretched anchors and a zero size delta
    // the panel fills whatever parent it is later attached to.
    Stretch(t);
    RectGeometry::SetAnchoredPosition(t, Vector2{0, 0});
    RectGeometry::SetSizeDelta(t, Vector2{0, 0});
    SlicedImage(root, resources.backgroundSprite, false)->SetColor(panelColor);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeButton(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kButton, thickSize);
    Ref<GameObject> label = MakeChild(kText, root);
    // The image sits on the root itself, so the button's face is the full 160 by 30 and the label
    // is stretched over it.
    SlicedImage(root, resources.standard, true);
    root->AddComponent<UIButton>();
    Ref<UIText> text = AddDrawable<UIText>(label);
    text->SetText(Str(kButton));
    text->SetAlignment(4); // middle centre
    ApplyTextDefaults(text);
    Stretch(RT(label));
    RectGeometry::SetSizeDelta(RT(label), Vector2{0, 0});
    return root;
}

// The sprites are not used here; the parameter keeps the signature equal to that of the other
// makers. The image and raw image makers do the same and leave their drawable without a sprite or
// texture.
Ref<GameObject> DefaultControlFactory::MakeText(Resources)
{
    Ref<GameObject> root = MakeRoot(kText, thickSize);
    Ref<UIText> text = AddDrawable<UIText>(root);
    text->SetText(Str(kSampleText));
    ApplyTextDefaults(text);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeImage(Resources)
{
    Ref<GameObject> root = MakeRoot(kImage, imageSize);
    AddDrawable<UIImage>(root);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeRawImage(Resources)
{
    Ref<GameObject> root = MakeRoot(kRawImage, imageSize);
    AddDrawable<UIRawImage>(root);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeSlider(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kSlider, thinSize);
    Ref<GameObject> track = MakeChild(kTrack, root);
    Ref<GameObject> fillSpan = MakeChild(kFillSpan, root);
    Ref<GameObject> fill = MakeChild(kFill, fillSpan);
    Ref<GameObject> handleSpan = MakeChild(kHandleSpan, root);
    Ref<GameObject> handle = MakeChild(kHandle, handleSpan);

    SlicedImage(track, resources.backgroundSprite, true);
    // The track takes the middle half of the height: 10 of the slider's 20 units, with 5 free
    // above and below.
    Anchors(RT(track), Vector2{0, 0.25f}, Vector2{1, 0.75f});
    RectGeometry::SetSizeDelta(RT(track), Vector2{0, 0});

    Anchors(RT(fillSpan), Vector2{0, 0.25f}, Vector2{1, 0.75f});
    // On a 160 wide slider with centred pivots, a delta of -20 gives a span 140 wide, and the
    // shift of -5 puts it at 5 to 145. The fill's extra 10 units below widen a fill anchored
    // across the whole span to 0 to 150, which is where the handle span ends.
    RectGeometry::SetAnchoredPosition(RT(fillSpan), Vector2{-5, 0});
    RectGeometry::SetSizeDelta(RT(fillSpan), Vector2{-20, 0});

    SlicedImage(fill, resources.standard, true);
    RectGeometry::SetSizeDelta(RT(fill), Vector2{10, 0});

    // The inset equals the handle's width of 20, half at each end. The span runs from 10 to 150 of
    // 160, so a handle centred on either end still lies within the slider.
    RectGeometry::SetSizeDelta(RT(handleSpan), Vector2{-20, 0});
    Stretch(RT(handleSpan));

    // Not made with SlicedImage: the handle keeps the default image kind, so its tint has to be
    // set by hand.
    Ref<UIImage> handleImage = AddDrawable<UIImage>(handle);
    handleImage->SetSprite(resources.handleSprite);
    handleImage->SetColor(selectableColor);
    RectGeometry::SetSizeDelta(RT(handle), Vector2{20, 0});

    Ref<UISlider> slider = root->AddComponent<UISlider>();
    slider->SetFillTarget(RT(fill));
    slider->SetHandleTarget(RT(handle));
    // State changes tint the handle, not the track or the fill.
    slider->SetStateDrawable(Ref<UIDrawable>(handleImage.get()));
    slider->SetFillDirection(SliderFillDirection::GrowRight);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeScrollbar(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kScrollbar, thinSize);
    Ref<GameObject> slideSpan = MakeChild(kSlideSpan, root);
    Ref<GameObject> handle = MakeChild(kHandle, slideSpan);

    SlicedImage(root, resources.backgroundSprite, true);
    Ref<UIScrollbar> bar = root->AddComponent<UIScrollbar>();

    // The inset and the handle's size cancel out. A 160 by 20 bar leaves a span of 140 by 0, and
    // the handle adds 20 by 20: anchored over the whole span it is 160 by 20, and anchored to a
    // single point it is still 20 by 20. Change the two values together.
    RectGeometry::SetSizeDelta(RT(slideSpan), Vector2{-20, -20});
    Stretch(RT(slideSpan));

    Ref<UIImage> handleImage = SlicedImage(handle, resources.standard, true);
    RectGeometry::SetSizeDelta(RT(handle), Vector2{20, 20});

    bar->SetHandleTarget(RT(handle));
    // The handle shows the selection states; the image on the root is just the track.
    bar->SetStateDrawable(Ref<UIDrawable>(handleImage.get()));
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeToggle(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kToggle, thinSize);
    Ref<GameObject> box = MakeChild(kTrack, root);
    Ref<GameObject> check = MakeChild(kCheck, box);
    Ref<GameObject> label = MakeChild(kLabel, root);

    Ref<UIToggle> toggle = root->AddComponent<UIToggle>();
    toggle->SetIsOn(true);

    Ref<UIImage> boxImage = SlicedImage(box, resources.standard, true);
    // Both anchors sit on the top left corner, so the position is measured from there. With a
    // centred pivot, (10, -10) and a size of 20 fill the corner exactly and take up the toggle's
    // full height of 20.
    Anchors(RT(box), Vector2{0, 1}, Vector2{0, 1});
    RectGeometry::SetAnchoredPosition(RT(box), Vector2{10, -10});
    RectGeometry::SetSizeDelta(RT(box), Vector2{20, 20});

    Ref<UIImage> checkImage = AddDrawable<UIImage>(check);
    checkImage->SetSprite(resources.checkmarkSprite);
    Anchors(RT(check), Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
    RectGeometry::SetAnchoredPosition(RT(check), Vector2{0, 0});
    RectGeometry::SetSizeDelta(RT(check), Vector2{20, 20});

    Ref<UIText> text = AddDrawable<UIText>(label);
    text->SetText(Str(kToggle));
    ApplyTextDefaults(text);
    Stretch(RT(label));
    // The left inset of 23 leaves 3 units after the box, which ends at 20.
    Offsets(RT(label), Vector2{23, 1}, Vector2{-5, -2});

    // The check is the part that follows the on value, while the box shows the selection states.
    toggle->checkGraphic = Ref<UIDrawable>(checkImage.get());
    toggle->SetStateDrawable(Ref<UIDrawable>(boxImage.get()));
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeInputField(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kInputField, thickSize);
    Ref<GameObject> hint = MakeChild(kHint, root);
    Ref<GameObject> textObject = MakeChild(kText, root);

    SlicedImage(root, resources.inputFieldSprite, true);
    Ref<UIInputField> field = root->AddComponent<UIInputField>();

    Ref<UIText> text = AddDrawable<UIText>(textObject);
    text->SetText(Str(""));
    // Keeps markup in typed text from being interpreted, so the user sees the characters as
    // entered.
    text->SetRichText(false);
    ApplyTextDefaults(text);

    Ref<UIText> hintText = AddDrawable<UIText>(hint);
    hintText->SetText(Str(kHintText));
    hintText->SetFontStyle(2); // italic
    // Derived from the text's colour, so this must stay after ApplyTextDefaults(text). The alpha
    // goes from 1 to 0.5 and the grey is unchanged.
    Color faded = text->GetColor();
    faded.a *= 0.5f;
    hintText->SetColor(faded);

    // The typed text and the hint get the same insets, so the hint stands where typing will
    // appear. In the 160 by 30 field that area is 140 by 17.
    for (const Ref<GameObject>& part : {textObject, hint})
    {
        Stretch(RT(part));
        RectGeometry::SetSizeDelta(RT(part), Vector2{0, 0});
        Offsets(RT(part), Vector2{10, 6}, Vector2{-10, -7});
    }
    field->SetTextComponent(text);
    field->SetPlaceholder(Ref<UIDrawable>(hintText.get()));
    return root;
}

// The template is a complete scroll view under the root: a view, its content and a single row with
// plate, check and label, plus a vertical scrollbar beside the view. Label and arrow belong to the
// closed control.
Ref<GameObject> DefaultControlFactory::MakeDropdown(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kDropdown, thickSize);
    Ref<GameObject> label = MakeChild(kLabel, root);
    Ref<GameObject> arrow = MakeChild(kArrow, root);
    Ref<GameObject> listTemplate = MakeChild(kTemplate, root);
    Ref<GameObject> viewport = MakeChild(kViewport, listTemplate);
    Ref<GameObject> content = MakeChild(kContent, viewport);
    Ref<GameObject> row = MakeChild(kRow, content);
    Ref<GameObject> rowPlate = MakeChild(kRowPlate, row);
    Ref<GameObject> rowCheck = MakeChild(kRowCheck, row);
    Ref<GameObject> rowLabel = MakeChild(kRowLabel, row);

    Ref<GameObject> scrollbar = MakeScrollbar(resources);
    scrollbar->set_name(Str(kScrollbar));
    AttachToParent(scrollbar, listTemplate);
    Ref<UIScrollbar> bar = scrollbar->GetComponent<UIScrollbar>();
    bar->ChangeDirection(ScrollbarDirection::GrowUp, true);
    Ref<Transform> barRect = RT(scrollbar);
    Anchors(barRect, Vector2{1, 0}, Vector2{1, 1});
    RectGeometry::SetPivot(barRect, Vector2{1, 1});
    // The width is whatever ChangeDirection left in the size delta, so this has to come after that
    // call. A zero height delta makes the bar as tall as the list.
    RectGeometry::SetSizeDelta(barRect, Vector2{RectGeometry::SizeDelta(barRect).x, 0});

    Ref<UIText> rowText = AddDrawable<UIText>(rowLabel);
    ApplyTextDefaults(rowText);
    rowText->SetAlignment(3); // middle left
    rowText->SetText(Str(kChoices[0]));
    Stretch(RT(rowLabel));
    // The row's check is centred at 10 and 20 wide, so it ends at 20, where the label begins.
    Offsets(RT(rowLabel), Vector2{20, 1}, Vector2{-10, -2});

    Ref<UIImage> plate = AddDrawable<UIImage>(rowPlate);
    plate->SetColor(Color{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1});
    Stretch(RT(rowPlate));
    RectGeometry::SetSizeDelta(RT(rowPlate), Vector2{0, 0});

    Ref<UIImage> check = AddDrawable<UIImage>(rowCheck);
    check->SetSprite(resources.checkmarkSprite);
    Anchors(RT(rowCheck), Vector2{0, 0.5f}, Vector2{0, 0.5f});
    RectGeometry::SetSizeDelta(RT(rowCheck), Vector2{20, 20});
    RectGeometry::SetAnchoredPosition(RT(rowCheck), Vector2{10, 0});

    Ref<UIToggle> rowToggle = row->AddComponent<UIToggle>();
    // The row is a toggle of its own: the plate shows its selection states and the check its on
    // value.
    rowToggle->SetStateDrawable(Ref<UIDrawable>(plate.get()));
    rowToggle->checkGraphic = Ref<UIDrawable>(check.get());
    rowToggle->SetIsOn(true);
    // The row is as wide as the content, 20 high and centred on its middle line.
    Anchors(RT(row), Vector2{0, 0.5f}, Vector2{1, 0.5f});
    RectGeometry::SetSizeDelta(RT(row), Vector2{0, 20});

    SlicedImage(listTemplate, resources.standard, false);
    Ref<UIScrollRect> scroll = listTemplate->AddComponent<UIScrollRect>();
    scroll->SetContent(RT(content));
    scroll->SetViewport(RT(viewport));
    // The list scrolls vertically only, so it has no horizontal bar.
    scroll->SetHorizontal(false);
    scroll->SetMovement(ScrollMovement::HardStop);
    scroll->SetVerticalBar(bar);
    scroll->SetVerticalBarMode(ScrollbarShowMode::HideAndWidenView);
    scroll->SetVerticalBarGap(-3);
    Ref<Transform> templateRect = RT(listTemplate);
    // Anchored to the root's bottom edge with the pivot at its own top, the list hangs below the
    // control at the same width and 150 high. The y of 2 lifts it so that it overlaps the control
    // by 2 units.
    Anchors(templateRect, Vector2{0, 0}, Vector2{1, 0});
    RectGeometry::SetPivot(templateRect, Vector2{0.5f, 1});
    RectGeometry::SetAnchoredPosition(templateRect, Vector2{0, 2});
    RectGeometry::SetSizeDelta(templateRect, Vector2{0, 150});

    // The viewport carries both the mask and the image that gives the mask its shape; the call
    // asks for that image not to be drawn.
    viewport->AddComponent<UIMask>()->SetShowMaskDrawable(false);
    SlicedImage(viewport, resources.maskSprite, false);
    Stretch(RT(viewport));
    RectGeometry::SetSizeDelta(RT(viewport), Vector2{-18, 0});
    RectGeometry::SetPivot(RT(viewport), Vector2{0, 1});

    Ref<Transform> contentRect = RT(content);
    // Pinned to the top edge of the view, so extra height extends downwards. The 28 units hold the
    // 20 high row with 4 above and 4 below it.
    Anchors(contentRect, Vector2{0, 1}, Vector2{1, 1});
    RectGeometry::SetPivot(contentRect, Vector2{0.5f, 1});
    RectGeometry::SetAnchoredPosition(contentRect, Vector2{0, 0});
    RectGeometry::SetSizeDelta(contentRect, Vector2{0, 28});

    Ref<UIText> caption = AddDrawable<UIText>(label);
    ApplyTextDefaults(caption);
    caption->SetAlignment(3);
    Stretch(RT(label));
    // The right inset of 25 ends the caption where the arrow starts: the arrow is centred 15 from
    // the right edge and 20 wide, so it covers 5 to 25.
    Offsets(RT(label), Vector2{10, 6}, Vector2{-25, -7});

    Ref<UIImage> arrowImage = AddDrawable<UIImage>(arrow);
    arrowImage->SetSprite(resources.arrowSprite);
    Anchors(RT(arrow), Vector2{1, 0.5f}, Vector2{1, 0.5f});
    RectGeometry::SetSizeDelta(RT(arrow), Vector2{20, 20});
    RectGeometry::SetAnchoredPosition(RT(arrow), Vector2{-15, 0});

    Ref<UIImage> face = SlicedImage(root, resources.standard, true);
    // Added after the parts exist, since it takes references to the template, the caption and the
    // row's text.
    Ref<UIDropdown> dropdown = root->AddComponent<UIDropdown>();
    dropdown->SetStateDrawable(Ref<UIDrawable>(face.get()));
    dropdown->SetTemplate(templateRect);
    dropdown->SetCaptionText(caption);
    dropdown->SetItemText(rowText);
    Ref<UIDropdown::StringList> labels = zaltro::New<UIDropdown::StringList>();
    for (const char* choice : kChoices)
        labels->Add(Str(choice));
    dropdown->AddEntries(labels);
    // The caption was given no text above, so it is refreshed once the entries are in.
    dropdown->RefreshCaption();

    // The list is hidden last, after it has been built and wired, so the control starts out
    // closed.
    listTemplate->SetActive(false);
    return root;
}

Ref<GameObject> DefaultControlFactory::MakeScrollView(Resources resources)
{
    Ref<GameObject> root = MakeRoot(kScrollView, Vector2{200, 200});
    Ref<GameObject> viewport = MakeChild(kViewport, root);
    Ref<GameObject> content = MakeChild(kContent, viewport);

    // Keeps the direction MakeScrollbar gave it; only the second bar is turned.
    Ref<GameObject> across = MakeScrollbar(resources);
    across->set_name(Str(kAcrossBar));
    AttachToParent(across, root);
    Ref<Transform> acrossRect = RT(across);
    Anchors(acrossRect, Vector2{0, 0}, Vector2{1, 0});
    RectGeometry::SetPivot(acrossRect, Vector2{0, 0});
    // Stretched along the bottom edge, the bar needs no width of its own, so the delta is zero;
    // the height of 20 from thinSize is kept.
    RectGeometry::SetSizeDelta(acrossRect, Vector2{0, RectGeometry::SizeDelta(acrossRect).y});

    Ref<GameObject> down = MakeScrollbar(resources);
    down->set_name(Str(kDownBar));
    AttachToParent(down, root);
    down->GetComponent<UIScrollbar>()->ChangeDirection(ScrollbarDirection::GrowUp, true);
    Ref<Transform> downRect = RT(down);
    Anchors(downRect, Vector2{1, 0}, Vector2{1, 1});
    RectGeometry::SetPivot(downRect, Vector2{1, 1});
    // Mirrors the bar above for the right edge: the width is read back after the direction change
    // and the height follows the root.
    RectGeometry::SetSizeDelta(downRect, Vector2{RectGeometry::SizeDelta(downRect).x, 0});

    viewport->AddComponent<UIMask>()->SetShowMaskDrawable(false);
    SlicedImage(viewport, resources.maskSprite, false);
    Stretch(RT(viewport));
    RectGeometry::SetSizeDelta(RT(viewport), Vector2{0, 0});
    RectGeometry::SetPivot(RT(viewport), Vector2{0, 1});

    Ref<Transform> contentRect = RT(content);
    Anchors(contentRect, Vector2{0, 1}, Vector2{1, 1});
    // As wide as the view but 300 high against its 200, so a new scroll view has 100 units to
    // scroll vertically and none horizontally.
    RectGeometry::SetSizeDelta(contentRect, Vector2{0, 300});
    RectGeometry::SetPivot(contentRect, Vector2{0, 1});

    Ref<UIScrollRect> scroll = root->AddComponent<UIScrollRect>();
    scroll->SetContent(contentRect);
    scroll->SetViewport(RT(viewport));
    scroll->SetHorizontalBar(across->GetComponent<UIScrollbar>());
    scroll->SetVerticalBar(down->GetComponent<UIScrollbar>());
    // Both bars hide when they are not needed and give their room to the view, which is why the
    // view itself is laid out over the full root.
    scroll->SetHorizontalBarMode(ScrollbarShowMode::HideAndWidenView);
    scroll->SetVerticalBarMode(ScrollbarShowMode::HideAndWidenView);
    scroll->SetHorizontalBarGap(-3);
    scroll->SetVerticalBarGap(-3);
    // The backdrop goes on the root, and its panelColor has an alpha of 0.392, so what lies behind
    // shows through.
    SlicedImage(root, resources.backgroundSprite, false)->SetColor(panelColor);
    return root;
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

// The namespace is empty because this is a nested type: DeclaredIn ties it to the factory. The
// field names given here are separate strings, so renaming a member means changing both.
ZALTRO_CLASS_NAMED(DefaultControlFactory::Resources, "", "Resources", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::NestedPublic)
{
    using T = DefaultControlFactory::Resources;
    c.DeclaredIn<DefaultControlFactory>();
    c.Field("standard", &T::standard);
    c.Field("backgroundSprite", &T::backgroundSprite);
    c.Field("inputFieldSprite", &T::inputFieldSprite);
    c.Field("handleSprite", &T::handleSprite);
    c.Field("checkmarkSprite", &T::checkmarkSprite);
    c.Field("arrowSprite", &T::arrowSprite);
    c.Field("maskSprite", &T::maskSprite);
}

// The factory has only static members, so there is nothing to register; the cast marks c as
// deliberately unused.
ZALTRO_CLASS_NAMED(DefaultControlFactory, "OrvexEngine.UI", "DefaultControlFactory", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    (void)c;
}
