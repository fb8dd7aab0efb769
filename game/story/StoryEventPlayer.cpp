/*
 * Plays scripted story events: Begin sets the stage and starts ScriptRoutine, which turns the
 * event row's script into tokens and runs them in order, speech through SayRoutine and commands
 * through EventRoutine. These routines and the per-frame tap handler meet in three flags: running
 * marks an event in progress, typing decides whether a tap completes or closes the lines, and
 * advance lets the script take its next token. Errors caught in the routines go to Fail, which
 * logs them and ends the event. EndEvent clears the cast, applies the outcome and hands the field
 * back.
 */
#include "game/story/StoryEventPlayer.h"

#include "System/Exception.h"
#include "System/Number.h"
#include "System/Text/Regex.h"
#include "animation/Animator.h"
#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/coroutines/Coroutine.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/SpeechBubble.h"
#include "game/yard/YardSeam.h"
#include "ui-library/events/EventSystem.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::GameObject;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;
using System::String;
using Regex = System::Text::RegularExpressions::Regex;
using TextList = System::Collections::Generic::List<Ref<String>>;

namespace
{
Ref<String> Text(const char* utf8)
{
    return String::FromUtf8(utf8);
}
Ref<WaitForSeconds> Wait(float seconds)
{
    return zaltro::New<WaitForSeconds>(seconds);
}
Ref<String> Effect(int32_t n)
{
    return Text(EffectNames::kEffect[n]);
}
Ref<SoundPlayer> Music()
{
    return zaltro::IsInst<SoundPlayer>(GameState::soundPlayer);
}
void SetTrack(const char* track)
{
    if (Ref<SoundPlayer> music = Music(); music != nullptr)
        music->SetTrack(Text(track));
}
// Gives Fail a text to log even when the exception carries no object.
Ref<String> Describe(const zaltro::ManagedException& e)
{
    System::Exception* ex = e.Object();
    if (ex == nullptr)
        return Text("error");
    // An exception without a message of its own is told by its class.
    Ref<String> message = ex->get_Message();
    return String::IsNullOrEmpty(message) ? ex->ToString() : message;
}
// Raises a data error as a managed exception; the try blocks of Begin, ScriptRoutine, SayRoutine
// and EventRoutine turn what is thrown inside them into a call of Fail.
[[noreturn]] void Bad(Ref<String> message)
{
    zaltro::Throw<System::Exception>(message->View());
}
[[noreturn]] void Bad(const char* message)
{
    Bad(Text(message));
}
// Null when there is no game system or its effectSpawner is of another class; callers then leave
// the spawner out.
Ref<CustomerSpawner> Spawner()
{
    Ref<GameSystem> system = GameState::gameSystem;
    return system == nullptr ? nullptr : zaltro::IsInst<CustomerSpawner>(system->effectSpawner);
}
} // namespace

// ---------------------------------------------------------------------------
// Parsing

int32_t StoryEventPlayer::CastKind(int32_t kind, int32_t leadKind)
{
    // Kinds 0 and 1 are not taken literally: both become 0 when leadKind is 1, and both become 1
    // otherwise. A kind such as 7 passes through unchanged.
    if (kind == 0 || kind == 1)
        return leadKind == 1 ? 0 : 1;
    return kind;
}

// Reports a malformed token by returning null and filling error instead of throwing, so that
// ParseScript can add the token's index to the message.
Ref<StoryToken> StoryEventPlayer::ParseToken(Ref<String> token, Ref<String>& error)
{
    if (String::IsNullOrEmpty(token))
    {
        error = Text("empty token");
        return nullptr;
    }
    Ref<StoryToken> parsed = zaltro::New<StoryToken>();
    const std::u16string_view units = token->View();
    if (units[0] == u'^')
    {
        // A run of carets counts as one: "^^203" is read as 203.
        size_t start = 0;
        while (start < units.size() && units[start] == u'^')
            ++start;
        int32_t code = 0;
        if (!System::Int32::TryParse(String::FromUtf16(units.substr(start)), code))
        {
            error = String::Concat(Text("command code is not a number: "), token);
            return nullptr;
        }
        parsed->isCommand = true;
        // The last two digits are the action and the rest the selector: 215 gives selector 2 and
        // action 15, while 15 alone gives selector 0 and action 15.
        parsed->selector = code / 100;
        parsed->action = code % 100;
        return parsed;
    }
    Ref<zaltro::Array<Ref<String>>> items = Regex::Split(token, Text(kPatternItemSep));
    int32_t speaker = 0;
    // The length is tested first, so the item is read only when it exists. Items after the second
    // are ignored.
    if (items->get_Length() < 2 || !System::Int32::TryParse((*items)[0], speaker))
    {
        error = String::Concat(Text("a line needs a speaker number and a text: "), token);
        return nullptr;
    }
    parsed->selector = speaker;
    parsed->text = (*items)[1];
    return parsed;
}

