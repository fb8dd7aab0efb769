#include "tests/scripts/ScreenCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSpeedSelector.h"
#include "game/story/GuidePager.h"
#include "game/story/SpeechBubble.h"
#include "game/story/TypedBalloon.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/Sprite.h"
#include "tests/scripts/ScreenBox.h"
#include "text/Text.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/masking/UIRectMask2D.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using OrvexEngine::UI::UIImage;
using OrvexEngine::UI::UIText;
// The width of the smallest window the game is played in (667 x 375): the
// letters of a label are read at that size.
constexpr float kViewWidth = 667.f;
// The shortest letters (the tallest of a text's, an accent or a capital, in
// pixels of that window) a label shrunk by best fit still reads by.
constexpr float kReadableLetters = 10.5f;
// The shortest letters type set at its own size reads by on that window:
// the game's body type (a window's tabs, headers and Close) stands at 6.5 to
// 10 and reads; a row's 11-point caption at 5 does not.
constexpr float kReadableType = 6.5f;

template <class T> std::vector<Ref<T>> All()
{
    std::vector<Ref<T>> out;
    Ref<zaltro::Array<Ref<Object>>> found = Object::FindObjectsOfType(System::Type::GetTypeFromClass(T::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        if (Ref<T> t = zaltro::Cast<T>((*found)[i]); t.get() && t->get_isActiveAndEnabled())
            out.push_back(t);
    return out;
}

// "Root/Panel/Label": where the element sits, for the fault's line.
std::string PathOf(Ref<OrvexEngine::Transform> t)
{
    std::string path;
    for (int depth = 0; t.get() && depth < 32; ++depth, t = t->get_parent())
        path = zaltro::ToUtf8(t->get_name()) + (path.empty() ? "" : "/") + path;
    return path;
}

// The text as the reader sees it: the markup tags the layout interprets
// taken out when the text is laid out with markup on.
std::u16string Visible(std::u16string_view text, bool markup)
{
    if (!markup)
        return std::u16string(text);
    static const char16_t* kTags[] = {u"b",     u"/b",    u"i",         u"/i",        u"color=", u"/color",
                                      u"size=", u"/size", u"material=", u"/material", u"quad"};
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'<')
        {
            const size_t end = text.find(u'>', i);
            bool tag = false;
            for (const char16_t* name : kTags)
            {
                const std::u16string_view n(name);
                const bool open = n.back() == u'=' || n == u"quad";
                if (end != std::u16string_view::npos && text.substr(i + 1, n.size()) == n &&
                    (open || i + 1 + n.size() == end))
                    tag = true;
            }
            if (tag)
            {
                i = end;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The colours "<color=#RRGGBB>" tags give parts of a text laid out with
// markup on: each is read against the picture as the text's own colour is.
std::vector<OrvexEngine::Color> MarkupInks(std::u16string_view text, bool markup)
{
    std::vector<OrvexEngine::Color> inks;
    const std::u16string_view tag = u"<color=#";
    for (size_t at = markup ? text.find(tag) : std::u16string_view::npos; at != std::u16string_view::npos;
         at = text.find(tag, at + 1))
    {
        if (at + tag.size() + 6 > text.size())
            break;
        float channel[3];
        bool ok = true;
        for (int c = 0; c < 3 && ok; ++c)
        {
            int value = 0;
            for (int k = 0; k < 2 && ok; ++k)
            {
                const char16_t d = text[at + tag.size() + size_t(2 * c + k)];
                const int v = d >= u'0' && d <= u'9'   ? d - u'0'
                              : d >= u'a' && d <= u'f' ? d - u'a' + 10
                              : d >= u'A' && d <= u'F' ? d - u'A' + 10
                                                       : -1;
                ok = v >= 0;
                value = value * 16 + v;
            }
            channel[c] = float(value) / 255.f;
        }
        if (ok)
            inks.push_back({channel[0], channel[1], channel[2], 1.f});
    }
    return inks;
}

std::string Utf8(const std::u16string& s)
{
    return zaltro::ToUtf8(System::String::FromUtf16(s));
}

// Whether any of the drawable's rectangle lies on the screen: windows slid
// away and panels parked beside the view draw nothing a player sees.
using Box = screenbox::Box;
bool BoxOf(const Ref<OrvexEngine::UI::UIDrawable>& d, Ref<OrvexEngine::Transform> t, Box& out);

// Where a mask above the element (a scroll list's viewport) leaves less
// than half of it: the rest of a list scrolled out of its window.
bool Masked(const Ref<OrvexEngine::UI::UIDrawable>& d, const Box& box)
{
    for (Ref<OrvexEngine::Transform> t = d->get_transform()->get_parent(); t.get(); t = t->get_parent())
    {
        Ref<OrvexEngine::GameObject> go = t->get_gameObject();
        Ref<OrvexEngine::UI::UIRectMask2D> rect = go->GetComponent<OrvexEngine::UI::UIRectMask2D>();
        Ref<OrvexEngine::UI::UIMask> mask = go->GetComponent<OrvexEngine::UI::UIMask>();
        if (!(rect.get() && rect->get_isActiveAndEnabled()) && !(mask.get() && mask->get_isActiveAndEnabled()))
            continue;
        Box m;
        if (!BoxOf(d, t, m))
            continue;
        const float w = std::min(box.x1, m.x1) - std::max(box.x0, m.x0);
        const float h = std::min(box.y1, m.y1) - std::max(box.y0, m.y0);
        if (w <= 0.f || h <= 0.f || w * h < 0.5f * (box.x1 - box.x0) * (box.y1 - box.y0))
            return true;
    }
    return false;
}

std::vector<int32_t> DrawOrder(const Ref<OrvexEngine::UI::UIDrawable>& d);

// Whether what of the element lies past its mask is hidden under opaque
// images drawn after it (a window's head and foot over its list's view):
// each strip past a side of the mask lies whole inside one of them.
bool SpillCovered(const Ref<OrvexEngine::UI::UIDrawable>& d, const Box& box)
{
    Box m;
    bool found = false;
    for (Ref<OrvexEngine::Transform> t = d->get_transform()->get_parent(); t.get() && !found; t = t->get_parent())
    {
        Ref<OrvexEngine::GameObject> go = t->get_gameObject();
        Ref<OrvexEngine::UI::UIRectMask2D> rect = go->GetComponent<OrvexEngine::UI::UIRectMask2D>();
        Ref<OrvexEngine::UI::UIMask> mask = go->GetComponent<OrvexEngine::UI::UIMask>();
        if (((rect.get() && rect->get_isActiveAndEnabled()) || (mask.get() && mask->get_isActiveAndEnabled())) &&
            BoxOf(d, t, m))
            found = true;
    }
    if (!found)
        return false;
    std::vector<Box> strips;
    if (box.y1 > m.y1 + 0.5f)
        strips.push_back({box.x0, std::max(box.y0, m.y1), box.x1, box.y1});
    if (box.y0 < m.y0 - 0.5f)
        strips.push_back({box.x0, box.y0, box.x1, std::min(box.y1, m.y0)});
    if (box.x1 > m.x1 + 0.5f)
        strips.push_back({std::max(box.x0, m.x1), box.y0, box.x1, box.y1});
    if (box.x0 < m.x0 - 0.5f)
        strips.push_back({box.x0, box.y0, std::min(box.x1, m.x0), box.y1});
    const std::vector<int32_t> order = DrawOrder(d);
    std::vector<Box> covers;
    for (const Ref<OrvexEngine::UI::UIImage>& image : All<OrvexEngine::UI::UIImage>())
        if (Box c; image->get_isActiveAndEnabled() && image->GetColor().a >= 0.99f && DrawOrder(image) > order &&
                   BoxOf(image, image->get_transform(), c))
            covers.push_back(c);
    return std::all_of(strips.begin(), strips.end(),
                       [&](const Box& s)
                       {
                           return std::any_of(covers.begin(), covers.end(),
                                              [&](const Box& c) {
                                                  return c.x0 <= s.x0 + 1.f && c.y0 <= s.y0 + 1.f &&
                                                         c.x1 >= s.x1 - 1.f && c.y1 >= s.y1 - 1.f;
                                              });
                       });
}

// The part of BOX a player sees where the masks above the element stand:
// a window's canvas draws a row whole past its list's view, unless opaque
// images drawn after it (the window's head and foot) hide what lies past
// the view; then the row is seen as the view cuts it.
Box Clipped(const Ref<OrvexEngine::UI::UIDrawable>& d, Box box)
{
    if (!SpillCovered(d, box))
        return box;
    for (Ref<OrvexEngine::Transform> t = d->get_transform()->get_parent(); t.get(); t = t->get_parent())
    {
        Ref<OrvexEngine::GameObject> go = t->get_gameObject();
        Ref<OrvexEngine::UI::UIRectMask2D> rect = go->GetComponent<OrvexEngine::UI::UIRectMask2D>();
        Ref<OrvexEngine::UI::UIMask> mask = go->GetComponent<OrvexEngine::UI::UIMask>();
        if (!(rect.get() && rect->get_isActiveAndEnabled()) && !(mask.get() && mask->get_isActiveAndEnabled()))
            continue;
        if (Box m; BoxOf(d, t, m))
            box = {std::max(box.x0, m.x0), std::max(box.y0, m.y0), std::min(box.x1, m.x1), std::min(box.y1, m.y1)};
    }
    return box;
}

// Elements a mask should have hidden that still draw (a list's row past
// its viewport), noted by OnScreen for the report.
std::vector<std::string>* pastTheirMask = nullptr;

bool OnScreen(const Ref<OrvexEngine::UI::UIDrawable>& d, Box* box = nullptr)
{
    Box b;
    if (!BoxOf(d, d->get_transform(), b))
        return false;
    if (Masked(d, b))
    {
        if (Ref<OrvexEngine::CanvasRenderer> r = d->GetCanvasRenderer();
            pastTheirMask && r.get() && !r->get_cull() && !SpillCovered(d, b))
            pastTheirMask->push_back("past its mask " + PathOf(d->get_transform()));
        return false;
    }
    if (box)
        *box = b;
    const float w = float(OrvexEngine::Screen::get_width()), h = float(OrvexEngine::Screen::get_height());
    return b.x1 > 1.f && b.y1 > 1.f && b.x0 < w - 1.f && b.y0 < h - 1.f;
}

// The screen box of a rectangle on the element's canvas; false where no
// camera draws that canvas.
bool BoxOf(const Ref<OrvexEngine::UI::UIDrawable>& d, Ref<OrvexEngine::Transform> t, Box& out)
{
    return screenbox::ScreenBox(d->GetCanvas(), t, out);
}

// Where an element draws among the others: overlays last, then its root
// canvas's order, then its place in the hierarchy (sibling indices from the root); later draws
// over earlier.
std::vector<int32_t> DrawOrder(const Ref<OrvexEngine::UI::UIDrawable>& d)
{
    std::vector<int32_t> order;
    for (Ref<OrvexEngine::Transform> t = d->get_transform(); t.get();)
    {
        Ref<OrvexEngine::Transform> parent = t->get_parent();
        int32_t index = 0;
        if (parent.get())
            for (int32_t i = 0; i < parent->get_childCount(); ++i)
                if (parent->GetChild(i).get() == t.get())
                    index = i;
        order.insert(order.begin(), index);
        t = parent;
    }
    Ref<OrvexEngine::Canvas> canvas = d->GetCanvas();
    Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
    // A nested canvas that sorts on its own draws by its own layer and order;
    // the others by their root's. The sorting layer comes before the order.
    Ref<OrvexEngine::Canvas> sorter = root;
    for (Ref<OrvexEngine::Canvas> c = canvas; c.get() && c.get() != root.get();)
    {
        if (c->get_overrideSorting())
        {
            sorter = c;
            break;
        }
        Ref<OrvexEngine::Transform> up = c->get_transform()->get_parent();
        c = up.get() ? up->get_gameObject()->GetComponentInParent<OrvexEngine::Canvas>() : nullptr;
    }
    order.insert(order.begin(), root.get() ? root->get_renderOrder() : 0);
    order.insert(order.begin(), sorter.get() ? sorter->get_sortingOrder() : 0);
    order.insert(order.begin(),
                 sorter.get() ? OrvexEngine::SortingLayer::GetLayerValueFromID(sorter->get_sortingLayerID()) : 0);
    // A screen overlay draws after everything the cameras draw.
    order.insert(order.begin(), root.get() && root->get_renderMode() == 0 ? 1 : 0);
    return order;
}

// Whether the element sits on a small canvas in the world that follows
// something in the yard (a character's balloon, a count over a workshop)
// rather than on a screen-wide canvas of windows (false) or on no canvas a
// camera draws (false).
bool FollowsTheYard(const Ref<OrvexEngine::UI::UIDrawable>& d)
{
    Ref<OrvexEngine::Canvas> canvas = d->GetCanvas();
    Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
    Box whole;
    if (!root.get() || root->get_renderMode() != 2 || !BoxOf(d, root->get_transform(), whole))
        return false;
    const float sw = float(OrvexEngine::Screen::get_width()), sh = float(OrvexEngine::Screen::get_height());
    return (whole.x1 - whole.x0) * (whole.y1 - whole.y0) < 0.5f * sw * sh;
}

// The screen span across (x0 to x1) of the face of the button (or the
// dropdown, whose caption is its label) a label sits on. The button is a sliced image whose ends draw the sprite's
// border at one scale (the border at the image's scale, shrunk alike where the two would not fit); the sprite's outline
// (one texel each side), the face's light edge (one more texel on the left: the art's light comes from the upper left)
// and its shadow (one more on the right) are not face. False for a text that is no button's label.
bool FaceOf(const Ref<UIText>& label, float& x0, float& x1)
{
    Ref<OrvexEngine::Transform> parent = label->get_transform()->get_parent();
    if (!parent.get() || (!parent->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>().get() &&
                          !parent->get_gameObject()->GetComponent<OrvexEngine::UI::UIDropdown>().get()))
        return false;
    Ref<UIImage> image = parent->get_gameObject()->GetComponent<UIImage>();
    Ref<OrvexEngine::Sprite> sprite = image.get() ? image->GetActiveSprite() : nullptr;
    Box box;
    if (!sprite.get() || image->GetImageKind() != OrvexEngine::UI::ImageKind::Sliced || !BoxOf(image, parent, box) ||
        !(image->GetPixelsPerUnit() > 0.f))
        return false;
    const OrvexEngine::Vector4 border = sprite->get_border();
    const OrvexEngine::Rect r = image->GetPixelSnappedRect();
    if (!(border.x > 0.f && border.z > 0.f && r.m_Width > 0.f))
        return false;
    // One texel of the ends, in the image's units, then on the screen.
    float texel = 1.f / image->GetPixelsPerUnit();
    if ((border.x + border.z) * texel > r.m_Width)
        texel = r.m_Width / (border.x + border.z);
    const float k = (box.x1 - box.x0) / r.m_Width;
    x0 = box.x0 + 2.f * texel * k, x1 = box.x1 - 2.f * texel * k;
    return x1 > x0;
}

// Whether the image is a framed plate (a sliced image with its sprite,
// drawn), and then its inside on the screen: its box less one texel of the
// frame's outline on each side.
bool FramedInner(const Ref<UIImage>& image, Box& inner)
{
    Ref<OrvexEngine::Sprite> sprite = image.get() ? image->GetActiveSprite() : nullptr;
    if (!image.get() || !image->get_isActiveAndEnabled() || image->GetColor().a < 0.5f || !sprite.get() ||
        image->GetImageKind() != OrvexEngine::UI::ImageKind::Sliced)
        return false;
    Box box;
    const OrvexEngine::Rect r = image->GetPixelSnappedRect();
    if (!BoxOf(image, image->get_transform(), box) || !(image->GetPixelsPerUnit() > 0.f) || !(r.m_Width > 0.f) ||
        !(r.m_Height > 0.f))
        return false;
    // One texel of the frame, in the image's units: the ends draw the
    // sprite's border at the image's scale, shrunk alike where the two would
    // not fit (as a button's face, above).
    const OrvexEngine::Vector4 border = sprite->get_border();
    float tx = 1.f / image->GetPixelsPerUnit(), ty = tx;
    if (border.x + border.z > 0.f && (border.x + border.z) * tx > r.m_Width)
        tx = r.m_Width / (border.x + border.z);
    if (border.y + border.w > 0.f && (border.y + border.w) * ty > r.m_Height)
        ty = r.m_Height / (border.y + border.w);
    const float kx = (box.x1 - box.x0) / r.m_Width, ky = (box.y1 - box.y0) / r.m_Height;
    inner = {box.x0 + tx * kx, box.y0 + ty * ky, box.x1 - tx * kx, box.y1 - ty * ky};
    return inner.x1 > inner.x0 && inner.y1 > inner.y0;
}

// The box a text is drawn in, as the player sees it: the nearest framed
// plate among the text's parents, less one texel of its outline on each
// side, on the screen. False for a text on no such plate.
bool PlateOf(const Ref<UIText>& text, Box& inner, std::string& plate)
{
    for (Ref<OrvexEngine::Transform> p = text->get_transform()->get_parent(); p.get(); p = p->get_parent())
    {
        Ref<UIImage> image = p->get_gameObject()->GetComponent<UIImage>();
        Ref<OrvexEngine::Sprite> sprite = image.get() ? image->GetActiveSprite() : nullptr;
        if (!image.get() || !image->get_isActiveAndEnabled() || image->GetColor().a < 0.5f || !sprite.get() ||
            image->GetImageKind() != OrvexEngine::UI::ImageKind::Sliced)
            continue;
        plate = PathOf(p);
        return FramedInner(image, inner);
    }
    return false;
}

// Where the scene asks an image for a picture: a sliced, tiled or filled
// image draws its sprite's parts, an icon, picture, portrait, badge or
// look's plate is nothing but its sprite, and so is anything small: a plain
// square the size of an icon is an icon that lost its picture.
bool WantsSprite(const Ref<UIImage>& image, const std::string& name)
{
    if (image->GetImageKind() != OrvexEngine::UI::ImageKind::Simple)
        return true;
    if (const OrvexEngine::Rect r = image->GetPixelSnappedRect(); r.m_Width <= 48.f && r.m_Height <= 48.f)
        return true;
    for (const char* word : {"Icon", "Picture", "Portrait", "Badge", "Look", "Sprite"})
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}

// Icons are sprites drawn beside a window's texts, in the windows' sorting
// layer over their canvas: one whose picture lies on a text's laid-out
// letters hides part of what the text says ("icon over"). The letters'
// box, not the text's rectangle, is what the icon must keep clear of: a
// name's rectangle often reaches under the icon that leads it. Texts of a
// window under the icon's own are hidden by it; a window opened over the
// icon's own must cover the icon ("icon over a window").
void IconsOverTexts(std::vector<std::string>& faults)
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (!camera.get() || !camera->get_isActiveAndEnabled())
        return;
    struct Letters
    {
        Box box;
        int32_t layer, order;
        std::string path;
        OrvexEngine::Canvas* canvas;
        int32_t window; // the place of its window among its canvas's children
    };
    // The child of a root canvas an element lies under (its window), by its
    // place among the canvas's children; -1 for the canvas itself.
    auto windowOf = [](Ref<OrvexEngine::Transform> t, OrvexEngine::Canvas* root)
    {
        for (; t.get(); t = t->get_parent())
            if (Ref<OrvexEngine::Transform> up = t->get_parent();
                up.get() && up->get_gameObject().get() == root->get_gameObject().get())
            {
                for (int32_t i = 0; i < up->get_childCount(); ++i)
                    if (up->GetChild(i).get() == t.get())
                        return i;
            }
        return -1;
    };
    std::vector<Letters> letters;
    for (const Ref<UIText>& t : All<UIText>())
    {
        Ref<System::String> text = t->GetText();
        Box box;
        if (System::String::IsNullOrEmpty(text) || t->GetColor().a < 0.01f || !OnScreen(t, &box))
            continue;
        Ref<OrvexEngine::Canvas> canvas = t->GetCanvas();
        Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
        const OrvexEngine::Rect r = t->GetPixelSnappedRect();
        const float ppu = t->GetPixelsPerUnit();
        if (!root.get() || root->get_renderMode() != 2 || !(ppu > 0.f) || !(r.m_Width > 0.f) || !(r.m_Height > 0.f))
            continue;
        auto generator = zaltro::New<OrvexEngine::TextGenerator>(text->get_Length() + 1);
        generator->Populate(text, t->MakeGenerationSettings({r.m_Width, r.m_Height}));
        Ref<System::Collections::Generic::List<OrvexEngine::UIVertex>> verts = generator->get_verts();
        float gx0 = 1e9f, gy0 = 1e9f, gx1 = -1e9f, gy1 = -1e9f;
        for (int32_t v = 0; verts.get() && v + 3 < verts->get_Count(); v += 4)
        {
            const OrvexEngine::Vector3 a = (*verts)[v].position, b = (*verts)[v + 2].position;
            if (std::abs(a.x - b.x) > 0.01f)
                gx0 = std::min({gx0, a.x, b.x}), gx1 = std::max({gx1, a.x, b.x}), gy0 = std::min({gy0, a.y, b.y}),
                gy1 = std::max({gy1, a.y, b.y});
        }
        if (!(gx1 > gx0))
            continue;
        const float kx = (box.x1 - box.x0) / r.m_Width, ky = (box.y1 - box.y0) / r.m_Height;
        const Box glyphs = {box.x0 + (gx0 / ppu - r.m_XMin) * kx, box.y0 + (gy0 / ppu - r.m_YMin) * ky,
                            box.x0 + (gx1 / ppu - r.m_XMin) * kx, box.y0 + (gy1 / ppu - r.m_YMin) * ky};
        // A window that sorts on its own draws by its own layer and order.
        Ref<OrvexEngine::Canvas> sorter = root;
        for (Ref<OrvexEngine::Canvas> c = canvas; c.get() && c.get() != root.get();)
        {
            if (c->get_overrideSorting())
            {
                sorter = c;
                break;
            }
            Ref<OrvexEngine::Transform> up = c->get_transform()->get_parent();
            c = up.get() ? up->get_gameObject()->GetComponentInParent<OrvexEngine::Canvas>() : nullptr;
        }
        letters.push_back({glyphs, OrvexEngine::SortingLayer::GetLayerValueFromID(sorter->get_sortingLayerID()),
                           sorter->get_sortingOrder(), PathOf(t->get_transform()), root.get(),
                           sorter.get() == root.get() ? windowOf(t->get_transform(), root.get()) : -1});
    }
    // The faces of the windows of the screen-wide world canvases (a
    // window's own image, straight under its canvas or on a canvas of its
    // own), by the layer and order they draw at.
    struct Face
    {
        Box box;
        int32_t layer, order;
        std::string path;
        OrvexEngine::Canvas* canvas;
        int32_t window;
    };
    std::vector<Face> windowFaces;
    for (const Ref<UIImage>& image : All<UIImage>())
    {
        Box box;
        if (image->GetColor().a < 0.99f || !OnScreen(image, &box))
            continue;
        Ref<OrvexEngine::Canvas> canvas = image->GetCanvas();
        Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
        Ref<OrvexEngine::Transform> up = image->get_transform()->get_parent();
        if (!root.get() || root->get_renderMode() != 2 || !up.get() ||
            up->get_gameObject().get() != root->get_gameObject().get())
            continue;
        const bool own = canvas.get() != root.get() && canvas->get_overrideSorting();
        Ref<OrvexEngine::Canvas> sorter = own ? canvas : root;
        windowFaces.push_back({box, OrvexEngine::SortingLayer::GetLayerValueFromID(sorter->get_sortingLayerID()),
                               sorter->get_sortingOrder(), PathOf(image->get_transform()), root.get(),
                               windowOf(image->get_transform(), root.get())});
    }
    Ref<zaltro::Array<Ref<Object>>> found =
        Object::FindObjectsOfType(System::Type::GetTypeFromClass(OrvexEngine::SpriteRenderer::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
    {
        Ref<OrvexEngine::SpriteRenderer> icon = zaltro::Cast<OrvexEngine::SpriteRenderer>((*found)[i]);
        if (!icon.get() || !icon->get_gameObject()->get_activeInHierarchy() || icon->get_color().a < 0.5f)
            continue;
        const OrvexEngine::Bounds bounds = icon->get_bounds();
        if (!(bounds.m_Extents.x > 0.f && bounds.m_Extents.y > 0.f))
            continue;
        const OrvexEngine::Vector3 lo = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extents),
                                   hi = camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extents);
        const Box b = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
        const int32_t layer = OrvexEngine::SortingLayer::GetLayerValueFromID(icon->get_sortingLayerID());
        // An icon belongs to the window whose canvas holds it: another
        // window's texts under it lie behind that whole window.
        Ref<OrvexEngine::Canvas> own = icon->get_gameObject()->GetComponentInParent<OrvexEngine::Canvas>();
        Ref<OrvexEngine::Canvas> ownRoot = own.get() ? own->get_rootCanvas() : nullptr;
        const int32_t ownWindow = ownRoot.get() ? windowOf(icon->get_transform(), ownRoot.get()) : -1;
        // A window opened over the icon's own (later on its canvas) covers
        // the icon: the icon must not draw over that window's face.
        for (const Face& f : windowFaces)
        {
            if (!ownRoot.get() || f.canvas != ownRoot.get() || ownWindow < 0 || f.window <= ownWindow)
                continue;
            const float w = std::min(b.x1, f.box.x1) - std::max(b.x0, f.box.x0),
                        h = std::min(b.y1, f.box.y1) - std::max(b.y0, f.box.y0);
            const bool after = layer > f.layer || (layer == f.layer && icon->get_sortingOrder() > f.order);
            if (after && w > 0.5f && h > 0.5f)
            {
                faults.push_back("icon over a window " + PathOf(icon->get_transform()) + " over " + f.path);
                break;
            }
        }
        for (const Letters& l : letters)
        {
            if (ownRoot.get() && ownRoot.get() != l.canvas)
                continue;
            // A window of the same canvas drawn before the icon's lies under
            // the icon's window: its texts there are hidden by that window.
            if (ownWindow >= 0 && l.window >= 0 && l.window < ownWindow)
                continue;
            const float w = std::min(b.x1, l.box.x1) - std::max(b.x0, l.box.x0),
                        h = std::min(b.y1, l.box.y1) - std::max(b.y0, l.box.y0);
            const bool after = layer > l.layer || (layer == l.layer && icon->get_sortingOrder() > l.order);
            // Letters touched at all: a pixel of a picture on a letter's
            // stroke already changes what it reads as.
            if (after && w > 0.5f && h > 2.f)
                faults.push_back("icon over " + l.path + " by " + PathOf(icon->get_transform()));
        }
    }
}
// A battle lane's drawn elements keep apart: its loot icons, its two gauge
// frames and its buttons (the stop button, the banners) each lie in a band
// of their own, so no icon passes under a gauge or a button and no gauge
// lies on a button. The icons of one row may overlap each other (a long
// row closes up).
void LaneElementsApart(std::vector<std::string>& faults)
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (!camera.get() || !camera->get_isActiveAndEnabled())
        return;
    struct Element
    {
        Box box;
        bool loot;
        std::string path;
    };
    auto spriteBox = [&](Ref<OrvexEngine::GameObject> o, Box& b)
    {
        if (!Object::IsAlive(o) || !o->get_activeInHierarchy())
            return false;
        Ref<OrvexEngine::SpriteRenderer> r = o->GetComponent<OrvexEngine::SpriteRenderer>();
        if (!r.get() || r->get_color().a < 0.5f)
            return false;
        const OrvexEngine::Bounds bounds = r->get_bounds();
        if (!(bounds.m_Extents.x > 0.f && bounds.m_Extents.y > 0.f))
            return false;
        const OrvexEngine::Vector3 lo = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extents),
                                   hi = camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extents);
        b = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
        return true;
    };
    for (const Ref<BattleController>& battle : All<BattleController>())
    {
        Ref<BattleSlotPanel> menu = battle->menu;
        const int32_t lane = battle->slotIndex;
        if (!menu.get() || !menu->messageLabels.get() || lane < 0 || lane >= menu->messageLabels->Count())
            continue;
        std::vector<Element> drawn;
        Box b;
        for (int32_t k = 0; battle->lootIcons.get() && k < battle->lootIcons->Count(); ++k)
            if (Ref<OrvexEngine::GameObject> icon = (*battle->lootIcons)[k]; spriteBox(icon, b))
                drawn.push_back({b, true, PathOf(icon->get_transform())});
        for (Ref<BattleSlotPanel::Objects> gauges : {menu->playerGauges, menu->enemyGauges})
            if (gauges.get() && lane < gauges->Count() && Object::IsAlive((*gauges)[lane]))
                if (Ref<OrvexEngine::Transform> frame = (*gauges)[lane]->get_transform()->get_parent();
                    frame.get() && spriteBox(frame->get_gameObject(), b))
                    drawn.push_back({b, false, PathOf(frame)});
        Ref<UIText> message = (*menu->messageLabels)[lane];
        Ref<OrvexEngine::Transform> laneRect = message.get() ? message->get_transform()->get_parent() : nullptr;
        for (const Ref<OrvexEngine::UI::UIButton>& button : All<OrvexEngine::UI::UIButton>())
        {
            Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
            if (!laneRect.get() || !face.get() || !face->get_isActiveAndEnabled() ||
                button->get_transform()->get_parent().get() != laneRect.get() || !OnScreen(face, &b))
                continue;
            drawn.push_back({b, false, PathOf(button->get_transform())});
        }
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t j = i + 1; j < drawn.size(); ++j)
            {
                const Element &x = drawn[i], &y = drawn[j];
                if (x.loot && y.loot)
                    continue;
                const float w = std::min(x.box.x1, y.box.x1) - std::max(x.box.x0, y.box.x0),
                            h = std::min(x.box.y1, y.box.y1) - std::max(x.box.y0, y.box.y0);
                if (w > 1.f && h > 1.f)
                    faults.push_back("crowds its lane " + x.path + " on " + y.path);
            }
    }
}

