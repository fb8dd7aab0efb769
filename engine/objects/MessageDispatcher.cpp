/*
 * Collects message descriptors and handler registrations, then flattens them into a table with a
 * row for each runtime type and a column for each message, so delivery is one indexed read instead
 * of a walk up the base classes. Descriptors add themselves to a list as they are constructed, and
 * Initialize turns list positions into ids. BuildHandlerTables must run after that and after the
 * type indices are assigned, because it skips registrations that lack either number. Invoke,
 * HasHandler and GetSupportedMessageMask then only read the result, until Cleanup empties it.
 */
#include "engine/objects/MessageDispatcher.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/objects/Object.h"

namespace
{
// A function-local static, because descriptors in other source files may be constructed before
// this file's globals; the first one to arrive creates the list.
std::vector<MessageDescriptor*>& MessageList()
{
    static std::vector<MessageDescriptor*> list;
    return list;
}

// Holds pointers, so the type record and descriptor must outlive it. The type's runtime index is
// read only when the tables are built, so registering may come before the types are numbered.
struct Registration
{
    const TypeRecord* type;
    const MessageDescriptor* message;
    MessageHandler handler;
    MessageCanHandle canHandle;
    const TypeRecord* parameterType;
};

struct HandlerEntry
{
    MessageHandler handler = nullptr;
    MessageCanHandle canHandle = nullptr;
};

// Built once at start-up and read-only afterwards.
struct DispatcherState
{
    std::vector<Registration> registrations;
    uint32_t typeCount = 0;
    uint32_t messageCount = 0;
    std::vector<HandlerEntry> table; // typeCount x messageCount
    std::vector<uint32_t> supportedMask;
};

DispatcherState& State()
{
    static DispatcherState s;
    return s;
}
} // namespace

MessageDescriptor::MessageDescriptor(const char* n, int32_t opts, const TypeRecord* param, const char* scriptParam)
    : name(n), options(opts), parameterType(param), scriptParameterClassName(scriptParam)
{
    MessageList().push_back(this);
}

int32_t MessageDescriptor::GetMessageCount()
{
    return static_cast<int32_t>(MessageList().size());
}

MessageDescriptor* MessageDescriptor::GetMessage(int32_t id)
{
    auto& list = MessageList();
    return id >= 0 && id < static_cast<int32_t>(list.size()) ? list[id] : nullptr;
}

// The id is the list position, which is what lets GetMessage index the list directly. A descriptor
// constructed after this call keeps -1, and handlers registered for it are skipped.
void MessageDispatcher::Initialize()
{
    auto& list = MessageList();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->messageID = static_cast<int32_t>(i);
}

void MessageDispatcher::RegisterMessageCallback(const TypeRecord* type, const MessageDescriptor& message,
                                                MessageHandler handler, MessageCanHandle canHandle,
                                                const TypeRecord* parameterType)
{
    State().registrations.push_back({type, &message, handler, canHandle, parameterType});
}

// Can be run again: assign resets the table and masks, and sorting works on a copy, so the stored
// registrations keep their original order.
void MessageDispatcher::BuildHandlerTables()
{
    DispatcherState& s = State();
    s.messageCount = static_cast<uint32_t>(MessageList().size());
    s.typeCount = static_cast<uint32_t>(TypeRegistry::GetTypeCount());
    s.table.assign(size_t(s.typeCount) * s.messageCount, HandlerEntry());
    s.supportedMask.assign(s.typeCount, 0);

    // Bases have lower runtime indices than their derived classes, so filling
    // ranges in index order lets a derived class's own handler win.
    std::vector<Registration> regs = s.registrations;
    // Being stable, the sort keeps registration order within a class, so if a class registers
    // twice for one message the later handler wins.
    std::stable_sort(regs.begin(), regs.end(),
                     [](const Registration& a, const Registration& b)
                     { return a.type->runtimeTypeIndex < b.type->runtimeTypeIndex; });
    for (const Registration& r : regs)
    {
        if (r.message->messageID < 0 || r.type->runtimeTypeIndex == kInvalidRuntimeTypeIndex)
            continue;
        // Records are compared by address, not by name. A handler for a message with a parameter
        // must therefore register with the same record; leaving the default null is reported and
        // the handler dropped.
        if (r.parameterType != r.message->parameterType)
        {
            char text[512];
            std::snprintf(text, sizeof(text),
                          "The message: %s in the class with type index: %d uses a parameter type that is different "
                          "from the message's parameter type: %s != %s.",
                          r.message->name, static_cast<int>(r.type->runtimeTypeIndex),
                          r.parameterType ? r.parameterType->className : "none",
                          r.message->parameterType ? r.message->parameterType->className : "none");
            ErrorString(text);
            continue;
        }
        // A type and its descendants occupy consecutive indices, and descendantCount includes the
        // type itself. A base at index 3 with count 4 fills rows 3 to 6; a derived class at 5 with
        // count 1 then overwrites row 5 alone.
        uint32_t first = r.type->runtimeTypeIndex;
        uint32_t last = std::min(first + r.type->descendantCount, s.typeCount);
        for (uint32_t t = first; t < last; ++t)
            s.table[size_t(t) * s.messageCount + r.message->messageID] = {r.handler, r.canHandle};
    }
    // Runs after the fill, so inherited handlers count too. The bit is the id modulo 32: a tracked
    // message with id 37 sets bit 5.
    for (uint32_t t = 0; t < s.typeCount; ++t)
        for (uint32_t m = 0; m < s.messageCount; ++m)
            if (s.table[size_t(t) * s.messageCount + m].handler &&
                (MessageList()[m]->options & kMessageTrackedInSupportedMask))
                s.supportedMask[t] |= MessageList()[m]->SupportedMaskBit();
}

