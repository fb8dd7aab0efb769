// How the input field shows its text and editing state: the label handed to
// its text element, the window of visible characters, point-to-character
// mapping, the caret object with its own renderer and mesh, the blinking
// caret and the selection highlight, and drag selection.

#include <cmath>

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/GameObject.h"
#include "graphics/Camera.h"
#include "ui-library/drawing/RectObjects.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/layout/LayoutElement.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/icall.h"

namespace OrvexEngine::UI
{
namespace
{
using CharList = System::Collections::Generic::List<UICharInfo>;
using LineList = System::Collections::Generic::List<UILineInfo>;

// Appended to the field's object name for its caret object.
constexpr char16_t kCaretSuffix[] = u" Input Caret";
// Hide flags of the caret object: not saved, not shown in the hierarchy.
constexpr int32_t kCaretHideFlags = 52;

// Fills a new list on every call, so callers fetch it once and reuse it inside their loops.
Ref<LineList> LinesOf(const Ref<TextGenerator>& g)
{
    Ref<LineList> lines = zaltro::New<LineList>();
    g->GetLines(lines);
    return lines;
}
Ref<CharList> CharactersOf(const Ref<TextGenerator>& g)
{
    Ref<CharList> chars = zaltro::New<CharList>();
    g->GetCharacters(chars);
    return chars;
}
// Lower edge of line k in generator units, with y growing upward. The last line does not count its
// leading: topY 0, height 24 and leading 4 give -24 for an inner line but -20 for the last one, so
// spacing below the text never pushes a line out of the window.
float LineBottom(const Ref<LineList>& lines, int32_t k)
{
    const UILineInfo line = lines->get_Item(k);
    float bottom = line.topY - float(line.height);
    if (k == lines->get_Count() - 1)
        bottom += line.leading;
    return bottom;
}
Color32 ToBytes(Color c)
{
    return Color32::FromColor(c);
}
// Unchecked downcast: the caller must pass a transform that really is a RectTransform.
Ref<RectTransform> AsRect(const Ref<Transform>& t)
{
    return Ref<RectTransform>(static_cast<RectTransform*>(t.get()));
}
// A vertex with zero position and texture coordinates; AddCaretQuad fills in position and color on
// each rebuild.
UIVertex SimpleVertex(Color32 color)
{
    UIVertex v{};
    v.normal = Vector3{0, 0, -1};
    v.tangent = Vector4{1, 0, 0, -1};
    v.color = color;
    return v;
}
} // namespace

// ---- the label

void UIInputField::RefreshLabel()
{
    // labelUpdating stays set until the end of the method, so a call that arrives while the label
    // is being rebuilt returns at once instead of recursing.
    if (textElement == nullptr || textElement->GetFont() == nullptr || labelUpdating)
        return;
    labelUpdating = true;
    Ref<System::String> full = textValue;
    Ref<System::String> composition = CompositionString();
    // Text still being composed is shown at the anchor but never written to textValue. With
    // "abcd", anchor 2 and composition "x", the label shows "abxcd" while the value stays "abcd".
    if (!System::String::IsNullOrEmpty(composition))
    {
        const int32_t at = ClampIndex(anchorIndex);
        full = System::String::Concat(textValue->Substring(0, at), composition, textValue->Substring(at));
    }
    Ref<System::String> shown = full;
    // One mask character per real character keeps the length equal, so caret and window indexes
    // fit the masked text as well.
    if (entryKind == EntryKind::hiddenEntry)
        shown = System::String::FromUtf16(std::u16string(size_t(full->get_Length()), maskCharacter));
    // Judged on the text including the composition, so the placeholder disappears as soon as
    // composing begins.
    if (placeholderGraphic != nullptr)
        placeholderGraphic->set_enabled(full->get_Length() == 0);
    // Without focus the window is first reset to the whole text; the fitting step below then cuts
    // it to what the box holds, starting from the first character.
    if (!focused)
    {
        visibleStart = 0;
        visibleEnd = TextLength();
    }
    if (full->get_Length() != 0)
    {
        const Rect r = RectGeometry::GetRect(textElement->GetRectTransform());
        TextGenerationSettings s = textElement->MakeGenerationSettings(Vector2{r.m_Width, r.m_Height});
        // FitVisibleWindow measures characters and lines beyond the box, so the layout must not
        // stop at its edge.
        s.generateOutOfBounds = true;
        if (fieldGenerator == nullptr)
            fieldGenerator = zaltro::New<TextGenerator>();
        // fieldGenerator holds the layout of the complete text, while the text element's own
        // generator later holds only the visible piece. Indexes into the two differ by
        // visibleStart.
        UIText::Generate(fieldGenerator, shown, s, Ref<Object>(get_gameObject().get()));
        FitVisibleWindow(SelectInternal());
        // Clamps the window to the text actually shown before cutting. A window of 3 to 9 over 5
        // characters becomes end 5, start 3, and Substring(3, 2) stays in range.
        const int32_t end = visibleEnd < shown->get_Length() ? visibleEnd : shown->get_Length();
        const int32_t start = visibleStart < end ? visibleStart : end;
        shown = shown->Substring(start, end - start);
        ShowCaret();
    }
    textElement->SetText(shown);
    MarkCaretDirty();
    labelUpdating = false;
}

// Only queues the work: the caret mesh is rebuilt when PerformStage is called with
// LateBeforeRender, so several calls before that need no mesh work of their own.
void UIInputField::MarkCaretDirty()
{
    UIRebuildQueue::RegisterForGraphicRebuild(Ref<RebuildableElement>(this));
}

// Maps a screen point into the text element's local space. Without a canvas the point comes back
// unchanged; with a render mode other than 0 and no camera the result is (0, 0).
Vector2 UIInputField::ScreenToLocal(Vector2 screen)
{
    Ref<Canvas> canvas = textElement != nullptr ? textElement->GetCanvas() : nullptr;
    if (canvas == nullptr)
        return screen;
    Ref<Transform> place = textElement->get_transform();
    Vector3 local{0, 0, 0};
    // In mode 0 the screen point is used directly as a world point, with z 0.
    if (canvas->get_renderMode() == 0)
        local = place->InverseTransformPoint(Vector3{screen.x, screen.y, 0});
    else if (Ref<Camera> camera = canvas->get_worldCamera(); camera != nullptr)
    {
        // Through the camera onto the plane the text lies in.
        const Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0});
        Plane plane{};
        plane.ctor(place->get_forward(), place->get_position());
        float enter = 0;
        plane.Raycast(ray, enter);
        const Vector3 hit{ray.m_Origin.x + ray.m_Direction.x * enter, ray.m_Origin.y + ray.m_Direction.y * enter,
                          ray.m_Origin.z + ray.m_Direction.z * enter};
        local = place->InverseTransformPoint(hit);
    }
    return Vector2{local.x, local.y};
}

