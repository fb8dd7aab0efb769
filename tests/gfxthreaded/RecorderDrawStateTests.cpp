#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecorder.h"

namespace
{
// Notes the depth bias in force at each draw it is given.
class BiasWatchingDevice : public GfxDevice
{
public:
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                     VertexDeclaration*) override
    {
        std::pair<float, float> bias;
        GetDepthBias(&bias.first, &bias.second);
        biasAtDraw.push_back(bias);
    }
    std::vector<std::pair<float, float>> biasAtDraw;
};

// A render job's recording carries the depth bias of each draw to the
// device that plays it back: a bias set, then cleared, around the draws.
TEST(GfxDeviceRecorderTest, EachDrawIsPlayedBackWithTheDepthBiasItWasRecordedWith)
{
    BiasWatchingDevice target;
    GfxDeviceRecorder recorder(target);
    DrawBuffersRange range;
    range.vertexCount = 3;
    auto draw = [&] { recorder.DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr); };
    draw();
    recorder.SetDepthBias(1.0f, 1.0f);
    draw();
    draw();
    recorder.SetDepthBias(0.5f, 2.0f);
    draw();
    recorder.SetDepthBias(0.0f, 0.0f);
    draw();
    recorder.Replay(target);
    const std::vector<std::pair<float, float>> expected = {
        {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 2.0f}, {0.0f, 0.0f}};
    EXPECT_EQ(target.biasAtDraw, expected);
}
} // namespace
