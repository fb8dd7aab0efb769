// The default control hierarchies: their parts and where they sit, the
// sprites and colours of each part, the wiring of the controls, and the
// layers of what is attached.

#include <string>

#include "core/objects/GameObject.h"
#include "tests/ui-library/UiTestSupport.h"
#include "tests/ui-library/canvas/OverlayCanvasFixture.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/DefaultControlFactory.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/text/UIText.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::GameObject;
using OrvexEngine::Rect;
using OrvexEngine::Vector2;
namespace RGeo = OrvexEngine::UI::RectGeometry;

// The suite has no resource file: the default font is not found.
void* NoBuiltinResource(void*, void*)
{
    return nullptr;
}

// Each test builds controls with the factory from the sprites in res and reads the resulting
// hierarchy back by path. SetUp has to finish first, since it fills res and, through the base
// fixture, the root that Placed attaches to. A control that is never attached must be destroyed by
// its test.
class UiFactory : public uicanvastest::OverlayCanvasFixture
{
protected:
    void SetUp() override
    {
        OverlayCanvasFixture::SetUp();
        if (zaltro::ResolveInternalCall("OrvexEngine.Resources::GetBuiltinResource") == nullptr)
            zaltro::AddInternalCall("OrvexEngine.Resources::GetBuiltinResource",
                                    reinterpret_cast<void*>(&NoBuiltinResource));
        // The sprites are 8 x 8 cells of one texture: four fill the row at y 0 (24 + 8 = 32, the
        // full width), and the other three start again at x 0 in the row at y 8. None overlap.
        Texture2D* texture = MakeTexture(32, 32);
        // Each role its own sprite, so that a part showing the wrong one shows.
        res.standard = MakeSprite(texture, Rect{0, 0, 8, 8});
        res.backgroundSprite = MakeSprite(texture, Rect{8, 0, 8, 8});
        res.inputFieldSprite = MakeSprite(texture, Rect{16, 0, 8, 8});
        res.handleSprite = MakeSprite(texture, Rect{24, 0, 8, 8});
        res.checkmarkSprite = MakeSprite(texture, Rect{0, 8, 8, 8});
        res.arrowSprite = MakeSprite(texture, Rect{8, 8, 8, 8});
        res.maskSprite = MakeSprite(texture, Rect{16, 8, 8, 8});
    }
    // Under the canvas, so that the controls are enabled as they would be.
    Ref<GameObject> Placed(Ref<GameObject> control)
    {
        // Attaching also gives the control and its parts the root's layer, so a test about a
        // control's own layer has to read it before this call.
        DefaultControlFactory::AttachToParent(control, root);
        return control;
    }
    // The path is relative to the given object, with a slash between levels. A missing part gives
    // null, so a test that goes on to use the part should assert on it first.
    static Ref<GameObject> Find(Ref<GameObject> from, const char* path)
    {
        Ref<OrvexEngine::Transform> t = from->get_transform()->Find(UiTests::S(path));
        return t != nullptr ? t->get_gameObject() : nullptr;
    }
    static std::string Name(Ref<GameObject> g) { return g->get_name()->ToUtf8(); }

    // Value-initialised, and new for each test because gtest constructs a fixture object per test;
    // no sprite carries over.
    DefaultControlFactory::Resources res{};
};

TEST_F(UiFactory, AttachedPartsTakeTheParentsLayerAndTheRootKeepsItsOwn)
{
    Ref<GameObject> button = DefaultControlFactory::MakeButton(res);
    // Read while the button is still unattached.
    EXPECT_EQ(button->get_layer(), 0);
    Ref<GameObject> holder = Element("holder", root, 0, 0, 10, 10);
    // Any layer other than the 0 of a new control would do; with 0 the checks below would pass
    // even if nothing were passed down.
    holder->set_layer(5);
    Ref<GameObject> slider = DefaultControlFactory::MakeSlider(res);
    DefaultControlFactory::AttachToParent(slider, holder);
    // The empty path stands for the slider itself. The other paths reach one and two levels down,
    // so a change that stopped at the direct children would fail on the fill and the handle.
    for (const char* path : {"", "Track", "Fill Span/Fill", "Handle Span/Handle"})
    {
        Ref<GameObject> part = *path ? Find(slider, path) : slider;
        ASSERT_NE(part, nullptr) << path;
        EXPECT_EQ(part->get_layer(), 5) << path;
    }
    DefaultControlFactory::AttachToParent(button, nullptr); // nothing to attach to
    EXPECT_EQ(button->get_transform()->get_parent(), nullptr);
    // The button never came under the root, so the test has to destroy it itself.
    UiTests::DestroyNow(button);
}