// Needs both the text element and the caret renderer, so UpdateCaretGeometry calls it only after
// storing the renderer. The slot count is set before slot 0 is filled, and the white texture
// leaves the vertex colors to decide the look.
void UIInputField::RefreshCaretMaterial()
{
    if (textElement == nullptr || caretRenderer == nullptr)
        return;
    caretRenderer->set_materialCount(1);
    caretRenderer->SetMaterial(textElement->ModifyMaterial(UIDrawable::GetSharedDefaultMaterial()), 0);
    caretRenderer->SetTexture(ZALTRO_ICALL("OrvexEngine.Texture2D::get_whiteTexture()", Texture * (*)())());
}

// ---- the visible window

void UIInputField::FitVisibleWindow(int32_t c)
{
    // Moves visibleStart and visibleEnd so that character c is inside the box, changing them as
    // little as the case allows. It reads the full-text layout and leaves the window alone when
    // there is none yet.
    Ref<TextGenerator> g = fieldGenerator;
    if (g == nullptr || g->get_lineCount() == 0)
        return;
    const Rect extents = g->get_rectExtents();
    const float W = extents.m_Width, H = extents.m_Height;
    if (!IsMultiLine())
    {
        Ref<CharList> chars = CharactersOf(g);
        // The old end may lie past text that has since become shorter.
        const int32_t N = g->get_characterCountVisible();
        if (visibleEnd > N)
            visibleEnd = N;
        float sum = 0;
        // The caret ran off the right side, or sits at the end of a scrolled window. The window is
        // made to end at c and grows leftward while widths fit: with W 50, characters 10 wide and
        // c 8, it starts at 3.
        if (c > visibleEnd || (c == visibleEnd && visibleStart > 0))
        {
            visibleEnd = c;
            int32_t lowest = c;
            for (int32_t i = c - 1; i >= 0; --i)
            {
                const float w = chars->get_Item(i).charWidth;
                if (sum + w > W)
                    break;
                sum += w;
                lowest = i;
            }
            visibleStart = lowest;
        }
        else
        {
            // The caret is inside the window or left of it. The start moves only in the second
            // case; the end is then measured again from the start, with the width sum back at
            // zero.
            if (c < visibleStart)
                visibleStart = c;
            visibleEnd = visibleStart;
            sum = 0;
        }
        // Fills the width left over to the right of the window. In the first case sum still holds
        // the width already used, so the total never passes W.
        while (visibleEnd < N)
        {
            sum += chars->get_Item(visibleEnd).charWidth;
            if (sum > W)
                break;
            ++visibleEnd;
        }
        return;
    }
    Ref<LineList> lines = LinesOf(g);
    const int32_t last = lines->get_Count() - 1;
    // Multi-line text scrolls by whole lines, so from here on the window begins at a line start.
    const int32_t L = LineOfCharacter(c, g);
    if (c > visibleEnd)
    {
        visibleEnd = LineEnd(g, L);
        const float bottom = LineBottom(lines, L);
        int32_t s = L;
        while (s > 0 && lines->get_Item(s - 1).topY - bottom <= H)
            --s;
        visibleStart = LineStart(g, s);
        return;
    }
    if (c < visibleStart)
        visibleStart = LineStart(g, L);
    // Otherwise the first line is kept and lines are added downward until the height is used up.
    int32_t s = LineOfCharacter(visibleStart, g);
    int32_t e = s;
    const float top = lines->get_Item(s).topY;
    float bottom = LineBottom(lines, s);
    while (e < last)
    {
        const float next = LineBottom(lines, e + 1);
        if (top - next > H)
            break;
        bottom = next;
        ++e;
    }
    visibleEnd = LineEnd(g, e);
    // If the text ends before the box is full, for instance after lines were deleted, earlier
    // lines are pulled in above to use the space.
    while (s > 0 && lines->get_Item(s - 1).topY - bottom <= H)
        --s;
    visibleStart = LineStart(g, s);
}