// Looks the row up by eventId at each call, so eventId must be set before. Column 0 holds the
// outcome, column 1 the cast, and the scripts start at column 2, one per language. A missing row
// throws.
Ref<TextList> StoryEventPlayer::Row()
{
    Ref<MasterTables::Table> events = GameState::masterData->GetRows69();
    if (eventId < 0 || eventId >= events->get_Length() || (*events)[eventId] == nullptr)
        Bad("no such event row");
    return (*events)[eventId];
}

// Parses the whole script before its first token plays, so an error in the last token stops the
// event before anything is said. A null result means Fail has already run, and the caller has only
// to leave.
Ref<StoryEventPlayer::Tokens> StoryEventPlayer::ParseScript(Ref<String> script)
{
    Ref<Tokens> tokens = zaltro::New<Tokens>();
    Ref<zaltro::Array<Ref<String>>> parts = Regex::Split(script, Text(kPatternScriptToken));
    for (int32_t i = 0; i < parts->get_Length(); ++i)
    {
        Ref<String> error;
        Ref<StoryToken> token = ParseToken((*parts)[i], error);
        if (token == nullptr)
        {
            Fail(i, error);
            return nullptr;
        }
        tokens->Add(token);
    }
    return tokens;
}

// An index of -1 marks an error met outside the tokens, while staging the event or reading its
// script. Since EndEvent returns at once when nothing runs, a failure after the end is only
// logged.
void StoryEventPlayer::Fail(int32_t tokenIndex, Ref<String> error)
{
    OrvexEngine::Debug::LogError(
        String::Concat(String::Concat(Text("story event "), System::Int32::ToString(eventId), Text(", token ")),
                       String::Concat(System::Int32::ToString(tokenIndex), Text(": "), error)));
    EndEvent();
}

// ---------------------------------------------------------------------------
// Begin and end

Ref<GameObject> StoryEventPlayer::Lead()
{
    if (Ref<GameSystem> system = GameState::gameSystem; system != nullptr && system->leadCharacter != nullptr)
        return system->leadCharacter;
    return GameState::gameSystem->leadCharacter;
}

// The number is an index into EffectNames::kEffect and is not checked here, so it must lie within
// that table.
void StoryEventPlayer::PlayOn(Ref<GameObject> target, int32_t effect, float speed)
{
    target->GetComponent<EffectAnimator>()->Play(Effect(effect), speed);
}

// Does nothing when the window layer or its mark is absent, so it can be called while the scene is
// still being set up.
void StoryEventPlayer::SetTapMark(bool on)
{
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr)
        return;
    if (Ref<OrvexEngine::Transform> mark = ui->get_transform()->Find(Text(kChildEventTapMark)); mark != nullptr)
        mark->get_gameObject()->SetActive(on);
}

void StoryEventPlayer::SetCurtain(bool on)
{
    GameState::uiManager->GetComponent<OrvexEngine::Animator>()->SetBool(Text(kAnimUiCurtain), on);
}

