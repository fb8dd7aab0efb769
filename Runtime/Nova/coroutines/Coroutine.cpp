/*
 * Runs script enumerators as coroutines: a step calls MoveNext, reads Current and turns the
 * yielded value into a wait. StartCoroutineFromEnumerator creates a record, links it into its
 * host's list and takes the first step at once; later steps come from a delayed call, another
 * coroutine's end or an async operation. Whatever will resume a record holds a reference to it,
 * and the record ends when the last one is given back. Stopping therefore cancels delayed calls
 * first, then lets Stop give back the reference of the other waits.
 */
#include "Runtime/Nova/coroutines/Coroutine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/loading/AsyncOperation.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"

namespace
{
constexpr const char* kCoreModule = "OrvexEngine.CoreModule.dll";
// Also used for WaitForSeconds, so that even a wait of 0 seconds carries the next-frame flag.
constexpr int32_t kNextFrameMode = kDelayedCallFrameClock | kDelayedCallNotBeforeNextFrame;

// An offset of -1 means that the field was not found.
struct YieldClassTable
{
    CoroutineYieldClasses classes{};
    ScriptingMethodPtr enumeratorMoveNext = nullptr;
    ScriptingMethodPtr enumeratorCurrent = nullptr;
    int32_t secondsOffset = -1;
    int32_t coroutinePtrOffset = -1;
    int32_t asyncPtrOffset = -1;
    bool complete = false;
    bool registered = false;
};
YieldClassTable s_Table;

// Serves as both builder and release callback: it only empties the table, and the next Table()
// call looks everything up again.
void ForgetYieldClasses()
{
    const bool registered = s_Table.registered;
    s_Table = YieldClassTable();
    s_Table.registered = registered;
}

int32_t FieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = klass ? ScriptingClassGetField(klass, name) : nullptr;
    return field ? ScriptingFieldGetOffset(field) : -1;
}

// Looked up on first use and again after a miss, since the scripts'
// assemblies may be opened after the first coroutine question.
const YieldClassTable& Table()
{
    if (s_Table.complete)
        return s_Table;
    if (!s_Table.registered)
    {
        s_Table.registered = true;
        RegisterScriptingClassTableCallbacks(&ForgetYieldClasses, &ForgetYieldClasses);
    }
    CoroutineYieldClasses& k = s_Table.classes;
    k.waitForSeconds = FindScriptingClass(kCoreModule, "OrvexEngine", "WaitForSeconds");
    k.waitForFixedUpdate = FindScriptingClass(kCoreModule, "OrvexEngine", "WaitForFixedUpdate");
    k.waitForEndOfFrame = FindScriptingClass(kCoreModule, "OrvexEngine", "WaitForEndOfFrame");
    k.coroutine = FindScriptingClass(kCoreModule, "OrvexEngine", "Coroutine");
    k.asyncOperation = FindScriptingClass(kCoreModule, "OrvexEngine", "AsyncOperation");
    k.enumerator = ScriptingClassFromName(ScriptingGetCorlib(), "System.Collections", "IEnumerator");
    k.invokeMoveNext = FindScriptingMethod(kCoreModule, "OrvexEngine", "SetupCoroutine", "InvokeMoveNext");
    // These are the interface's methods; each coroutine maps them to its enumerator's own
    // implementations when it starts.
    s_Table.enumeratorMoveNext = FindMethodInClass(k.enumerator, "MoveNext", 0, 0);
    s_Table.enumeratorCurrent = FindMethodInClass(k.enumerator, "get_Current", 0, 0);
    s_Table.secondsOffset = FieldOffset(k.waitForSeconds, "m_Seconds");
    s_Table.coroutinePtrOffset = FieldOffset(k.coroutine, "m_Ptr");
    s_Table.asyncPtrOffset = FieldOffset(k.asyncOperation, "m_Ptr");
    // A single missing entry makes the next call repeat the lookups. The partial table is returned
    // all the same, so handles in it can be null.
    s_Table.complete = k.waitForSeconds && k.waitForFixedUpdate && k.waitForEndOfFrame && k.coroutine &&
                       k.asyncOperation && k.enumerator && k.invokeMoveNext && s_Table.enumeratorMoveNext &&
                       s_Table.enumeratorCurrent && s_Table.secondsOffset >= 0 && s_Table.coroutinePtrOffset >= 0 &&
                       s_Table.asyncPtrOffset >= 0;
    return s_Table;
}