// ---- points and characters

int32_t UIInputField::LineAtPoint(Vector2 p, Ref<TextGenerator> generator)
{
    if (!IsMultiLine())
        return 0;
    // The layout is in generator pixels, so the local point is scaled up to match.
    const float y = p.y * textElement->GetPixelsPerUnit();
    Ref<LineList> lines = LinesOf(generator);
    float previousBottom = 0;
    for (int32_t k = 0; k < lines->get_Count(); ++k)
    {
        const UILineInfo line = lines->get_Item(k);
        const float top = line.topY;
        const float bottom = top - float(line.height);
        // The point lies in the gap above line k, and the nearer line wins. With the previous
        // bottom at -20 and this top at -24 the middle is -22: y -21 gives k - 1, y -23 gives k.
        if (y > top)
            return y > top - 0.5f * (top - previousBottom) ? k - 1 : k;
        if (y > bottom)
            return k;
        previousBottom = bottom;
    }
    return lines->get_Count();
}

// Returns an index into the visible piece of text, because it reads the text element's own layout.
// Callers add visibleStart to get an index into the full text.
int32_t UIInputField::CharacterIndexAt(Vector2 p)
{
    Ref<TextGenerator> g = textElement->GetDrawGenerator();
    const int32_t lineCount = g->get_lineCount();
    if (lineCount == 0)
        return 0;
    const int32_t line = LineAtPoint(p, g);
    if (line < 0)
        return 0;
    if (line >= lineCount)
        return g->get_characterCountVisible();
    const float ppu = textElement->GetPixelsPerUnit();
    Ref<CharList> chars = CharactersOf(g);
    const int32_t end = LineEnd(g, line);
    const int32_t visible = g->get_characterCountVisible();
    for (int32_t i = LineStart(g, line); i < end && i < visible; ++i)
    {
        const UICharInfo info = chars->get_Item(i);
        const float x0 = info.cursorPos.x / ppu;
        const float x1 = x0 + info.charWidth / ppu;
        // Picks the nearer side of the character. For one spanning 10 to 20, a point at 14 returns
        // i, while 16 goes on to the next character, placing the caret after it.
        if (p.x - x0 < x1 - p.x)
            return i;
    }
    return end;
}