// The guide's band stands over the windows and the yard: what it lies on is
// hidden from the player, who reads the page to do what lies there. A shown
// bar (a work slot's progress bar, a battle lane's gauge, a menu's progress),
// a shown button, a list's row and a guide marker (it stands on the button
// the page asks for) drawn before the band never lie under it.
void HiddenByTheBand(std::vector<std::string>& faults)
{
    Ref<UIImage> band;
    Box bandBox;
    for (const Ref<GuidePager>& pager : All<GuidePager>())
        if (Ref<UIImage> image = pager->GetComponent<UIImage>();
            image.get() && image->get_isActiveAndEnabled() && image->GetColor().a >= 0.5f && OnScreen(image, &bandBox))
            band = image;
    if (!band.get())
        return;
    const std::vector<int32_t> bandOrder = DrawOrder(band);
    Ref<OrvexEngine::Canvas> bandCanvas = band->GetCanvas();
    Ref<OrvexEngine::Canvas> bandRoot = bandCanvas.get() ? bandCanvas->get_rootCanvas() : nullptr;
    if (!bandRoot.get())
        return;
    const int32_t bandLayer = OrvexEngine::SortingLayer::GetLayerValueFromID(bandRoot->get_sortingLayerID());
    const int32_t bandSorting = bandRoot->get_sortingOrder();
    auto within = [&](Ref<OrvexEngine::Transform> t)
    {
        for (; t.get(); t = t->get_parent())
            if (t.get() == band->get_transform().get())
                return true;
        return false;
    };
    auto hides = [&](const Box& b)
    {
        const float w = std::min(b.x1, bandBox.x1) - std::max(b.x0, bandBox.x0),
                    h = std::min(b.y1, bandBox.y1) - std::max(b.y0, bandBox.y0);
        return w > 2.f && h > 2.f;
    };
    auto fault = [&](const char* what, const Box& b, const std::string& path)
    {
        char size[160];
        std::snprintf(size, sizeof size, "%.0f-%.0f x %.0f-%.0f under %.0f-%.0f x %.0f-%.0f", double(b.x0),
                      double(b.x1), double(b.y0), double(b.y1), double(bandBox.x0), double(bandBox.x1),
                      double(bandBox.y0), double(bandBox.y1));
        faults.push_back(std::string("hidden by the band ") + what + " " + path + ": " + size);
    };
    auto contains = [](const std::string& name, std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](const char* w) { return name.find(w) != std::string::npos; });
    };
    // The world's bars: sprites drawn on a layer (or at an order) under the band's canvas.
    if (Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
        camera.get() && camera->get_isActiveAndEnabled())
    {
        Ref<zaltro::Array<Ref<Object>>> found =
            Object::FindObjectsOfType(System::Type::GetTypeFromClass(OrvexEngine::SpriteRenderer::StaticClass()));
        for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        {
            Ref<OrvexEngine::SpriteRenderer> bar = zaltro::Cast<OrvexEngine::SpriteRenderer>((*found)[i]);
            if (!bar.get() || !bar->get_gameObject()->get_activeInHierarchy() || bar->get_color().a < 0.5f ||
                !contains(zaltro::ToUtf8(bar->get_gameObject()->get_name()), {"Bar", "Gauge"}) ||
                !(std::abs(bar->get_transform()->get_localScale().x) > 0.01f))
                continue;
            const OrvexEngine::Bounds bounds = bar->get_bounds();
            if (!(bounds.m_Extents.x > 0.f && bounds.m_Extents.y > 0.f))
                continue;
            const int32_t layer = OrvexEngine::SortingLayer::GetLayerValueFromID(bar->get_sortingLayerID());
            if (layer > bandLayer || (layer == bandLayer && bar->get_sortingOrder() >= bandSorting))
                continue;
            const OrvexEngine::Vector3 lo = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extents),
                                       hi = camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extents);
            // A bar fills from its left end: the whole of it is where it will be.
            const float scale = std::abs(bar->get_transform()->get_localScale().x);
            const float x0 = std::min(lo.x, hi.x), x1 = x0 + (std::max(lo.x, hi.x) - x0) / std::min(scale, 1.f);
            const Box b = {x0, std::min(lo.y, hi.y), x1, std::max(lo.y, hi.y)};
            if (hides(b))
                fault("bar", b, PathOf(bar->get_transform()));
        }
    }
    // The canvases' bars, buttons, rows and markers drawn before the band,
    // but for those a window drawn over them (an opaque image that holds
    // them whole, before the band) already hides.
    struct Face
    {
        Box box;
        std::vector<int32_t> order;
    };
    std::vector<Face> windows, dimmers;
    const float sw = float(OrvexEngine::Screen::get_width()), sh = float(OrvexEngine::Screen::get_height());
    for (const Ref<UIImage>& image : All<UIImage>())
        if (Box b; !within(image->get_transform()) && OnScreen(image, &b))
        {
            std::vector<int32_t> order = DrawOrder(image);
            if (image->GetColor().a >= 0.99f && order < bandOrder)
                windows.push_back({b, order});
            // A modal's dimmer: what lies under it takes no tap now.
            else if (image->GetColor().a > 0.2f && image->GetColor().a < 0.99f && b.x1 - b.x0 > 0.9f * sw &&
                     b.y1 - b.y0 > 0.9f * sh)
                dimmers.push_back({b, order});
        }
    // A view of sprites drawn over the windows' canvases (the battle view's
    // field) hides them as a window does: by its sorting layer and order.
    if (Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
        camera.get() && camera->get_isActiveAndEnabled())
    {
        Ref<zaltro::Array<Ref<Object>>> found =
            Object::FindObjectsOfType(System::Type::GetTypeFromClass(OrvexEngine::SpriteRenderer::StaticClass()));
        for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        {
            Ref<OrvexEngine::SpriteRenderer> sprite = zaltro::Cast<OrvexEngine::SpriteRenderer>((*found)[i]);
            if (!sprite.get() || !sprite->get_gameObject()->get_activeInHierarchy() || sprite->get_color().a < 0.99f)
                continue;
            const OrvexEngine::Bounds bounds = sprite->get_bounds();
            const OrvexEngine::Vector3 lo = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extents),
                                       hi = camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extents);
            const std::vector<int32_t> order = {
                0, OrvexEngine::SortingLayer::GetLayerValueFromID(sprite->get_sortingLayerID()),
                sprite->get_sortingOrder()};
            if (order < std::vector<int32_t>(bandOrder.begin(), bandOrder.begin() + 3))
                windows.push_back(
                    {{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)}, order});
        }
    }
    for (const Ref<UIImage>& image : All<UIImage>())
    {
        Box b;
        if (image->GetColor().a < 0.5f || within(image->get_transform()) || !OnScreen(image, &b) ||
            !hides(b = Clipped(image, b)))
            continue;
        const std::vector<int32_t> order = DrawOrder(image);
        if (!(order < bandOrder))
            continue;
        const float area = (b.x1 - b.x0) * (b.y1 - b.y0);
        if (std::any_of(dimmers.begin(), dimmers.end(), [&](const Face& d) { return d.order > order; }))
            continue;
        if (std::any_of(windows.begin(), windows.end(),
                        [&](const Face& w)
                        {
                            // A sprite's order is its layer and order alone: it draws after
                            // what sorts below it.
                            const bool after = w.order.size() == 3
                                                   ? w.order > std::vector<int32_t>(order.begin(), order.begin() + 3)
                                                   : w.order > order;
                            return after && (w.box.x1 - w.box.x0) * (w.box.y1 - w.box.y0) >= 4.f * area &&
                                   w.box.x0 <= b.x0 + 1.f && w.box.y0 <= b.y0 + 1.f && w.box.x1 >= b.x1 - 1.f &&
                                   w.box.y1 >= b.y1 - 1.f;
                        }))
            continue;
        const std::string name = zaltro::ToUtf8(image->get_gameObject()->get_name());
        Ref<OrvexEngine::Transform> up = image->get_transform()->get_parent();
        Ref<OrvexEngine::GameObject> list = up.get() ? up->get_gameObject() : nullptr;
        Ref<OrvexEngine::UI::UIRectMask2D> rect =
            list.get() ? list->GetComponent<OrvexEngine::UI::UIRectMask2D>() : nullptr;
        Ref<OrvexEngine::UI::UIMask> mask = list.get() ? list->GetComponent<OrvexEngine::UI::UIMask>() : nullptr;
        const bool row = (rect.get() && rect->get_isActiveAndEnabled()) ||
                         (mask.get() && mask->get_isActiveAndEnabled()) ||
                         (name.find("Row") != std::string::npos && name.size() >= 7 &&
                          name.compare(name.size() - 7, 7, "(Clone)") == 0);
        if (name.rfind("Guide Marker", 0) == 0)
            fault("marker", b, PathOf(image->get_transform()));
        else if (image->GetComponent<OrvexEngine::UI::UIButton>().get())
            fault("button", b, PathOf(image->get_transform()));
        else if (row)
            fault("row", b, PathOf(image->get_transform()));
        else if (contains(name, {"Progress", "Gauge"}))
            fault("bar", b, PathOf(image->get_transform()));
    }
}