// A null base, which is a class that was not found, matches nothing, so its yield branch is passed
// over.
bool IsA(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return base != nullptr && (klass == base || ScriptingClassHasParent(klass, base));
}

template <class T> T ReadField(ScriptingObjectPtr object, int32_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(T));
    return value;
}

// A record outside any list is left alone, so Stop and a later Release can both call this.
void Unlink(Coroutine* c)
{
    if (!c->IsInList())
        return;
    c->prev->next = c->next;
    c->next->prev = c->prev;
    c->prev = c->next = nullptr;
}

void FreeRecord(Coroutine* c)
{
    Unlink(c);
    c->enumerator.Release();
    DeleteWithLabel(c, kMemScriptManager);
}

// The caller raises refCount first. That reference belongs to the scheduled call and comes back
// through CleanupFromDelayedCall; without it the record could be freed while the manager still
// holds its pointer.
void Schedule(Coroutine* c, int32_t mode, float delay)
{
    GetDelayedCallManager().Schedule(&Coroutine::ResumeFromDelayedCall, c->GetBehaviourInstanceID(), c,
                                     &Coroutine::CleanupFromDelayedCall, mode, delay, 0.0f);
}

// The operation's callback: from here on the operation no longer leads to
// the record, so stopping it must not give back the operation's reference.
int ResumeFromAsyncOperation(Object* target, void* record)
{
    static_cast<Coroutine*>(record)->asyncPending = 0;
    return Coroutine::ResumeFromDelayedCall(target, record);
}

void DetachPendingOperation(Coroutine* c)
{
    // Only while asyncPending is set is the operation's callback this record's own to clear.
    if (c->asyncOperation && c->asyncPending)
    {
        c->asyncOperation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        c->asyncPending = 0;
    }
}

void LogAgainst(const Coroutine* c, const char* message, int32_t mode)
{
    LogReport(message, 0, __FILE__, __LINE__, mode, c->GetBehaviourInstanceID());
}
} // namespace

// ---- the list ----

CoroutineList::CoroutineList(Behaviour* owner) : m_Owner(owner)
{
    // The head closes a ring: an empty list points at itself, so linking and unlinking need no
    // null checks.
    m_Head.prev = m_Head.next = &m_Head;
}

// Records are detached, not freed, because pending calls and waits may still hold references. With
// host cleared, a later resume is refused instead of reaching the destroyed list.
CoroutineList::~CoroutineList()
{
    while (!IsEmpty())
    {
        Coroutine* c = Front();
        Unlink(c);
        c->host = nullptr;
    }
}

Coroutine* CoroutineList::Front() const
{
    return IsEmpty() ? nullptr : static_cast<Coroutine*>(m_Head.next);
}

// Reads c's own link, so c must still be in this list; after Stop it no longer is.
Coroutine* CoroutineList::Next(const Coroutine* c) const
{
    return c->next == &m_Head ? nullptr : static_cast<Coroutine*>(c->next);
}

void CoroutineList::PushBack(Coroutine& c)
{
    Unlink(&c);
    c.prev = m_Head.prev;
    c.next = &m_Head;
    m_Head.prev->next = &c;
    m_Head.prev = &c;
}

// ---- the record ----

Behaviour* Coroutine::GetBehaviour() const
{
    return host ? host->GetOwner() : nullptr;
}

int32_t Coroutine::GetBehaviourInstanceID() const
{
    Behaviour* b = GetBehaviour();
    return b ? b->GetInstanceID() : 0;
}

