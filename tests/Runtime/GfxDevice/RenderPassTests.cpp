// Render passes: the checks and their messages, the actions each sub-pass
// binds with, input attachments in the global sheet, the surface operations
// around them; and a pass drawn on llvmpipe against the same scene drawn
// with plain target changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"

namespace
{
// A null device that keeps what the pass operations asked of it.
class PassRecordingDevice : public GfxDevice
{
public:
    // Holds the four colour floats by value, because the array parameter of Clear is just a
    // pointer that may not outlive the call.
    struct ClearCall
    {
        uint32_t flags;
        float color[4];
        float depth;
        uint32_t stencil;
    };
    // Gets an entry when a setup reaches SetRenderTargetsImpl, so an empty list shows that a setup
    // was refused before the back-end saw it.
    std::vector<RenderTargetSetup> bound;
    std::vector<ClearCall> clears;
    // Names of the recorded calls in the order they came, which lets a test compare the whole
    // sequence at once.
    std::vector<std::string> calls;
    std::vector<int32_t> previousTextureIds;

    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        ClearCall c{flags, {color[0], color[1], color[2], color[3]}, depth, stencil};
        clears.push_back(c);
    }
    void SyncAsyncCommands() override
    {
        // Recorded before the base class runs, so the entry stands ahead of anything the base
        // might trigger; the base's own work still happens.
        calls.push_back("sync");
        GfxDevice::SyncAsyncCommands();
    }
    void SetSurfaceTextureLevel(RenderSurfaceBase* surface, TextureID previous) override
    {
        // Keeps the id the surface had before. The alias test finds the source's texture id here.
        previousTextureIds.push_back(previous.m_ID);
    }

protected:
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override { bound.push_back(setup); }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override { calls.push_back("destroy platform"); }
};

// Fills in a bare record without going through a device, so nothing has to be destroyed. The
// texture id is a plain number, such as 501, that a later sheet lookup can be compared with.
// Fields not set here keep their defaults.
RenderSurfaceBase Surface(int width, int height, bool color, int samples = 1, int32_t texture = 0)
{
    RenderSurfaceBase s;
    s.width = width;
    s.height = height;
    s.colorSurface = color;
    s.samples = samples;
    s.textureID = texture;
    return s;
}

// Stores the surface's address and not a copy, so the surface must outlive the setup and the pass.
// In the actions used here load 1 clears and 0 loads, while store 0 keeps the contents and 3 means
// don't care.
RenderPassAttachment Attachment(RenderSurfaceBase* surface, int load = 0, int store = 0)
{
    RenderPassAttachment a;
    a.surface = surface;
    a.loadAction = load;
    a.storeAction = store;
    return a;
}

// The numbers are indices into the setup's attachment list, so they depend on the order in which
// attachments are pushed. SubPass({1}, {0}) draws into attachment 1 and reads attachment 0.
RenderSubPass SubPass(std::initializer_list<int32_t> colors, std::initializer_list<int32_t> inputs = {},
                      bool flag = false)
{
    RenderSubPass s;
    for (int32_t c : colors)
        s.colorAttachments.push_back(c);
    for (int32_t i : inputs)
        s.inputAttachments.push_back(i);
    s.flag = flag;
    return s;
}

// The query function takes no arguments, so the sheet it answers with has to be reachable from
// here. Null while no GlobalSheetScope is alive.
ShaderPropertySheet* s_GlobalSheet = nullptr;
ShaderPropertySheet* TestGlobalSheet()
{
    return s_GlobalSheet;
}

// Installs a global sheet of the test's own for the test's span.
struct GlobalSheetScope
{
    ShaderPropertySheet sheet;
    GlobalSheetScope()
    {
        // The pointer is set before the query is installed, so the query never answers null while
        // it is in place. The destructor undoes the two in reverse for the same reason.
        s_GlobalSheet = &sheet;
        SetGfxGlobalPropertySheetQuery(TestGlobalSheet);
    }
    ~GlobalSheetScope()
    {
        // Resets to null and does not bring back an earlier sheet, so scopes must not be nested.
        SetGfxGlobalPropertySheetQuery(nullptr);
        s_GlobalSheet = nullptr;
    }
    // Returns the id stored under the name, or -1 if the sheet has no such texture. The dimension
    // is fetched because GetTexture needs somewhere to put it, and is then dropped.
    int32_t Texture(const char* name) const
    {
        TextureID id;
        int32_t dimension = 0;
        return sheet.GetTexture(FastPropertyName(name), &id, &dimension) ? id.m_ID : -1;
    }
};