void StoryEventPlayer::Begin(int32_t id)
{
    // One event at a time: a second start would leave the first one's cast
    // and script behind with nothing to end them.
    if (running)
    {
        OrvexEngine::Debug::LogError(String::Concat(Text("story event "), System::Int32::ToString(id),
                                                    Text(" refused: event "), System::Int32::ToString(eventId)));
        return;
    }
    SetTrack(SoundPlayer::kTrackEvent);
    if (Ref<GameSystem> system = GameState::gameSystem; system != nullptr)
    {
        system->HideGuideWindow();
        system->StopRoutines();
    }
    lines = zaltro::New<System::Collections::Generic::List<Ref<SpeechBubble>>>();
    typing = false;
    // eventId and running are set before the try block: if staging fails, Fail names this event,
    // and EndEvent, which returns early unless running is set, still cleans up what was spawned.
    eventId = id;
    running = true;
    // Lets the first token start without a tap.
    advance = true;
    // Stays -1 until EndEvent reads a numeric outcome from the row.
    lastOutcome = -1;
    SetTapMark(false);
    try
    {
        if (Ref<GameObject> lead = Lead(); lead != nullptr)
        {
            PlayOn(lead, 19, 1.0f);
            lead->GetComponent<SpeechBubble>()->Close();
        }
        if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
        {
            ui->SetEventMode(true);
        }
        // Replaced even for an event without cast, so that Targets and CastLost see an empty list
        // and not the previous event's figures.
        spawned = zaltro::New<Objects>();
        if (eventId != kNoCastEvent)
            SpawnCast();
    }
    catch (const zaltro::ManagedException& e)
    {
        Fail(-1, Describe(e));
        return;
    }
    // Done only once staging has succeeded. EndEvent reverses it by setting active again and
    // calling RespawnRemembered.
    if (Ref<CustomerSpawner> spawner = Spawner(); spawner != nullptr)
    {
        spawner->DespawnAll();
        spawner->active = false;
    }
    StartCoroutine(ScriptRoutine().AsEnumerator());
}

// Adds the figures in the order of the row's entries; that position is the selector by which the
// script addresses them, so reordering or skipping an entry would redirect its lines and commands.
void StoryEventPlayer::SpawnCast()
{
    Ref<TextList> row = Row();
    if (String::IsNullOrEmpty((*row)[1]))
        return; // a story told without figures
    Ref<zaltro::Array<Ref<String>>> entries = Regex::Split((*row)[1], Text(kPatternItemSep));
    Ref<SceneAssets> assets = GameState::assets;
    for (int32_t i = 0; i < entries->get_Length(); ++i)
    {
        Ref<zaltro::Array<Ref<String>>> fields = Regex::Split((*entries)[i], Text(kPatternSubSep));
        int32_t kind = 0, place = 0;
        if (fields->get_Length() < 2 || !System::Int32::TryParse((*fields)[0], kind) ||
            !System::Int32::TryParse((*fields)[1], place))
            Bad(String::Concat(Text("cast entry is not kind and place: "), (*entries)[i]));
        // Mapped before the range check, because the mapped kind is the one that indexes the
        // prefabs.
        kind = CastKind(kind, SaveTables::LeadKind());
        if (place < 0 || place >= castPositions->Count())
            Bad(String::Concat(Text("cast place beyond the stage places: "), (*entries)[i]));
        if (kind < 0 || kind >= assets->characterPrefabs->Count())
            Bad(String::Concat(Text("cast kind beyond the character prefabs: "), (*entries)[i]));
        Ref<GameObject> member =
            zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate((*assets->characterPrefabs)[kind]));
        member->get_transform()->set_position((*castPositions)[place]);
        spawned->Add(member);
        Ref<EffectAnimator> animator = member->GetComponent<EffectAnimator>();
        animator->Play(Effect(20), 1.0f);
        // The sorting number follows the entry's position: the third entry (i = 2) gets 7, so no
        // two figures share one.
        animator->SetSorting(Text(kSortLayerCast), i + 5);
    }
}

// Several paths lead here: the script's normal end, a failure and the forced end. The running
// check makes a second call harmless, so the outcome is applied once per event.
void StoryEventPlayer::EndEvent()
{
    if (!running)
        return;
    CloseLines();
    if (eventId != kNoCastEvent && spawned != nullptr)
    {
        for (int32_t i = 0; i < spawned->Count(); ++i)
        {
            Ref<GameObject> member = (*spawned)[i];
            if (!OrvexEngine::Object::IsAlive(member))
                continue;
            if (Ref<EffectAnimator> animator = member->GetComponent<EffectAnimator>(); animator != nullptr)
                animator->Stop();
            // The balloon hangs under the window layer, not under its speaker, so destroying the
            // member alone would leave it on screen.
            if (Ref<SpeechBubble> bubble = member->GetComponent<SpeechBubble>(); bubble != nullptr)
                bubble->Close();
            OrvexEngine::Object::Destroy(member);
        }
    }
    SetTrack(SoundPlayer::kTrackField);
    SetTapMark(false);
    // Cleared before the outcome is applied, so a Begin reached from there would not be refused.
    running = false;
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
        ui->SetEventMode(false);
    // Stops this object's routines, ScriptRoutine among them. Whatever must play on after the
    // event has to be started after this call, as ScriptRoutine does with its last command.
    StopAllCoroutines();
    Ref<GameObject> lead = Lead();
    if (lead != nullptr)
        PlayOn(lead, 19, 1.0f);
    Ref<String> outcome = (*Row())[0];
    int32_t outcomeId = 0;
    // An empty or non-numeric outcome is no error: nothing is applied and lastOutcome stays -1.
    if (!String::IsNullOrEmpty(outcome) && System::Int32::TryParse(outcome, outcomeId))
    {
        lastOutcome = outcomeId;
        GameState::gameSystem->ApplyEventOutcome(outcomeId);
    }
    if (lead != nullptr)
    {
        PlayOn(lead, 15, 1.0f);
        lead->GetComponent<SpeechBubble>()->Close();
    }
    if (Ref<CustomerSpawner> spawner = Spawner(); spawner != nullptr)
    {
        spawner->active = true;
        spawner->RespawnRemembered();
    }
}