// ---- caret blinking

void UIInputField::ShowCaret()
{
    // Restarts the blink phase from now, so the caret is visible right after an edit or a move
    // instead of possibly being in its dark half.
    if (!focused)
        return;
    caretShown = true;
    blinkStart = Time::get_unscaledTime();
    StartBlinking();
}

// blinkRoutine doubles as the running flag: while it is set no second coroutine starts. A rate of
// zero or less means a steady caret and no coroutine.
void UIInputField::StartBlinking()
{
    if (!focused)
        return;
    if (caretBlinksPerSecond > 0)
    {
        if (blinkRoutine == nullptr)
            blinkRoutine = StartCoroutine(BlinkRoutine().AsEnumerator());
    }
    else
        caretShown = true;
}

zaltro::Iterator UIInputField::BlinkRoutine()
{
    caretShown = true;
    co_yield nullptr;
    while (focused && caretBlinksPerSecond > 0)
    {
        // The rate is read again on every pass, so a change takes effect while blinking. At 2
        // blinks per second the period is 0.5 s, and the caret shows for the first 0.25 s.
        // Unscaled time keeps it blinking when game time is paused.
        const float period = 1.0f / caretBlinksPerSecond;
        const bool visible = std::fmod(Time::get_unscaledTime() - blinkStart, period) < period / 2;
        if (visible != caretShown)
        {
            caretShown = visible;
            // With a selection the highlight is drawn instead of the caret and does not depend on
            // caretShown, so a rebuild would change nothing.
            if (!HasSelection())
                MarkCaretDirty();
        }
        co_yield nullptr;
    }
    // Clearing the handle lets StartBlinking launch a new coroutine at the next focus.
    blinkRoutine = nullptr;
}

// ---- the caret object and its mesh

void UIInputField::PerformStage(RebuildStage stage)
{
    // The late stage is the one used for the mesh; other stages are ignored.
    if (stage == RebuildStage::LateBeforeRender)
        UpdateCaretGeometry();
}

void UIInputField::UpdateCaretGeometry()
{
    if (!HideMobileInputRule(hideMobileInput))
        return;
    // The caret object is created on first need and then kept. It is a sibling of the text
    // element, not a child of it.
    if (caretRenderer == nullptr && textElement != nullptr)
    {
        Ref<GameObject> caret = NewRectObject(
            System::String::Concat(get_gameObject()->get_name(), System::String::FromUtf16(kCaretSuffix)));
        caretRenderer = zaltro::Cast<CanvasRenderer>(
            caret->AddComponent(System::Type::GetTypeFromClass(CanvasRenderer::StaticClass())));
        caret->set_hideFlags(kCaretHideFlags);
        caret->get_transform()->SetParent(textElement->get_transform()->get_parent(), true);
        // Earlier siblings are drawn first, so caret and highlight lie behind the text's glyphs.
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        // Must be set before MatchCaretPlacement below, which returns without doing anything while
        // caretRect is null.
        caretRect = caret->get_transform();
        RefreshCaretMaterial();
        Ref<LayoutElement> exclusion = zaltro::Cast<LayoutElement>(
            caret->AddComponent(System::Type::GetTypeFromClass(LayoutElement::StaticClass())));
        // Keeps a layout group on the shared parent from treating the caret as one of its items.
        exclusion->SetExcludeFromLayout(true);
        MatchCaretPlacement();
    }
    if (caretRenderer == nullptr)
        return;
    if (caretMesh == nullptr)
        caretMesh = zaltro::New<Mesh>();
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    // Hands the vertex helper back on every way out of the scope, and only after the mesh has been
    // written.
    struct ReleaseOnExit
    {
        VertexHelper* vh;
        ~ReleaseOnExit() { vh->Release(); }
    } release{vh.get()};
    // Without focus no vertices are added, so the write below empties the mesh and removes an old
    // caret or highlight.
    if (focused)
    {
        // The snapped position of the local origin serves as one shift for every vertex, so the
        // corners move together and the quads keep their size.
        const Vector2 offset = textElement->SnapPointToPixels(Vector2{0, 0});
        if (!HasSelection())
            AddCaretQuad(vh, offset);
        else
            AddSelectionHighlight(vh, offset);
    }
    vh->WriteToMesh(caretMesh);
    caretRenderer->SetMesh(caretMesh);
}

