#pragma once
// SpeechBubble: a character's text balloon. Show spawns a balloon from the
// window layer's prefab 30 units above the owner and types the text into it
// piece by piece with a blip each, honouring <name=value>text</name> tags,
// pause marks and automatic line breaks. A finished balloon either closes
// itself after four delays or shows its next-marker and waits to be closed.

#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

#include <vector>

namespace OrvexEngine::UI
{
class UIText;
}

// On the balloon prefab's root: the object that carries the text component
// and the blip's audio source.
class BalloonContent final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BalloonContent)
    Ref<OrvexEngine::GameObject> textObject;
};

// A balloon's box in world units (lower-left corner and size).
struct BalloonBox
{
    float x, y, width, height;
};

// One balloon of those shown at once: its box where it would stand centred
// over its speaker, and the x its tail points at.
struct BalloonWish
{
    BalloonBox box;
    float speakerX;
};

// Where a balloon stands: moved `shift` sideways and `lift` up from its wish.
struct BalloonPlace
{
    float shift, lift;
};

// The tail's width, how far it keeps inside its balloon's sides, the room
// between two balloons side by side, and how far the tail hangs below the
// balloon at its own height.
inline constexpr float kBalloonTailWidth = 8, kBalloonTailMargin = 8, kBalloonGap = 2, kBalloonTailDrop = 5;

// Lays out balloons shown at once so that each points at its own speaker
// with its own tail and none covers another or another's tail. Balloons
// that fit side by side (each over its speaker, its tail inside its sides)
// stay at their own height, moved sideways as little as they must. Where
// they do not, the middle speaker's balloon goes above the rest, its tail
// reaching down between them, and the speakers on each side are laid out
// the same way, clear of that tail. The places come in the wishes' order.
std::vector<BalloonPlace> LayOutBalloons(const std::vector<BalloonWish>& wishes);

class SpeechBubble final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpeechBubble)
    using String = System::String;

    Ref<OrvexEngine::GameObject> balloon;
    Ref<String> text;
    float delay;
    bool autoClose;
    bool done;
    Ref<zaltro::Array<char16_t>> pauseMarks;
    Ref<OrvexEngine::UI::UIText> textLabel;
    OrvexEngine::Vector3 offset;

    void ctor();
    void Show(Ref<String> text, bool autoClose, float delay);
    void CompleteNow();
    void Close();
    void FrameUpdate();
    // Whether the yard lies open, no window over it: the idle lines (the
    // storehouse's chatter, the lead's hints, the figures' idle remarks)
    // wait while a window is open,
    // their balloons would stand cut at its edges.
    static bool YardUncovered();
    zaltro::Iterator TypingRoutine();

private:
    // The tag parser's state over one walk of the characters.
    // (Managed texts only: the state lives in coroutine frames, which the
    // collector owns and never destroys.)
    struct TagState
    {
        Ref<String> opening;
        Ref<String> closing;
        bool inOpening;
        bool afterEquals;
        bool inClosing;
        bool active;
    };
    enum class Fed
    {
        Tag,     // part of a tag: not shown, no time
        Pause,   // the at sign: prints nothing but counts as typed
        Printed, // a piece to show
    };
    // Feeds character i of `chars`; a printed character's piece goes to `piece`.
    static Fed Parse(TagState& s, std::u16string_view chars, size_t i, Ref<String>& piece);
    void Append(Ref<String> piece);
    void AppendLast(Ref<String> piece);
    void AddToLabel(Ref<String> piece);
    void PlayBlip();
    // Hides the balloon while the battle view is shown, shows it when not.
    void FollowBattleView();
    Ref<OrvexEngine::UI::UIText> FindLabel();
    OrvexEngine::Vector3 BalloonPosition();
    // The point over the owner, moved where the balloons shown with it
    // leave room, with the tail reaching back to the owner.
    OrvexEngine::Vector3 StackedPosition();
    void PointTail(float shift, float lift);
    bool IsPauseMark(char16_t c);
};
