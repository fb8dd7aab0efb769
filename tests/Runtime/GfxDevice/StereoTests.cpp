// Stereo bookkeeping of the device: per-eye matrices and the byte layout of
// the stereo blocks, viewports and scissors through the implementation,
// single-pass modes, save and restore; and the OpenGL ES mirror of the blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/Console.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Records what the device hands its stereo implementation.
class RecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    // The count shows whether a viewport was forwarded at all, the kept rectangle which one it
    // was.
    void SetViewport(const RectInt& r) override
    {
        ++viewports;
        lastViewport = r;
    }
    void SetScissorRects(const RectInt&, const RectInt&) override { ++scissorPairs; }
    void SetScissorRect(const RectInt& r) override { lastScissor = r; }
    // Sizes add up over all buffers, so two blocks of 1088 bytes give 2176.
    void CreateConstantBuffer(int, int, uint32_t size, const void*) override { created += int(size); }
    // The comparison adds 1 for block 1 and 0 for any other, so restoring both blocks still counts
    // once.
    void UploadConstantBuffer(int block, const void*) override { wholeUploads += block == 1; }
    // Only the destination is recorded; the tests read the values from the device's own blocks.
    void UploadMatrix(int block, uint32_t offset, const float*) override { matrixUploads.push_back({block, offset}); }
    void UploadVector(int block, uint32_t offset, const float*) override { vectorUploads.push_back({block, offset}); }

    int viewports = 0, scissorPairs = 0, created = 0, wholeUploads = 0;
    RectInt lastViewport{}, lastScissor{};
    std::vector<std::pair<int, uint32_t>> matrixUploads, vectorUploads;
};

class StereoDevice : public GfxDevice
{
public:
    // Initialising in the constructor lets the recorder see the buffers being created. The
    // implementation is passed by address and is called later, so it must outlive the device.
    explicit StereoDevice(ISinglePassStereoImpl& impl) { m_Stereo.Initialize(*this, &impl); }
};

// The offset is in bytes, but the result is indexed in floats: element 14 at offset 0 lies at byte
// 56.
const float* BlockFloats(const GfxDevice& device, int block, uint32_t offset)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(&device.GetStereoSupport().block[block]) +
                                          offset);
}

// Get takes row, then column. Column 3 lands in floats 12 to 14 of a matrix in the block, which is
// where the tests look for x, y and z.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// The text comes with a length, and appending keeps the messages of several calls together.
void Capture(void* text, const char* s, size_t n)
{
    static_cast<std::string*>(text)->append(s, n);
}

class StereoTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGfxCaps(); }
    RecordingStereoImpl impl;
};

TEST_F(StereoTest, ConstructionSetsScaleOffsetsEyesAndBlocks)
{
    StereoDevice device(impl);
    const SinglePassStereoSupport& s = device.GetStereoSupport();
    // Scale comes first, then offset: x from 0 to 1 maps to 0 to 0.5 for the left eye and 0.5 to 1
    // for the right.
    const float combined[4] = {1, 1, 0, 0}, left[4] = {0.5f, 1, 0, 0}, right[4] = {0.5f, 1, 0.5f, 0};
    // Block 0 holds the full-frame value in both eye slots, block 1 one half per eye. The slots
    // are 16 bytes apart, and the second ends at 1088, the block size.
    EXPECT_EQ(std::memcmp(BlockFloats(device, 0, 1056), combined, 16), 0);
    EXPECT_EQ(std::memcmp(BlockFloats(device, 0, 1072), combined, 16), 0);
    EXPECT_EQ(std::memcmp(BlockFloats(device, 1, 1056), left, 16), 0);
    EXPECT_EQ(std::memcmp(BlockFloats(device, 1, 1072), right, 16), 0);
    EXPECT_EQ(device.GetStereoActiveEye(), 3);
    EXPECT_EQ(s.currentEye, 2);
    EXPECT_EQ(impl.created, 2 * 1088);
}