void StoryEventPlayer::Setup()
{
    SetTapMark(false);
    if (running)
        StartCoroutine(ForcedEndRoutine().AsEnumerator());
}

zaltro::Iterator StoryEventPlayer::ForcedEndRoutine()
{
    SetCurtain(true);
    // The cast is removed only half a second after the curtain has been set.
    co_yield Wait(0.5f);
    EndEvent();
    co_yield Wait(0.5f);
    SetCurtain(false);
}

// ---------------------------------------------------------------------------
// Taps

void StoryEventPlayer::ctor()
{
    NovaBehaviour::ctor();
    pausedLastFrame = false;
}

// Either sign is enough: a time scale of zero, or a pause menu that is alive and visible. Without
// a window layer only the time scale counts.
bool StoryEventPlayer::GamePaused()
{
    Ref<UIManager> ui = GameState::uiManager;
    return OrvexEngine::Time::get_timeScale() == 0.0f ||
           (ui != nullptr && OrvexEngine::Object::IsAlive(ui->pauseMenu) && ui->pauseMenu->get_activeInHierarchy());
}

namespace
{
// Whether the pointer lies on a control over the field (the pause button,
// the share button): its tap is the control's, whichever of the two hears
// it first in its frame. The mouse and the first touch.
bool OnAControl()
{
    Ref<OrvexEngine::EventSystems::EventSystem> events = OrvexEngine::EventSystems::EventSystem::get_Current();
    return events != nullptr && (events->IsPointerOverObject(-1) || events->IsPointerOverObject(0));
}
} // namespace

void StoryEventPlayer::FrameUpdate()
{
    // A tap on the pause menu (its Resume, Save, speeds) is the menu's: the
    // line under it neither completes nor closes, and its typing waits with
    // the game's time. The tap that closes the menu is the menu's too,
    // whether the menu or this update hears it first in its frame.
    const bool paused = GamePaused(), wasPaused = pausedLastFrame;
    // Stored before the early return, so that it follows every frame, with or without a tap. If
    // the menu is open in frame 10 and a tap closes it in frame 11, that tap finds wasPaused true
    // and is dropped; a tap in frame 12 counts.
    pausedLastFrame = paused;
    if (!running || !OrvexEngine::Input::GetMouseButtonDown(0) || paused || wasPaused || OnAControl())
        return;
    // A line thus takes two taps, one to show it whole and one to close it. A tap during a command
    // also lands in CloseLines, where closing balloons already gone does no harm.
    if (typing)
        CompleteLines();
    else
        CloseLines();
    SetTapMark(true);
}

void StoryEventPlayer::CompleteLines()
{
    for (int32_t i = 0; i < lines->Count(); ++i)
        (*lines)[i]->CompleteNow();
    // Cleared here without waiting for SayRoutine, which notices the finished balloon only when it
    // next resumes; a tap before that must already close the line.
    typing = false;
}

void StoryEventPlayer::CloseLines()
{
    // No list exists before the first Begin.
    if (lines == nullptr)
        return;
    for (int32_t i = 0; i < lines->Count(); ++i)
    {
        (*lines)[i]->Close();
        // Releases ScriptRoutine's wait. With an empty list nothing was open, and the flag keeps
        // its value.
        advance = true;
    }
}

// ---------------------------------------------------------------------------
// The script

