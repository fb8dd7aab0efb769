// UI images and raw images as components: what their setters store and mark,
// the sprite they draw, the repair of loaded fill settings, their pixels per
// unit, native size and layout sizes, the alpha hit test against the
// sprite's texels, and the raw image's texture-coordinate window.

#include <string>

#include "core/objects/GameObject.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/ui-library/canvas/OverlayCanvasFixture.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawables/UIRawImage.h"
#include "ui-library/layout/LayoutSizeQuery.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Rect;
using OrvexEngine::Vector2;
using OrvexEngine::Vector4;

// Shared base for the image and raw image tests. Tests put elements under the fixture's root,
// change them through setters or directly through fields, and compare getters, dirty marks or
// generated vertices. A call to Frame() separates steps, so that marks left by one step are not
// counted in the next.
class UiImage : public uicanvastest::OverlayCanvasFixture
{
protected:
    // GoogleTest calls just this override, so the base set-up has to be called by hand, before the
    // texture and sprite are made. The sprite spans the whole 64 x 32 texture, which makes sprite
    // pixels and texels the same in the hit test below.
    void SetUp() override
    {
        OverlayCanvasFixture::SetUp();
        texture = MakeTexture(64, 32);
        sprite = MakeSprite(texture, Rect{0, 0, 64, 32});
    }
    Ref<UIImage> Image(float w, float h)
    {
        Ref<UIImage> image = Element("image", root, 0, 0, w, h)->AddComponent<UIImage>();
        Frame(); // the first build clears the marks of enabling
        return image;
    }
    // Goes from the script-side wrapper to the native object behind it, because WriteObject and
    // ReadObject work on the native side. The result is a plain reference and keeps nothing alive.
    static Object& NativeOf(const Ref<UIImage>& image)
    {
        return *static_cast<Object*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(image.get())));
    }
    // Writes both dirty flags as one string, such as "vertices/-", so a failed check shows the two
    // together. It reads the flags without clearing them: marks add up across setters until a
    // Frame() rebuilds the drawable. Taking the base drawable lets the raw image test use it too.
    static std::string Marks(const Ref<UIDrawable>& d)
    {
        return std::string(d->verticesDirty ? "vertices" : "-") + "/" + (d->materialDirty ? "material" : "-");
    }

    Texture2D* texture = nullptr;
    Ref<OrvexEngine::Sprite> sprite;
};

TEST_F(UiImage, FillSettersStoreOnlyRealChangesAndAMethodChangeResetsTheOrigin)
{
    Ref<UIImage> image = Image(100, 100);
    image->SetFillFraction(1.5f);
    EXPECT_EQ(Marks(image), "-/-") << "1.5 clamps to the stored 1";
    // -2 clamps to 0, which differs from the stored 1, so this time the vertices are marked.
    image->SetFillFraction(-2);
    EXPECT_EQ(image->GetFillFraction(), 0.0f);
    EXPECT_EQ(Marks(image), "vertices/-");
    Frame();
    // The origin is set before the method on purpose: a fresh image is already Radial360, so
    // setting that method again must leave the 2 alone, while the real change to Vertical puts it
    // back to 0.
    image->SetFillStart(2);
    image->SetFillKind(ImageFillKind::Radial360);
    EXPECT_EQ(image->GetFillStart(), 2) << "the same method keeps the origin";
    image->SetFillKind(ImageFillKind::Vertical);
    EXPECT_EQ(image->GetFillStart(), 0);
    // Clears the marks of the fill changes above, so the next check sees just the three setters
    // that follow.
    Frame();
    image->SetImageKind(ImageKind::Simple);
    image->SetDrawCentre(true);
    image->SetSweepClockwise(true);
    EXPECT_EQ(Marks(image), "-/-") << "the defaults again";
    image->SetSprite(sprite);
    EXPECT_EQ(Marks(image), "vertices/material");
    image->SetAlphaHitTestMinimumThreshold(0.25f);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(image->GetEventAlphaThreshold(), 0.75f);
#pragma GCC diagnostic pop
}