// The HUD's speed panel stands over every canvas: where it lies on an
// open window's face (an opaque image many times its size on another
// canvas) or on a battle lane's back, it hides what the window or the lane
// shows there.
void SpeedPanelClear(std::vector<std::string>& faults)
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!Object::IsAlive(ui) || !Object::IsAlive(ui->speedIndicator))
        return;
    Ref<UIImage> panel = ui->speedIndicator->GetComponent<UIImage>();
    Box pb;
    if (!panel.get() || !panel->get_isActiveAndEnabled() || !OnScreen(panel, &pb))
        return;
    const std::vector<int32_t> order = DrawOrder(panel);
    Ref<OrvexEngine::Canvas> canvas = panel->GetCanvas();
    Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
    auto overlaps = [&](const Box& b) {
        return std::min(b.x1, pb.x1) - std::max(b.x0, pb.x0) > 2.f &&
               std::min(b.y1, pb.y1) - std::max(b.y0, pb.y0) > 2.f;
    };
    const std::string path = PathOf(panel->get_transform());
    for (const Ref<UIImage>& image : All<UIImage>())
    {
        Ref<OrvexEngine::Canvas> other = image->GetCanvas();
        Box b;
        if (image->GetColor().a < 0.99f || !other.get() || other->get_rootCanvas().get() == root.get() ||
            !OnScreen(image, &b) || b.Area() < 4.f * pb.Area() || !overlaps(b) || !(DrawOrder(image) < order))
            continue;
        faults.push_back("lies over a window " + path + " over " + PathOf(image->get_transform()));
    }
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (!camera.get() || !camera->get_isActiveAndEnabled())
        return;
    Ref<zaltro::Array<Ref<Object>>> found =
        Object::FindObjectsOfType(System::Type::GetTypeFromClass(OrvexEngine::SpriteRenderer::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
    {
        Ref<OrvexEngine::SpriteRenderer> lane = zaltro::Cast<OrvexEngine::SpriteRenderer>((*found)[i]);
        if (!lane.get() || !lane->get_gameObject()->get_activeInHierarchy() || lane->get_color().a < 0.5f ||
            zaltro::ToUtf8(lane->get_gameObject()->get_name()).rfind("Battle Lane Back", 0) != 0)
            continue;
        const OrvexEngine::Bounds bounds = lane->get_bounds();
        const OrvexEngine::Vector3 lo = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extents),
                                   hi = camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extents);
        if (overlaps({std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)}))
            faults.push_back("lies over a window " + path + " over " + PathOf(lane->get_transform()));
    }
}