// MoveNext through the managed stepper, so that the script's exception is
// reported against the behaviour with the stepper frame on its trace.
bool Coroutine::AdvanceEnumerator(Coroutine* c, bool* raised)
{
    const YieldClassTable& t = Table();
    ScriptingExceptionPtr exception = nullptr;
    bool more = false;
    // The stepper writes MoveNext's answer into the byte, which starts at 0, so an exception
    // before the write reads as ended. If the stepper was not found, MoveNext is called directly.
    if (t.classes.invokeMoveNext)
    {
        uint8_t result = 0;
        ManagedCall call(t.classes.invokeMoveNext);
        call.AddObject(c->enumerator.Target());
        call.AddNativePointer(&result);
        call.SetContextInstanceID(c->GetBehaviourInstanceID());
        call.Invoke(&exception);
        more = result != 0;
    }
    else
    {
        ManagedCall call(c->enumerator.Target(), c->moveNext);
        call.SetContextInstanceID(c->GetBehaviourInstanceID());
        more = call.InvokeBool(&exception);
    }
    *raised = exception != nullptr;
    return more && !*raised;
}

// False means that the last reference went during the step, so the caller must not release again.
// On true, including after an exception, the caller still has its own reference to give back.
bool Coroutine::Step(Coroutine* c, bool* raisedOut)
{
    bool raised = false;
    // Keeps the record alive while script code runs, as that code may stop this very coroutine. A
    // resumed record goes from 1 to 2; if a stop takes one away, read is 1 and the Release below
    // ends the record.
    ++c->refCount;
    const bool more = AdvanceEnumerator(c, &raised);
    const int32_t read = c->refCount;
    Release(c);
    if (read == 1)
        return false;
    if (raisedOut)
        *raisedOut = raised;
    if (raised)
        return true; // logged; never scheduled again
    if (!more)
    {
        // The waiter continues within this call, not a frame later. Both links are cut first, so
        // neither record can reach the other once one is freed.
        if (Coroutine* waiting = c->waitingCoroutine)
        {
            c->waitingCoroutine = nullptr;
            waiting->waitingFor = nullptr;
            bool alive = true;
            if (waiting->host)
            {
                // Set before the waiter runs: if it yields this coroutine again, it goes straight
                // on instead of waiting for something that has ended.
                c->finished = 1;
                alive = Step(waiting);
            }
            // Gives back the reference the waiter took when its wait began.
            if (alive)
                Release(waiting);
        }
        return true;
    }
    // A stop during MoveNext clears host; the yielded value is then ignored and nothing new is
    // scheduled.
    if (c->host)
        HandleCurrent(c);
    return true;
}

void Coroutine::HandleCurrent(Coroutine* c)
{
    ScriptingObjectPtr enumerator = c->enumerator.Target();
    ManagedCall call(enumerator, c->current);
    // A struct enumerator arrives boxed, while its method works on the value inside the box, so
    // the call is rebuilt with the unboxed pointer as receiver.
    if (ScriptingClassIsValueType(ScriptingObjectGetClass(enumerator)))
    {
        call = ManagedCall(nullptr, c->current);
        call.SetReceiverValue(ScriptingObjectUnbox(enumerator));
    }
    call.SetContextInstanceID(c->GetBehaviourInstanceID());
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = call.Invoke(&exception);
    // No reference is taken for a next step, so the coroutine ends once the caller gives back its
    // own.
    if (exception)
        return;
    if (value == nullptr)
    {
        ++c->refCount;
        Schedule(c, kNextFrameMode, 0.0f);
        return;
    }
    ProcessYield(c, value);
}

