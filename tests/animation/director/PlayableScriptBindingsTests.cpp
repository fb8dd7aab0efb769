/*
 * Follows one playable handle from live to destroyed, with a null one between, and expects the
 * script-side validity call to accept only the live one.
 */
#include <gtest/gtest.h>

#include "engine/animation/director/PlayableScriptBindings.h"
#include "tests/animation/director/DirectorTestSupport.h"
#include "zaltro/icall.h"

namespace
{
TEST(PlayableScriptBindingsTest, TheValidityInternalCallFollowsTheHandleRule)
{
    InitializePlayableSystem();
    RegisterPlayableInternalCalls();
    // The cast must match the registered function's signature, since the compiler can't check a
    // pointer looked up by name.
    auto isValid = reinterpret_cast<bool (*)(const PlayableHandle*)>(
        zaltro::ResolveInternalCall("OrvexEngine.Playables.PlayableHandle::INTERNAL_CALL_IsValidInternal"));
    ASSERT_NE(isValid, nullptr);
    PlayableGraph* graph = GetPlayableGraphRegistry().CreateGraph();
    TracePlayable* p = AddPlayable<TracePlayable>(graph, nullptr, "p");
    PlayableHandle h = p->GetHandle();
    EXPECT_TRUE(isValid(&h));
    EXPECT_TRUE(CheckPlayableHandleArgument(h, false));
    PlayableHandle null = PlayableHandle::Null();
    EXPECT_FALSE(isValid(&null));
    // With true as second argument a null handle passes, though isValid rejects it.
    EXPECT_TRUE(CheckPlayableHandleArgument(null, true));
    graph->DestroyPlayable(h);
    graph->FlushDestroyedPlayables();
    // h is a local copy, so its address can still be passed after the playable is destroyed.
    EXPECT_FALSE(isValid(&h));
    GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();
    CleanupPlayableSystem();
}
} // namespace