// Drops the registrations as well, so a later build needs them made again. The descriptors and
// their ids stay. With both counts at zero, lookups find nothing.
void MessageDispatcher::Cleanup()
{
    DispatcherState& s = State();
    s.table.clear();
    s.supportedMask.clear();
    s.registrations.clear();
    s.typeCount = s.messageCount = 0;
}

namespace
{
// Before the build the counts are zero, so the range test also covers an empty table. With 10
// messages, type 3 and message 4 give slot 34. The returned pointer holds only until the table is
// rebuilt or cleared.
const HandlerEntry* Lookup(uint32_t typeIndex, int32_t messageID)
{
    DispatcherState& s = State();
    if (typeIndex >= s.typeCount || messageID < 0 || static_cast<uint32_t>(messageID) >= s.messageCount)
        return nullptr;
    const HandlerEntry& e = s.table[size_t(typeIndex) * s.messageCount + messageID];
    return e.handler ? &e : nullptr;
}
} // namespace

bool MessageDispatcher::HasHandler(uint32_t runtimeTypeIndex, int32_t messageID)
{
    return Lookup(runtimeTypeIndex, messageID) != nullptr;
}

bool MessageDispatcher::Invoke(Object* receiver, const MessageDescriptor& message, MessageData& data)
{
    if (receiver == nullptr)
        return false;
    const HandlerEntry* e = Lookup(receiver->GetRuntimeTypeIndex(), message.messageID);
    if (e == nullptr)
        return false;
    // The can-handle callback gets the same data reference as the handler, so a change it makes is
    // visible to the handler and to the caller.
    if (e->canHandle && !e->canHandle(receiver, message.messageID, data))
        return false;
    e->handler(receiver, message.messageID, data);
    return true;
}

uint32_t MessageDispatcher::GetSupportedMessageMask(uint32_t runtimeTypeIndex)
{
    DispatcherState& s = State();
    return runtimeTypeIndex < s.typeCount ? s.supportedMask[runtimeTypeIndex] : 0;
}

MessageDispatcher& GetMessageDispatcher()
{
    static MessageDispatcher s_Dispatcher;
    return s_Dispatcher;
}

MessageDescriptor kLayersChanged("OnLayersChanged", 0);
MessageDescriptor kCullSceneChanged("OnCullSceneChanged", 0);
// The size is that of a pointer because the message value carries a RootMotionData pointer, so a
// handler writes into the sender's struct.
const TypeRecord kTypeRecordRootMotionData = {nullptr, nullptr, "RootMotionData",
                                              "",      -1,      int32_t(sizeof(RootMotionData*))};
MessageDescriptor kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, &kTypeRecordRootMotionData);
MessageDescriptor kTransformChanged("OnTransformChanged", 0, &kTypeRecordInt);
MessageDescriptor kTransformParentChanged("OnTransformParentChanged",
                                          kMessageSendToScripts | kMessageTrackedInSupportedMask);
MessageDescriptor kTransformChildrenChanged("OnTransformChildrenChanged",
                                            kMessageSendToScripts | kMessageTrackedInSupportedMask);