// Runs one faulty setup per row and expects exactly one message, which proves that the first
// failing check ends the call. Rows with two faults pin the order: with a null at index 1 and a
// smaller surface at index 2, the null is what gets reported.
TEST(RenderPass, EachCheckReportsItsMessageInOrderAndLeavesTheDeviceAsItWas)
{
    RenderSurfaceBase big = Surface(1024, 768, true), wide = Surface(1024, 512, true);
    RenderSurfaceBase depth = Surface(1024, 768, false), msaa = Surface(1024, 768, true, 4);
    RenderSurfaceBase unsized = Surface(0, 0, true);
    struct Case
    {
        const char* what;
        std::vector<RenderPassAttachment> attachments;
        std::vector<RenderSubPass> subPasses;
        // Index into attachments; -1 stands for a pass without a depth attachment.
        int32_t depthIndex;
        const char* message;
    };
    // The index in a size message is the position in the list: with 0x0, 1024x512 and 1024x768,
    // the first is passed over, the second becomes the reference and the mismatch is reported for
    // attachment 2. In the last row the depth index is valid and the fault sits in the second
    // sub-pass, so all sub-passes have to be checked before the first one is bound.
    const Case cases[] = {
        {"no attachments (nor sub-passes)", {}, {}, -1, "BeginRenderPass: No attachments specified"},
        {"no sub-passes", {Attachment(&big)}, {}, -1, "BeginRenderPass: No subpasses specified"},
        {"a null surface before a size mismatch",
         {Attachment(&big), Attachment(nullptr), Attachment(&wide)},
         {SubPass({0})},
         -1,
         "BeginRenderPass: Attachment surface == NULL"},
        {"sizes differ",
         {Attachment(&big), Attachment(&wide)},
         {SubPass({0})},
         -1,
         "BeginRenderPass: Attachment resolutions must match: (1024x768) vs (1024x512) in attachment 1"},
        {"sample counts differ",
         {Attachment(&big), Attachment(&msaa)},
         {SubPass({0})},
         -1,
         "BeginRenderPass: Attachment AA sample counts must match"},
        {"an unsized first attachment takes the next one's size as the reference",
         {Attachment(&unsized), Attachment(&wide), Attachment(&big)},
         {SubPass({0})},
         -1,
         "BeginRenderPass: Attachment resolutions must match: (1024x512) vs (1024x768) in attachment 2"},
        {"a colour surface as the depth",
         {Attachment(&big), Attachment(&depth)},
         {SubPass({0})},
         0,
         "BeginRenderPass: Cannot use color surface as depth attachment"},
        {"a depth surface as a colour attachment of the second sub-pass",
         {Attachment(&big), Attachment(&depth)},
         {SubPass({0}), SubPass({0, 1})},
         1,
         "BeginRenderPass: Cannot use depth surface as color attachment"},
    };
    for (const Case& c : cases)
    {
        // A fresh device for each row, so that the empty lists checked below speak for this row
        // alone.
        PassRecordingDevice device;
        RenderPassSetup setup;
        for (const RenderPassAttachment& a : c.attachments)
            setup.attachments.push_back(a);
        for (const RenderSubPass& s : c.subPasses)
            setup.subPasses.push_back(s);
        setup.depthAttachment = c.depthIndex;
        LogCapture log;
        BeginRenderPass(device, setup);
        // Has to be an assertion that stops the test, since the next line reads messages[0].
        ASSERT_EQ(log.messages.size(), 1u) << c.what << ": " << log.Take();
        EXPECT_EQ(log.messages[0], c.message) << c.what;
        EXPECT_FALSE(device.IsInsideRenderPass()) << c.what;
        EXPECT_TRUE(device.bound.empty()) << c.what << ": nothing was bound";
        EXPECT_TRUE(device.clears.empty()) << c.what;
    }
}

