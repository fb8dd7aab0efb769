#pragma once
// Script coroutines: a behaviour steps a script enumerator once per wait. Each
// step runs the script to its next yield, and the yielded value decides when
// the next step comes: next frame, after seconds of game time, after the next
// fixed update, at the end of the frame, when another coroutine ends, or when
// an asynchronous operation completes. Every resumption is a delayed call, so
// coroutines run at the delayed-call points of the player loop.
//
// A record lives while anything refers to it: the start call, each scheduled
// resumption, a coroutine or operation it waits for, a running step. The
// managed handle that scripts hold keeps the record (not the coroutine) alive
// past its end, so that waiting on a finished coroutine still works.

#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

class Behaviour;
class Object;
class AsyncOperation;
struct Coroutine;

struct CoroutineListLink
{
    CoroutineListLink* prev = nullptr;
    CoroutineListLink* next = nullptr;
};

// The running coroutines of one behaviour, oldest first. The behaviour owns
// it; the behaviour's live managed wrapper is the script instance whose
// methods the coroutines come from.
class CoroutineList
{
public:
    explicit CoroutineList(Behaviour* owner);
    // Detaches the records left (their behaviour is gone); they are freed by
    // whatever still refers to them.
    ~CoroutineList();
    CoroutineList(const CoroutineList&) = delete;
    CoroutineList& operator=(const CoroutineList&) = delete;

    Behaviour* GetOwner() const { return m_Owner; }
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    Coroutine* Front() const;
    // The record after `c`, null at the end.
    Coroutine* Next(const Coroutine* c) const;
    void PushBack(Coroutine& c);

private:
    CoroutineListLink m_Head;
    Behaviour* m_Owner;
};

struct Coroutine : CoroutineListLink
{
    ScriptingObjectHandle enumerator;
    ScriptingMethodPtr name = nullptr; // the method that made the enumerator; null when started from one
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    CoroutineList* host = nullptr; // null once stopped
    int32_t refCount = 0;
    int32_t heldByManagedObject = 0;
    uint8_t finished = 0;
    uint8_t nested = 0;
    // The operation's callback still leads here; cleared when it fires.
    uint8_t asyncPending = 0;
    Coroutine* waitingCoroutine = nullptr; // waits for this one to end
    Coroutine* waitingFor = nullptr;       // this one waits for it
    AsyncOperation* asyncOperation = nullptr;

    bool IsInList() const { return prev != nullptr; }
    Behaviour* GetBehaviour() const;
    int32_t GetBehaviourInstanceID() const;

    // False when the record was freed during the step.
    // `raised` (optional) tells whether MoveNext raised.
    static bool Step(Coroutine* c, bool* raised = nullptr);
    // MoveNext's answer; false also when it raised.
    static bool AdvanceEnumerator(Coroutine* c, bool* raised);
    static void HandleCurrent(Coroutine* c);
    static void ProcessYield(Coroutine* c, ScriptingObjectPtr value);
    // The delayed-call callback: steps when the target is the record's behaviour.
    static int ResumeFromDelayedCall(Object* target, void* record);
    // The delayed-call clean-up.
    static void CleanupFromDelayedCall(void* record);
    // Whether the record still exists.
    static bool Release(Coroutine* c);
    static void Stop(Coroutine* c);
    static void ReleaseFromManaged(Coroutine* c);
    // A new managed handle on the record (null for null).
    static ScriptingObjectPtr CreateManagedWrapper(Coroutine* c);

    // Delayed-call matchers; the match data is a name, an enumerator or a record.
    static bool MatchesName(void* record, void* name);
    static bool MatchesEnumerator(void* record, void* enumerator);
    static bool MatchesCoroutine(void* record, void* other);
};

// Creates the record and runs its first step. False when it could not be
// created or the first step raised; `out` is set only when the coroutine is
// still running after that step.
bool StartCoroutineFromEnumerator(CoroutineList& host, ScriptingObjectPtr enumerator, ScriptingMethodPtr name,
                                  Coroutine** out);
void StopCoroutineByName(CoroutineList& host, const char* name);
void StopCoroutineByEnumerator(CoroutineList& host, ScriptingObjectPtr enumerator);
void StopCoroutine(CoroutineList& host, Coroutine* record);
void StopAllCoroutines(CoroutineList& host);

// The engine classes a coroutine may yield, looked up once by name.
struct CoroutineYieldClasses
{
    ScriptingClassPtr waitForSeconds;
    ScriptingClassPtr waitForFixedUpdate;
    ScriptingClassPtr waitForEndOfFrame;
    ScriptingClassPtr coroutine;
    ScriptingClassPtr asyncOperation;
    ScriptingClassPtr enumerator; // System.Collections.IEnumerator
    ScriptingMethodPtr invokeMoveNext;
};
const CoroutineYieldClasses& GetCoroutineYieldClasses();