TEST_F(UiImage, TheSubstituteSpriteWinsUntilItIsNoneOrDestroyed)
{
    Ref<UIImage> image = Image(100, 100);
    image->SetSprite(sprite);
    EXPECT_EQ(image->GetSubstituteSprite().get(), sprite.get()) << "no override: the stored sprite";
    Ref<OrvexEngine::Sprite> pressed = MakeSprite(texture, Rect{0, 0, 32, 32});
    // From here the override is drawn, while the image's own sprite stays stored underneath for
    // the fallback checked at the end.
    image->SetSubstituteSprite(pressed);
    EXPECT_EQ(image->GetActiveSprite().get(), pressed.get());
    // The pressed sprite was made last, so it is the back of m_Assets; popping it keeps a
    // destroyed object out of the list. The image still holds its reference, so a plain null check
    // would not notice that the sprite is gone.
    Object::DestroyObject(m_Assets.back());
    m_Assets.pop_back();
    EXPECT_EQ(image->GetActiveSprite().get(), sprite.get()) << "a destroyed override counts as none";
}

TEST_F(UiImage, LoadedFillSettingsAreRepaired)
{
    // Horizontal and vertical accept origins 0 and 1, the radial methods 0 to 3. An origin outside
    // its method's range becomes 0 instead of the nearest valid one: vertical 3 gives 0, not 1.
    // Amounts are clamped to 0..1, so 1.7 gives 1 and -1 gives 0.
    struct Case
    {
        ImageFillKind method;
        int32_t origin;
        float amount;
        int32_t origin_after;
        float amount_after;
    };
    const Case cases[] = {
        {ImageFillKind::Vertical, 3, 0.5f, 0, 0.5f},     {ImageFillKind::Horizontal, 1, 1.7f, 1, 1.0f},
        {ImageFillKind::Radial360, 3, -1, 3, 0},         {ImageFillKind::Radial90, 4, 0.25f, 0, 0.25f},
        {ImageFillKind::Radial180, -1, 0.25f, 0, 0.25f},
    };
    Ref<UIImage> image = Image(100, 100);
    for (const Case& c : cases)
    {
        // The fields are written directly because the setters would hide the bad data:
        // SetFillFraction clamps, and SetFillKind resets the origin when the method changes.
        image->fillKind = c.method;
        image->fillStart = c.origin;
        image->fillFraction = c.amount;
        image->AfterLoad();
        EXPECT_EQ(image->fillStart, c.origin_after) << int(c.method) << " from " << c.origin;
        EXPECT_EQ(image->fillFraction, c.amount_after) << int(c.method) << " from " << c.amount;
    }
}

// Read through the engine's transfer, as a scene or bundle loads it: the
// after-load callback repairs the stored origin and amount.
TEST_F(UiImage, AnImageReadFromStoredDataIsRepairedAsItLoads)
{
    struct Case
    {
        ImageFillKind method;
        int32_t origin;
        float amount;
        int32_t origin_after;
        float amount_after;
    };
    const Case cases[] = {{ImageFillKind::Vertical, 3, 1.7f, 0, 1.0f}, {ImageFillKind::Radial360, 3, -0.5f, 3, 0}};
    for (const Case& c : cases)
    {
        Ref<UIImage> stored = Image(100, 100);
        stored->fillKind = c.method;
        stored->fillStart = c.origin;
        stored->fillFraction = c.amount;
        const std::vector<uint8_t> bytes = WriteObject(NativeOf(stored));
        // A second image receives the bytes, so the values checked below have to come from the
        // stored data. AfterLoad is not called by hand here; reading the object has to trigger it.
        Ref<UIImage> loaded = Image(100, 100);
        ReadObject(NativeOf(loaded), bytes);
        EXPECT_EQ(loaded->GetFillKind(), c.method) << "the stored method, as stored";
        EXPECT_EQ(loaded->GetFillStart(), c.origin_after) << int(c.method) << " from " << c.origin;
        EXPECT_EQ(loaded->GetFillFraction(), c.amount_after) << int(c.method) << " from " << c.amount;
    }
}