// A branch that waits takes one reference for whatever will wake the record. Where none is taken,
// the caller's release is what ends the coroutine.
void Coroutine::ProcessYield(Coroutine* c, ScriptingObjectPtr value)
{
    const YieldClassTable& t = Table();
    const CoroutineYieldClasses& k = t.classes;
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);

    if (IsA(klass, k.waitForSeconds))
    {
        ++c->refCount;
        float seconds = ReadField<float>(value, t.secondsOffset);
        if (std::isnan(seconds))
        {
            LogAgainst(c, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.",
                       kLogModeError);
            // A NaN due time would compare as due at once; the wait is endless.
            seconds = std::numeric_limits<float>::infinity();
        }
        Schedule(c, kNextFrameMode, seconds);
        return;
    }
    if (IsA(klass, k.waitForFixedUpdate))
    {
        ++c->refCount;
        Schedule(c, kDelayedCallFixedClock, 0.0f);
        return;
    }
    if (IsA(klass, k.waitForEndOfFrame))
    {
        ++c->refCount;
        Schedule(c, kDelayedCallEndOfFrame, -1.0f);
        return;
    }
    if (k.enumerator && ScriptingClassIsSubclassOf(klass, k.enumerator))
    {
        ++c->refCount;
        Coroutine* child = nullptr;
        if (!StartCoroutineFromEnumerator(*c->host, value, nullptr, &child))
        {
            // Not resumed: the reference taken for the child goes back, so the
            // record is freed rather than kept forever.
            Release(c);
            return;
        }
        // The child started but needs no wait, for example an enumerator without any yield. The
        // parent's reference then goes to a next-frame call.
        if (child == nullptr)
        {
            Schedule(c, kNextFrameMode, 0.0f);
            return;
        }
        // The nested mark lets a stop aimed at the parent also match the child, which is the one
        // with a wait pending.
        child->nested = c->nested = 1;
        child->waitingCoroutine = c;
        c->waitingFor = child;
        return;
    }
    if (IsA(klass, k.coroutine))
    {
        Coroutine* other = ReadField<Coroutine*>(value, t.coroutinePtrOffset);
        if (other != nullptr)
        {
            // An ended record can still be read here while its managed handle keeps it. Yielding
            // it continues c within the current step, without a delayed call.
            if (other->finished)
            {
                ResumeFromDelayedCall(c->GetBehaviour(), c);
                return;
            }
            // A record has room for one waiter, so a second one takes no reference and is not
            // resumed.
            if (other->waitingCoroutine != nullptr)
            {
                LogAgainst(c,
                           "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                           "can wait for another coroutine!",
                           kLogModeLog);
                return;
            }
            ++c->refCount;
            other->waitingCoroutine = c;
            c->waitingFor = other;
            return;
        }
    }
    if (IsA(klass, k.asyncOperation))
    {
        // A null pointer, here as in the coroutine branch above, drops through to the one-frame
        // wait at the end.
        if (AsyncOperation* op = ReadField<AsyncOperation*>(value, t.asyncPtrOffset))
        {
            ++c->refCount;
            if (op->IsDone())
            {
                Schedule(c, kNextFrameMode, 0.0f);
                return;
            }
            if (op->HasCompletionCallback())
            {
                LogAgainst(c,
                           "This asynchronous operation is already being yielded from another coroutine. An "
                           "asynchronous operation can only be yielded once.",
                           kLogModeError);
                Schedule(c, kNextFrameMode, 0.0f);
                return;
            }
            op->SetCompletionCallback(&ResumeFromAsyncOperation, c->GetBehaviour(), c, &CleanupFromDelayedCall);
            // Retained before the previous operation is released, so that if both are the same
            // object its count cannot reach zero in between.
            op->Retain();
            if (AsyncOperation* previous = c->asyncOperation)
                previous->Release();
            c->asyncOperation = op;
            c->asyncPending = 1;
            return;
        }
    }
    // Any other value waits one frame: yield return 5 gives a boxed integer, which matches none of
    // the classes above.
    ++c->refCount;
    Schedule(c, kNextFrameMode, 0.0f);
}

int Coroutine::ResumeFromDelayedCall(Object* target, void* record)
{
    Coroutine* c = static_cast<Coroutine*>(record);
    // The null test matters: a detached record has a null behaviour, which would otherwise equal a
    // null target.
    if (target != nullptr && target == c->GetBehaviour())
        return Step(c) ? 1 : 0;
    LogReport("Coroutine continue failure", 0, __FILE__, __LINE__, kLogModeError);
    return 1;
}

void Coroutine::CleanupFromDelayedCall(void* record)
{
    Release(static_cast<Coroutine*>(record));
}