TEST_F(UiFactory, ButtonAndToggleLabelsReadTheirControlsNames)
{
    Ref<GameObject> button = Placed(DefaultControlFactory::MakeButton(res));
    Ref<UIText> label = Find(button, "Text")->GetComponent<UIText>();
    // Compared with the object's actual name, not a literal, so the check still holds if the
    // factory names its button differently.
    EXPECT_EQ(label->GetText()->ToUtf8(), Name(button));
    EXPECT_EQ(label->GetAlignment(), 4);
    EXPECT_FLOAT_EQ(label->GetColor().r, 50.0f / 255.0f);
    EXPECT_EQ(RGeo::SizeDelta(button->get_transform()).x, 160);
    Ref<UIImage> face = button->GetComponent<UIImage>();
    // Pointers are compared: it must be the very sprite passed in, not one that merely looks the
    // same.
    EXPECT_EQ(face->GetSprite().get(), res.standard.get());
    EXPECT_EQ(face->GetImageKind(), ImageKind::Sliced);
    EXPECT_NE(button->GetComponent<UIButton>(), nullptr);

    Ref<GameObject> toggle = Placed(DefaultControlFactory::MakeToggle(res));
    EXPECT_EQ(Find(toggle, "Label")->GetComponent<UIText>()->GetText()->ToUtf8(), Name(toggle));
    // Made on; enabling shows the check at once.
    Ref<UIToggle> t = toggle->GetComponent<UIToggle>();
    EXPECT_TRUE(t->IsOn());
    Ref<UIImage> check = Find(toggle, "Track/Check")->GetComponent<UIImage>();
    // The toggle holds its check as a UIDrawable, so the image is cast to that base type before
    // the addresses are compared.
    EXPECT_EQ(t->checkGraphic.get(), static_cast<UIDrawable*>(check.get()));
    // No frame has run since the toggle was attached, so a check that faded in over time would
    // fail here.
    EXPECT_FLOAT_EQ(check->GetCanvasRenderer()->GetColor().a, 1);
    EXPECT_EQ(check->GetSprite().get(), res.checkmarkSprite.get());
    // The label's offsets (23, 1) and (-5, -2) inside the 160 x 20 root.
    Ref<OrvexEngine::Transform> lt = Find(toggle, "Label")->get_transform();
    const Rect r = RGeo::GetRect(lt);
    // That leaves 132 x 17: the first pair of offsets trims the left and bottom, the second, being
    // negative, the right and top.
    EXPECT_FLOAT_EQ(r.get_width(), 160 - 23 - 5);
    EXPECT_FLOAT_EQ(r.get_height(), 20 - 1 - 2);
}

TEST_F(UiFactory, TheSliderIsWiredToItsFillAndHandle)
{
    Ref<GameObject> slider = Placed(DefaultControlFactory::MakeSlider(res));
    Ref<UISlider> s = slider->GetComponent<UISlider>();
    // The targets are the inner parts, not the spans around them; the spans set the area within
    // which the slider places its fill and handle.
    EXPECT_EQ(s->GetFillTarget().get(), Find(slider, "Fill Span/Fill")->get_transform().get());
    EXPECT_EQ(s->GetHandleTarget().get(), Find(slider, "Handle Span/Handle")->get_transform().get());
    EXPECT_EQ(s->GetFillDirection(), SliderFillDirection::GrowRight);
    Ref<UIImage> handle = Find(slider, "Handle Span/Handle")->GetComponent<UIImage>();
    // The slider's state drawable is the handle's image, not the track's.
    EXPECT_EQ(s->GetStateDrawable().get(), static_cast<UIDrawable*>(handle.get()));
    EXPECT_EQ(handle->GetSprite().get(), res.handleSprite.get());
    EXPECT_EQ(handle->GetImageKind(), ImageKind::Simple);
    Ref<OrvexEngine::Transform> span = Find(slider, "Fill Span")->get_transform();
    // Exact comparison works here because 0.25 and the whole numbers below have exact float
    // values.
    EXPECT_EQ(RGeo::AnchorMin(span).y, 0.25f);
    EXPECT_EQ(RGeo::AnchoredPosition(span).x, -5);
    // Size delta is measured against the distance between the anchors, so the span is 20 narrower
    // than that distance.
    EXPECT_EQ(RGeo::SizeDelta(span).x, -20);
    EXPECT_EQ(Find(slider, "Track")->GetComponent<UIImage>()->GetSprite().get(), res.backgroundSprite.get());
}