// A zero width is enough to count as unsized, even though the height of 64 is set: 0x64 against
// 64x64 gives no message, and the attachment is still bound as the second colour target.
TEST(RenderPass, AnUnsizedAttachmentAfterTheReferenceIsNotCompared)
{
    // A back-buffer-sized first attachment and a second one of zero width.
    RenderSurfaceBase back = Surface(64, 64, true), unsized = Surface(0, 64, true);
    PassRecordingDevice device;
    RenderPassSetup setup;
    setup.attachments.push_back(Attachment(&back));
    setup.attachments.push_back(Attachment(&unsized));
    setup.subPasses.push_back(SubPass({0, 1}));
    LogCapture log;
    BeginRenderPass(device, setup);
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    EXPECT_TRUE(device.IsInsideRenderPass());
    ASSERT_EQ(device.bound.size(), 1u);
    EXPECT_EQ(device.bound[0].colorCount, 2);
}

// Follows three attachments through three sub-passes and compares the setup bound for each. An
// attachment's load action counts at its first use and later uses load; a don't-care store becomes
// a store when a sub-pass reads the attachment as an input.
TEST(RenderPass, ClearsApplyOnFirstUseAndWhatALaterSubPassReadsIsStored)
{
    GlobalSheetScope global;
    RenderSurfaceBase gbuffer = Surface(32, 32, true, 1, 501), light = Surface(32, 32, true, 1, 502);
    RenderSurfaceBase depth = Surface(32, 32, false, 1, 503);
    PassRecordingDevice device;
    RenderPassSetup setup;
    // 0: cleared, don't-care store, read by sub-pass 1. 1: cleared, stored.
    // 2: the depth, cleared, don't-care store, never read.
    RenderPassAttachment g = Attachment(&gbuffer, 1, 3);
    g.clearValue[0] = 0.25f;
    g.clearValue[3] = 1.0f;
    // Packs slice 3, mip 2 and face -1 into one value; the checks on sub-pass 0 expect the same
    // three numbers back in the bound setup.
    g.targetPosition = RenderPassAttachment::MakePosition(3, 2, -1);
    RenderPassAttachment l = Attachment(&light, 1, 0);
    l.clearValue[1] = 0.5f;
    RenderPassAttachment d = Attachment(&depth, 1, 3);
    // A depth attachment carries a depth and a stencil value in place of a colour; both must
    // arrive in the same Clear call as sub-pass 0's colour.
    d.SetDepthClear(0.75f, 7);
    setup.attachments.push_back(g);
    setup.attachments.push_back(l);
    setup.attachments.push_back(d);
    // Index of the depth in the list above, so it must change if the attachments are pushed in
    // another order.
    setup.depthAttachment = 2;
    setup.subPasses.push_back(SubPass({0}));
    setup.subPasses.push_back(SubPass({1}, {0}, true));
    // The order is swapped on purpose for the checks: colour slot 0 is the light target and slot 1
    // the G-buffer, so colorStoreAction[1] of this sub-pass belongs to attachment 0.
    setup.subPasses.push_back(SubPass({1, 0}));

    LogCapture log;
    BeginRenderPass(device, setup);
    // BeginRenderPass enters sub-pass 0 by itself, which is why two steps are enough for three
    // bound setups.
    EXPECT_EQ(device.GetRenderPassState().currentSubPass, 0);
    NextSubPass(device);
    NextSubPass(device);
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    ASSERT_EQ(device.bound.size(), 3u);

    // Sub-pass 0: the G-buffer cleared and stored (read later), the depth
    // cleared with its own store; position 3 / mip 2 / no face.
    const RenderTargetSetup& s0 = device.bound[0];
    EXPECT_EQ(s0.colorCount, 1);
    EXPECT_EQ(s0.color[0], &gbuffer);
    EXPECT_EQ(s0.depth, &depth);
    EXPECT_EQ(s0.colorLoadAction[0], 1);
    // The attachment asked for 3. It is bound with 0 because sub-pass 1 reads it, and its contents
    // would otherwise not have to survive until then.
    EXPECT_EQ(s0.colorStoreAction[0], 0);
    EXPECT_EQ(s0.depthLoadAction, 1);
    EXPECT_EQ(s0.depthStoreAction, 3);
    EXPECT_EQ(s0.depthSlice, 3);
    EXPECT_EQ(s0.mipLevel, 2);
    EXPECT_EQ(s0.cubemapFace, -1);
    EXPECT_EQ(s0.flags, 0);
    // Sub-pass 1: the light target's first use clears; the depth loads now.
    const RenderTargetSetup& s1 = device.bound[1];
    EXPECT_EQ(s1.color[0], &light);
    EXPECT_EQ(s1.colorLoadAction[0], 1);
    EXPECT_EQ(s1.colorStoreAction[0], 0);
    EXPECT_EQ(s1.depthLoadAction, 0);
    // Comes from the sub-pass's flag, the third argument of SubPass; sub-pass 0 was made without
    // it and has 0.
    EXPECT_EQ(s1.flags, 0x40);
    // The light attachment's position was left at its default, which gives mip 0 and face 0,
    // unlike the G-buffer's 2 and -1.
    EXPECT_EQ(s1.mipLevel, 0);
    EXPECT_EQ(s1.cubemapFace, 0);
    // Sub-pass 2: both attachments already used, so both load.
    const RenderTargetSetup& s2 = device.bound[2];
    EXPECT_EQ(s2.colorCount, 2);
    EXPECT_EQ(s2.colorLoadAction[0], 0);
    EXPECT_EQ(s2.colorLoadAction[1], 0);
    EXPECT_EQ(s2.colorStoreAction[1], 0) << "read as an input somewhere in the pass";
    EXPECT_EQ(s2.depthLoadAction, 0);

    // Clears: sub-pass 0 colour + depth + stencil, sub-pass 1 colour only.
    ASSERT_EQ(device.clears.size(), 2u);
    EXPECT_EQ(device.clears[0].flags, uint32_t(kGfxClearColor | kGfxClearDepth | kGfxClearStencil));
    EXPECT_FLOAT_EQ(device.clears[0].color[0], 0.25f);
    EXPECT_FLOAT_EQ(device.clears[0].color[3], 1.0f);
    EXPECT_FLOAT_EQ(device.clears[0].depth, 0.75f);
    EXPECT_EQ(device.clears[0].stencil, 7u);
    EXPECT_EQ(device.clears[1].flags, uint32_t(kGfxClearColor));
    EXPECT_FLOAT_EQ(device.clears[1].color[1], 0.5f);

    // Sub-pass 1 published the G-buffer as input 0.
    EXPECT_EQ(global.Texture("_OrvexFBInput0"), 501);
    EXPECT_EQ(global.Texture("_OrvexFBInput1"), -1);
    // The count of the sub-pass that is current now, the one with two colour targets.
    EXPECT_EQ(device.GetActiveRenderTargetCount(), 2);
    EndRenderPass(device);
    EXPECT_FALSE(device.IsInsideRenderPass());
}

