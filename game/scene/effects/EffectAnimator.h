#pragma once
// EffectAnimator: the named sprite animation of a character or creature. It
// plays one animation at a time as a coroutine on its sprite renderer: walk
// cycles that loop until replaced, single-frame poses, action sequences with
// a swinging prop, the lead's special sequence, an idle pattern and an idle
// life that picks random actions and now and then says a line. Every new
// animation stops the previous one.
//
// Time: a routine's "unit" lasts speed × timeScale seconds of scaled game
// time; the fixed one-second waits of poses and chatter ignore both.

#include "System/Collections/Generic/List.h"
#include "System/Collections/IEnumerator.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

class EffectAnimator final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EffectAnimator)
    using String = System::String;
    using GameObject = OrvexEngine::GameObject;
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;

    Ref<Sprites> framesDown;
    Ref<Sprites> framesUp;
    Ref<Sprites> framesLeft;
    Ref<Sprites> framesRight;
    Ref<Sprites> framesPose;
    Ref<Sprites> framesGestureA;
    Ref<Sprites> framesGestureB;
    Ref<Sprites> framesGestureC;
    Ref<Sprites> framesSpecial;
    Ref<Sprites> framesExtra1;
    Ref<Sprites> framesExtra2;
    Ref<Sprites> framesExtra3;
    Ref<Sprites> framesExtra4;
    Ref<OrvexEngine::SpriteRenderer> spriteRenderer;
    float timeScale;
    Ref<System::Collections::IEnumerator> currentRoutine;
    Ref<GameObject> propRightA;
    Ref<GameObject> propRightB;
    Ref<GameObject> propLeftA;
    Ref<GameObject> propLeftB;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>> sortedRenderers;
    bool isLead;

    void Play(Ref<String> name, float speed);
    void Stop();
    void PlayAction(bool variantA, bool left, bool swing, Ref<OrvexEngine::Sprite> prop, float speed);
    void SetSorting(Ref<String> layerName, int32_t order);
    Ref<System::Collections::IEnumerator>
    MakeTimedWalk(Ref<Sprites> frames, Ref<System::Collections::Generic::List<float>> factors, float speed);
    // The animation number of a name, -1 for none or a name outside the table.
    static int32_t AnimationNumber(Ref<String> name);

    // A field character's idle remark. The rooms enter its two halves from
    // their own files, so this layer names none of them: whether the remark
    // waits for a later pass (the story: while an event plays, or a window
    // lies over the yard, as the yard's other idle lines wait) and the remark
    // itself (the yard), which answers false when the character's balloon is
    // already gone and it says nothing.
    using RemarkHeld = bool (*)();
    using SayRemark = bool (*)(GameObject& character, bool isLead, int32_t pick);
    static inline RemarkHeld remarkHeld;
    static inline SayRemark sayRemark;
    struct RemarkHeldEntry
    {
        explicit RemarkHeldEntry(RemarkHeld held) { remarkHeld = held; }
    };
    struct RemarkEntry
    {
        explicit RemarkEntry(SayRemark say) { sayRemark = say; }
    };

private:
    zaltro::Iterator Routine(int32_t number, float speed);
    zaltro::Iterator WalkCycle(Ref<Sprites> frames, float speed);
    zaltro::Iterator Pose(Ref<Sprites> frames, int32_t index);
    zaltro::Iterator SwingStart(float speed);
    zaltro::Iterator Raise(float speed);
    zaltro::Iterator Finish(float speed);
    zaltro::Iterator LeadForward(float speed);
    zaltro::Iterator LeadReverse(float speed);
    zaltro::Iterator IdlePattern(float speed);
    zaltro::Iterator IdleLife(float speed);
    zaltro::Iterator Action(bool variantA, bool left, bool swing, Ref<OrvexEngine::Sprite> prop, float speed);
    zaltro::Iterator TimedWalk(Ref<Sprites> frames, Ref<System::Collections::Generic::List<float>> factors,
                               float speed);
    void Show(const Ref<Sprites>& frames, int32_t index);
    // A wait of k units.
    Ref<System::Object> Units(float k, float speed);
};
