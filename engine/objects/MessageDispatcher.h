#pragma once
// Native messages: static descriptors, numbered at engine initialisation, and
// a dispatcher holding which class handles which message.
#include <cstdint>
#include <cstring>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/TypeRegistry.h"

class Object;

enum MessageOptions : int32_t
{
    kMessageSendToScripts = 1,         // scripts receive it as a method of that name
    kMessageDontSendToDisabled = 4,    // not delivered to disabled behaviours
    kMessageTrackedInSupportedMask = 8 // has a bit in the game object's supported-message mask
};

// The argument of a message: its type record (null = none), an 8-byte value
// and, for managed arguments, the managed object.
struct MessageData
{
    const TypeRecord* type = nullptr;
    uint64_t value = 0;
    void* managedObject = nullptr;

    MessageData() = default;
    template <typename T> MessageData(const TypeRecord* t, T v) : type(t)
    {
        static_assert(sizeof(T) <= sizeof(value), "message values are at most 8 bytes");
        std::memcpy(&value, &v, sizeof(T));
    }
    template <typename T> T GetData() const
    {
        T v;
        std::memcpy(&v, &value, sizeof(T));
        return v;
    }
};

class MessageDescriptor
{
public:
    // Static descriptors only: appended to the global list at static initialisation.
    MessageDescriptor(const char* name, int32_t options, const TypeRecord* parameterType = nullptr,
                      const char* scriptParameterClassName = nullptr);
    MessageDescriptor(const MessageDescriptor&) = delete;

    const char* name;
    int32_t options;
    const TypeRecord* parameterType;
    const char* scriptParameterClassName;
    int32_t messageID = -1; // given by MessageDispatcher::Initialize

    uint32_t SupportedMaskBit() const { return 1u << (static_cast<uint32_t>(messageID) % 32u); }

    static int32_t GetMessageCount();
    static MessageDescriptor* GetMessage(int32_t id);
};

typedef void (*MessageHandler)(void* receiver, int32_t messageID, MessageData& data);
typedef bool (*MessageCanHandle)(void* receiver, int32_t messageID, MessageData& data);

class MessageDispatcher
{
public:
    // Numbers every declared message (declaration order).
    static void Initialize();
    // Handlers registered before BuildHandlerTables; a handler applies to its
    // class and every class derived from it unless a derived class registers
    // its own.
    static void RegisterMessageCallback(const TypeRecord* type, const MessageDescriptor& message,
                                        MessageHandler handler, MessageCanHandle canHandle = nullptr,
                                        const TypeRecord* parameterType = nullptr);
    static void BuildHandlerTables();
    static void Cleanup();

    static bool HasHandler(uint32_t runtimeTypeIndex, int32_t messageID);
    // Calls the receiver's handler when its class has one (and its can-handle
    // agrees); answers whether a handler ran.
    static bool Invoke(Object* receiver, const MessageDescriptor& message, MessageData& data);
    // Supported-mask bits of the tracked messages that the class handles.
    static uint32_t GetSupportedMessageMask(uint32_t runtimeTypeIndex);
};

MessageDispatcher& GetMessageDispatcher();

// Messages of the object system itself.
extern MessageDescriptor kDidAddComponent;     // "OnDidAddComponent" (component argument)
extern MessageDescriptor kLayersChanged;       // "OnLayersChanged"
extern MessageDescriptor kCullSceneChanged;    // "OnCullSceneChanged": the culling scene of the game object changed
extern MessageDescriptor kAnimatorMoveBuiltin; // "OnAnimatorMoveBuiltin" (RootMotionData pointer)

// The animator's built-in root motion move, handed to whoever moves the game
// object (the 3D rigid body): the frame's move, the root's rotation after
// it and the weight of gravity; the receiver marks it handled.
struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 0.0f;
    uint8_t handled = 0;
};
// The message registry's name for the argument of "OnAnimatorMoveBuiltin".
extern const TypeRecord kTypeRecordRootMotionData;
extern MessageDescriptor kTransformChanged;         // "OnTransformChanged" (int change mask)
extern MessageDescriptor kTransformParentChanged;   // "OnTransformParentChanged"
extern MessageDescriptor kTransformChildrenChanged; // "OnTransformChildrenChanged"
