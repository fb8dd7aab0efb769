/*
 * Drives a display link, a metal layer and nested transactions by hand and checks what they count
 * and hand out. A link's callback runs from inside the main run loop's refresh(), so the tests
 * need no real screen or waiting. That run loop is shared, which is why the link test resets it at
 * both ends.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/quartzcore/Layer.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::ca;

TEST(DisplayLink, FiresEveryIntervalWhileUnpausedAndStopsWhenInvalidated)
{
    ns::RunLoop::Main().reset();
    int fired = 0;
    auto link = DisplayLink::Create([&](DisplayLink&) { ++fired; });
    link->setFrameInterval(2);
    for (int i = 0; i < 4; ++i)
        ns::RunLoop::Main().refresh();
    EXPECT_EQ(fired, 0) << "not yet added to the run loop";
    link->addToRunLoop(ns::kRunLoopCommonModes);
    for (int i = 0; i < 10; ++i)
        ns::RunLoop::Main().refresh();
    EXPECT_EQ(fired, 5);
    link->setPaused(true);
    for (int i = 0; i < 4; ++i)
        ns::RunLoop::Main().refresh();
    EXPECT_EQ(fired, 5);
    link->setPaused(false);
    link->setFrameInterval(0); // taken as 1
    ns::RunLoop::Main().refresh();
    EXPECT_EQ(fired, 6);
    link->invalidate();
    ns::RunLoop::Main().refresh();
    EXPECT_EQ(fired, 6);
    // Ten running, four paused and one resumed refresh make 15: pausing stops the callback but not
    // this count. The four refreshes before the link was added and the one after invalidate() are
    // left out.
    EXPECT_EQ(link->refreshes(), 15);
    ns::RunLoop::Main().reset();
}

TEST(MetalLayer, HandsOutThreeDrawablesAtMost)
{
    MetalLayer layer;
    MetalLayer::Drawable d[4];
    EXPECT_FALSE(layer.nextDrawable(&d[0])) << "no device";
    int device;
    layer.setDevice(&device);
    EXPECT_FALSE(layer.nextDrawable(&d[0])) << "no size";
    layer.setDrawableSize({64, 32});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(layer.nextDrawable(&d[i]));
    EXPECT_FALSE(layer.nextDrawable(&d[3]));
    layer.releaseDrawable(d[1]);
    ASSERT_TRUE(layer.nextDrawable(&d[3]));
    EXPECT_EQ(d[3].index, 1);
    // Refused requests use up no serial: this is the seventh call but the fourth drawable.
    EXPECT_EQ(d[3].serial, 4u);
}

TEST(Transaction, NestsAndScopesDisabledActions)
{
    EXPECT_FALSE(Transaction::disableActions());
    Transaction::begin();
    Transaction::setDisableActions(true);
    Transaction::begin();
    EXPECT_TRUE(Transaction::disableActions()) << "inner inherits";
    Transaction::setDisableActions(false);
    Transaction::commit();
    // The inner level's false ended with its own commit, so the outer true shows again.
    EXPECT_TRUE(Transaction::disableActions());
    Transaction::commit();
    Transaction::commit(); // unbalanced commit is harmless
    EXPECT_EQ(Transaction::depth(), 0);
    EXPECT_FALSE(Transaction::disableActions());
}