Ref<StoryEventPlayer::Objects> StoryEventPlayer::Targets(int32_t selector)
{
    // Hands out the cast list itself, not a copy, so callers must not change it. The lead is not
    // part of it.
    if (selector == kSelectorAll)
        return spawned;
    // Apart from the two special selectors, the number is a position in the cast: with three
    // figures, 0 to 2 are accepted. Anything else throws, which the calling routine reports
    // through Fail.
    Ref<Objects> targets = zaltro::New<Objects>();
    if (selector == kSelectorLead)
        targets->Add(Lead());
    else if (selector >= 0 && selector < spawned->Count())
        targets->Add((*spawned)[selector]);
    else
        Bad(String::Concat(Text("no cast member "), System::Int32::ToString(selector)));
    return targets;
}

// One destroyed member is enough. An event without figures never counts as lost, so it is not
// staged again.
bool StoryEventPlayer::CastLost()
{
    for (int32_t i = 0; spawned != nullptr && i < spawned->Count(); ++i)
        if (!OrvexEngine::Object::IsAlive((*spawned)[i]))
            return true;
    return false;
}

void StoryEventPlayer::RestoreStage()
{
    // The survivors go first, because SpawnCast creates the whole cast anew and would otherwise
    // double them. The fresh list makes the selectors count from 0 again.
    for (int32_t i = 0; i < spawned->Count(); ++i)
        if (OrvexEngine::Object::IsAlive((*spawned)[i]))
            OrvexEngine::Object::Destroy((*spawned)[i]);
    spawned = zaltro::New<Objects>();
    SpawnCast();
    if (Ref<GameObject> lead = Lead(); lead != nullptr)
    {
        PlayOn(lead, 19, 1.0f);
        lead->GetComponent<SpeechBubble>()->Close();
    }
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
        ui->SetEventMode(true);
}

zaltro::Iterator StoryEventPlayer::ScriptRoutine()
{
    bool ended = false;
    co_yield Wait(1.0f);
    Ref<Tokens> tokens;
    try
    {
        // An event begun while the scene starts (the story's resumption)
        // meets the field's own set-up after it: the yard is rebuilt, which
        // clears the field's characters, the cast among them, and slides the
        // menu bar back. The stage is set again before the first token.
        if (CastLost())
            RestoreStage();
        // Language 0 reads column 2, language 1 column 3, and so on.
        tokens = ParseScript((*Row())[2 + GameState::languageIndex]);
    }
    catch (const zaltro::ManagedException& e)
    {
        Fail(-1, Describe(e));
    }
    // Covers both failures, a bad token and an exception; Fail has already ended the event in
    // either case.
    if (tokens == nullptr)
        co_return;
    const int32_t count = tokens->Count();
    for (int32_t index = 0; index < count; ++index)
    {
        // Checks once per frame. After a spoken line the wait lasts until a tap closes the
        // balloons.
        while (!advance)
            co_yield nullptr;
        // Taken back before the token runs, so that a spoken line holds the script until
        // CloseLines sets it again; a command sets it itself below.
        advance = false;
        Ref<StoryToken> token = (*tokens)[index];
        if (!token->isCommand)
        {
            co_yield StartCoroutine(SayRoutine(token, index).AsEnumerator());
            continue;
        }
        co_yield StartCoroutine(EventRoutine(token->selector, token->action, index).AsEnumerator());
        // A failed command has ended the event itself.
        if (!running)
            co_return;
        // Matches only the code 15 (selector 0) as the last token but one: in a script of 10
        // tokens, at index 8. A code of 115 sets the curtain too, but the event then ends the
        // ordinary way.
        if (token->selector == 0 && token->action == 15 && count == index + 2)
        {
            // The curtain is down: end behind it. The last command (the
            // curtain's rise) still plays, on its own; a last spoken line
            // would open a balloon nobody closes, so only a command starts.
            EndEvent();
            ended = true;
            advance = true;
            Ref<StoryToken> last = (*tokens)[index + 1];
            // Started after EndEvent, whose StopAllCoroutines would have cut it off, and not
            // waited for.
            if (last->isCommand)
                StartCoroutine(EventRoutine(last->selector, last->action, index + 1).AsEnumerator());
            co_return;
        }
        advance = true;
    }
    // Scripts without the closing curtain pair end here. If the last token is a spoken line, no
    // tap is awaited: a second after it is typed out, EndEvent closes its balloon.
    co_yield Wait(1.0f);
    if (!ended)
        EndEvent();
}