TEST_F(UiImage, PixelsPerUnitNativeSizeAndLayoutSizesFollowTheSpriteAndCanvas)
{
    // Without a canvas and a sprite: 100 / 100.
    Ref<OrvexEngine::GameObject> loose =
        graphicsapitest::Wrap<OrvexEngine::GameObject>(CreateGameObject("loose", "RectTransform", nullptr));
    Ref<UIImage> alone = loose->AddComponent<UIImage>();
    EXPECT_EQ(alone->GetPixelsPerUnit(), 1.0f);
    EXPECT_EQ(alone->widthPreferred(), 0.0f) << "no sprite, no preference";
    // This object was made outside the canvas hierarchy the other elements use, so the test
    // removes it itself.
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(loose.get()));

    // 200 x 100 pixels at 100 per unit under a canvas of 100 per unit.
    Texture2D* big = MakeTexture(256, 128);
    Ref<UIImage> image = Image(10, 10);
    // The border order is left, bottom, right, top: 10 + 30 across and 20 + 40 up, the 40 x 60
    // that the sliced and tiled cases expect.
    image->SetSprite(MakeSprite(big, Rect{0, 0, 200, 100}, Vector4{10, 20, 30, 40}));
    Ref<OrvexEngine::Transform> rt = image->get_transform();
    // Moves the maximum anchor away from 0.5, so the anchor check below passes only if
    // SnapToNativeSize brings it back.
    RectGeometry::SetAnchorMax(rt, Vector2{0.75f, 0.75f});
    image->SnapToNativeSize();
    EXPECT_EQ(RectGeometry::SizeDelta(rt).x, 200.0f);
    EXPECT_EQ(RectGeometry::SizeDelta(rt).y, 100.0f);
    EXPECT_EQ(RectGeometry::AnchorMax(rt).x, 0.5f) << "the anchors collapse onto the minimum";

    struct Case
    {
        ImageKind kind;
        float referencePixels;
        float width, height;
    };
    // Simple and filled prefer the sprite's size, sliced and tiled its
    // borders (10 + 30, 20 + 40); a canvas of 50 per unit halves the units.
    const Case cases[] = {
        {ImageKind::Simple, 100, 200, 100}, {ImageKind::Filled, 100, 200, 100}, {ImageKind::Sliced, 100, 40, 60},
        {ImageKind::Tiled, 100, 40, 60},    {ImageKind::Simple, 50, 100, 50},   {ImageKind::Sliced, 50, 20, 30},
    };
    for (const Case& c : cases)
    {
        // Each case sets both the canvas density and the image kind, so none depends on the one
        // before. At 50 the image has 100 / 50 = 2 pixels per unit: 200 pixels become 100 units
        // and a border sum of 40 becomes 20.
        m_Canvas->SetReferencePixelsPerUnit(c.referencePixels);
        image->SetImageKind(c.kind);
        EXPECT_EQ(LayoutSizeQuery::PreferredWidth(rt), c.width) << int(c.kind) << " at " << c.referencePixels;
        EXPECT_EQ(LayoutSizeQuery::PreferredHeight(rt), c.height) << int(c.kind) << " at " << c.referencePixels;
        EXPECT_EQ(LayoutSizeQuery::MinWidth(rt), 0.0f);
        EXPECT_EQ(LayoutSizeQuery::FlexibleHeight(rt), 0.0f) << "no flexible size: the query's fallback";
    }
    // The component itself answers -1 for "no flexible size"; the 0 seen in the loop comes from
    // LayoutSizeQuery replacing that negative value.
    EXPECT_EQ(image->widthFlexible(), -1.0f);
    EXPECT_EQ(image->sizePriority(), 0);
}