// Makes every wrong step in one run and compares the whole log at the end. Since exactly three
// messages are expected, opening a second pass over an unfinished one must be silent.
TEST(RenderPass, SubPassStepsOutsideOrPastThePassAreReported)
{
    RenderSurfaceBase a = Surface(16, 16, true), b = Surface(8, 8, true);
    PassRecordingDevice device;
    LogCapture log;
    // With no pass open, both calls just log their message; neither adds to the bound setups
    // counted at the end.
    NextSubPass(device);
    EndRenderPass(device);
    RenderPassSetup one;
    one.attachments.push_back(Attachment(&a));
    one.subPasses.push_back(SubPass({0}));
    BeginRenderPass(device, one);
    NextSubPass(device);
    EXPECT_EQ(device.GetRenderPassState().currentSubPass, 0) << "nothing changes at the last sub-pass";
    // A new pass while one is open replaces it.
    RenderPassSetup two;
    two.attachments.push_back(Attachment(&b));
    two.subPasses.push_back(SubPass({0}));
    two.subPasses.push_back(SubPass({0}));
    BeginRenderPass(device, two);
    NextSubPass(device);
    EXPECT_EQ(device.GetRenderPassState().currentSubPass, 1);
    // The width of b, not the 16 of a, so the targets in use really are those of the new pass.
    EXPECT_EQ(device.GetCurrentTargetWidth(), 8);
    EndRenderPass(device);
    EXPECT_FALSE(device.IsInsideRenderPass()) << "the end still ends the pass";
    const std::vector<std::string> expected = {"NextSubPass: Not inside a renderpass",
                                               "EndRenderPass: Not inside a renderpass",
                                               "NextSubPass: Already at the last subpass"};
    EXPECT_EQ(log.messages, expected);
    // One setup for the first pass and two for the second; the step refused at the last sub-pass
    // binds nothing again.
    EXPECT_EQ(device.bound.size(), 3u);
}

