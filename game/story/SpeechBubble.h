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

// How far a balloon that wants box `wanted` is raised so that it covers
// none of `placed` (the balloons shown before it): it climbs just above each
// box it would overlap until it overlaps none. Boxes that only touch at an
// edge do not overlap; a box with no area never does.
float BalloonLift(const BalloonBox& wanted, const std::vector<BalloonBox>& placed);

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
    // The point over the owner, raised above the balloons shown earlier
    // that it would cover.
    OrvexEngine::Vector3 StackedPosition();
    bool IsPauseMark(char16_t c);
};
