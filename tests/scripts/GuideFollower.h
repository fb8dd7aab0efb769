#pragma once
// A script of the game's end-to-end tests that plays by what the screen
// says: with ORVEX_FOLLOW_GUIDE set in its environment, from the yard on it
// reads the guide's live page (the band's text) and its active markers, and
// does what the page's words ask through the run script's board taps (it
// posts each point under the board's "follow-tap"), as a new player
// would: it taps the button a marker marks, or the button the words name
// (by the label the screen shows), or the building on the field they name.
// It knows no place beforehand; it finds each one on the screen. A story
// event's balloons and a message's "tap to close" are tapped through. A
// carry (the worker from one workshop onto another) goes on the board's
// "follow-drag" as a list of points: the press, ten moves, the let-go.
// Its table holds each page's words in English and French; the game's
// language picks the column.
//
// It prints "follow page N: WORDS" when a new page shows, "follow tap X Y
// WHAT" for each tap and "follow carry X Y to X Y WHAT" for each carry
// (view points), and one "follow fault: ..." line where the screen fails a
// player: the band's page is covered by something drawn over it, a marked
// button opens something else than the words name, a button the words name
// is not on the screen or lies under another (then "follow shown: ..."
// lists what the screen offers), or the page does not change within its
// time once its words are done. After a fault it stops. Once the last
// page's on arrow has closed the guide it prints "follow reached the
// guide's end after page N" and stops too. Stopped, it sets the script
// board's "follow" to "stopped", which the run's script waits for.
#include <string>

#include "core/objects/Component.h"

namespace SampleScripts
{
class GuideFollower : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GuideFollower)
public:
    void Awake();
    void LateUpdate();

private:
    void Stop();
    bool on = false, stopped = false;
    // The last page's on arrow was tapped: the guide's close is the road's end.
    bool closing = false;
    // Playing on past the guide's close (the order "past-guide").
    bool pastGuide = false;
    int32_t frame = 0, waitUntil = 0, page = -1, step = 0, pageSince = 0;
    // The band's words as last read (their hash): new words on the same
    // page (the closing word past the last page) start their own steps.
    size_t pageWords = 0;
    // The owned pieces when the page showed (a piece made since adds one),
    // and the money before the page's sale (-1: no sale under way).
    int32_t entriesAtPage = 0, saleSince = 0;
    int64_t moneyBeforeSale = -1;
    // A marked button's tap waits to be seen to open what the words name:
    // 1 the shop, 2 the members list; looked at from `pendingFrame`.
    int32_t pendingWindow = 0, pendingFrame = 0;
    // The menu buttons the markers showed, by what they opened: a player
    // knows them again when a page names them without a marker.
    Ref<OrvexEngine::GameObject> shopButton, membersButton, tasksButton;
    // The order the run plays in (ORVEX_FOLLOW_GUIDE): 0 "guide", 1
    // "piece-before-tasks", 2 "piece-after-tasks" (a second piece made before
    // the tasks are handed in, or after them and before the gate), 3
    // "past-guide" (the guide's order, then play on past its close: the
    // workshops bought and a piece made in each), 4 "stopped-run" (the
    // guided run stopped on its lane, then set out again as the band says),
    // 5 "unarmed-run" (the guided run sent out with its blade taken off,
    // then a blade given again and set out as the band says).
    int32_t order = 0;
    // The order "stopped-run" has stopped its guided run, or "unarmed-run"
    // sent it out unarmed (once).
    bool runStopped = false;
};
} // namespace SampleScripts