// A wrong surface must be refused before any state changes: one message, nothing handed to the
// back-end and the active colour surface still null. The second row has a valid colour surface,
// which shows that a bad depth slot alone refuses the whole setup.
TEST(RenderPass, SetRenderTargetsRefusesSurfacesOfTheWrongKind)
{
    RenderSurfaceBase color = Surface(16, 16, true), depth = Surface(16, 16, false);
    struct Case
    {
        RenderSurfaceBase* colorSlot;
        RenderSurfaceBase* depthSlot;
        const char* message;
    };
    const Case cases[] = {
        {&depth, nullptr, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {&color, &color, "SetRenderTargets: Cannot set a color surface as a depth render target"},
    };
    for (const Case& c : cases)
    {
        PassRecordingDevice device;
        RenderTargetSetup setup;
        setup.color[0] = c.colorSlot;
        setup.depth = c.depthSlot;
        LogCapture log;
        device.SetRenderTargets(setup);
        EXPECT_EQ(log.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(device.bound.empty());
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), nullptr);
    }
    // A new device for the accepted setup, whose mip, face and slice all differ so that a mix-up
    // between the three would show.
    PassRecordingDevice device;
    RenderTargetSetup good;
    good.color[0] = &color;
    good.depth = &depth;
    good.mipLevel = 1;
    good.cubemapFace = 4;
    good.depthSlice = 2;
    device.SetRenderTargets(good);
    EXPECT_EQ(device.bound.size(), 1u);
    EXPECT_EQ(device.GetActiveMipLevel(), 1);
    EXPECT_EQ(device.GetActiveCubemapFace(), 4);
    EXPECT_EQ(device.GetActiveDepthSlice(), 2);
}

// Checks who owns which record: an alias is a record of its own with the source's size and kind
// but another texture id, so the two are destroyed separately. Back-buffer records belong to the
// device, and DestroyRenderSurface leaves them alone.
TEST(RenderPass, SurfacesAreAliasedAndDestroyedOnlyAfterRenderJobs)
{
    PassRecordingDevice device;
    const TextureID original = GfxDevice::CreateTextureID();
    RenderSurfaceBase* source = device.CreateRenderColorSurface(original, 16, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(source, nullptr);
    const TextureID shared = GfxDevice::CreateTextureID();
    RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(shared, source);
    ASSERT_NE(alias, nullptr);
    EXPECT_NE(alias, source);
    EXPECT_EQ(alias->textureID, shared.m_ID);
    EXPECT_EQ(alias->width, 16);
    EXPECT_EQ(alias->height, 8);
    EXPECT_TRUE(alias->colorSurface);
    EXPECT_EQ(device.previousTextureIds, std::vector<int32_t>{original.m_ID});
    EXPECT_EQ(source->textureID, original.m_ID) << "the source keeps its own id";

    // Takes the handle by reference and sets it to null, which the next line relies on.
    device.DestroyRenderSurface(alias);
    EXPECT_EQ(alias, nullptr);
    // The sync has to come first, so that render jobs still using the surface are finished before
    // its platform side goes away.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"sync", "destroy platform"}));

    // The shell's records become the back buffer; destroying those does nothing.
    RenderSurfaceBase shellColor = Surface(320, 200, true), shellDepth = Surface(320, 200, false);
    // The device works on copies of the two records: the pointer it returns is a different one,
    // and the backBuffer mark appears only on its own record.
    device.SetBackBufferColorDepthSurface(&shellColor, &shellDepth);
    RenderSurfaceBase* back = device.GetBackBufferColorSurface();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, &shellColor);
    EXPECT_EQ(back->width, 320);
    EXPECT_TRUE(back->backBuffer);
    EXPECT_TRUE(device.GetBackBufferDepthSurface()->backBuffer);
    EXPECT_FALSE(device.GetBackBufferDepthSurface()->colorSurface);
    EXPECT_FALSE(shellColor.backBuffer) << "the shell's own record is not touched";
    // Drops the entries from destroying the alias, so that the empty check below covers the back
    // buffer alone.
    device.calls.clear();
    device.DestroyRenderSurface(back);
    EXPECT_EQ(back, device.GetBackBufferColorSurface()) << "the handle is kept";
    EXPECT_TRUE(device.calls.empty());
    device.DestroyRenderSurface(source);
}

