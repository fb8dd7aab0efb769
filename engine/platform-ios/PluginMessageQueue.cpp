/*
 * Carries messages from plug-in code to script objects, and keeps a separate list of pending
 * entries. PluginSendMessage copies its texts into a request and queues it under a mutex;
 * DeliverPluginMessages later finds each target, converts the value to a managed object and calls
 * the installed receiver. Pending entries live in a circular list with its own mutex, created at
 * runtime start or on first use and emptied at cleanup. An entry leaves that list when its object
 * and flags allow it.
 */
#include "engine/platform-ios/PluginMessageQueue.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/log/Console.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/ThreadSharedObject.h"
#include "engine/objects/GameObject.h"

namespace
{
// Copies exactly `length` bytes and adds a terminator. Null or empty text becomes a null pointer,
// so readers of these fields must expect null. The copy comes from malloc and has to be released
// with free.
char* CopyText(const char* text, int32_t length)
{
    if (text == nullptr || length <= 0)
        return nullptr;
    char* copy = static_cast<char*>(std::malloc(size_t(length) + 1));
    std::memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    return copy;
}

// The release store and acquire load make whatever was set up before installing the receiver
// visible to the delivering thread.
std::atomic<PluginMessageReceiver> s_Receiver{nullptr};
} // namespace

// ---------------------------------------------------------------- values

PluginMessageValue::PluginMessageValue(const PluginMessageValue& other)
{
    // CopyFrom frees the old string and array first, so both pointers must already be null when
    // this body runs.
    CopyFrom(other);
}