// The bar's fold arrow folds the yard's menu bar: with the battle view
// open the bar lies under the view, and the arrow drawn over the view's
// margin (and over its result panel's dim) points at nothing there.
void FoldArrowClear(std::vector<std::string>& faults)
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!GameState::battleMode || !Object::IsAlive(ui) || !Object::IsAlive(ui->collapseButtonImage))
        return;
    Ref<UIImage> arrow = ui->collapseButtonImage;
    Box b;
    if (arrow->get_isActiveAndEnabled() && arrow->GetColor().a > 0.01f && OnScreen(arrow, &b))
        faults.push_back("over the battle view " + PathOf(arrow->get_transform()));
}

// The check's own screen, laid over whatever is shown (the key "f8"): a
// column of framed plates built from copies of the screen's own framed
// image, text and button (their scripts taken off, so only what is set here
// shows; a plate's copy holds nothing and takes no press),
// each a case of the layout rules above. Every element's name begins with
// "Check Fixture".
// - Edge: a text whose rectangle starts left of its plate's outline (its
//   letters touch the plate's edge, though its rectangle holds them).
// - Clear: the same text kept well inside its plate.
// - Offer: a right-aligned text whose letters end on the edge of the button
//   beside it; Apart: the same with a gap.
// - Words: two texts whose letters run into each other.
// - List: a masked list whose first row reaches below its plate (and its
//   list's edge): it crosses the plate's outline; its second lies inside.
// - Rows: rows made from a prefab in a list with no mask, one below its
//   plate, one below the screen; and one reaching out of a masked view,
//   its part past the view hidden by a plate drawn after it.
void LayOutFixture()
{
    Ref<UIImage> plateSource;
    Ref<UIText> textSource;
    Ref<OrvexEngine::UI::UIButton> buttonSource;
    for (const Ref<UIImage>& image : All<UIImage>())
        if (Box inner; FramedInner(image, inner) && !plateSource.get())
            plateSource = image;
    for (const Ref<UIText>& t : All<UIText>())
        if (Ref<OrvexEngine::Transform> up = t->get_transform()->get_parent();
            !textSource.get() && t->get_transform()->get_childCount() == 0 && up.get() &&
            !up->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>().get())
            textSource = t;
    for (const Ref<OrvexEngine::UI::UIButton>& b : All<OrvexEngine::UI::UIButton>())
        if (Ref<UIImage> face = b->GetComponent<UIImage>();
            !buttonSource.get() && face.get() && b->get_transform()->get_childCount() == 1 &&
            b->get_transform()->GetChild(0)->get_gameObject()->GetComponent<UIText>().get())
            buttonSource = b;
    if (!plateSource.get() || !textSource.get() || !buttonSource.get() || !plateSource->GetCanvas().get())
    {
        std::printf("check fixture: no%s%s%s to copy\n", plateSource.get() ? "" : " plate",
                    textSource.get() ? "" : " text", buttonSource.get() ? "" : " button");
        return;
    }
    Ref<OrvexEngine::Transform> canvas = plateSource->GetCanvas()->get_rootCanvas()->get_transform();
    // A copy with only its drawing (and a button's press) left.
    auto copy = [](Ref<OrvexEngine::GameObject> source, Ref<OrvexEngine::Transform> parent, const char* name)
    {
        Ref<OrvexEngine::GameObject> go = OrvexEngine::Instantiate(source);
        go->set_name(System::String::FromUtf8(name));
        go->get_transform()->SetParent(parent, false);
        Ref<zaltro::Array<Ref<OrvexEngine::Behaviour>>> parts =
            go->GetComponentsInChildren<OrvexEngine::Behaviour>(true);
        for (int32_t i = 0; parts.get() && i < parts->get_Length(); ++i)
            if (Ref<OrvexEngine::Behaviour> part = (*parts)[i];
                !zaltro::IsInst<OrvexEngine::UI::UIDrawable>(part).get() &&
                !zaltro::IsInst<OrvexEngine::UI::UIButton>(part).get())
                Object::DestroyImmediate(part);
        go->SetActive(true);
        return go;
    };
    auto place = [](Ref<OrvexEngine::GameObject> go, OrvexEngine::Vector2 anchor, OrvexEngine::Vector2 at,
                    OrvexEngine::Vector2 size)
    {
        Ref<OrvexEngine::RectTransform> rt = zaltro::Cast<OrvexEngine::RectTransform>(go->get_transform());
        rt->set_anchorMin(anchor), rt->set_anchorMax(anchor), rt->set_pivot(anchor);
        rt->set_anchoredPosition(at), rt->set_sizeDelta(size);
    };
    // A copy of the plate without what it holds.
    auto bare = [&](Ref<OrvexEngine::Transform> parent, const char* name)
    {
        Ref<OrvexEngine::GameObject> go = copy(plateSource->get_gameObject(), parent, name);
        for (int32_t c = go->get_transform()->get_childCount() - 1; c >= 0; --c)
            Object::DestroyImmediate(go->get_transform()->GetChild(c)->get_gameObject());
        if (Ref<OrvexEngine::UI::UIButton> press = go->GetComponent<OrvexEngine::UI::UIButton>(); press.get())
            Object::DestroyImmediate(press);
        return go;
    };
    auto plate = [&](const char* name, float y, float height)
    {
        Ref<OrvexEngine::GameObject> go = bare(canvas, name);
        place(go, {0.5f, 0.5f}, {0.f, y}, {360.f, height});
        return go->get_transform();
    };
    auto text = [&](const char* name, Ref<OrvexEngine::Transform> parent, float x, float y, float w, int32_t align,
                    const char* words)
    {
        Ref<OrvexEngine::GameObject> go = copy(textSource->get_gameObject(), parent, name);
        place(go, {0.f, 0.f}, {x, y}, {w, 40.f});
        Ref<UIText> t = go->GetComponent<UIText>();
        t->SetFontSize(16), t->SetBestFit(false), t->SetRichText(false), t->SetAlignment(align);
        t->SetHorizontalOverflow(0), t->SetVerticalOverflow(0);
        t->SetText(System::String::FromUtf8(words));
        return go;
    };
    auto button = [&](const char* name, Ref<OrvexEngine::Transform> parent, float x, const char* words)
    {
        Ref<OrvexEngine::GameObject> go = copy(buttonSource->get_gameObject(), parent, name);
        place(go, {0.f, 0.f}, {x, 8.f}, {100.f, 40.f});
        Ref<OrvexEngine::GameObject> label = go->get_transform()->GetChild(0)->get_gameObject();
        place(label, {0.f, 0.f}, {0.f, 0.f}, {100.f, 40.f});
        Ref<UIText> t = label->GetComponent<UIText>();
        t->SetFontSize(16), t->SetBestFit(false), t->SetRichText(false), t->SetAlignment(4);
        t->SetText(System::String::FromUtf8(words));
        return t;
    };
    const int32_t left = 3, right = 5; // aligned middle left, middle right
    text("Check Fixture Edge Text", plate("Check Fixture Edge Plate", 200.f, 56.f), -4.f, 8.f, 200.f, left,
         "Edge words");
    text("Check Fixture Clear Text", plate("Check Fixture Clear Plate", 135.f, 56.f), 60.f, 8.f, 200.f, left,
         "Clear words");
    Ref<OrvexEngine::Transform> offer = plate("Check Fixture Offer Plate", 70.f, 56.f);
    text("Check Fixture Offer Text", offer, 8.f, 8.f, 192.f, right, "Next offer in 16:26");
    button("Check Fixture Offer Button", offer, 200.f, "Where?");
    Ref<OrvexEngine::Transform> apart = plate("Check Fixture Apart Plate", 5.f, 56.f);
    text("Check Fixture Apart Text", apart, 8.f, 8.f, 192.f, right, "Next offer in 16:26");
    button("Check Fixture Apart Button", apart, 224.f, "Where?");
    Ref<OrvexEngine::Transform> words = plate("Check Fixture Words Plate", -60.f, 56.f);
    text("Check Fixture Words Left", words, 8.f, 8.f, 170.f, right, "Left words");
    text("Check Fixture Words Right", words, 172.f, 8.f, 170.f, left, "right words");
    Ref<OrvexEngine::Transform> list = plate("Check Fixture List Plate", -170.f, 100.f);
    Ref<OrvexEngine::GameObject> rows = text("Check Fixture List", list, 8.f, -6.f, 344.f, left, "");
    place(rows, {0.f, 0.f}, {8.f, -6.f}, {344.f, 98.f});
    rows->AddComponent<OrvexEngine::UI::UIRectMask2D>();
    place(bare(rows->get_transform(), "Check Fixture List Row 1"), {0.f, 0.f}, {40.f, -10.f}, {240.f, 40.f});
    place(bare(rows->get_transform(), "Check Fixture List Row 2"), {0.f, 0.f}, {40.f, 46.f}, {240.f, 40.f});
    // Rows made from a list's prefab: one hangs below its plate from a list
    // with no mask (it crosses the plate), one lies far below the screen
    // (it leaves the screen too), and one reaches below the plate from a
    // masked view, a plate drawn after it hiding what lies past the view
    // (seen inside: no fault).
    Ref<OrvexEngine::Transform> made = plate("Check Fixture Rows Plate", -280.f, 100.f);
    Ref<OrvexEngine::GameObject> loose = text("Check Fixture Loose List", made, 8.f, 8.f, 160.f, left, "");
    place(loose, {0.f, 0.f}, {8.f, 8.f}, {160.f, 84.f});
    place(bare(loose->get_transform(), "Check Fixture Loose Row(Clone)"), {0.f, 0.f}, {5.f, -30.f}, {150.f, 40.f});
    place(bare(loose->get_transform(), "Check Fixture Low Row(Clone)"), {0.f, 0.f}, {5.f, -68.f}, {150.f, 40.f});
    Ref<OrvexEngine::GameObject> view = text("Check Fixture View", made, 180.f, 40.f, 120.f, left, "");
    place(view, {0.f, 0.f}, {180.f, 40.f}, {120.f, 52.f});
    view->AddComponent<OrvexEngine::UI::UIRectMask2D>();
    place(bare(view->get_transform(), "Check Fixture Cut Row(Clone)"), {0.f, 0.f}, {5.f, -40.f}, {100.f, 50.f});
    place(bare(made, "Check Fixture Cover"), {0.f, 0.f}, {175.f, -2.f}, {130.f, 44.f});
    // Two labels best fit may take from 30 down to 8: a long word shrunk
    // far on its face, and a short one at its largest.
    Ref<OrvexEngine::Transform> fits = plate("Check Fixture Fit Plate", 265.f, 56.f);
    for (auto [name, x, words] : {std::tuple{"Check Fixture Squeezed Button", 8.f, "Reconfiguration"},
                                  std::tuple{"Check Fixture Roomy Button", 200.f, "Go"}})
    {
        Ref<UIText> label = button(name, fits, x, words);
        label->SetBestFitMinSize(8), label->SetBestFitMaxSize(30), label->SetBestFit(true);
    }
    // Two texts of a size of their own: type set small, and type set large.
    Ref<OrvexEngine::Transform> type = plate("Check Fixture Type Plate", -250.f, 56.f);
    for (auto [name, x, points, words] : {std::tuple{"Check Fixture Small Type", 8.f, 8, "Small words"},
                                          std::tuple{"Check Fixture Large Type", 180.f, 20, "Large words"}})
        text(name, type, x, 8.f, 170.f, left, words)->GetComponent<UIText>()->SetFontSize(points);
    // Two texts of 24 points: one in a box too short for its line, which
    // the layout drops, and one in a box its line fits.
    Ref<OrvexEngine::Transform> room = plate("Check Fixture Room Plate", -315.f, 56.f);
    for (auto [name, x, height, words] : {std::tuple{"Check Fixture Cramped Type", 8.f, 12.f, "Cramped"},
                                          std::tuple{"Check Fixture Roomy Type", 180.f, 40.f, "Roomy"}})
    {
        Ref<OrvexEngine::GameObject> go = text(name, room, x, 8.f, 170.f, left, words);
        place(go, {0.f, 0.f}, {x, 8.f}, {170.f, height});
        go->GetComponent<UIText>()->SetFontSize(24);
    }
    // Two texts with a line break of their own, on a plate at the left: one
    // whose first line wraps its last word onto a line of its own before
    // the break, and one whose first line fits before it.
    Ref<OrvexEngine::Transform> breaks = plate("Check Fixture Break Plate", 140.f, 100.f);
    place(breaks->get_gameObject(), {0.5f, 0.5f}, {-430.f, 140.f}, {360.f, 100.f});
    for (auto [name, x, words] : {std::tuple{"Check Fixture Stranded Break", 8.f, "Crafts and friends,\nand more"},
                                  std::tuple{"Check Fixture Kept Break", 180.f, "Crafts,\nand more"}})
    {
        Ref<OrvexEngine::GameObject> go = text(name, breaks, x, 8.f, 120.f, left, words);
        place(go, {0.f, 0.f}, {x, 8.f}, {120.f, 84.f});
    }
    // Two result words of 20 points in a colour's copy two points off: one
    // as a shadow, which reads as the word twice, and one as an outline.
    Ref<OrvexEngine::Transform> copies = plate("Check Fixture Copy Plate", 140.f, 40.f);
    place(copies->get_gameObject(), {0.5f, 0.5f}, {430.f, 140.f}, {360.f, 40.f});
    for (auto [name, x, ring] : {std::tuple{"Check Fixture Shadowed Word", 8.f, false},
                                 std::tuple{"Check Fixture Outlined Word", 180.f, true}})
    {
        Ref<OrvexEngine::GameObject> go = text(name, copies, x, 4.f, 170.f, left, "Defeated...");
        go->GetComponent<UIText>()->SetFontSize(20);
        Ref<OrvexEngine::UI::UIShadow> shadow =
            ring ? go->AddComponent<OrvexEngine::UI::UIOutline>() : go->AddComponent<OrvexEngine::UI::UIShadow>();
        shadow->SetShadowColor(OrvexEngine::Color{1.f, 0.f, 0.f, 1.f});
        shadow->SetShadowOffset(OrvexEngine::Vector2{2.f, 2.f});
    }
    // Two names of three lines' words at 16 points, at the left: one in a
    // box of two lines, which drops the third line's words, and one in a
    // box with room for all three.
    Ref<OrvexEngine::Transform> names = plate("Check Fixture Cut Plate", 0.f, 100.f);
    place(names->get_gameObject(), {0.5f, 0.5f}, {-430.f, -40.f}, {360.f, 100.f});
    for (auto [name, x, height] :
         {std::tuple{"Check Fixture Cut Name", 8.f, 38.f}, std::tuple{"Check Fixture Whole Name", 180.f, 84.f}})
    {
        Ref<OrvexEngine::GameObject> go = text(name, names, x, 8.f, 120.f, left, "Old worn grand iron blade");
        place(go, {0.f, 0.f}, {x, 8.f}, {120.f, height});
        go->GetComponent<UIText>()->SetFontSize(16);
    }
    std::printf("check fixture: laid out on %s\n", PathOf(canvas).c_str());
}
} // namespace