// A back-end whose platform creation answers as told.
class SurfaceCreatingDevice : public GfxDevice
{
public:
    // Answer given by both creation overrides; it has to be set before the surface is created.
    bool platformSucceeds = true;

protected:
    bool CreateColorSurfacePlatform(RenderSurfaceBase*, uint32_t) override { return platformSucceeds; }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase*, uint32_t) override { return platformSucceeds; }
};

// Creation returns a record even if the platform part fails, and marks the failure by adding 0x40
// to the flags. Surfaces with flag 0x2000 also get load action 2 and store action 3, provided the
// caps report memoryless surfaces.
TEST(RenderSurfaces, CreationFlagsFailuresAndGivesMemorylessSurfacesTheirHints)
{
    // The caps are shared by the whole process, so the value is kept here and put back after the
    // last row.
    const bool memorylessBefore = GetGfxCaps().hasMemorylessSurfaces;
    struct Row
    {
        const char* name;
        bool color, platformSucceeds, memorylessCaps;
        uint32_t flags;
        uint32_t expectedFlags;
        int32_t expectedLoad, expectedStore;
    };
    // Expected flags are the given ones with 0x40 added on failure: 0x4 becomes 0x44, 0x2000
    // becomes 0x2040. The last row shows that the hints do not depend on the platform's success,
    // as it expects 2 and 3 together with the failure mark.
    const Row rows[] = {
        {"colour, platform fails", true, false, false, 0x4, 0x44, 0, 0},
        {"depth, platform fails", false, false, false, 0x8, 0x48, 0, 0},
        {"colour, made", true, true, false, 0x4, 0x4, 0, 0},
        {"memoryless colour with memoryless caps", true, true, true, 0x2000, 0x2000, 2, 3},
        {"memoryless depth with memoryless caps", false, true, true, 0x2000, 0x2000, 2, 3},
        {"memoryless colour without memoryless caps", true, true, false, 0x2000, 0x2000, 0, 0},
        {"memoryless depth that fails", false, false, true, 0x2000, 0x2040, 2, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SurfaceCreatingDevice device;
        device.platformSucceeds = row.platformSucceeds;
        GetGfxCaps().hasMemorylessSurfaces = row.memorylessCaps;
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* s =
            row.color
                ? device.CreateRenderColorSurface(id, 16, 8, 1, 1, kTexDim2D, kRTFormatARGB32, row.flags)
                : device.CreateRenderDepthSurface(id, 16, 8, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, row.flags);
        ASSERT_NE(s, nullptr) << "the record is handed out either way";
        EXPECT_EQ(s->colorSurface, row.color);
        EXPECT_EQ(s->textureID, id.m_ID);
        EXPECT_EQ(s->width, 16);
        EXPECT_EQ(s->height, 8);
        EXPECT_EQ(s->flags, row.expectedFlags);
        EXPECT_EQ(s->loadAction, row.expectedLoad);
        EXPECT_EQ(s->storeAction, row.expectedStore);
        EXPECT_FALSE(s->backBuffer);
        device.DestroyRenderSurface(s);
    }
    GetGfxCaps().hasMemorylessSurfaces = memorylessBefore;
}

// Every second id is freed straight away, yet the sequence goes on without a gap or a repeat: if i
// = 1 gets n + 1 and frees it, i = 2 still gets n + 2.
TEST(RenderSurfaces, ComputeBufferIdsAreNeverHandedOutTwice)
{
    std::vector<ComputeBufferID> ids;
    for (int i = 0; i < 64; ++i)
    {
        ids.push_back(GfxDevice::CreateComputeBufferID());
        if (i % 2)
            GfxDevice::FreeComputeBufferID(ids.back());
    }
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << "one counter, in order";
    EXPECT_NE(ids.front(), 0u);
}

// ---------------------------------------------------------------- on llvmpipe

// Reads the first sub-pass's colour and turns it: (r, g, b) -> (g, r, 1 - b).
const char* kInputShader = GLESTEST_TEXTURED_VERTEX R"(#ifdef FRAGMENT
uniform sampler2D _OrvexFBInput0;
in vec2 v_uv;
out vec4 fragColor;
void main() { vec4 c = texture(_OrvexFBInput0, v_uv); fragColor = vec4(c.g, c.r, 1.0 - c.b, 1.0); }
#endif
)";