TEST_F(StereoTest, MatricesLandAtTheirBlockOffsetsAndTheCacheKeepsTheGivenProjection)
{
    StereoDevice device(impl);
    // Camera-to-world of eye 1 with translation (3, 4, 5): the matrix at
    // 896 + 64, the position {3, 4, 5, 1} at 1024 + 16.
    device.SetStereoMatrix(1, kStereoMatrixCameraToWorld, Translation(3, 4, 5));
    const float position[4] = {3, 4, 5, 1};
    EXPECT_EQ(std::memcmp(BlockFloats(device, 1, 1040), position, 16), 0);
    EXPECT_EQ(BlockFloats(device, 1, 960)[12], 3.0f);
    // Checking the last entry requires the position to be the last vector uploaded by this call.
    EXPECT_EQ(impl.vectorUploads.back(), std::make_pair(1, 1040u));

    // Projection: the cache returns it as given; the block holds depth moved
    // to 0..1 (row 2 becomes half of row 2 plus half of row 3).
    device.SetStereoMatrix(2, kStereoMatrixProjection, Matrix4x4f::identity);
    Matrix4x4f out;
    device.GetStereoMatrix(2, kStereoMatrixProjection, out);
    EXPECT_EQ(out.Get(2, 2), 1.0f);
    EXPECT_EQ(out.Get(2, 3), 0.0f);
    // For the identity, half of row 2 (0, 0, 1, 0) plus half of row 3 (0, 0, 0, 1) is (0, 0, 0.5,
    // 0.5). Its last two values sit at floats 10 and 14.
    EXPECT_EQ(BlockFloats(device, 0, 0)[10], 0.5f);
    EXPECT_EQ(BlockFloats(device, 0, 0)[14], 0.5f);

    // View of the combined eye, not enabled: block 0 gets view (128), inverse
    // view (256) and view-projection (384); block 1 is untouched.
    StereoGlobalsBlock before = device.GetStereoSupport().block[1];
    device.SetStereoMatrix(2, kStereoMatrixView, Translation(1, 2, 3));
    EXPECT_EQ(std::memcmp(&before, &device.GetStereoSupport().block[1], sizeof before), 0);
    EXPECT_EQ(BlockFloats(device, 0, 128)[12], 1.0f);
    // The inverse of a translation by (1, 2, 3) is one by (-1, -2, -3).
    EXPECT_EQ(BlockFloats(device, 0, 256)[12], -1.0f);
    EXPECT_EQ(BlockFloats(device, 0, 256)[14], -3.0f);
    // Adjusted identity times the translation: (1, 2, 0.5 * 3 + 0.5, 1).
    const float vpTranslation[4] = {1, 2, 2, 1};
    // Twelve floats are 48 bytes, so this compares the last column, at bytes 432 to 447.
    EXPECT_EQ(std::memcmp(BlockFloats(device, 0, 384) + 12, vpTranslation, 16), 0);
    device.GetStereoMatrix(2, kStereoMatrixViewProjection, out);
    // Unlike the projection, the cached view-projection carries the depth adjustment: the
    // unadjusted product would give 3 here.
    EXPECT_EQ(out.Get(2, 3), 2.0f);

    // Kinds 2 and 3 cannot be set: both messages, nothing changed.
    std::string console;
    SetConsolePrintHook(Capture, &console);
    before = device.GetStereoSupport().block[1];
    device.SetStereoMatrix(0, 2, Translation(9, 9, 9));
    device.SetStereoMatrix(0, kStereoMatrixViewProjection, Translation(9, 9, 9));
    // The hook writes into a local string, so it is removed before that string goes away.
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("Trying to set an unsupported stereo matrix."), std::string::npos) << console;
    EXPECT_NE(console.find("Invalid param to SetStereoMatrix()"), std::string::npos) << console;
    EXPECT_EQ(std::memcmp(&before, &device.GetStereoSupport().block[1], sizeof before), 0);
}

TEST_F(StereoTest, EnabledMonoscopicMatricesReachBothEyes)
{
    StereoDevice device(impl);
    device.SetStereoEnabled(true);
    device.SetViewMatrix(Translation(0, 0, -5));
    Matrix4x4f left, right;
    device.GetStereoMatrix(0, kStereoMatrixView, left);
    device.GetStereoMatrix(1, kStereoMatrixView, right);
    EXPECT_EQ(left.Get(2, 3), -5.0f);
    EXPECT_EQ(right.Get(2, 3), -5.0f);
    // Each eye's view takes 64 bytes from offset 128, so the right eye's starts at 192; float 14
    // is its z translation.
    EXPECT_EQ(BlockFloats(device, 1, 128 + 64)[14], -5.0f) << "the right eye's view in block 1";
    device.SetStereoEnabled(false);
    device.SetViewMatrix(Translation(0, 0, -7));
    device.GetStereoMatrix(0, kStereoMatrixView, left);
    // With stereo off, the new view with -7 no longer reaches the eyes, so the left one keeps -5.
    EXPECT_EQ(left.Get(2, 3), -5.0f);
}