// What in TEXT a reader of LANGUAGE (1 French, 3 Spanish) reads as
// punctuation of another language, or nothing (a text of marks alone has
// no sentence to punctuate): in French a ? ! ; or : with
// no no-break space before it (but a colon between two digits, a time); in
// Spanish a ? or ! that no ¿ or ¡ opened since the last one closed.
static std::string PunctuationForeignTo(std::u16string_view text, int32_t language)
{
    // A mark alone (a help button's "?") is a sign, not a sentence.
    if (std::none_of(text.begin(), text.end(),
                     [](char16_t c) { return c >= 0x80 ? c < 0x2000 : std::isalnum(int(c)) != 0; }))
        return "";
    if (language == 1)
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char16_t c = text[i];
            if (c != u'?' && c != u'!' && c != u';' && c != u':')
                continue;
            auto digit = [](char16_t d) { return d >= u'0' && d <= u'9'; };
            if (c == u':' && i > 0 && i + 1 < text.size() && digit(text[i - 1]) && digit(text[i + 1]))
                continue;
            if (i > 0 && (text[i - 1] == 0x00a0 || text[i - 1] == 0x202f || text[i - 1] == c ||
                          (text[i - 1] == u'?' || text[i - 1] == u'!')))
                continue;
            return std::string("no no-break space before ") + char(c);
        }
    if (language == 3)
    {
        bool question = false, exclamation = false;
        for (const char16_t c : text)
            if (c == 0x00bf)
                question = true;
            else if (c == 0x00a1)
                exclamation = true;
            else if (c == u'?' && !std::exchange(question, false))
                return "? with no ¿ before it";
            else if (c == u'!' && !std::exchange(exclamation, false))
                return "! with no ¡ before it";
    }
    return "";
}

