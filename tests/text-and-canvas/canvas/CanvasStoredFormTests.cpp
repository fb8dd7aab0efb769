// Stored forms of the canvas and the canvas renderer: fields in their stored
// order and byte layout, a round trip of the values, and older canvas data.
#include <gtest/gtest.h>

#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Canvas data as version 2 wrote it: no extra-channel field.
class OldCanvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(OldCanvas, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    OldCanvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base part goes first, as it does in today's Canvas, so the game-object reference and
        // the enabled flag lead the old data too.
        Super::Transfer(transfer);
        // This marks the data as version 2. The version is what tells the reader that the
        // shader-channel field is absent because of age.
        transfer.SetVersion(2);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(planeDistance, "m_PlaneDistance");
        transfer.Transfer(sortingOrder, "m_SortingOrder");
    }
    // These initial values are what the conversion test writes and later expects back. A new
    // Canvas starts in world space at distance 100, so overlay mode and distance 12 can only have
    // come from the converted data.
    int32_t renderMode = 0;
    float planeDistance = 12.0f;
    int16_t sortingOrder = 7;
};
} // namespace

// The names given here are Canvas and UI rather than the C++ class's own, so the old data goes by
// the name of the class that will read it.
ORVEX_DEFINE_OBJECT_CLASS(OldCanvas, "Canvas", "UI", 909, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldCanvas)

namespace
{
// Walks the nodes in index order and keeps those at depth 1, the direct children of the root. The
// inner members of a compound field such as m_Camera lie deeper and are left out.
std::vector<std::string> TopFields(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it.GetNode().depth == 1)
            names.push_back(it.Name());
    }
    return names;
}

// The canvas has no parent, and world space needs no camera, so the stored and the effective
// render mode agree here.
TEST(CanvasStoredForm, NewCanvasHasTheDocumentedDefaults)
{
    ObjectPtr<UI::Canvas> canvas = MakeObject<UI::Canvas>();
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::kRenderModeWorldSpace);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeWorldSpace);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_FALSE(canvas->GetOwnPixelPerfect());
    EXPECT_EQ(canvas->GetAdditionalShaderChannels(), 0);
    EXPECT_EQ(canvas->GetSortingBucketNormalizedSize(), 0.0f);
}

TEST(CanvasStoredForm, RoundTripInStoredOrderAndSize)
{
    ObjectPtr<UI::Canvas> stored = MakeObject<UI::Canvas>();
    // Without a live camera this mode is reported as overlay by GetRenderMode, so the check after
    // loading asks for the stored mode instead.
    stored->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
    stored->SetCameraID(0);
    stored->SetPlaneDistance(42.5f);
    stored->SetPixelPerfect(true);
    stored->SetReceivesEvents(false);
    stored->SetOverridePixelPerfect(true);
    stored->SetSortingBucketNormalizedSize(0.25f);
    stored->SetAdditionalShaderChannels(9);
    // A negative value beyond one byte shows that both bytes and the sign survive.
    stored->SetSortingOrder(-300);
    stored->SetTargetDisplay(3);
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Behaviour part 16 (reference 12, enabled byte, padding); mode 4, camera
    // reference 12, distance 4, four bools 4, bucket 4, channels 4 (48, already
    // aligned); layer id 4, order 2, display 1: 55 (objects end unpadded).
    EXPECT_EQ(bytes.size(), 55u);

    ObjectPtr<UI::Canvas> loaded = MakeObject<UI::Canvas>();
    // The reader must consume exactly what the writer produced. A field read at the wrong width or
    // left out would change this count.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetStoredRenderMode(), UI::kRenderModeScreenSpaceCamera);
    EXPECT_EQ(loaded->GetPlaneDistance(), 42.5f);
    EXPECT_TRUE(loaded->GetOwnPixelPerfect());
    EXPECT_FALSE(loaded->GetReceivesEvents());
    // Never set above, so this is the default written out. The four bools are stored as true,
    // false, false, true, and a shifted read would show in at least one of them.
    EXPECT_FALSE(loaded->GetOverrideSorting());
    EXPECT_TRUE(loaded->GetOverridePixelPerfect());
    EXPECT_EQ(loaded->GetSortingBucketNormalizedSize(), 0.25f);
    EXPECT_EQ(loaded->GetAdditionalShaderChannels(), 9);
    EXPECT_EQ(loaded->GetSortingOrder(), -300);
    EXPECT_EQ(loaded->GetTargetDisplay(), 3);

    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Enabled",
                                               "m_RenderMode",
                                               "m_Camera",
                                               "m_PlaneDistance",
                                               "m_PixelPerfect",
                                               "m_ReceivesEvents",
                                               "m_OverrideSorting",
                                               "m_OverridePixelPerfect",
                                               "m_SortingBucketNormalizedSize",
                                               "m_AdditionalShaderChannelsFlag",
                                               "m_SortingLayerID",
                                               "m_SortingOrder",
                                               "m_TargetDisplay"};
    // The names pin the order as well as the set of fields. Adding, renaming or moving a field
    // must be matched here and in the byte count above.
    EXPECT_EQ(TopFields(BuildTree(*stored)), expected);
}