TEST_F(StereoTest, ModesViewportsScissorsAndSaveRestore)
{
    StereoDevice device(impl);
    // This whole-target viewport is the one that must come back when the mode returns to 0.
    device.SetViewport(RectInt{0, 0, 200, 100});
    device.SetStereoViewport(0, RectInt{0, 0, 100, 100});
    device.SetStereoViewport(1, RectInt{100, 0, 100, 100});
    EXPECT_EQ(impl.viewports, 0) << "no single-pass mode yet";
    device.SetSinglePassStereo(1);
    EXPECT_EQ(impl.viewports, 1);
    // Entering the mode sends the rectangle stored earlier for the left eye.
    EXPECT_EQ(impl.lastViewport, (RectInt{0, 0, 100, 100}));
    device.SetSinglePassStereo(1);
    EXPECT_EQ(impl.viewports, 1) << "the same mode again";
    device.SetStereoScissorRects(RectInt{0, 0, 100, 100}, RectInt{100, 0, 100, 100});
    EXPECT_EQ(impl.scissorPairs, 1);
    EXPECT_EQ(impl.lastScissor, (RectInt{0, 0, 100, 100})) << "the current eye is the left one";
    device.SetSinglePassStereo(0);
    EXPECT_EQ(impl.lastViewport, (RectInt{0, 0, 200, 100})) << "leaving mode 1 restores the device's viewport";
    EXPECT_EQ(device.GetStereoSupport().currentEye, 2);

    device.SaveStereoConstants();
    // The block is copied by value; a reference would follow the later changes and make the
    // comparison meaningless.
    const StereoGlobalsBlock saved = device.GetStereoSupport().block[1];
    device.SetStereoMatrix(0, kStereoMatrixView, Translation(1, 1, 1));
    device.SetStereoMatrix(0, kStereoMatrixWorldToCamera, Translation(2, 2, 2));
    // Without this check, the comparison after the restore would also pass if the two matrices had
    // never reached the block.
    EXPECT_NE(std::memcmp(&saved, &device.GetStereoSupport().block[1], sizeof saved), 0);
    device.RestoreStereoConstants();
    EXPECT_EQ(std::memcmp(&saved, &device.GetStereoSupport().block[1], sizeof saved), 0);
    EXPECT_EQ(device.GetStereoSupport().savedPending, 0);
    // The restore sends block 1 whole, once, while the matrix changes before it are not counted as
    // whole uploads.
    EXPECT_EQ(impl.wholeUploads, 1);
}

TEST(StereoGLES, BlocksAreMirroredIntoLinkedConstantBuffers)
{
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    ConstantBuffersGLES& buffers = device->GetConstantBuffers();
    // Buffers are looked up by name id and size in bytes; a negative result means there is none,
    // as the assertions below require.
    const int combined = buffers.Find(FastPropertyName(kStereoGlobalsName).index, 1088);
    const int eyeIndex = buffers.Find(FastPropertyName(kStereoEyeIndexName).index, 16);
    const int right = buffers.Find(FastPropertyName(kEyeIndexRightName).index, 16);
    ASSERT_GE(combined, 0);
    ASSERT_GE(eyeIndex, 0);
    ASSERT_GE(right, 0);
    int32_t eye = -1;
    std::memcpy(&eye, buffers.GetContents(right), 4);
    EXPECT_EQ(eye, 1);
    device->SetStereoMatrix(2, kStereoMatrixCameraToWorld, Translation(7, 8, 9));
    float position[4];
    // Eye 2 writes to the first position slot of the combined block, so the mirror is read at 1024
    // with no eye offset.
    std::memcpy(position, buffers.GetContents(combined) + 1024, sizeof position);
    EXPECT_EQ(position[0], 7.0f);
    EXPECT_EQ(position[2], 9.0f);
    EXPECT_TRUE(buffers.IsDirty(combined));
    DestroyTestDeviceGLES(device);
}
} // namespace