zaltro::Iterator StoryEventPlayer::SayRoutine(Ref<StoryToken> token, int32_t index)
{
    // Set before the balloons appear, so a tap from the first character on completes the line.
    typing = true;
    bool failed = false;
    Ref<String> error;
    try
    {
        // A new list for each line, so taps act on this line's speakers only.
        lines = zaltro::New<System::Collections::Generic::List<Ref<SpeechBubble>>>();
        Ref<Objects> targets = Targets(token->selector);
        for (int32_t i = 0; i < targets->Count(); ++i)
            if (Ref<SpeechBubble> bubble = (*targets)[i]->GetComponent<SpeechBubble>(); bubble != nullptr)
                lines->Add(bubble);
        // Targets without a bubble are passed over; it is an error only when none has one.
        if (lines->Count() == 0)
            Bad(String::Concat(Text("no balloon for speaker "), System::Int32::ToString(token->selector)));
        // The balloon does not close itself. A delay of 1.0 means 0.05 s between characters for
        // language 0 and 0.1 s for others, so 20 plain characters take 19 pauses, or 0.95 s, in
        // language 0.
        for (int32_t i = 0; i < lines->Count(); ++i)
            (*lines)[i]->Show(token->text, false, 1.0f);
    }
    catch (const zaltro::ManagedException& e)
    {
        failed = true;
        error = Describe(e);
    }
    if (failed)
    {
        typing = false;
        Fail(index, error);
        co_return;
    }
    // The first balloon stands for all of them, since they were given the same text and delay in
    // the same frame.
    while (!(*lines)[0]->done)
        co_yield nullptr;
    typing = false;
}

zaltro::Iterator StoryEventPlayer::EventRoutine(int32_t selector, int32_t action, int32_t index)
{
    Ref<Objects> targets;
    bool failed = false;
    Ref<String> error;
    try
    {
        // The curtain and the unused numbers act on no one: their selector is not checked.
        targets = action >= 0 && action <= 14 ? Targets(selector) : zaltro::New<Objects>();
    }
    catch (const zaltro::ManagedException& e)
    {
        failed = true;
        error = Describe(e);
    }
    if (failed)
    {
        Fail(index, error);
        co_return;
    }
    // Each step may meet a cast member without its parts; the event then ends.
    auto all = [&](int32_t effect, float speed)
    {
        // Starts the effect on every target in the same frame; the loops with a wait inside take
        // the targets one after another.
        for (int32_t i = 0; i < targets->Count(); ++i)
            PlayOn((*targets)[i], effect, speed);
    };
    const int32_t n = targets->Count();
    try
    {
        switch (action)
        {
        case 0:
        case 1:
            for (int32_t i = 0; i < n; ++i)
            {
                Ref<GameObject> t = (*targets)[i];
                Ref<OrbitMover> mover = t->GetComponent<OrbitMover>();
                // Both directions use the same speed and distance, so action 1 brings a figure
                // back down by the 138 units action 0 moved it up.
                mover->speed = 0.5f;
                mover->MoveTo(t->get_transform()->get_position() + Vector3{0, action == 0 ? 138.0f : -138.0f, 0});
            }
            all(action == 0 ? 3 : 2, 1.0f);
            co_yield Wait(2.0f);
            // Only action 0 returns to effect 20, the one SpawnCast gives the figures; after
            // action 1 they keep effect 2.
            if (action == 0)
                all(20, 1.0f);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 13:
        {
            // The starting values are those of action 13, apart from its effect; each branch
            // changes only what differs. Action 3 on three targets waits 3 times 0.5 s, and with
            // the closing second takes 2.5 s.
            int32_t effect = 7;
            float speed = 1.0f, wait = 1.0f;
            if (action == 2)
                wait = 2.0f;
            else if (action == 3)
                effect = 4, wait = 0.5f;
            else if (action == 4)
                effect = 12, speed = 0.5f;
            else if (action == 5)
                effect = 13, speed = 0.5f;
            else if (action == 7)
                effect = 5;
            else
                effect = 6;
            for (int32_t i = 0; i < n; ++i)
            {
                PlayOn((*targets)[i], effect, speed);
                co_yield Wait(wait);
            }
            break;
        }
        case 6:
            // Three rounds of 0.4 s each, so 1.2 s per target before the next one begins.
            for (int32_t i = 0; i < n; ++i)
                for (int32_t k = 0; k < 3; ++k)
                {
                    PlayOn((*targets)[i], 23, 1.0f);
                    co_yield Wait(0.2f);
                    PlayOn((*targets)[i], 24, 1.0f);
                    co_yield Wait(0.2f);
                }
            break;
        case 8:
            all(20, 1.0f);
            break;
        case 9:
            all(19, 1.0f);
            break;
        case 10:
            // Plays one after another what actions 11 and 12 do to all targets at once, holding
            // each effect for a second.
            for (int32_t i = 0; i < n; ++i)
            {
                PlayOn((*targets)[i], 21, 1.0f);
                co_yield Wait(1.0f);
                PlayOn((*targets)[i], 22, 1.0f);
                co_yield Wait(1.0f);
            }
            break;
        case 11:
            all(21, 1.0f);
            break;
        case 12:
            all(22, 1.0f);
            break;
        case 14:
        {
            Ref<SceneAssets> assets = GameState::assets;
            for (int32_t i = 0; i < n; ++i)
            {
                Ref<EffectAnimator> animator = (*targets)[i]->GetComponent<EffectAnimator>();
                // The upper bound is exclusive, so Count itself is never picked; the list must
                // hold at least one sprite.
                const int32_t pick = OrvexEngine::Random::RangeInteger(0, assets->reactionSprites->Count());
                animator->PlayAction(true, true, false, (*assets->reactionSprites)[pick], 1.0f);
                co_yield Wait(1.0f);
                // Each reaction is followed by the closing sprite, which makes 2 s per target.
                animator->PlayAction(true, true, false, assets->reactionCloseSprite, 1.0f);
                co_yield Wait(1.0f);
            }
            break;
        }
        case 15:
        case 16:
            // Action 15 sets the curtain and 16 clears it; the next token can start after the
            // closing second.
            SetCurtain(action == 15);
            break;
        default:
            break; // no action of that number: nothing happens but the closing wait
        }
    }
    catch (const zaltro::ManagedException& e)
    {
        failed = true;
        error = Describe(e);
    }
    if (failed)
    {
        Fail(index, error);
        co_return;
    }
    // Every action that did not fail ends with this second, so even those that return at once,
    // such as 8 or 9, leave a pause before the next token.
    co_yield Wait(1.0f);
}