bool Coroutine::Release(Coroutine* c)
{
    // A record already released and kept for its managed handle has nothing
    // left to give back.
    if (c->refCount <= 0)
        return c->heldByManagedObject != 0;
    if (--c->refCount > 0)
        return true;
    c->finished = 1;
    // A record that ends without finishing takes its waiter along. If A waits for B and B is
    // stopped, B's last release gives back A's waiting reference, and A ends too if that was its
    // last.
    if (Coroutine* waiting = c->waitingCoroutine)
    {
        c->waitingCoroutine = nullptr;
        waiting->waitingFor = nullptr;
        Release(waiting);
    }
    // Clears the back link, so that the awaited coroutine does not step or release this record
    // when it ends.
    if (Coroutine* awaited = c->waitingFor)
    {
        c->waitingFor = nullptr;
        awaited->waitingCoroutine = nullptr;
    }
    Unlink(c);
    c->host = nullptr;
    if (AsyncOperation* op = c->asyncOperation)
    {
        DetachPendingOperation(c);
        c->asyncOperation = nullptr;
        op->Release();
    }
    c->enumerator.Release();
    // The managed object still stores this address, so the memory stays until ReleaseFromManaged.
    if (c->heldByManagedObject)
        return true;
    FreeRecord(c);
    return false;
}

// Gives back the reference of a wait on a coroutine or an operation. One held by a delayed call
// comes back through the cancellation that callers do first, so it is not counted here.
void Coroutine::Stop(Coroutine* c)
{
    Unlink(c);
    c->host = nullptr;
    if (Coroutine* awaited = c->waitingFor)
    {
        c->waitingFor = nullptr;
        awaited->waitingCoroutine = nullptr;
        Release(c);
    }
    else if (c->asyncOperation && c->asyncPending)
    {
        DetachPendingOperation(c);
        Release(c);
    }
}

void Coroutine::ReleaseFromManaged(Coroutine* c)
{
    if (c == nullptr || !c->heldByManagedObject)
        return;
    // With references left, dropping the flag is enough and the last Release frees the record. At
    // zero, Release has already run and kept it, so it is freed here.
    if (c->refCount > 0)
    {
        c->heldByManagedObject = 0;
        return;
    }
    if (c->IsInList())
        LogReport("coroutine->IsInList()", 0, __FILE__, __LINE__, kLogModeError);
    FreeRecord(c);
}

ScriptingObjectPtr Coroutine::CreateManagedWrapper(Coroutine* c)
{
    if (c == nullptr)
        return nullptr;
    const YieldClassTable& t = Table();
    ScriptingObjectPtr wrapper = t.classes.coroutine ? ScriptingObjectNew(t.classes.coroutine) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    // Set only once the object exists; otherwise Release would keep the record for a handle that
    // never comes to free it.
    c->heldByManagedObject = 1;
    std::memcpy(reinterpret_cast<char*>(wrapper) + t.coroutinePtrOffset, &c, sizeof(c));
    return wrapper;
}

// Nested coroutines are started with a null name, so they do not match by name.
bool Coroutine::MatchesName(void* record, void* name)
{
    const Coroutine* c = static_cast<const Coroutine*>(record);
    return c->name != nullptr && std::strcmp(ScriptingMethodGetName(c->name), static_cast<const char*>(name)) == 0;
}

bool Coroutine::MatchesEnumerator(void* record, void* enumerator)
{
    const Coroutine* c = static_cast<const Coroutine*>(record);
    if (c->enumerator.Target() == enumerator)
        return true;
    // A parent waiting for its child has no delayed call of its own. Matching the child by its
    // direct waiter cancels the child's call, and the child's end then releases the parent.
    return c->nested && c->waitingCoroutine && c->waitingCoroutine->enumerator.Target() == enumerator;
}

bool Coroutine::MatchesCoroutine(void* record, void* other)
{
    const Coroutine* c = static_cast<const Coroutine*>(record);
    return c == other || (c->nested && c->waitingCoroutine == other);
}

// ---- starting and stopping ----

