// The OpenGL ES forms of the blend and stencil descriptors: GL factors and
// equations per target, the min/max and advanced flags, when blending is on,
// and the stencil functions and operations of both faces. Expected values
// are the GL enumerants themselves.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
TEST(BlendStateGLES, OperationsTranslateToTheirGLEquations)
{
    struct Case
    {
        int op;
        GLenum gl;
    };
    const Case cases[] = {
        {0, 0x8006},  {1, 0x800A},  {2, 0x800B},  {3, 0x8007},  {4, 0x8008}, // add .. max
        {5, 0x1500},  {6, 0x150F},  {7, 0x1503},  {8, 0x150C},  {9, 0x1505},  {10, 0x150A},
        {11, 0x1501}, {12, 0x150E}, {13, 0x1507}, {14, 0x1508}, {15, 0x1506}, {16, 0x1509},
        {17, 0x1502}, {18, 0x1504}, {19, 0x150B}, {20, 0x150D}, // logic: clear .. or inverted
        {21, 0x9294}, {22, 0x9295}, {23, 0x9296}, {24, 0x9297}, {25, 0x9298}, {26, 0x9299},
        {27, 0x929A}, {28, 0x929B}, {29, 0x929C}, {30, 0x929E}, {31, 0x92A0}, {32, 0x92AD},
        {33, 0x92AE}, {34, 0x92AF}, {35, 0x92B0}, // multiply .. HSL luminosity
        {36, 0x8006}, {-1, 0x8006},               // outside: add
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateBlendOp(c.op), c.gl) << c.op;
}

TEST(BlendStateGLES, TargetsCarryFactorsEquationsFlagsAndTheBlendingSwitch)
{
    struct Case
    {
        const char* what;
        int target;
        RenderTargetBlendDesc blend;
        bool separate;
        uint16_t expected[7]; // src colour, dst colour, src alpha, dst alpha, colour eq, alpha eq, flags
        bool enabled;
    };
    const Case cases[] = {
        {"pass-through", 0, {}, false, {1, 0, 1, 0, 0x8006, 0x8006, 0}, false},
        {"pass-through, targets separate", 0, {}, true, {1, 0, 1, 0, 0x8006, 0x8006, 0}, true},
        {"alpha blend on target 3",
         3,
         {kColorWriteAll, 5, 10, 1, 10, kBlendOpAdd, kBlendOpAdd},
         false,
         {0x0302, 0x0303, 1, 0x0303, 0x8006, 0x8006, 0},
         true},
        {"max on alpha only",
         1,
         {kColorWriteAll, 1, 0, 1, 1, kBlendOpAdd, kBlendOpMax},
         false,
         {1, 0, 1, 1, 0x8006, 0x8008, 1},
         true},
        {"multiply", 2, {kColorWriteAll, 1, 0, 1, 0, 21, 21}, false, {1, 0, 1, 0, 0x9294, 0x9294, 2}, true},
        {"min colour, soft light alpha",
         7,
         {kColorWriteAll, 2, 3, 1, 0, kBlendOpMin, 29},
         false,
         {0x0306, 0x0300, 1, 0, 0x8007, 0x929C, 3},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BlendStateDesc desc;
        desc.separateMRTBlend = c.separate;
        desc.renderTarget[c.target] = c.blend;
        GLESBlendState out;
        MakeBlendState(out, desc);
        const GLESBlendState::Target& t = out.targets[c.target];
        const uint16_t got[7] = {t.srcColor,      t.dstColor,      t.srcAlpha, t.dstAlpha,
                                 t.colorEquation, t.alphaEquation, t.flags};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], c.expected[i]) << i;
        EXPECT_EQ(out.blendingEnabled, c.enabled);
        EXPECT_TRUE(out.desc == desc);
    }
}

TEST(StencilStateGLES, BothFacesTranslateFunctionAndOperations)
{
    StencilStateDesc desc;
    desc.stencilEnable = true;
    desc.stencilFuncFront = kFuncEqual;
    desc.stencilPassOpFront = kStencilOpReplace;
    desc.stencilFailOpFront = kStencilOpIncrWrap;
    desc.stencilZFailOpFront = kStencilOpInvert;
    desc.stencilFuncBack = kFuncGreater;
    desc.stencilPassOpBack = kStencilOpDecrSat;
    desc.stencilFailOpBack = kStencilOpZero;
    desc.stencilZFailOpBack = kStencilOpDecrWrap;
    GLESStencilState out;
    MakeStencilState(out, desc);
    const GLenum front[4] = {0x0202, 0x1E01, 0x8507, 0x150A}; // EQUAL, REPLACE, INCR_WRAP, INVERT
    const GLenum back[4] = {0x0204, 0x1E03, 0, 0x8508};       // GREATER, DECR, ZERO, DECR_WRAP
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out.front[i], front[i]) << i;
        EXPECT_EQ(out.back[i], back[i]) << i;
    }
    EXPECT_TRUE(out.desc == desc);
}
} // namespace