// Copies the text element's placement to the caret object. Both have the same parent, so equal
// local values put them in the same spot and caret vertices can use the text's local coordinates.
void UIInputField::MatchCaretPlacement()
{
    if (textElement == nullptr || caretRect == nullptr)
        return;
    Ref<Transform> from = textElement->get_transform();
    Ref<Transform> to = caretRect;
    const Vector3 lp = from->get_localPosition();
    const Quaternion lr = from->get_localRotation();
    const Vector3 ls = from->get_localScale();
    const Vector2 amin = RectGeometry::AnchorMin(from), amax = RectGeometry::AnchorMax(from);
    const Vector2 ap = RectGeometry::AnchoredPosition(from), sd = RectGeometry::SizeDelta(from);
    const Vector2 pv = RectGeometry::Pivot(from);
    auto same2 = [](Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; };
    auto same3 = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const Quaternion tr = to->get_localRotation();
    const bool sameRotation = tr.x == lr.x && tr.y == lr.y && tr.z == lr.z && tr.w == lr.w;
    // When all eight values already match, no setter runs, so an unchanged placement causes no
    // transform changes.
    if (same3(to->get_localPosition(), lp) && sameRotation && same3(to->get_localScale(), ls) &&
        same2(RectGeometry::AnchorMin(to), amin) && same2(RectGeometry::AnchorMax(to), amax) &&
        same2(RectGeometry::AnchoredPosition(to), ap) && same2(RectGeometry::SizeDelta(to), sd) &&
        same2(RectGeometry::Pivot(to), pv))
        return;
    to->set_localPosition(lp);
    to->set_localRotation(lr);
    to->set_localScale(ls);
    RectGeometry::SetAnchorMin(to, amin);
    RectGeometry::SetAnchorMax(to, amax);
    RectGeometry::SetAnchoredPosition(to, ap);
    RectGeometry::SetSizeDelta(to, sd);
    RectGeometry::SetPivot(to, pv);
}

void UIInputField::AddCaretQuad(Ref<VertexHelper> vh, Vector2 offset)
{
    // In the dark half of a blink no quad is added, which leaves the mesh empty.
    if (!caretShown)
        return;
    // The four vertices are kept between rebuilds; only color and position are written anew each
    // time.
    if (caretVertices == nullptr)
    {
        caretVertices = zaltro::Array<UIVertex>::New(4);
        for (int32_t i = 0; i < 4; ++i)
            (*caretVertices)[i] = SimpleVertex(Color32{255, 255, 255, 255});
    }
    Ref<TextGenerator> g = textElement->GetDrawGenerator();
    if (g->get_lineCount() == 0)
        return;
    // Turns the full-text caret index into one for the visible piece, not below 0: caret 8 with
    // visibleStart 3 is position 5.
    const int32_t p = CaretInternal() - visibleStart > 0 ? CaretInternal() - visibleStart : 0;
    const float ppu = textElement->GetPixelsPerUnit();
    Ref<CharList> chars = CharactersOf(g);
    float x = p < chars->get_Count() ? chars->get_Item(p).cursorPos.x : 0;
    // Layout units become local units: a cursor at 40 with 2 pixels per unit is drawn at 20.
    x /= ppu;
    const Rect r = RectGeometry::GetRect(textElement->GetRectTransform());
    // Keeps the caret from being placed beyond the right edge of the box.
    if (x > r.m_XMin + r.m_Width)
        x = r.m_XMin + r.m_Width;
    Ref<LineList> lines = LinesOf(g);
    const UILineInfo line = lines->get_Item(LineOfCharacter(p, g));
    const float top = line.topY / ppu, h = float(line.height) / ppu;
    const Color32 color = ToBytes(GetCaretColor());
    const float w = float(caretWidthPixels);
    const Vector2 corners[4] = {{x, top - h}, {x + w, top - h}, {x + w, top}, {x, top}};
    UIVertex* q = caretVertices->Data();
    // Triangle indexes are relative to the vertices already in the helper.
    const int32_t s = vh->VertexCount();
    for (int32_t i = 0; i < 4; ++i)
    {
        q[i].color = color;
        q[i].position = Vector3{corners[i].x + offset.x, corners[i].y + offset.y, 0};
        vh->AppendVertex(q[i].position, q[i].color, q[i].uv0, q[i].uv1, q[i].normal, q[i].tangent);
    }
    vh->AppendTriangle(s, s + 1, s + 2);
    vh->AppendTriangle(s + 2, s + 3, s);

    if (Ref<EventSystems::InputSource> source = ActiveInputSource(); source != nullptr)
    {
        float screenHeight = float(Screen::get_height());
        if (Ref<Canvas> canvas = textElement->GetCanvas(); canvas != nullptr)
        {
            // A canvas on a further display uses that display's height; display 0 or an index
            // outside the array keeps the Screen height.
            const int32_t display = canvas->get_targetDisplay();
            Ref<zaltro::Array<Ref<Display>>> displays = Display::get_displays();
            if (display > 0 && displays != nullptr && display < displays->get_Length())
                screenHeight = float((*displays)[display]->get_renderingHeight());
        }
        source->set_CompositionCursor(Vector2{x, screenHeight - top});
    }
}

