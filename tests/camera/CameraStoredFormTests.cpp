// The camera's stored form: fields in the stored order and byte layout, a
// round trip of the values, and data of an older layout (the former name of
// the orthographic flag, a 16-bit culling mask) read by name.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// What older data held: fewer fields, the flag under its former name and the
// culling mask at the bit field's first version.
struct BitFieldVersion1
{
    // Leaving the bits zero by default means the mask is whatever a test sets, such as 1u << 5 in
    // the conversion test below.
    uint32_t m_Bits = 0;
    // The built layout names the type by this string and not by the C++ struct, so the stored mask
    // appears as a "BitField".
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Bits, "m_Bits"); }
};

class OldCamera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(OldCamera, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    OldCamera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // WriteObject produces the bytes and BuildTree the layout that describes them. Both must
    // follow the order and names given here, or ConvertRead would look for values at the wrong
    // offsets.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base part goes first, as in the camera's own layout, where m_GameObject and
        // m_Enabled precede m_ClearFlags.
        Super::Transfer(transfer);
        transfer.Transfer(clearFlags, "m_ClearFlags");
        transfer.Transfer(orthographic, "is ortho graphic", 0x4000);
        // The flag takes a single byte. Without the padding, the mask would start right after it
        // and not on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(mask, "m_CullingMask");
        transfer.Transfer(farPlane, "far clip plane");
    }
    // The conversion test expects this 3 to arrive as kCameraClearDepthOnly.
    uint32_t clearFlags = 3;
    bool orthographic = true;
    BitFieldVersion1 mask;
    float farPlane = 42.0f;
};
} // namespace

// Stored under the camera's class name, so that the camera reads it as its own older data.
ORVEX_DEFINE_OBJECT_CLASS(OldCamera, "Camera", "", 908, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldCamera)

namespace
{
// Lists the names of the fields directly under the root, in node order, which is the stored order.
// Deeper nodes, such as the parts of a colour or rectangle, have a depth above 1 and are skipped.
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

TEST(CameraStoredForm, RoundTripInStoredOrderAndSize)
{
    ObjectPtr<Camera> stored = MakeObject<Camera>();
    stored->ResetDefaults();
    stored->SetClearFlags(kCameraClearSolidColor);
    stored->SetBackgroundColor({0.25f, 0.5f, 0.75f, 1.0f});
    stored->SetNormalizedViewportRect({0.1f, 0.2f, 0.3f, 0.4f});
    stored->SetNear(2.0f);
    stored->SetFar(300.0f);
    stored->SetFov(45.0f);
    stored->SetOrthographic(true);
    stored->SetOrthographicSize(7.5f);
    stored->SetDepth(-3.0f);
    // Both 16-bit halves have bits set. If the mask were widened like an older 16-bit one, it
    // would come back as 0xFFFF00FF and fail the check below.
    stored->SetCullingMask(0x00FF00FFu);
    stored->SetRenderingPath(1);
    stored->SetTargetDisplay(2);
    float distances[32] = {};
    // A non-zero value inside the array and one in its last element, with zeros elsewhere, reveal
    // a shifted or shortened array.
    distances[3] = 12.5f;
    distances[31] = 40.0f;
    stored->SetLayerCullDistances(distances);
    stored->SetLayerCullSpherical(true);
    // The running total of the sizes below is 16, 64, 68, 84, 96, 104, 108, 116, 248 and finally
    // 252. A field added to the camera's stored form changes this number and the name list at the
    // end of the test.
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Behaviour part 16 bytes (reference 12, enabled byte, padding), then
    // 4 + 16 + 16 + 12, 1 + 3 padding, 4 + 4 + 4 + 4, 12, 4 + 4, four bytes,
    // 4 + 4, the distances' count and 32 floats (4 + 128), the flag and 3
    // padding.
    EXPECT_EQ(bytes.size(), 252u);
    // This camera gets no setter calls, so the values set above can reach it only through the
    // bytes.
    ObjectPtr<Camera> loaded = MakeObject<Camera>();
    // Equal sizes mean the read consumed everything that was written, with nothing left over.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetClearFlags(), uint32_t(kCameraClearSolidColor));
    EXPECT_EQ(loaded->GetBackgroundColor().b, 0.75f);
    // Exact comparison works even for 0.1f, because the float's bits are stored and read back
    // without arithmetic.
    EXPECT_EQ(loaded->GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(loaded->GetNear(), 2.0f);
    EXPECT_EQ(loaded->GetFar(), 300.0f);
    EXPECT_EQ(loaded->GetFov(), 45.0f);
    EXPECT_TRUE(loaded->GetOrthographic());
    EXPECT_EQ(loaded->GetOrthographicSize(), 7.5f);
    EXPECT_EQ(loaded->GetDepth(), -3.0f);
    EXPECT_EQ(loaded->GetCullingMask(), 0x00FF00FFu);
    EXPECT_EQ(loaded->GetRenderingPathSetting(), 1);
    EXPECT_EQ(loaded->GetTargetDisplay(), 2);
    EXPECT_EQ(loaded->GetLayerCullDistances()[3], 12.5f);
    EXPECT_EQ(loaded->GetLayerCullDistances()[31], 40.0f);
    EXPECT_EQ(loaded->GetLayerCullDistances()[0], 0.0f);
    EXPECT_TRUE(loaded->GetLayerCullSpherical());

    // The spellings, with their spaces and odd capitals, are the keys by which stored data is
    // matched. Changing one would stop existing data from finding its field.
    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Enabled",
                                               "m_ClearFlags",
                                               "m_BackGroundColor",
                                               "m_NormalizedViewPortRect",
                                               "near clip plane",
                                               "far clip plane",
                                               "field of view",
                                               "orthographic",
                                               "orthographic size",
                                               "m_Depth",
                                               "m_CullingMask",
                                               "m_RenderingPath",
                                               "m_TargetTexture",
                                               "m_TargetDisplay",
                                               "m_TargetEye",
                                               "m_HDR",
                                               "m_AllowMSAA",
                                               "m_ForceIntoRT",
                                               "m_OcclusionCulling",
                                               "m_StereoConvergence",
                                               "m_StereoSeparation",
                                               "m_LayerCullDistances",
                                               "m_UseLayerCullSpherical"};
    EXPECT_EQ(TopFields(BuildTree(*stored)), expected);
}

TEST(CameraStoredForm, OlderDataReadsByNameWithTheFormerFlagNameAndA16BitMask)
{
    ObjectPtr<OldCamera> old = MakeObject<OldCamera>();
    old->mask.m_Bits = 1u << 5;
    const std::vector<uint8_t> bytes = WriteObject(*old);
    ObjectPtr<Camera> camera = MakeObject<Camera>();
    // Defaults must be set before the read: near plane and field of view are missing from the data
    // and are checked against them. Called afterwards, it would overwrite what was read.
    camera->ResetDefaults();
    // The old object's layout goes in with its bytes, so fields are found by name although their
    // order and offsets differ from the camera's.
    ConvertRead(*camera, BuildTree(*old), bytes);
    EXPECT_TRUE(camera->GetOrthographic());
    // The stored 0x00000020 keeps its low 16 bits, and the upper 16, which a 16-bit mask could not
    // express, are all set: 0xFFFF0020.
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFF0020u);
    EXPECT_EQ(camera->GetClearFlags(), uint32_t(kCameraClearDepthOnly));
    EXPECT_EQ(camera->GetFar(), 42.0f);
    // Fields the data lacks keep their values.
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFov(), 60.0f);
}
} // namespace