TEST_F(UiFactory, TheDropdownComesWithAnInactiveTemplateAndThreeOptions)
{
    Ref<GameObject> dropdown = Placed(DefaultControlFactory::MakeDropdown(res));
    Ref<UIDropdown> d = dropdown->GetComponent<UIDropdown>();
    EXPECT_EQ(d->GetOptions()->get_Count(), 3);
    Ref<GameObject> tmpl = Find(dropdown, "List Template");
    // The checks below dereference the template, so the test has to stop here if it is missing.
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->get_activeSelf());
    EXPECT_EQ(d->GetTemplate().get(), tmpl->get_transform().get());
    // Nothing has been chosen or shown yet; the caption must already read the first option.
    EXPECT_EQ(d->GetCaptionText()->GetText()->ToUtf8(), "First choice");
    // The text has to lie inside the row's toggle, otherwise Show reports the template as invalid
    // and opens no list.
    EXPECT_EQ(d->GetItemText().get(), Find(tmpl, "View/Content/Row/Row Label")->GetComponent<UIText>().get());

    // The list scrolls vertically only, its bar growing up on the right.
    Ref<UIScrollRect> scroll = tmpl->GetComponent<UIScrollRect>();
    // The bar is a sibling of View, not its child, so the mask on View does not clip it.
    Ref<GameObject> bar = Find(tmpl, "Scrollbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetComponent<UIScrollbar>()->GetDirection(), ScrollbarDirection::GrowUp);
    EXPECT_EQ(scroll->verticalBar.get(), bar->GetComponent<UIScrollbar>().get());
    EXPECT_FALSE(scroll->allowHorizontal);
    EXPECT_EQ(scroll->movement, ScrollMovement::HardStop);
    // The flipped bar is 20 wide and as tall as the template.
    EXPECT_EQ(RGeo::SizeDelta(bar->get_transform()).x, 20);
    EXPECT_EQ(RGeo::SizeDelta(bar->get_transform()).y, 0);
    EXPECT_EQ(RGeo::SizeDelta(tmpl->get_transform()).y, 150);
    Ref<UIMask> mask = Find(tmpl, "View")->GetComponent<UIMask>();
    ASSERT_NE(mask, nullptr);
    // The mask's own image is not drawn but still gives the clipping its shape, which is why its
    // sprite is checked next.
    EXPECT_FALSE(mask->showMaskDrawable);
    EXPECT_EQ(Find(tmpl, "View")->GetComponent<UIImage>()->GetSprite().get(), res.maskSprite.get());
    Ref<UIToggle> row = Find(tmpl, "View/Content/Row")->GetComponent<UIToggle>();
    EXPECT_TRUE(row->IsOn());
    EXPECT_EQ(Find(dropdown, "Arrow")->GetComponent<UIImage>()->GetSprite().get(), res.arrowSprite.get());
}

TEST_F(UiFactory, TheScrollViewAndInputField)
{
    Ref<GameObject> view = Placed(DefaultControlFactory::MakeScrollView(res));
    Ref<UIScrollRect> scroll = view->GetComponent<UIScrollRect>();
    EXPECT_EQ(RGeo::SizeDelta(view->get_transform()).x, 200);
    EXPECT_EQ(scroll->GetContent().get(), Find(view, "View/Content")->get_transform().get());
    // Each bar is compared with the part found by its own path, so swapping the two would fail
    // both checks.
    EXPECT_EQ(scroll->horizontalBar.get(), Find(view, "Across Bar")->GetComponent<UIScrollbar>().get());
    EXPECT_EQ(scroll->verticalBar.get(), Find(view, "Down Bar")->GetComponent<UIScrollbar>().get());
    EXPECT_EQ(scroll->horizontalBarGap, -3);
    EXPECT_EQ(RGeo::SizeDelta(Find(view, "View/Content")->get_transform()).y, 300);
    // For the horizontal bar the thickness is the y size; the dropdown's upright bar has the same
    // 20 in x.
    EXPECT_EQ(RGeo::SizeDelta(Find(view, "Across Bar")->get_transform()).y, 20);
    // EXPECT_FLOAT_EQ allows only 4 units in the last place, so an alpha computed as 100 / 255,
    // about 0.39216, would not pass.
    EXPECT_FLOAT_EQ(view->GetComponent<UIImage>()->GetColor().a, 0.392f);

    Ref<GameObject> field = Placed(DefaultControlFactory::MakeInputField(res));
    Ref<UIInputField> f = field->GetComponent<UIInputField>();
    Ref<UIText> text = Find(field, "Text")->GetComponent<UIText>();
    Ref<UIText> hint = Find(field, "Hint")->GetComponent<UIText>();
    EXPECT_EQ(f->GetTextComponent().get(), text.get());
    // The placeholder is held as a UIDrawable, not as a text, hence the cast before the pointers
    // are compared.
    EXPECT_EQ(f->GetPlaceholder().get(), static_cast<UIDrawable*>(hint.get()));
    EXPECT_EQ(hint->GetFontStyle(), 2);
    EXPECT_FLOAT_EQ(hint->GetColor().a, 0.5f);
    EXPECT_EQ(field->GetComponent<UIImage>()->GetSprite().get(), res.inputFieldSprite.get());
}
} // namespace
