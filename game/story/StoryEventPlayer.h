#pragma once
// StoryEventPlayer: plays a story event on the field. It spawns the event's
// cast at the stage places, walks the event's script token by token (spoken
// lines in balloons that a tap completes and then closes, numbered stage
// commands: moves, poses, gestures, the curtain), and at the end removes the
// cast and hands the event's outcome to the game core.
//
// A script is checked whole before it plays: a token that cannot be played
// logs one error naming the event and the token's index and ends the event,
// so the window layer's shortcuts never stay frozen behind a broken script.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

class SpeechBubble;

// One token of a script, parsed.
class StoryToken final : public System::Object
{
    ZALTRO_DECLARE(StoryToken)
    bool isCommand;
    // Commands: code / 100 and code % 100; lines: the speaker selector.
    int32_t selector;
    int32_t action;
    Ref<System::String> text;
};

// Open for stand-ins that record the events begun (a world without a stage).
class StoryEventPlayer : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StoryEventPlayer)
    using String = System::String;
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Tokens = System::Collections::Generic::List<Ref<StoryToken>>;

    Ref<Objects> spawned;
    Ref<System::Collections::Generic::List<OrvexEngine::Vector3>> castPositions;
    Ref<System::Collections::Generic::List<Ref<SpeechBubble>>> lines;
    bool typing;
    bool running;
    bool advance;
    int32_t eventId;
    // The outcome id handed to the game core by the last end (-1: none).
    int32_t lastOutcome;

    void ctor();
    virtual void Begin(int32_t id);
    // A story event is playing on the scene's story player.
    static bool EventPlaying();
    void FrameUpdate();
    void Setup();
    void EndEvent();
    void SpawnCast();
    void CompleteLines();
    void CloseLines();
    zaltro::Iterator ScriptRoutine();
    // `index` is the token's place in the script, for the error line.
    zaltro::Iterator EventRoutine(int32_t selector, int32_t action, int32_t index);
    zaltro::Iterator SayRoutine(Ref<StoryToken> token, int32_t index);
    zaltro::Iterator ForcedEndRoutine();

    // Parses one token; null with `error` set when it cannot be played.
    static Ref<StoryToken> ParseToken(Ref<String> token, Ref<String>& error);
    // The kind a cast entry's kind stands for: 0 and 1 give the lead kind
    // other than the player's.
    static int32_t CastKind(int32_t kind, int32_t leadKind);

    static constexpr int32_t kNoCastEvent = 63;
    static constexpr int32_t kSelectorAll = 99;
    static constexpr int32_t kSelectorLead = 100;

    // Texts shared with the story table and the scene data.
    static constexpr const char* kPatternItemSep = "~";
    static constexpr const char* kPatternSubSep = "\\|";
    static constexpr const char* kPatternScriptToken = "\\$";
    static constexpr const char* kChildEventTapMark = "EventTapMark";
    static constexpr const char* kSortLayerCast = "Cast";
    static constexpr const char* kAnimUiCurtain = "curtain";

private:
    Ref<System::Collections::Generic::List<Ref<System::String>>> Row();
    Ref<Objects> Targets(int32_t selector);
    Ref<Tokens> ParseScript(Ref<String> script);
    void Fail(int32_t tokenIndex, Ref<String> error);
    void SetCurtain(bool on);
    void SetTapMark(bool on);
    static Ref<GameObject> Lead();
    void PlayOn(Ref<GameObject> target, int32_t effect, float speed);
    bool CastLost();
    void RestoreStage();
    // The pause menu holds the game (time stands at 0 while it is up).
    static bool GamePaused();
    // Whether the game stood paused at the last frame's update.
    bool pausedLastFrame;
};