void UIInputField::AddSelectionHighlight(Ref<VertexHelper> vh, Vector2 offset)
{
    // Both ends are made relative to the visible piece, cut off at 0 and put in order, so the
    // direction in which the user selected does not matter.
    int32_t a = CaretInternal() - visibleStart, b = SelectInternal() - visibleStart;
    a = a > 0 ? a : 0;
    b = b > 0 ? b : 0;
    if (a > b)
        std::swap(a, b);
    Ref<TextGenerator> g = textElement->GetDrawGenerator();
    if (g->get_lineCount() == 0)
        return;
    const Color32 color = ToBytes(selectionColor);
    const float ppu = textElement->GetPixelsPerUnit();
    const Rect r = RectGeometry::GetRect(textElement->GetRectTransform());
    Ref<CharList> chars = CharactersOf(g);
    Ref<LineList> lines = LinesOf(g);
    int32_t line = LineOfCharacter(a, g);
    int32_t lineEnd = LineEnd(g, line);
    // b is exclusive. When both ends fall on the same position, last is below a and the loop adds
    // nothing.
    const int32_t last = b - 1;
    for (int32_t i = a; i <= last && i < chars->get_Count(); ++i)
    {
        // One quad is added per line, at the line's last character or the last selected one. With
        // lines starting at 0 and 6 and a selection from 3 to 9, the quads cover 3 to 5 and 6 to
        // 8.
        if (i != lineEnd && i != last)
            continue;
        const UICharInfo first = chars->get_Item(a), end = chars->get_Item(i);
        const UILineInfo info = lines->get_Item(line < lines->get_Count() ? line : lines->get_Count() - 1);
        const float left = first.cursorPos.x / ppu;
        float right = (end.cursorPos.x + end.charWidth) / ppu;
        const float top = info.topY / ppu, bottom = (info.topY - float(info.height)) / ppu;
        // A right edge outside the box on either side is moved to the box's right edge, so the
        // highlight runs to the end of that line.
        if (right > r.m_XMin + r.m_Width || right < r.m_XMin)
            right = r.m_XMin + r.m_Width;
        const int32_t s = vh->VertexCount();
        const Vector2 corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const Vector2& corner : corners)
            vh->AppendVertex(Vector3{corner.x + offset.x, corner.y + offset.y, 0}, color, Vector2{0, 0});
        vh->AppendTriangle(s, s + 1, s + 2);
        vh->AppendTriangle(s + 2, s + 3, s);
        // The next quad starts at the first character of the following line.
        a = i + 1;
        ++line;
        lineEnd = LineEnd(g, line);
    }
}

// ---- drag selection

bool UIInputField::DragAllowed(Ref<EventSystems::PointerEventRecord> record)
{
    // Shared condition of the drag handlers: an active field that accepts input, the left button,
    // a text element to measure against, and no touch keyboard open.
    return IsActive() && AcceptsInput() && record->pointerButton == EventSystems::PointerButton::Left &&
           textElement != nullptr && touchKeyboard == nullptr;
}