// Clear colour of the first target. The green quad covers the whole of it, so none of this colour
// is left for the second sub-pass to read.
const float kSky[4] = {0.2f, 0.4f, 0.6f, 1.0f};

// Holds the targets and the two halves of the scene. Both ways of drawing call the same DrawFirst
// and DrawSecond, so a difference in the pictures can come only from how targets, clears and the
// input texture were set up.
class RenderPassGLESTest : public GLESFrameTest
{
protected:
    void SetUpDevice() override
    {
        m_Colored = Program(kColoredShader);
        m_Input = Program(kInputShader);
    }
    // The cast is unchecked, so p must be a GLSL program such as those SetUpDevice makes.
    static const GpuProgramParameters* Params(GpuProgram* p)
    {
        return &static_cast<GlslGpuProgramGLES*>(p)->GetParameters();
    }
    // The texture ids are kept beside the surfaces because the run without a pass has to bind the
    // first target's texture itself.
    struct Targets
    {
        TextureID gbufferTexture, finalTexture;
        RenderSurfaceBase* gbuffer;
        RenderSurfaceBase* final;
        RenderSurfaceBase* depth;
    };
    // All three surfaces are 64x64 with one sample, as BeginRenderPass demands matching sizes and
    // sample counts. The caller hands the result to DestroyTargets.
    Targets MakeTargets()
    {
        Targets t;
        t.gbufferTexture = GfxDevice::CreateTextureID();
        t.finalTexture = GfxDevice::CreateTextureID();
        t.gbuffer = m_Device->CreateRenderColorSurface(t.gbufferTexture, 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        t.final = m_Device->CreateRenderColorSurface(t.finalTexture, 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        // Gets a default TextureID, since the depth is tested against but never sampled.
        t.depth =
            m_Device->CreateRenderDepthSurface(TextureID(), 64, 64, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
        return t;
    }
    void DestroyTargets(Targets& t)
    {
        m_Device->DestroyRenderSurface(t.gbuffer);
        m_Device->DestroyRenderSurface(t.final);
        m_Device->DestroyRenderSurface(t.depth);
    }
    // What the first sub-pass draws: red on the left in front, green over
    // the whole target behind it.
    void DrawFirst()
    {
        m_Device->SetShaders(m_Colored, Params(m_Colored), nullptr);
        // The red quad is drawn first at -0.5 and must leave its depth behind: that is what
        // rejects the green at 0.5 on the left half, and later the blue at 0.
        SetPlainStates(*m_Device, kFuncLess, true);
        DrawQuad(*m_Device, Quad(-1, -1, 0, 1, -0.5f, kRed));
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0.5f, kGreen));
    }
    // The second: the first's colour turned, then a blue lower half at depth
    // 0 that the first's depth (kept, not cleared) hides on the left.
    void DrawSecond(const ShaderPropertySheet& inputs)
    {
        // This quad covers the target at depth 0 and must neither be tested nor write depth. Under
        // a less test the red's -0.5 would reject it on the left, and a written 0 would reject the
        // blue quad, which is also at 0.
        SetPlainStates(*m_Device);
        // The sheet supplies _OrvexFBInput0: the global one during a pass, a local one filled by
        // hand otherwise.
        m_Device->SetShaders(m_Input, Params(m_Input), &inputs);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, kBlack));
        m_Device->SetShaders(m_Colored, Params(m_Colored), nullptr);
        SetPlainStates(*m_Device, kFuncLess, false);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 0, 0.0f, kBlue));
    }
    // Binds the surface as the only target and reads it back, so it replaces the current targets
    // and belongs after EndRenderPass. A failed capture is reported but still returns the
    // full-sized buffer.
    std::vector<uint8_t> Capture(RenderSurfaceBase* surface)
    {
        RenderTargetSetup setup;
        setup.color[0] = surface;
        m_Device->SetRenderTargets(setup);
        std::vector<uint8_t> pixels(64 * 64 * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 64, 64, pixels.data()));
        return pixels;
    }
    // Four bytes per pixel, 64 pixels per row, with row 0 at the bottom of the picture. Pixel (16,
    // 48) starts at (48 * 64 + 16) * 4 = 12352.
    static std::array<int, 4> At(const std::vector<uint8_t>& p, int x, int y)
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }

    GpuProgram* m_Colored = nullptr;
    GpuProgram* m_Input = nullptr;
};

