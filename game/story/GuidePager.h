#pragma once
// GuidePager: the guide window. It pages through the guide pages of the label
// table up to the furthest page opened, word-wraps a page for the current
// language and repeats a colour tag around every character it covers, so an
// inserted line break never splits a tag. Closing it switches the guide off.

#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
class UIDrawable;
} // namespace OrvexEngine::UI

// Open for stand-ins that record the pages asked for (a world without the
// label table); the window's own ShowPage is the one the scene uses.
class GuidePager : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GuidePager)
    using String = System::String;

    Ref<OrvexEngine::UI::UIText> bodyText;
    int32_t currentPage;
    int32_t maxPage;
    Ref<OrvexEngine::UI::UIDrawable> prevButtonGraphic;
    Ref<OrvexEngine::UI::UIDrawable> nextButtonGraphic;
    bool guideOff;
    // The on arrow past the last page has shown the guide's closing word on
    // the band (award pop-ups wait while the band is up): the next on arrow
    // closes the guide. Any page shown takes the word away. (It sits in the
    // padding after the flag above: the class keeps its recorded layout.)
    bool closingShown = false;
    // The game last opened a page off the road's numbering (from
    // kPagesOffTheRoad on: the one after a guided run ended short): paging
    // back from it goes to the furthest road page, and paging on from there
    // comes back to it. (In the same padding.)
    bool offRoadShown;
    // The page shown was paged to by the player (the arrows), not opened by
    // the game: it is read back, and nothing turns it for its step.
    bool pagedTo = false;
    // The real seconds the waits notice still stands on the band: it goes by
    // itself and the page's words come back, so the page is never hidden
    // for longer than the notice takes to read.
    float waitsNoticeLeft;
    Ref<OrvexEngine::GameObject> extraObject;
    // The notice the on arrow shows on the last page opened while its step
    // is not done yet, and its text: a plate laid on the band, where the
    // band stands clear of what the page speaks of. The page's text steps
    // aside under it; a tap on it, or the next page, takes it away.
    Ref<OrvexEngine::GameObject> waitsNotice;
    Ref<OrvexEngine::UI::UIText> waitsText;
    // The HUD's log box while the band stands at the screen's foot over the
    // task list (the HUD draws over the band): the pager hid it, and brings
    // it back once the band leaves the foot or the guide closes (null while
    // it is not hidden by the pager).
    Ref<OrvexEngine::GameObject> hiddenLog;

    virtual void ShowPage(int32_t page);
    // ShowPage for the game (PAGED false) or for the player's paging.
    void ShowPageAt(int32_t page, bool paged);
    // The pages past the battle view's tips stand off the road's numbering:
    // one shown does not raise the furthest page.
    static constexpr int32_t kPagesOffTheRoad = 59;
    void StepPage(int32_t delta);
    void RaiseMaxPage(int32_t page);
    // The pages past PAGE no longer lie ahead (a run that ended short took
    // back its battle pages): paging on stops at PAGE, until the game opens
    // them again.
    void TakeBackPagesAfter(int32_t page);
    void ShowExtra();
    void HideExtra();
    // The notice plate on the band, saying TEXT in place of the page's own
    // for kWaitsNoticeSeconds (the next page, or a tap on the notice, takes
    // it away sooner); nothing while the guide is off.
    void ShowNotice(Ref<System::String> text);
    static constexpr float kWaitsNoticeSeconds = 3.0f;
    // The notice's tap: the notice goes, the page's text comes back.
    void HideWaitsNotice();
    // The log box the pager hid comes back (but while the pause menu, which
    // hides it itself, is up).
    void BringBackLog();
    // The close button: the guide is off from now on.
    void Setup();
    void UpdateButtons();
    // Each frame: the band stands where what is open leaves it readable.
    void LateUpdate();
    // The band's lower left corner (canvas pixels from the bottom left) for
    // what is open: along the top over every window (the guide's canvas
    // sorts above theirs); low, just above the HUD's log box, while the
    // battle view (its close and first lane fill the top) is up, but along
    // the top again over a run's result panel (its buttons low); at the very
    // bottom while the pause menu (its speed row at the top, its messages'
    // buttons low) is up, which hides the HUD's log box there, and while the
    // task list (its tabs and close at the top, its rows down to just above
    // the band's 120 pixels) is up, where the pager hides the log box.
    // Over a workshop's window the top band stands right of the window's
    // title (the piece in making, at the window's top left) and left of its
    // close.
    static OrvexEngine::Vector2 BandPlace(bool topTaken, bool pauseMenuOpen, bool workshopOpen = false,
                                          bool taskListOpen = false);
    static constexpr float kBandX = 340, kBandTopY = 630, kBandLowY = 58, kBandBottomY = 0;
    static constexpr float kBandBesideTitleX = 440;
    // The guided start has ended (its last pages shown): the on arrow then
    // closes the guide from its last page.
    static bool RoadDone();
    static constexpr int32_t kRoadDoneStep = 99;
    // The page whose words close the guide ("The guide is done").

    // The page text as shown: text 216, a line break, the page and the
    // page-end mark; the text box wraps it between words at its width.
    static Ref<String> Format(Ref<String> heading, Ref<String> page);
    // The guide is switched off: the game system's pager says so (false
    // without a game system or its pager).
    static bool SwitchedOff();

    static constexpr const char* kTextLineBreak = "\n";
    static constexpr const char* kTextTagSlash = "/";
    static constexpr const char* kTextTagEnd = ">";
    // After a page's last word, joined to it by a no-break space: the band
    // wraps at spaces, and the mark alone on a line reads as a stray.
    static constexpr const char* kTextPageEnd = "\u00a0\u25bc";
};