ZALTRO_CLASS(StoryToken, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Field("isCommand", &StoryToken::isCommand);
    c.Field("selector", &StoryToken::selector);
    c.Field("action", &StoryToken::action);
    c.Field("text", &StoryToken::text);
}

bool StoryEventPlayer::EventPlaying()
{
    Ref<StoryEventPlayer> story = GameState::storyPlayer;
    // The alive test comes first, so an absent or destroyed player counts as no event, whatever
    // its running flag last said.
    return OrvexEngine::Object::IsAlive(story) && story->running;
}

namespace
{
// The shared state's storyPlayer field is of this class.
const GameState::FieldType kStoryEventPlayerField{"storyPlayer",
                                                  [] { return zaltro::TypeOf<Ref<StoryEventPlayer>>(); }};
// A field character keeps its idle remark while an event plays, and while a
// window is open: a balloon raised under it would type on cut at its edges.
const EffectAnimator::RemarkHeldEntry kIdleRemarkHeld{
    [] { return StoryEventPlayer::EventPlaying() || !SpeechBubble::YardUncovered(); }};
} // namespace

ZALTRO_CLASS(StoryEventPlayer, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = StoryEventPlayer;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("spawned", &T::spawned);
    c.Field("castPositions", &T::castPositions);
    c.Field("lines", &T::lines);
    c.Field("typing", &T::typing);
    c.Field("running", &T::running);
    c.Field("advance", &T::advance);
    c.Field("eventId", &T::eventId);
    c.Field("lastOutcome", &T::lastOutcome);
    c.Ctor<&T::ctor>();
    c.Method<&T::Begin>("Begin");
    // The names in quotes are what these methods are known by outside C++: FrameUpdate runs as
    // Update and Setup as Start, so renaming the C++ method is harmless while changing the string
    // is not.
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::Setup>("Start");
    c.Method<&T::EndEvent>("EndEvent");
    c.Method<&T::ScriptRoutine>("ScriptRoutine");
    c.Method<&T::EventRoutine>("EventRoutine");
    c.Method<&T::SayRoutine>("SayRoutine");
    c.Method<&T::ForcedEndRoutine>("ForcedEndRoutine");
}