PluginMessageValue& PluginMessageValue::operator=(const PluginMessageValue& other)
{
    // Without this test, Clear would free the very data about to be copied.
    if (this != &other)
    {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

PluginMessageValue::~PluginMessageValue()
{
    Clear();
}

// Releases the owned storage but leaves the kind and the numbers as they were.
void PluginMessageValue::Clear()
{
    std::free(string);
    string = nullptr;
    stringLength = 0;
    delete[] array;
    array = nullptr;
    arrayCount = 0;
}

void PluginMessageValue::CopyFrom(const PluginMessageValue& other)
{
    kind = other.kind;
    intValue = other.intValue;
    floatValue = other.floatValue;
    SetString(other.string, other.stringLength);
    SetArray(other.array, other.arrayCount);
}

// The old string is freed before the copy, so `text` must not point into it. The stored length
// follows the pointer: a null text with length 5 is kept as null and 0.
void PluginMessageValue::SetString(const char* text, int32_t length)
{
    std::free(string);
    string = CopyText(text, length);
    stringLength = string ? length : 0;
}

// Makes a deep copy: assigning an element copies its own string and nested array in turn. A null
// or empty source leaves a null array with count 0.
void PluginMessageValue::SetArray(const PluginMessageValue* values, int32_t count)
{
    delete[] array;
    array = nullptr;
    arrayCount = 0;
    if (values == nullptr || count <= 0)
        return;
    array = new PluginMessageValue[size_t(count)];
    for (int32_t i = 0; i < count; ++i)
        array[i] = values[i];
    arrayCount = count;
}

// ---------------------------------------------------------------- messages

PluginMessage::PluginMessage(const char* gameObject, const char* method, const PluginMessageValue& v) : value(v)
{
    // A null name is kept as null with length 0; delivery reads it as an empty name.
    gameObjectNameLength = gameObject ? int32_t(std::strlen(gameObject)) : 0;
    gameObjectName = CopyText(gameObject, gameObjectNameLength);
    methodNameLength = method ? int32_t(std::strlen(method)) : 0;
    methodName = CopyText(method, methodNameLength);
}

PluginMessage::PluginMessage(const PluginMessage& other) : value(other.value)
{
    gameObjectNameLength = other.gameObjectNameLength;
    gameObjectName = CopyText(other.gameObjectName, other.gameObjectNameLength);
    methodNameLength = other.methodNameLength;
    methodName = CopyText(other.methodName, other.methodNameLength);
}

PluginMessage& PluginMessage::operator=(const PluginMessage& other)
{
    // The names are freed before they are copied, so assigning a message to itself must do
    // nothing.
    if (this != &other)
    {
        std::free(gameObjectName);
        std::free(methodName);
        gameObjectNameLength = other.gameObjectNameLength;
        gameObjectName = CopyText(other.gameObjectName, other.gameObjectNameLength);
        methodNameLength = other.methodNameLength;
        methodName = CopyText(other.methodName, other.methodNameLength);
        value = other.value;
    }
    return *this;
}

PluginMessage::~PluginMessage()
{
    std::free(gameObjectName);
    std::free(methodName);
}

// ---------------------------------------------------------------- queue

PluginMessageQueue& GetPluginMessageQueue()
{
    // Never destroyed: plug-in threads may post until the process ends.
    static PluginMessageQueue* s_Queue = new PluginMessageQueue();
    return *s_Queue;
}

// Only queues the request; no script runs here. The texts are copied, so the caller may reuse its
// buffers after the call, and the copying is done before the mutex is taken to keep the lock
// short.
extern "C" void PluginSendMessage(const char* gameObjectName, const char* methodName, const char* message)
{
    PluginMessageValue value;
    value.kind = PluginMessageValue::kString;
    value.SetString(message, message ? int32_t(std::strlen(message)) : 0);
    PluginMessage request(gameObjectName, methodName, value);
    PluginMessageQueue& queue = GetPluginMessageQueue();
    MutexLockGuard lock(queue.mutex);
    queue.messages.push_back(std::move(request));
}

// Null may be passed to remove the receiver; messages delivered after that are logged as having
// none.
void SetPluginMessageReceiver(PluginMessageReceiver receiver)
{
    s_Receiver.store(receiver, std::memory_order_release);
}

// Returns a managed object, or null when the runtime is not up, a class is missing, the kind is
// unknown or the nesting goes too deep. The caller cannot tell these apart and passes the null on
// as the argument.
void* ConvertPluginMessageValue(const PluginMessageValue& value, int depth)
{
    if (depth > kMaxPluginMessageDepth || !IsScriptingRuntimeInitialized())
        return nullptr;
    switch (value.kind)
    {
    case PluginMessageValue::kInteger:
    case PluginMessageValue::kFloat:
    {
        const bool isInt = value.kind == PluginMessageValue::kInteger;
        ScriptingClassPtr klass = FindCorlibClass("System", isInt ? "Int32" : "Single");
        ScriptingObjectPtr boxed = klass ? ScriptingObjectNew(klass) : nullptr;
        if (boxed == nullptr)
            return nullptr;
        // The new box is filled in place, with the bytes copied straight into its payload.
        void* slot = ScriptingObjectUnbox(boxed);
        if (isInt)
            std::memcpy(slot, &value.intValue, sizeof value.intValue);
        else
            std::memcpy(slot, &value.floatValue, sizeof value.floatValue);
        return boxed;
    }
    case PluginMessageValue::kString:
        return ScriptingStringNewLength(value.string ? value.string : "", size_t(value.stringLength));
    case PluginMessageValue::kArray:
    {
        ScriptingClassPtr objectClass = FindCorlibClass("System", "Object");
        if (objectClass == nullptr)
            return nullptr;
        ScriptingArrayPtr array = ScriptingArrayNew(objectClass, sizeof(void*), size_t(value.arrayCount));
        // Each nested array is converted one level deeper, and past the limit its slot gets null
        // while the others keep their positions. The null test also skips the loop when the array
        // could not be made.
        for (int32_t i = 0; array != nullptr && i < value.arrayCount; ++i)
            ScriptingArraySetRef(array, size_t(i),
                                 static_cast<ScriptingObjectPtr>(ConvertPluginMessageValue(value.array[i], depth + 1)));
        return array;
    }
    default:
        return nullptr;
    }
}

// Holds the mutex for the whole pass, so posts from other threads wait and the final clear cannot
// drop a request that was never looked at. With two requests queued, a post by the first handler
// makes the size 3 and the loop goes on to index 2.
void DeliverPluginMessages()
{
    PluginMessageQueue& queue = GetPluginMessageQueue();
    MutexLockGuard lock(queue.mutex);
    // Re-read the count after each request: a script may post while it handles
    // one, and its request is delivered in this same pass.
    for (size_t i = 0; i < queue.messages.size(); ++i)
    {
        // A copy: a post during delivery may move the queue's storage.
        const PluginMessage message = queue.messages[i];
        const char* objectName = message.gameObjectName ? message.gameObjectName : "";
        const char* methodName = message.methodName ? message.methodName : "";
        GameObject* target = FindGameObjectByPath(objectName);
        if (target == nullptr)
        {
            // The message is dropped, not kept for a later pass.
            ConsolePrintf("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        void* argument = ConvertPluginMessageValue(message.value);
        PluginMessageReceiver receiver = s_Receiver.load(std::memory_order_acquire);
        if (receiver == nullptr || !receiver(*target, methodName, argument))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
    }
    queue.messages.clear();
}

// ---------------------------------------------------------------- pending entries

struct PluginPendingEntry
{
    // Both links are null while the entry is in no list.
    PluginPendingEntry* next = nullptr;
    PluginPendingEntry* previous = nullptr;
    // Starts at 1 for the list's own reference. It is a plain integer, changed either under the
    // list mutex or once the entry has been detached.
    int32_t refCount = 1;
    bool done = false;
    bool flagA = false;
    bool flagB = false;
    CoreString text;
    // Holds a counted reference, given back when the entry is deleted.
    ThreadSharedObject* object = nullptr;
};

namespace
{
struct PendingList
{
    Mutex mutex;
    PluginPendingEntry head; // circular: an empty list links to itself
    PendingList() { head.next = head.previous = &head; }
};

PendingList* s_Pending = nullptr;

// Needs no case for the first or last entry, because the circular list always supplies a neighbour
// on both sides. The caller must hold the mutex or own the detached ring.
void Unlink(PluginPendingEntry* entry)
{
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    entry->next = entry->previous = nullptr;
}

// Unlink the entry first, since the last reference deletes it and its neighbours would still point
// to it.
void DropReference(PluginPendingEntry* entry)
{
    if (--entry->refCount > 0)
        return;
    if (entry->object)
        entry->object->Release();
    delete entry;
}

// Does nothing if the list exists, so the runtime callback and the first add can both call it.
void CreatePendingList(void*)
{
    if (s_Pending == nullptr)
        s_Pending = new PendingList();
}

void CleanupPendingList(void*)
{
    if (s_Pending == nullptr)
        return;
    // Serves as a temporary list head, so that the entries can be released after the mutex is let
    // go.
    PluginPendingEntry taken;
    {
        MutexLockGuard lock(s_Pending->mutex);
        // An empty ring is closed on itself; copying the links would leave them pointing at the
        // old head, and the loop below would never meet its end.
        if (s_Pending->head.next == &s_Pending->head)
            taken.next = taken.previous = &taken;
        else
        {
            // Moves the whole ring at once: with entries A and B it becomes taken, A, B, taken,
            // and the old head is then reset to empty.
            taken.next = s_Pending->head.next;
            taken.previous = s_Pending->head.previous;
            taken.next->previous = &taken;
            taken.previous->next = &taken;
            s_Pending->head.next = s_Pending->head.previous = &s_Pending->head;
        }
    }
    while (taken.next != &taken)
    {
        PluginPendingEntry* entry = taken.next;
        Unlink(entry);
        DropReference(entry);
    }
    delete s_Pending;
    s_Pending = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_PendingListRegistration(&CreatePendingList, &CleanupPendingList);
} // namespace

// Appends at the tail, so entries stay in the order they were added. The entry takes its own
// reference to the object, and the caller keeps the one it had.
void AddPluginPendingEntry(const char* text, ThreadSharedObject* object, bool flagA, bool flagB)
{
    CreatePendingList(nullptr);
    PluginPendingEntry* entry = new PluginPendingEntry();
    entry->text = text ? text : "";
    entry->object = object;
    if (object)
        object->AddRef();
    entry->flagA = flagA;
    entry->flagB = flagB;
    MutexLockGuard lock(s_Pending->mutex);
    entry->previous = s_Pending->head.previous;
    entry->next = &s_Pending->head;
    s_Pending->head.previous->next = entry;
    s_Pending->head.previous = entry;
}

int GetPluginPendingEntryCount()
{
    if (s_Pending == nullptr)
        return 0;
    MutexLockGuard lock(s_Pending->mutex);
    int count = 0;
    for (PluginPendingEntry* e = s_Pending->head.next; e != &s_Pending->head; e = e->next)
        ++count;
    return count;
}

// Removes the entries that have an object, flagA set and flagB clear; the rest stay for a later
// call.
void ProcessPluginPendingEntries()
{
    if (s_Pending == nullptr)
        return;
    MutexLockGuard lock(s_Pending->mutex);
    PluginPendingEntry* entry = s_Pending->head.next;
    while (entry != &s_Pending->head)
    {
        // Read before the entry is unlinked, which clears its links, and possibly deleted.
        PluginPendingEntry* next = entry->next;
        if (entry->object != nullptr && entry->flagA && !entry->flagB)
        {
            entry->done = true;
            Unlink(entry);
            DropReference(entry);
        }
        entry = next;
    }
}