bool StartCoroutineFromEnumerator(CoroutineList& host, ScriptingObjectPtr enumerator, ScriptingMethodPtr name,
                                  Coroutine** out)
{
    if (out)
        *out = nullptr;
    const YieldClassTable& t = Table();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (enumerator && t.enumeratorMoveNext && t.enumeratorCurrent)
    {
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, t.enumeratorMoveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, t.enumeratorCurrent);
    }
    const int32_t ownerID = host.GetOwner() ? host.GetOwner()->GetInstanceID() : 0;
    if (moveNext == nullptr || current == nullptr)
    {
        if (name)
        {
            char message[1024];
            std::snprintf(message, sizeof(message), "Coroutine '%s' couldn't be started!",
                          ScriptingMethodGetName(name));
            LogReport(message, 0, __FILE__, __LINE__, kLogModeLog, ownerID);
        }
        else
            LogReport("Coroutine couldn't be started!", 0, __FILE__, __LINE__, kLogModeLog, ownerID);
        return false;
    }
    Coroutine* c = NewWithLabel(Coroutine, kMemScriptManager);
    // The strong handle keeps the enumerator from being collected between steps.
    c->enumerator.AcquireStrong(enumerator);
    c->name = name;
    c->moveNext = moveNext;
    c->current = current;
    c->host = &host;
    c->refCount = 1;
    // Linked before the first step, since script code run by it may stop coroutines and has to
    // find this one.
    host.PushBack(*c);

    bool raised = false;
    if (!Coroutine::Step(c, &raised))
        return !raised;
    // Anything above the starter's own reference means that a wait is pending. For yield return
    // null the count goes 1, 2 during the step, 1, then 2 for the delayed call: read is 2 and 1
    // remains. Without a wait read is 1, and the Release ends the record.
    const int32_t read = c->refCount;
    Coroutine::Release(c);
    if (read > 1)
    {
        if (out)
            *out = c;
        return true;
    }
    return !raised;
}

void StopCoroutineByName(CoroutineList& host, const char* name)
{
    if (name == nullptr || host.GetOwner() == nullptr)
        return;
    GetDelayedCallManager().CancelCalls(host.GetOwner()->GetInstanceID(), &Coroutine::ResumeFromDelayedCall,
                                        &Coroutine::MatchesName, const_cast<char*>(name));
    // Searched after the cancellation to reach a record that waits for a coroutine or an
    // operation, or is running now. The loop returns after Stop, which may free c along with its
    // next link.
    for (Coroutine* c = host.Front(); c; c = host.Next(c))
        if (Coroutine::MatchesName(c, const_cast<char*>(name)))
        {
            Coroutine::Stop(c);
            return;
        }
}

void StopCoroutineByEnumerator(CoroutineList& host, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr || host.GetOwner() == nullptr)
        return;
    GetDelayedCallManager().CancelCalls(host.GetOwner()->GetInstanceID(), &Coroutine::ResumeFromDelayedCall,
                                        &Coroutine::MatchesEnumerator, enumerator);
    for (Coroutine* c = host.Front(); c; c = host.Next(c))
        if (c->enumerator.Target() == enumerator)
        {
            Coroutine::Stop(c);
            return;
        }
}

void StopCoroutine(CoroutineList& host, Coroutine* record)
{
    // A record that has already ended is only kept for its managed handle.
    if (record == nullptr || host.GetOwner() == nullptr || record->refCount <= 0)
        return;
    // Held across the cancellation, whose clean-up could otherwise free it.
    ++record->refCount;
    GetDelayedCallManager().CancelCalls(host.GetOwner()->GetInstanceID(), &Coroutine::ResumeFromDelayedCall,
                                        &Coroutine::MatchesCoroutine, record);
    Coroutine::Stop(record);
    // This may give back the last reference, so record must not be used afterwards.
    Coroutine::Release(record);
}

void StopAllCoroutines(CoroutineList& host)
{
    if (host.IsEmpty() || host.GetOwner() == nullptr)
        return;
    GetDelayedCallManager().CancelCalls(host.GetOwner()->GetInstanceID(), &Coroutine::ResumeFromDelayedCall, nullptr,
                                        nullptr);
    // Front is read anew each round, because Stop unlinks its record and may end others that
    // waited for it.
    while (Coroutine* c = host.Front())
        Coroutine::Stop(c);
}

const CoroutineYieldClasses& GetCoroutineYieldClasses()
{
    // Refers to the live table, so entries may be null and change when the tables are rebuilt.
    return Table().classes;
}