TEST_F(UiImage, TheAlphaHitTestReadsTheSpriteTexelUnderThePoint)
{
    // The left half of the texture is transparent, the right half opaque.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(1, 1, 1, x < 32 ? 0.0f : 1.0f));
    // 200 x 100 units at screen (512, 384): a point at screen x 562 lies a
    // quarter of the way across (texel 16), at 662 three quarters (texel 48).
    Ref<UIImage> image = Image(200, 100);
    image->SetSprite(sprite);
    // Both points lie 50 units above the element's lower edge, halfway up, so they differ only in
    // which half of the texture they meet.
    const Vector2 overClear{562, 434}, overOpaque{662, 434};
    struct Case
    {
        float threshold;
        bool clear, opaque;
    };
    // A texel is hit when its alpha is at least the threshold, so opaque texels still pass at 1.
    // At 0 even alpha 0 passes, and above 1 no alpha is enough, so the opaque point misses as
    // well.
    const Case cases[] = {{0.5f, false, true}, {0, true, true}, {1, false, true}, {1.5f, false, false}};
    for (const Case& c : cases)
    {
        image->SetAlphaHitTestMinimumThreshold(c.threshold);
        EXPECT_EQ(image->AcceptsRaycastAt(overClear, nullptr), c.clear) << c.threshold;
        EXPECT_EQ(image->AcceptsRaycastAt(overOpaque, nullptr), c.opaque) << c.threshold;
    }

    // A texture scripts cannot read: an error on each test, and the point hits.
    texture->SetIsReadable(false);
    // The loop left the threshold at 1.5; 0.5 is a value at which the clear point missed while the
    // texture was readable. A hit now can therefore only come from the failed read.
    image->SetAlphaHitTestMinimumThreshold(0.5f);
    graphicsapitest::LogCapture log;
    EXPECT_TRUE(image->AcceptsRaycastAt(overClear, nullptr));
    EXPECT_TRUE(log.Has("is not readable")) << "the engine's message is in the report";
    image->SetAlphaHitTestMinimumThreshold(0);
    // Drops the message captured above, which would otherwise make the last check fail.
    log.messages.clear();
    EXPECT_TRUE(image->AcceptsRaycastAt(overClear, nullptr));
    EXPECT_FALSE(log.Has("is not readable")) << "threshold 0 never reads the texture";
}

TEST_F(UiImage, ASelectableShowsItsStateSpritesInItsImage)
{
    Ref<UIImage> image = Image(100, 100);
    image->SetSprite(sprite);
    Ref<UISelectable> selectable = image->get_gameObject()->AddComponent<UISelectable>();
    selectable->SetStateDrawable(Ref<UIDrawable>(image.get()));
    selectable->SetTransition(SelectableTransition::SpriteReplace);
    Ref<OrvexEngine::Sprite> pressed = MakeSprite(texture, Rect{0, 0, 32, 32});
    SpriteState states{};
    // Only the pressed state gets a sprite; the highlighted one stays empty to exercise the
    // fallback to the image's own sprite.
    states.m_PressedSprite = pressed;
    selectable->SetSpriteState(states);
    ASSERT_EQ(selectable->GetImage().get(), image.get());

    selectable->ApplyStateVisuals(SelectionVisualState::Pressed, true);
    EXPECT_EQ(image->GetActiveSprite().get(), pressed.get());
    selectable->ApplyStateVisuals(SelectionVisualState::Highlighted, true);
    EXPECT_EQ(image->GetActiveSprite().get(), sprite.get()) << "no highlighted sprite: the image's own";
    // Puts the pressed sprite back first, so that ClearVisualsNow has an override to remove.
    selectable->ApplyStateVisuals(SelectionVisualState::Pressed, true);
    selectable->ClearVisualsNow();
    EXPECT_EQ(image->GetActiveSprite().get(), sprite.get());

    // A destroyed sprite and none are the same state.
    SpriteState withNone{};
    EXPECT_FALSE(states.Equals(withNone));
    // Destroys the pressed sprite, the last asset made. The state still refers to it, yet has to
    // compare equal to one that never had a sprite.
    Object::DestroyObject(m_Assets.back());
    m_Assets.pop_back();
    EXPECT_TRUE(states.Equals(withNone));
}