// The old class has no channel field at all, so the expected 25 has to be supplied by the canvas's
// own handling of version 2 data.
TEST(CanvasStoredForm, VersionTwoDataTakesTheThreeOldShaderChannels)
{
    ObjectPtr<OldCanvas> old = MakeObject<OldCanvas>();
    const std::vector<uint8_t> bytes = WriteObject(*old);
    ObjectPtr<UI::Canvas> canvas = MakeObject<UI::Canvas>();
    // The old class's tree describes the bytes, so fields are found by that description and not by
    // today's layout.
    ConvertRead(*canvas, BuildTree(*old), bytes);
    // Second texture coordinate 1, normal 8, tangent 16.
    EXPECT_EQ(canvas->GetAdditionalShaderChannels(), 1 + 8 + 16);
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(canvas->GetPlaneDistance(), 12.0f);
    EXPECT_EQ(canvas->GetSortingOrder(), 7);
}

TEST(CanvasStoredForm, OutOfRangeBucketSizesAreKeptWithinZeroAndOne)
{
    struct Case
    {
        float stored;
        float expected;
    };
    const Case cases[] = {{-0.5f, 0.0f}, {0.5f, 0.5f}, {3.0f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases)
    {
        ObjectPtr<UI::Canvas> stored = MakeObject<UI::Canvas>();
        // A default canvas supplies valid bytes, and the bad value is patched in afterwards. The
        // limit is thus tested on the loading path, without going through the setter.
        std::vector<uint8_t> bytes = WriteObject(*stored);
        // The bucket size sits after the Behaviour part (16), mode (4), camera (12), distance (4) and bools (4).
        std::memcpy(bytes.data() + 40, &c.stored, 4);
        ObjectPtr<UI::Canvas> loaded = MakeObject<UI::Canvas>();
        ReadObject(*loaded, bytes);
        // NaN must load as 0. A NaN that slipped through would fail, since it compares unequal to
        // everything.
        EXPECT_EQ(loaded->GetSortingBucketNormalizedSize(), c.expected) << c.stored;
    }
}

TEST(CanvasRendererStoredForm, StoresOnlyItsComponentPart)
{
    ObjectPtr<UI::CanvasRenderer> renderer = MakeObject<UI::CanvasRenderer>();
    // A colour other than white, so that the check after loading can tell a stored colour from a
    // fresh one.
    renderer->SetColor({0.5f, 0.5f, 0.5f, 0.5f});
    const std::vector<uint8_t> bytes = WriteObject(*renderer);
    // The game-object reference: file id 4 and path id 8.
    EXPECT_EQ(bytes.size(), 12u);
    EXPECT_EQ(TopFields(BuildTree(*renderer)), std::vector<std::string>{"m_GameObject"});
    ObjectPtr<UI::CanvasRenderer> loaded = MakeObject<UI::CanvasRenderer>();
    EXPECT_EQ(ReadObject(*loaded, bytes), 12u);
    // Run-time state is not stored: a loaded renderer is white.
    EXPECT_EQ(loaded->GetColor(), ColorRGBA(1, 1, 1, 1));
}
} // namespace