TEST_F(RenderPassGLESTest, TwoSubPassesWithAnInputAttachmentMatchTheSceneDrawnWithTargetChanges)
{
    // Must be in place before the pass starts, because the step to the second sub-pass publishes
    // the first target's texture in this sheet.
    GlobalSheetScope global;
    // Through the pass.
    Targets pass = MakeTargets();
    ASSERT_TRUE(pass.gbuffer && pass.final && pass.depth);
    RenderPassSetup setup;
    RenderPassAttachment g = Attachment(pass.gbuffer, 1, 3);
    std::copy(kSky, kSky + 4, g.clearValue);
    RenderPassAttachment f = Attachment(pass.final, 1, 0);
    std::copy(kBlack, kBlack + 4, f.clearValue);
    RenderPassAttachment d = Attachment(pass.depth, 1, 3);
    // 1.0 is the far end, so both quads of DrawFirst pass the less test where nothing is in front
    // of them.
    d.SetDepthClear(1.0f, 0);
    setup.attachments.push_back(g);
    setup.attachments.push_back(f);
    setup.attachments.push_back(d);
    setup.depthAttachment = 2;
    setup.subPasses.push_back(SubPass({0}));
    // Reading attachment 0 here is what keeps its contents, although it was given the don't-care
    // store action.
    setup.subPasses.push_back(SubPass({1}, {0}));
    LogCapture log;
    BeginRenderPass(*m_Device, setup);
    DrawFirst();
    NextSubPass(*m_Device);
    // Has to follow NextSubPass, which fills the sheet; before that it holds no input texture.
    DrawSecond(global.sheet);
    EndRenderPass(*m_Device);
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    const std::vector<uint8_t> viaPass = Capture(pass.final);

    // The same scene with plain target changes.
    Targets plain = MakeTargets();
    RenderTargetSetup first;
    first.color[0] = plain.gbuffer;
    first.depth = plain.depth;
    m_Device->SetRenderTargets(first);
    m_Device->Clear(kGfxClearAll, kSky, 1.0f, 0);
    DrawFirst();
    RenderTargetSetup second;
    second.color[0] = plain.final;
    second.depth = plain.depth;
    m_Device->SetRenderTargets(second);
    // Clears colour alone. The depth from DrawFirst is still needed: reset to 1.0, it would let
    // the blue quad show on the left as well.
    m_Device->Clear(kGfxClearColor, kBlack, 1.0f, 0);
    ShaderPropertySheet inputs;
    // Does by hand what the pass does when it enters a sub-pass with an input: the first target's
    // texture goes in under the name the shader samples.
    inputs.SetTexture(FastPropertyName("_OrvexFBInput0"), plain.gbufferTexture);
    DrawSecond(inputs);
    const std::vector<uint8_t> viaTargets = Capture(plain.final);

    int differing = 0;
    // Compares channel by channel, 64 * 64 * 4 = 16384 values, and lets rounding differences of up
    // to 2 through.
    for (size_t i = 0; i < viaPass.size(); ++i)
        if (std::abs(int(viaPass[i]) - int(viaTargets[i])) > 2)
            ++differing;
    EXPECT_EQ(differing, 0) << "channels off by more than 2";
    // The scene itself, worked out by hand: top left red turned to (0, 1, 1),
    // top right green turned to (1, 0, 1); the blue half shows only where
    // the kept depth is behind it (the right).
    EXPECT_TRUE(Near(At(viaPass, 16, 48), {0, 255, 255, 255})) << ToString(At(viaPass, 16, 48));
    EXPECT_TRUE(Near(At(viaPass, 48, 48), {255, 0, 255, 255})) << ToString(At(viaPass, 48, 48));
    // Lower left: blue at depth 0 is behind the red's -0.5, so the turned red stays. Lower right:
    // blue is in front of the green's 0.5 and replaces the turned green.
    EXPECT_TRUE(Near(At(viaPass, 16, 16), {0, 255, 255, 255})) << ToString(At(viaPass, 16, 16));
    EXPECT_TRUE(Near(At(viaPass, 48, 16), {0, 0, 255, 255})) << ToString(At(viaPass, 48, 16));
    DestroyTargets(pass);
    DestroyTargets(plain);
}
} // namespace