TEST_F(UiImage, TheRawImageShowsItsWindowOfTheTexture)
{
    Texture2D* wide = MakeTexture(256, 128);
    Ref<UIRawImage> raw = Element("raw", root, 0, 0, 200, 100)->AddComponent<UIRawImage>();
    raw->SetTexture(graphicsapitest::Wrap<OrvexEngine::Texture>(wide));
    Frame();
    raw->SetUVWindow(Rect{0, 0, 1, 1});
    EXPECT_EQ(Marks(raw), "-/-") << "an equal window marks nothing";
    // A negative width mirrors the window: u starts at 1 and ends at 1 + (-1) = 0.
    raw->SetUVWindow(Rect{1, 0, -1, 1});
    EXPECT_EQ(Marks(raw), "vertices/-");
    Frame();
    // A new wrapper around the same texture: the setter has to see it as no change and mark
    // nothing.
    raw->SetTexture(graphicsapitest::Wrap<OrvexEngine::Texture>(wide));
    EXPECT_EQ(Marks(raw), "-/-");
    raw->SetTexture(graphicsapitest::Wrap<OrvexEngine::Texture>(MakeTexture(5, 4)));
    EXPECT_EQ(Marks(raw), "vertices/material");
    raw->SetTexture(graphicsapitest::Wrap<OrvexEngine::Texture>(wide));

    // The mirrored window: u runs from 1 at the left to 0 at the right.
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    raw->OnPopulateMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 4);
    // Each row is x, y, u, v, in the order lower left, upper left, upper right, lower right.
    const float expected[4][4] = {{0, 0, 1, 0}, {0, 100, 1, 1}, {200, 100, 0, 1}, {200, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vh->positionStream->get_Item(i).x, expected[i][0]) << i;
        EXPECT_EQ(vh->positionStream->get_Item(i).y, expected[i][1]) << i;
        EXPECT_EQ(vh->uv0Stream->get_Item(i).x, expected[i][2]) << i;
        EXPECT_EQ(vh->uv0Stream->get_Item(i).y, expected[i][3]) << i;
    }
    // A window of twice the texture repeats it: coordinates up to 2.
    raw->SetUVWindow(Rect{0, 0, 2, 2});
    // The helper still holds the mirrored quad. Vertex 2, the upper right corner, can show the new
    // coordinates only if populating replaces the old vertices instead of adding after them.
    raw->OnPopulateMesh(vh);
    EXPECT_EQ(vh->uv0Stream->get_Item(2).x, 2.0f);
    EXPECT_EQ(vh->uv0Stream->get_Item(2).y, 2.0f);
    vh->Release();

    // Native size: 256 x 128 through a window half as wide is 128 x 128;
    // 5 pixels through half a window is 2.5, which rounds to even 2.
    Ref<OrvexEngine::Transform> rt = raw->get_transform();
    raw->SetUVWindow(Rect{0, 0, 0.5f, 1});
    raw->SnapToNativeSize();
    EXPECT_EQ(RectGeometry::SizeDelta(rt).x, 128.0f);
    EXPECT_EQ(RectGeometry::SizeDelta(rt).y, 128.0f);
    // The half-wide window set above still applies, so just the width is halved: 5 * 0.5 = 2.5
    // across and 4 * 1 = 4 up. Rounding halves upward would give a width of 3.
    raw->SetTexture(graphicsapitest::Wrap<OrvexEngine::Texture>(MakeTexture(5, 4)));
    raw->SnapToNativeSize();
    EXPECT_EQ(RectGeometry::SizeDelta(rt).x, 2.0f);
    EXPECT_EQ(RectGeometry::SizeDelta(rt).y, 4.0f);
}
} // namespace
