#pragma once
// Messages from native plug-in code to scripts. A plug-in (on any thread)
// names a game object, a method and a text; the request is copied into a
// queue and delivered once per frame on the main thread, in posting order,
// as a script message to that game object.
#include <cstdint>
#include <vector>

#include "engine/core/threads/Mutex.h"

class GameObject;
class ThreadSharedObject;

// The argument of a request. Copies are deep.
struct PluginMessageValue
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };
    int32_t kind = kNone;
    int32_t intValue = -1;
    float floatValue = -1.0f;
    int32_t stringLength = 0;
    char* string = nullptr; // owned, NUL-terminated; null when empty
    int32_t arrayCount = 0;
    PluginMessageValue* array = nullptr; // owned; null when empty

    PluginMessageValue() = default;
    PluginMessageValue(const PluginMessageValue& other);
    PluginMessageValue& operator=(const PluginMessageValue& other);
    ~PluginMessageValue();
    void SetString(const char* text, int32_t length);
    void SetArray(const PluginMessageValue* values, int32_t count);

private:
    void Clear();
    void CopyFrom(const PluginMessageValue& other);
};

struct PluginMessage
{
    int32_t gameObjectNameLength = 0;
    char* gameObjectName = nullptr;
    int32_t methodNameLength = 0;
    char* methodName = nullptr;
    PluginMessageValue value;

    PluginMessage() = default;
    PluginMessage(const char* gameObject, const char* method, const PluginMessageValue& v);
    PluginMessage(const PluginMessage& other);
    PluginMessage& operator=(const PluginMessage& other);
    ~PluginMessage();
};

struct PluginMessageQueue
{
    // Recursive: a script that posts while its message is delivered takes it
    // again on the same thread, and its request joins the running pass.
    Mutex mutex;
    std::vector<PluginMessage> messages;
};

// Created on first use, never destroyed.
PluginMessageQueue& GetPluginMessageQueue();

extern "C" void PluginSendMessage(const char* gameObjectName, const char* methodName, const char* message);

// The plugin-messages frame step (main thread): every queued request, also
// those posted during the pass.
void DeliverPluginMessages();

// Nesting beyond this converts to null.
constexpr int kMaxPluginMessageDepth = 10;

// How a converted value reaches the scripts of a game object: answers
// whether any component received it. The script manager installs its
// SendMessage; without one nothing receives.
typedef bool (*PluginMessageReceiver)(GameObject& gameObject, const char* methodName, void* managedArgument);
void SetPluginMessageReceiver(PluginMessageReceiver receiver);

// The value as a managed object: boxed integer or float, string, object
// array; null for no argument and beyond the nesting limit.
void* ConvertPluginMessageValue(const PluginMessageValue& value, int depth = 1);

// The pending-entry list that the plugin-events frame step visits: an entry
// that has its object, flag A set and flag B clear is marked done, unlinked
// and dropped once. The list exists from engine start to its clean-up, which
// drops every entry left. Nothing in the engine adds entries; plug-in glue
// may, through AddPluginPendingEntry (which takes a reference on the object).
void AddPluginPendingEntry(const char* text, ThreadSharedObject* object, bool flagA, bool flagB);
int GetPluginPendingEntryCount();
void ProcessPluginPendingEntries();