// The letters and digits of a line (what lies between < and > aside, a tag
// the typing prints nothing of; marks and spaces aside).
static size_t Letters(std::u16string_view s)
{
    size_t n = 0;
    bool tag = false;
    for (const char16_t c : s)
        if (c == u'<')
            tag = true;
        else if (c == u'>')
            tag = false;
        else if (!tag && (c > 0x7f || (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z')))
            ++n;
    return n;
}

bool StillTyping(const Ref<OrvexEngine::GameObject>& balloon, const Ref<System::String>& line)
{
    if (!Object::IsAlive(balloon) || !line.get())
        return false;
    Ref<UIText> label = balloon->GetComponentInChildren<UIText>();
    Ref<System::String> shown = label.get() ? label->GetText() : Ref<System::String>();
    return shown.get() && Letters(shown->View()) < Letters(line->View());
}

void ScreenCheck::Awake()
{
    Object::DontDestroyOnLoad(get_gameObject());
}

void ScreenCheck::LateUpdate()
{
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("f8")))
        LayOutFixture();
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("f9")))
        Report();
}

void ScreenCheck::Report()
{
    ++reports;
    std::vector<std::string> faults;
    int32_t texts = 0, images = 0;
    // Half-clear images over the whole screen (a modal's dimmer): what
    // draws under them is not there to be read.
    std::vector<std::vector<int32_t>> dimmers;
    // The texts on the screen, for the images that draw over them.
    struct Shown
    {
        Box box;
        std::vector<int32_t> order;
        std::string path;
        OrvexEngine::Color tint;
        bool dimmed;
        std::vector<OrvexEngine::Color> inks; // the colours its markup gives parts of it
        bool yard;                            // on a small canvas that follows the yard
    };
    std::vector<Shown> shownTexts;
    // The letters of each text read on the screen, with the element that
    // stands for it among its neighbours (the text, or the button it
    // labels) and their parent.
    struct Lettered
    {
        Box box;
        OrvexEngine::Transform* self;
        OrvexEngine::Transform* holder;
        std::string path, shown;
    };
    std::vector<Lettered> lettersShown;
    const float sw = float(OrvexEngine::Screen::get_width()), sh = float(OrvexEngine::Screen::get_height());
    for (const Ref<UIImage>& image : All<UIImage>())
        if (Box b; image->GetColor().a > 0.2f && image->GetColor().a < 0.99f && OnScreen(image, &b) &&
                   b.x1 - b.x0 > 0.9f * sw && b.y1 - b.y0 > 0.9f * sh)
            dimmers.push_back(DrawOrder(image));
    for (const Ref<UIText>& t : All<UIText>())
    {
        Ref<System::String> text = t->GetText();
        Box box;
        if (t->GetColor().a < 0.01f || !OnScreen(t, &box))
            continue;
        // A button's own label left empty: the button says nothing.
        if (System::String::IsNullOrEmpty(text))
        {
            Ref<OrvexEngine::Transform> parent = t->get_transform()->get_parent();
            if (parent.get() && parent->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>().get() &&
                parent->get_childCount() == 1)
                faults.push_back("no label " + PathOf(t->get_transform()));
            continue;
        }
        ++texts;
        const std::string path = PathOf(t->get_transform());
        const OrvexEngine::Color tint = t->GetColor();
        const std::vector<int32_t> order = DrawOrder(t);
        // Under a dimmer, or the label of a button that cannot be pressed
        // now (shown faded on purpose): not there to be read.
        bool dimmed = std::any_of(dimmers.begin(), dimmers.end(), [&](const auto& d) { return d > order; });
        for (Ref<OrvexEngine::Transform> p = t->get_transform()->get_parent(); p.get() && !dimmed; p = p->get_parent())
            if (Ref<OrvexEngine::UI::UIButton> b = p->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>();
                b.get() && !b->GetInteractable())
                dimmed = true;
        shownTexts.push_back(
            {box, order, path, tint, dimmed, MarkupInks(text->View(), t->GetRichText()), FollowsTheYard(t)});
        const std::u16string visible = Visible(text->View(), t->GetRichText());
        const std::string shown = Utf8(visible);
        // Marks of names and grades, and tags, never reach the reader as characters.
        for (char16_t c : visible)
            if (c == u'<' || c == u'>' || c == u'[' || c == u']' || c == u'*')
            {
                faults.push_back("markup " + path + ": " + shown);
                break;
            }
        // A French reader expects a no-break space before ? ! ; and : (a
        // colon between digits is a time), a Spanish reader a question or
        // an exclamation opened by its inverted mark.
        if (const std::string wrong = PunctuationForeignTo(visible, GameState::languageIndex); !wrong.empty())
            faults.push_back("punctuation " + path + ": " + wrong + ": " + shown);
        // The game's stand-in for a text it could not find.
        if (shown == "...")
            faults.push_back("text id " + path + ": " + shown);
        if (Ref<OrvexEngine::Font> font = t->GetFont(); font.get())
            for (char16_t c : visible)
                if (c >= 0x20 && !font->HasCharacter(c))
                {
                    char code[16];
                    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
                    faults.push_back(std::string("glyph ") + path + ": " + code + " in " + shown);
                    break;
                }
        // A shadow in a colour of its own (not a shade of black) that stands
        // a letter's stroke or more off the letters (a tenth of the type's
        // size) reads as a second copy of the word beside the first: the
        // word is "drawn twice". An outline's copies ring the letters and
        // read as one word.
        if (Ref<OrvexEngine::UI::UIShadow> shadow = t->GetComponent<OrvexEngine::UI::UIShadow>();
            shadow.get() && shadow->get_isActiveAndEnabled() &&
            !zaltro::IsInst<OrvexEngine::UI::UIOutline>(shadow).get())
        {
            const OrvexEngine::Color c = shadow->GetShadowColor();
            const OrvexEngine::Vector2 d = shadow->GetShadowOffset();
            const float off = std::max(std::abs(d.x), std::abs(d.y));
            if (c.a >= 0.5f && std::max({c.r, c.g, c.b}) >= 0.5f && off >= 0.1f * float(t->GetFontSize()))
            {
                char at[64];
                std::snprintf(at, sizeof at, "%.1f, %.1f off", double(d.x), double(d.y));
                faults.push_back("drawn twice " + path + ": " + at + ": " + shown);
            }
        }
        // The lines as laid out at the rectangle's width (at the smallest size
        // best fit may shrink to), against the rectangle.
        const OrvexEngine::Rect r = t->GetPixelSnappedRect();
        const float ppu = t->GetPixelsPerUnit();
        if (!(ppu > 0.f))
            continue;
        auto generator = zaltro::New<OrvexEngine::TextGenerator>(text->get_Length() + 1);
        auto settings = [&](OrvexEngine::Vector2 extents)
        {
            OrvexEngine::TextGenerationSettings s = t->MakeGenerationSettings(extents);
            if (s.resizeTextForBestFit)
                s.fontSize = s.resizeTextMinSize, s.resizeTextForBestFit = false;
            return s;
        };
        const OrvexEngine::TextGenerationSettings wide = settings({0, 0});
        const float slack = 0.2f * float(wide.fontSize) + 1.f;
        char size[128];
        std::string platePath;
        if (t->GetHorizontalOverflow() == 1)
        {
            const float w = generator->GetPreferredWidth(text, wide) / ppu;
            if (w > r.m_Width + 1.f)
            {
                std::snprintf(size, sizeof size, "%.0f wide in %.0f", double(w), double(r.m_Width));
                faults.push_back("overflow " + path + ": " + size + ": " + shown);
            }
        }
        const float h = generator->GetPreferredHeight(text, settings({r.m_Width, 0})) / ppu;
        std::printf("screen %d text %s: rect %.0f x %.0f, lines %.0f tall, ppu %.2f, size %d, canvas %d: %s\n", reports,
                    path.c_str(), double(r.m_Width), double(r.m_Height), double(h), double(ppu), wide.fontSize,
                    t->GetCanvas()->get_rootCanvas()->get_renderMode(), shown.c_str());
        if (h > r.m_Height + slack)
        {
            std::snprintf(size, sizeof size, "%.0f tall in %.0f", double(h), double(r.m_Height));
            faults.push_back("overflow " + path + ": " + size + ": " + shown);
        }
        // Where the letters as laid out lie on the screen (from the
        // generator's pixels about the pivot).
        Box glyphs{};
        bool lettered = false;
        {
            generator->Populate(text, t->MakeGenerationSettings({r.m_Width, r.m_Height}));
            Ref<System::Collections::Generic::List<OrvexEngine::UIVertex>> verts = generator->get_verts();
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f, tallest = 0.f;
            int32_t quads = 0;
            for (int32_t v = 0; verts.get() && v + 3 < verts->get_Count(); v += 4)
            {
                const OrvexEngine::Vector3 a = (*verts)[v].position, b = (*verts)[v + 2].position;
                if (std::abs(a.x - b.x) > 0.01f && std::abs(a.y - b.y) > 0.01f)
                {
                    ++quads;
                    x0 = std::min(x0, std::min(a.x, b.x)), x1 = std::max(x1, std::max(a.x, b.x));
                    y0 = std::min(y0, std::min(a.y, b.y)), y1 = std::max(y1, std::max(a.y, b.y));
                    tallest = std::max(tallest, std::abs(a.y - b.y));
                }
            }
            const float kx = r.m_Width > 0.f ? (box.x1 - box.x0) / r.m_Width : 0.f;
            const float ky = r.m_Height > 0.f ? (box.y1 - box.y0) / r.m_Height : 0.f;
            // Every text is read by its tallest letter as drawn (on the
            // smallest window the game is played in): type set too small
            // reads no better than type best fit shrank to keep a long word
            // on its face. A shrunk text is named against the same letters
            // at the largest size it asks for.
            const bool underDimmer =
                std::any_of(dimmers.begin(), dimmers.end(), [&](const auto& d) { return d > order; });
            const float view = kViewWidth / sw, drawn = tallest / ppu * ky * view;
            // (A text of marks alone, a dash, dots or stars, has no letters
            // to read.)
            const bool letters = std::any_of(visible.begin(), visible.end(),
                                             [](char16_t c)
                                             {
                                                 return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                                                        (c >= u'a' && c <= u'z') ||
                                                        (c >= 0x00c0 && !(c >= 0x2000 && c < 0x2c00));
                                             });
            // A text with something to show whose layout in its own box
            // draws no glyph at all: its one line is taller than the box
            // and is dropped, so the player sees an empty face.
            const bool marks = std::any_of(visible.begin(), visible.end(), [](char16_t c) { return c > u' '; });
            // A text whose box drops the lines past its foot shows the start
            // of its words and silently loses the rest (a piece's name
            // "★★★ Ember-touched" with its kind cut away): every letter of
            // the text is drawn, or the box is too small for it.
            const int32_t inked = int32_t(
                std::count_if(visible.begin(), visible.end(), [](char16_t c) { return c > u' ' && c != 0x00a0; }));
            if (x1 > x0 && quads < inked)
            {
                std::snprintf(size, sizeof size, "%d of %d letters drawn in %.0f x %.0f", quads, inked,
                              double(r.m_Width), double(r.m_Height));
                faults.push_back("cut short " + path + ": " + size + ": " + shown);
            }
            if (!(x1 > x0) && marks)
            {
                std::snprintf(size, sizeof size, "%.0f x %.0f at %d pt", double(r.m_Width), double(r.m_Height),
                              t->GetFontSize());
                faults.push_back("not drawn " + path + ": " + size + ": " + shown);
            }
            if (x1 > x0 && letters && !underDimmer && drawn + 0.25f < std::max(kReadableLetters, kReadableType))
            {
                float full = drawn;
                if (OrvexEngine::TextGenerationSettings largest = t->MakeGenerationSettings({r.m_Width, r.m_Height});
                    largest.resizeTextForBestFit)
                {
                    largest.fontSize = largest.resizeTextMaxSize, largest.resizeTextForBestFit = false;
                    generator->Populate(text, largest);
                    Ref<System::Collections::Generic::List<OrvexEngine::UIVertex>> big = generator->get_verts();
                    float most = 0.f;
                    for (int32_t v = 0; big.get() && v + 3 < big->get_Count(); v += 4)
                        most = std::max(most, std::abs((*big)[v].position.y - (*big)[v + 2].position.y));
                    full = most / ppu * ky * view;
                }
                if (drawn + 0.25f < full && drawn + 0.25f < kReadableLetters)
                {
                    std::snprintf(size, sizeof size, "letters %.1f tall (%.1f at its largest) at %.0f wide",
                                  double(drawn), double(full), double(kViewWidth));
                    faults.push_back("shrunk past reading " + path + ": " + size + ": " + shown);
                }
                else if (drawn + 0.25f < kReadableType)
                {
                    std::snprintf(size, sizeof size, "letters %.1f tall at %.0f wide", double(drawn),
                                  double(kViewWidth));
                    faults.push_back("too small to read " + path + ": " + size + ": " + shown);
                }
            }
            glyphs = {box.x0 + (x0 / ppu - r.m_XMin) * kx, box.y0 + (y0 / ppu - r.m_YMin) * ky,
                      box.x0 + (x1 / ppu - r.m_XMin) * kx, box.y0 + (y1 / ppu - r.m_YMin) * ky};
            lettered = x1 > x0;
        }
        if (lettered)
        {
            // A button's label stands for its button among the others.
            Ref<OrvexEngine::Transform> self = t->get_transform(), holder = self->get_parent();
            if (holder.get() && holder->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>().get())
                self = holder, holder = holder->get_parent();
            lettersShown.push_back({glyphs, self.get(), holder.get(), path, shown});
        }
        // The letters as laid out keep clear of the edges of the plate the
        // text is drawn on: a glyph that touches or crosses its outline runs
        // out of its box, however little. (A button's label keeps to its
        // face, below.)
        if (float f0 = 0, f1 = 0; lettered && !FaceOf(t, f0, f1))
            if (Box inner; PlateOf(t, inner, platePath) && (glyphs.x0 <= inner.x0 || glyphs.y0 <= inner.y0 ||
                                                            glyphs.x1 >= inner.x1 || glyphs.y1 >= inner.y1))
            {
                std::snprintf(size, sizeof size, "letters %.0f-%.0f x %.0f-%.0f in %.0f-%.0f x %.0f-%.0f",
                              double(glyphs.x0), double(glyphs.x1), double(glyphs.y0), double(glyphs.y1),
                              double(inner.x0), double(inner.x1), double(inner.y0), double(inner.y1));
                faults.push_back("touches its box " + path + " on " + platePath + ": " + size + ": " + shown);
            }
        // A text that wraps breaks its lines between words: a word cut in
        // two across lines reads as two.
        if (t->GetHorizontalOverflow() == 0 &&
            !(t->GetRichText() && text->View().find(u'<') != std::u16string_view::npos))
        {
            generator->Populate(text, t->MakeGenerationSettings({r.m_Width, r.m_Height}));
            auto lines = zaltro::New<System::Collections::Generic::List<OrvexEngine::UILineInfo>>();
            generator->GetLines(lines);
            const std::u16string_view all = text->View();
            auto between = [](char16_t c)
            { return c == u' ' || c == u'\n' || c == u'-' || c == 0x00a0 || c == 0x2009; };
            for (int32_t i = 1; i < lines->get_Count(); ++i)
                if (const int32_t at = (*lines)[i].startCharIdx;
                    at > 0 && size_t(at) < all.size() && !between(all[size_t(at) - 1]) && !between(all[size_t(at)]))
                {
                    faults.push_back("word broken " + path + ": " + shown);
                    break;
                }
            // A line the wrap began that holds one word and ends at a line
            // break the text asks for: the break was set for a line that
            // fitted, and the word it strands reads as a line of its own
            // ("Freundschaft," between two lines of a sentence).
            for (int32_t i = 1; i + 1 < lines->get_Count(); ++i)
            {
                const size_t at = size_t((*lines)[i].startCharIdx), end = size_t((*lines)[i + 1].startCharIdx);
                if (at == 0 || end <= at || end > all.size() || all[at - 1] == u'\n' || all[end - 1] != u'\n')
                    continue;
                const std::u16string_view line = all.substr(at, end - 1 - at);
                if (!line.empty() && line.find(u' ') == std::u16string_view::npos)
                {
                    faults.push_back("word left alone " + path + ": " + shown);
                    break;
                }
            }
        }
        // A button's label as laid out (at the size best fit chose) keeps
        // across inside the button's face: the sliced frame's ends and its
        // shadow are not face.
        if (float face0 = 0, face1 = 0; FaceOf(t, face0, face1))
        {
            generator->Populate(text, t->MakeGenerationSettings({r.m_Width, r.m_Height}));
            Ref<System::Collections::Generic::List<OrvexEngine::UIVertex>> verts = generator->get_verts();
            float g0 = 1e9f, g1 = -1e9f, h0 = 1e9f, h1 = -1e9f;
            for (int32_t v = 0; verts.get() && v + 3 < verts->get_Count(); v += 4)
            {
                const float a = (*verts)[v].position.x, b = (*verts)[v + 2].position.x;
                if (std::abs(a - b) > 0.01f)
                    g0 = std::min(g0, std::min(a, b)), g1 = std::max(g1, std::max(a, b)),
                    h0 = std::min({h0, (*verts)[v].position.y, (*verts)[v + 2].position.y}),
                    h1 = std::max({h1, (*verts)[v].position.y, (*verts)[v + 2].position.y});
            }
            // From the label's local units (its rectangle about its pivot) to the screen.
            const float k = r.m_Width > 0.f ? (box.x1 - box.x0) / r.m_Width : 0.f;
            const float s0 = box.x0 + (g0 / ppu - r.m_XMin) * k, s1 = box.x0 + (g1 / ppu - r.m_XMin) * k;
            if (g1 > g0 && (s0 < face0 - 1.f || s1 > face1 + 1.f))
            {
                std::snprintf(size, sizeof size, "%.0f to %.0f on a face of %.0f to %.0f", double(s0), double(s1),
                              double(face0), double(face1));
                faults.push_back("off its face " + path + ": " + size + ": " + shown);
            }
            // A word that fills its face reads as squeezed into it: the
            // letters keep a margin of a quarter of their height from
            // each end of the face.
            else if (const float margin = 0.25f * (h1 - h0) / ppu * k;
                     g1 > g0 && (s0 < face0 + margin - 0.5f || s1 > face1 - margin + 0.5f))
            {
                std::snprintf(size, sizeof size, "%.0f to %.0f on a face of %.0f to %.0f, a margin of %.0f", double(s0),
                              double(s1), double(face0), double(face1), double(margin));
                faults.push_back("fills its face " + path + ": " + size + ": " + shown);
            }
        }
    }
    std::vector<Shown> covers;
    // The faces of the windows (images on the window layer's screen-wide
    // canvases) and the images of the small canvases that follow something
    // in the yard (a character's balloon, a count over a workshop).
    struct Placed
    {
        Box box;
        std::vector<int32_t> order;
        std::string path;
    };
    std::vector<Placed> faces, followers, plates;
    // The plates (a framed one's inside, a plain one's whole box) and the
    // rows of lists as shown.
    struct Framed
    {
        Box box;
        std::vector<int32_t> order;
        std::string path;
        OrvexEngine::Transform* at;
    };
    std::vector<Framed> framed, rows;
    pastTheirMask = &faults;
    for (const Ref<UIImage>& image : All<UIImage>())
    {
        if (image->GetColor().a < 0.01f || !OnScreen(image))
            continue;
        ++images;
        const std::string name = zaltro::ToUtf8(image->get_gameObject()->get_name());
        const std::string path = PathOf(image->get_transform());
        if (!image->GetActiveSprite().get() && WantsSprite(image, name))
            faults.push_back("no sprite " + path);
        // A plain plate whose contents are all hidden (a bar whose buttons
        // folded away) is an empty box left on the screen.
        if (Ref<OrvexEngine::Transform> tr = image->get_transform();
            !image->GetActiveSprite().get() && image->GetColor().a >= 0.5f && tr->get_childCount() > 0)
        {
            bool shown = false;
            for (int32_t c = 0; c < tr->get_childCount() && !shown; ++c)
                shown = tr->GetChild(c)->get_gameObject()->get_activeSelf();
            if (!shown)
                faults.push_back("left empty " + path);
        }
        Box box;
        OnScreen(image, &box);
        // A plain plate (a tinted image with no picture) is its own inside.
        if (Box inner; FramedInner(image, inner))
            framed.push_back({inner, DrawOrder(image), path, image->get_transform().get()});
        else if (!image->GetActiveSprite().get() && image->GetColor().a >= 0.99f && !FollowsTheYard(image))
            framed.push_back({box, DrawOrder(image), path, image->get_transform().get()});
        // A row of a list (a child of a masked list) that its mask leaves
        // on the screen draws whole: the window's canvas does not cut a row
        // at its list's edge (the last row of a list taller than its view
        // shows below it).
        if (Ref<OrvexEngine::Transform> list = image->get_transform()->get_parent(); list.get())
        {
            Ref<OrvexEngine::UI::UIRectMask2D> rect =
                list->get_gameObject()->GetComponent<OrvexEngine::UI::UIRectMask2D>();
            Ref<OrvexEngine::UI::UIMask> mask = list->get_gameObject()->GetComponent<OrvexEngine::UI::UIMask>();
            // A row made from a list's prefab (a "... Row(Clone)") is a row of
            // its list too, masked or not.
            const std::string name = zaltro::ToUtf8(image->get_gameObject()->get_name());
            const bool made = name.size() > 10 && name.compare(name.size() - 10, 10, "Row(Clone)") == 0;
            if ((rect.get() && rect->get_isActiveAndEnabled()) || (mask.get() && mask->get_isActiveAndEnabled()) ||
                (made && image->GetColor().a >= 0.5f && box.x1 > box.x0))
                rows.push_back({Clipped(image, box), DrawOrder(image), path, image->get_transform().get()});
        }
        // A button lies whole inside its canvas and the screen: one its
        // canvas's edge cuts is drawn past the view it belongs to, or half
        // off the screen.
        if (Ref<OrvexEngine::Canvas> canvas = image->GetCanvas();
            image->GetComponent<OrvexEngine::UI::UIButton>().get() && canvas.get() && canvas->get_rootCanvas().get())
        {
            Box edge;
            if (BoxOf(image, canvas->get_rootCanvas()->get_transform(), edge))
            {
                edge = {std::max(edge.x0, 0.f), std::max(edge.y0, 0.f), std::min(edge.x1, sw), std::min(edge.y1, sh)};
                if (box.x0 < edge.x0 - 1.f || box.y0 < edge.y0 - 1.f || box.x1 > edge.x1 + 1.f ||
                    box.y1 > edge.y1 + 1.f)
                {
                    char size[128];
                    std::snprintf(size, sizeof size, "%.0f %.0f %.0f %.0f in %.0f %.0f %.0f %.0f", double(box.x0),
                                  double(box.y0), double(box.x1), double(box.y1), double(edge.x0), double(edge.y0),
                                  double(edge.x1), double(edge.y1));
                    faults.push_back("past its canvas " + path + ": " + size);
                }
            }
        }
        std::printf("screen %d image %.0f %.0f %.0f %.0f %s\n", reports, double(box.x0), double(box.y0), double(box.x1),
                    double(box.y1), path.c_str());
        if (image->GetColor().a >= 0.5f && !(box.x1 - box.x0 > 0.9f * sw && box.y1 - box.y0 > 0.9f * sh))
            covers.push_back({box, DrawOrder(image), path, image->GetColor(), false, {}, FollowsTheYard(image)});
        // A plate that carries a text of its own (a balloon, a panel with its
        // label) stands in front of what lies under it: drawn part clear, the
        // texts behind it show through its own.
        if (Ref<OrvexEngine::Transform> tr = image->get_transform();
            image->GetColor().a >= 0.5f && image->GetColor().a < 0.99f &&
            !(box.x1 - box.x0 > 0.9f * sw && box.y1 - box.y0 > 0.9f * sh))
            for (int32_t c = 0; c < tr->get_childCount(); ++c)
                if (Ref<UIText> own = tr->GetChild(c)->get_gameObject()->GetComponent<UIText>();
                    own.get() && tr->GetChild(c)->get_gameObject()->get_activeInHierarchy() &&
                    !System::String::IsNullOrEmpty(own->GetText()))
                {
                    plates.push_back({box, DrawOrder(image), path});
                    break;
                }
        if (Ref<OrvexEngine::Canvas> canvas = image->GetCanvas(); image->GetColor().a >= 0.5f && canvas.get() &&
                                                                  canvas->get_rootCanvas().get() &&
                                                                  canvas->get_rootCanvas()->get_renderMode() == 2)
            (FollowsTheYard(image) ? followers : faces).push_back({box, DrawOrder(image), path});
    }
    pastTheirMask = nullptr;
    IconsOverTexts(faults);
    LaneElementsApart(faults);
    HiddenByTheBand(faults);
    SpeedPanelClear(faults);
    FoldArrowClear(faults);
    // A text keeps clear of its neighbours (the buttons and the other
    // texts beside it under one parent): letters that touch a button's
    // edge or another text's letters read as one with them.
    auto touching = [](const Box& a, const Box& b)
    { return a.x0 < b.x1 + 1.f && b.x0 < a.x1 + 1.f && a.y0 < b.y1 + 1.f && b.y0 < a.y1 + 1.f; };
    for (const Lettered& l : lettersShown)
    {
        if (!l.holder)
            continue;
        for (int32_t c = 0; c < l.holder->get_childCount(); ++c)
        {
            Ref<OrvexEngine::Transform> next = l.holder->GetChild(c);
            if (next.get() == l.self || !next->get_gameObject()->get_activeInHierarchy())
                continue;
            Ref<UIImage> face = next->get_gameObject()->GetComponent<UIImage>();
            if (Box b; next->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>().get() && face.get() &&
                       face->GetColor().a >= 0.5f && OnScreen(face, &b))
            {
                if (touching(l.box, b))
                    faults.push_back("touches a neighbour " + l.path + " beside " + PathOf(next) + ": " + l.shown);
                continue;
            }
            for (const Lettered& o : lettersShown)
                if (o.self == next.get() && l.path < o.path && touching(l.box, o.box))
                    faults.push_back("touches a neighbour " + l.path + " beside " + o.path + ": " + l.shown);
        }
    }
    // A list's row as its mask shows it lies inside the plate drawn under
    // it: a row over a framed plate's outline or past a plain plate's edge
    // crosses the panel's border. Nor does it leave the screen.
    for (const Framed& row : rows)
    {
        if (!(row.box.x1 > row.box.x0 && row.box.y1 > row.box.y0))
            continue; // masked away: not drawn
        if (const float sw = float(OrvexEngine::Screen::get_width()), sh = float(OrvexEngine::Screen::get_height());
            row.box.x0 < -0.5f || row.box.y0 < -0.5f || row.box.x1 > sw + 0.5f || row.box.y1 > sh + 0.5f)
        {
            char size[128];
            std::snprintf(size, sizeof size, "%.0f-%.0f x %.0f-%.0f on %.0f x %.0f", double(row.box.x0),
                          double(row.box.x1), double(row.box.y0), double(row.box.y1), double(sw), double(sh));
            faults.push_back("past the screen's edge " + row.path + ": " + size);
        }
        const float cx = 0.5f * (row.box.x0 + row.box.x1), cy = 0.5f * (row.box.y0 + row.box.y1);
        const Framed* under = nullptr;
        for (const Framed& p : framed)
        {
            bool inRow = false;
            for (Ref<OrvexEngine::Transform> t = p.at; t.get() && !inRow; t = t->get_parent())
                inRow = t.get() == row.at;
            if (!inRow && p.order < row.order && p.box.x0 - 2.f < cx && cx < p.box.x1 + 2.f && p.box.y0 - 2.f < cy &&
                cy < p.box.y1 + 2.f && (!under || under->order < p.order))
                under = &p;
        }
        // A row wholly out of its window is read against the window.
        for (Ref<OrvexEngine::Transform> t = row.at->get_parent(); t.get() && !under; t = t->get_parent())
            for (const Framed& p : framed)
                if (p.at == t.get())
                    under = &p;
        if (under && (row.box.x0 < under->box.x0 - 0.5f || row.box.y0 < under->box.y0 - 0.5f ||
                      row.box.x1 > under->box.x1 + 0.5f || row.box.y1 > under->box.y1 + 0.5f))
        {
            char size[128];
            std::snprintf(size, sizeof size, "%.0f-%.0f x %.0f-%.0f in %.0f-%.0f x %.0f-%.0f", double(row.box.x0),
                          double(row.box.x1), double(row.box.y0), double(row.box.y1), double(under->box.x0),
                          double(under->box.x1), double(under->box.y0), double(under->box.y1));
            faults.push_back("crosses its panel " + row.path + " on " + under->path + ": " + size);
        }
    }
    // An image drawn after a text, over a good part of it, hides what the
    // text says. A window in front of another (an image many times the
    // text's size) hides the other's texts, and nothing there is to be read;
    // a badge, an icon or a button over a label that is read is a fault.
    // Dimmers and see-through images hide nothing.
    auto overlap = [](const Box& a, const Box& b)
    {
        const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        return w > 2.f && h > 2.f ? w * h : 0.f;
    };
    auto area = [](const Box& b) { return (b.x1 - b.x0) * (b.y1 - b.y0); };
    for (const Shown& t : shownTexts)
    {
        const bool behindWindow = std::any_of(covers.begin(), covers.end(),
                                              [&](const Shown& c) {
                                                  return c.order > t.order && area(c.box) >= 4.f * area(t.box) &&
                                                         overlap(c.box, t.box) > 0.25f * area(t.box);
                                              });
        // Its box (pixels from the bottom left) and colour, for the run's
        // reading of the picture behind it; a text under a dimmer or behind
        // a window is not there to be read.
        std::printf("screen %d box %.0f %.0f %.0f %.0f %.0f %.0f %.0f %d %s\n", reports, double(t.box.x0),
                    double(t.box.y0), double(t.box.x1), double(t.box.y1), double(t.tint.r * 255.f),
                    double(t.tint.g * 255.f), double(t.tint.b * 255.f), t.dimmed || behindWindow ? 1 : 0,
                    t.path.c_str());
        for (const OrvexEngine::Color& ink : t.inks)
            std::printf("screen %d box %.0f %.0f %.0f %.0f %.0f %.0f %.0f %d %s\n", reports, double(t.box.x0),
                        double(t.box.y0), double(t.box.x1), double(t.box.y1), double(ink.r * 255.f),
                        double(ink.g * 255.f), double(ink.b * 255.f), t.dimmed || behindWindow ? 1 : 0, t.path.c_str());
        if (behindWindow)
            continue;
        // Whatever the screen draws in front of the yard hides the yard's
        // balloons where it lies over them, as it should.
        for (const Shown& c : covers)
            if (c.order > t.order && overlap(c.box, t.box) > 0.25f * std::min(area(t.box), area(c.box)) &&
                !(t.yard && !c.yard))
                faults.push_back("covered " + t.path + " by " + c.path);
    }
    for (const Placed& p : plates)
        for (const Shown& t : shownTexts)
            if (t.order < p.order && overlap(p.box, t.box) > 0.25f * std::min(area(t.box), area(p.box)))
            {
                faults.push_back("see-through " + p.path + " over " + t.path);
                break;
            }
    // What follows the yard draws under the windows: a balloon or a count
    // drawn after a window's face, over it, stands in front of the window.
    for (const Placed& f : followers)
        for (const Placed& w : faces)
            if (w.order < f.order && area(w.box) >= 4.f * area(f.box) && overlap(w.box, f.box) > 0.25f * area(f.box))
            {
                faults.push_back("over a window " + f.path + " over " + w.path);
                break;
            }
    // Two speakers' balloons never lie on each other: laid one over the
    // other they read as one box with two next-markers.
    std::vector<Box> balloons;
    for (const Placed& f : followers)
        if (f.path.size() >= 13 && f.path.compare(f.path.size() - 13, 13, "/Balloon Body") == 0)
        {
            for (const Box& b : balloons)
                if (overlap(b, f.box) > 0.f)
                {
                    faults.push_back("balloons overlap " + f.path);
                    break;
                }
            balloons.push_back(f.box);
        }
    // A balloon is read once its line has typed itself out: a line caught
    // halfway ("Who is knocking at this hou") reads cut.
    auto typing = [&](Ref<OrvexEngine::GameObject> balloon, Ref<System::String> line)
    {
        if (Object::IsAlive(balloon) && balloon->get_activeInHierarchy() && StillTyping(balloon, line))
            faults.push_back("still typing " + PathOf(balloon->get_transform()) + ": " +
                             zaltro::ToUtf8(balloon->GetComponentInChildren<UIText>()->GetText()));
    };
    for (const Ref<SpeechBubble>& b : All<SpeechBubble>())
        typing(b->balloon, b->text);
    for (const Ref<TypedBalloon>& b : All<TypedBalloon>())
        typing(b->balloon, b->text);
    std::printf("screen %d: %d texts, %d images, %d faults\n", reports, texts, images, int(faults.size()));
    for (const std::string& f : faults)
        std::printf("screen %d fault: %s\n", reports, f.c_str());
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::ScreenCheck, "SampleScripts", "ScreenCheck", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::ScreenCheck;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&ScreenCheck::Awake>("Awake").Private();
    c.Method<&ScreenCheck::LateUpdate>("LateUpdate").Private();
}