// Screen point to the text element's local plane; (0, 0) when the pointer's
// ray misses the plane.
Vector2 UIInputField::PointerToTextLocal(Ref<EventSystems::PointerEventRecord> record, Vector2 screenPoint)
{
    Ref<Transform> rect = textElement->get_transform();
    Ref<Camera> camera = record->get_PressCamera();
    // Without a press camera the screen point is taken as a world point.
    if (camera == nullptr)
    {
        const Vector3 local = rect->InverseTransformPoint(Vector3{screenPoint.x, screenPoint.y, 0});
        return Vector2{local.x, local.y};
    }
    const Ray ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0});
    Plane plane{};
    plane.ctor(rect->get_forward(), rect->get_position());
    float enter = 0;
    if (!plane.Raycast(ray, enter))
        return Vector2{0, 0};
    const Vector3 local = rect->InverseTransformPoint(ray.PointAt(enter));
    return Vector2{local.x, local.y};
}

void UIInputField::HandleDragStart(Ref<EventSystems::PointerEventRecord> record)
{
    // dragSelecting keeps DragRoutine running; ending the drag lowers it, and the coroutine stops
    // at its next check.
    if (DragAllowed(record))
        dragSelecting = true;
}

void UIInputField::HandleDragEnd(Ref<EventSystems::PointerEventRecord> record)
{
    if (DragAllowed(record))
        dragSelecting = false;
}

void UIInputField::HandleDrag(Ref<EventSystems::PointerEventRecord> record)
{
    if (!DragAllowed(record))
        return;
    const Vector2 local = PointerToTextLocal(record, record->pointerPosition);
    // CharacterIndexAt answers for the visible piece, so with visibleStart 3 an index of 2 selects
    // up to 5. Only the select end moves; the caret end stays where the drag began.
    SetSelectInternal(visibleStart + CharacterIndexAt(local));
    MarkCaretDirty();
    dragOutside = !RectTransformUtility::RectangleContainsScreenPoint(
        AsRect(textElement->get_transform()), record->pointerPosition, record->get_PressCamera());
    // The coroutine takes over scrolling while the pointer is outside. The null check prevents a
    // second one, which would double the speed.
    if (dragOutside && dragRoutine == nullptr)
        dragRoutine = StartCoroutine(DragRoutine(record).AsEnumerator());
    record->Consume();
}

// Extends the selection step by step while the pointer rests outside the box, even when no new
// drag event arrives. It reads the position from the same record on each pass.
zaltro::Iterator UIInputField::DragRoutine(Ref<EventSystems::PointerEventRecord> record)
{
    while (dragSelecting && dragOutside)
    {
        const Vector2 local = PointerToTextLocal(record, record->pointerPosition);
        const Rect r = RectGeometry::GetRect(textElement->GetRectTransform());
        if (!IsMultiLine())
        {
            // Single-line text scrolls sideways by one character a step, with the caret end fixed
            // because shift is true.
            if (local.x < r.m_XMin)
                MoveLeft(true, false);
            else if (local.x > r.m_XMin + r.m_Width)
                MoveRight(true, false);
        }
        else
        {
            if (local.y > r.m_YMin + r.m_Height)
                MoveUp(true, true);
            else if (local.y < r.m_YMin)
                MoveDown(true, true);
        }
        // The moves change only indexes; the refresh shifts the visible window to the new select
        // end.
        RefreshLabel();
        // At most about ten lines or twenty characters per second, in unscaled real time.
        co_yield Ref<System::Object>(zaltro::New<WaitForRealSeconds>(IsMultiLine() ? 0.1f : 0.05f).get());
    }
    // Allows HandleDrag to start the coroutine again when the pointer next leaves the box.
    dragRoutine = nullptr;
}

// ---- preferred sizes

float UIInputField::widthPreferred()
{
    // Measures the stored value, not the masked or composed text, and converts the result to local
    // units. No text element means 0.
    if (textElement == nullptr)
        return 0;
    const TextGenerationSettings s = textElement->MakeGenerationSettings(Vector2{0, 0});
    return textElement->GetLayoutGenerator()->GetPreferredWidth(textValue, s) / textElement->GetPixelsPerUnit();
}

float UIInputField::heightPreferred()
{
    if (textElement == nullptr)
        return 0;
    // The current width is passed in because wrapping, and with it the height, depends on it.
    const Rect r = RectGeometry::GetRect(textElement->GetRectTransform());
    const TextGenerationSettings s = textElement->MakeGenerationSettings(Vector2{r.m_Width, 0});
    return textElement->GetLayoutGenerator()->GetPreferredHeight(textValue, s) / textElement->GetPixelsPerUnit();
}
} // namespace OrvexEngine::UI
