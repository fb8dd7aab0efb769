/*
 * Turns the parameter bits of an arriving remote call into script arguments and runs the method.
 * FindRPCMethod picks a method by name; InvokeRPCMethod walks its declared parameter types and has
 * ReadArgument decode each one into a slot. Plain values live in an ArgumentArena on the stack,
 * while strings and arrays are managed objects that the slots refer to. Failure shows in two ways,
 * a false return for a type or array that cannot be read and the packer's flag for a short stream,
 * and both are tested before the method runs.
 */
#include "engine/network/RPCInvocation.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "engine/core/log/LogReport.h"
#include "engine/network/NetworkView.h"
#include "engine/network/StatePacker.h"
#include "zaltro/metadata.h"

namespace
{
// Methods with more parameters than this are refused as a mismatch: the
// argument pointers and values live on the stack, where the collector sees
// the managed strings and arrays made for them.
constexpr int kMaxParameters = 32;
// The largest value argument (a NetworkMessageInfo).
constexpr size_t kLargestValue = 24;
constexpr size_t kTextCapacity = 4096;
constexpr int32_t kSingleDimensionArray = 29;

// The scratch room of one call's values, each at a 4-byte boundary (8 for the
// message info, whose time stamp is a double).
class ArgumentArena
{
public:
    // Rounds the offset up to the alignment first: after a 1-byte bool, a 4-byte int starts at
    // offset 4 and leaves m_Used at 8. Callers must stay within kMaxParameters takes of at most
    // kLargestValue bytes each, which is what the buffer is sized for.
    void* Take(size_t bytes, size_t alignment)
    {
        m_Used = (m_Used + alignment - 1) / alignment * alignment;
        void* at = m_Bytes + m_Used;
        m_Used += bytes;
        return at;
    }

private:
    // 32 x (24 + 8) = 1024 bytes: a value needs at most 24 bytes plus 7 of padding. Aligning the
    // buffer itself is what makes an aligned offset an aligned address.
    alignas(16) unsigned char m_Bytes[kMaxParameters * (kLargestValue + 8)];
    size_t m_Used = 0;
};

// The element size of the arrays a call may carry, 0 for any other element.
size_t ArrayElementSize(ScriptingClassPtr element)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    // Tested first because a null element would compare equal to any class handle that is itself
    // null.
    if (element == nullptr)
        return 0;
    if (element == common.boolean || element == common.byte)
        return 1;
    if (element == common.int32 || element == common.single || element == core.networkPlayer)
        return 4;
    if (element == core.networkViewID || element == core.vector3)
        return 12;
    if (element == core.quaternion)
        return 16;
    return 0;
}

// Reads one argument into `slot`; false on a parameter type that cannot
// arrive (a short stream only clears the packer's flag).
bool ReadArgument(ScriptingTypePtr type, StatePacker& packer, netkit::BitStream& stream, ArgumentArena& arena,
                  void*& slot, const NetworkMessageInfo& info)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    if (type == nullptr || type->byRef)
        return false;
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    if (klass == nullptr)
        return false;
    if (ScriptingTypeGetKind(type) == kSingleDimensionArray)
    {
        ScriptingClassPtr element = ScriptingClassFromType(ScriptingClassGetElementType(klass));
        const size_t size = ArrayElementSize(element);
        if (size == 0)
            return false;
        // Three Vector3 elements, for example, need 3 x 12 x 8 = 288 unread bits. The product is
        // formed in 64 bits, so a huge count cannot wrap to a small one.
        int32_t count = 0;
        packer.Serialize(count);
        // The count comes from the wire: the bytes must be there before the
        // array is made.
        if (!packer.IsOk() || count < 0 || static_cast<uint64_t>(count) * size * 8 > stream.GetNumberOfUnreadBits())
            return false;
        ScriptingArrayPtr array = ScriptingArrayNew(element, size, static_cast<size_t>(count));
        if (array == nullptr)
            return false;
        if (count > 0)
        {
            // An empty array has no element 0 to take the address of. It still reaches the method
            // as an array, not as null.
            auto* bytes = static_cast<uint8_t*>(ScriptingArrayElementAddress(array, 0, size));
            if (!stream.ReadBytes(bytes, static_cast<size_t>(count) * size))
                return false;
            // A bool element holds 0 or 1 whatever byte arrived.
            if (element == GetCommonScriptingClasses().boolean)
                for (int32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0;
        }
        // The slot holds the array reference itself, whereas the value types below store a pointer
        // to their bytes in the arena.
        slot = array;
        return true;
    }
    if (klass == common.boolean)
    {
        bool value = false;
        packer.Serialize(value);
        auto* at = static_cast<uint8_t*>(arena.Take(1, 4));
        *at = value ? 1 : 0;
        slot = at;
        return true;
    }
    if (klass == common.int32 || klass == core.networkPlayer)
    {
        // The packer writes straight into the arena. Starting from 0 keeps the value defined when
        // the read fails; the caller's IsOk test then drops the call.
        auto* at = static_cast<int32_t*>(arena.Take(4, 4));
        *at = 0;
        packer.Serialize(*at);
        slot = at;
        return true;
    }
    if (klass == common.single)
    {
        auto* at = static_cast<float*>(arena.Take(4, 4));
        *at = 0.0f;
        packer.Serialize(*at, 0.0f);
        slot = at;
        return true;
    }
    if (klass == common.string)
    {
        char text[kTextCapacity];
        // Read from the stream directly, past the packer, so an unreadable string does not clear
        // the packer's flag: the method still runs, with null for this argument.
        slot = stream.ReadCompressedString(text, sizeof(text)) ? ScriptingStringNew(text) : nullptr;
        return true;
    }
    if (klass == core.networkViewID)
    {
        auto* at = static_cast<NetworkViewID*>(arena.Take(sizeof(NetworkViewID), 4));
        *at = NetworkViewID();
        packer.Serialize(*at);
        slot = at;
        return true;
    }
    if (klass == core.vector3)
    {
        auto* at = static_cast<Vector3f*>(arena.Take(sizeof(Vector3f), 4));
        *at = Vector3f(0, 0, 0);
        packer.Serialize(*at, 0.0f);
        slot = at;
        return true;
    }
    if (klass == core.quaternion)
    {
        auto* at = static_cast<Quaternionf*>(arena.Take(sizeof(Quaternionf), 4));
        *at = Quaternionf(0, 0, 0, 1);
        packer.Serialize(*at, 0.0f);
        slot = at;
        return true;
    }
    if (klass == core.networkMessageInfo)
    {
        // No bits are consumed, so the info may stand at any position in the parameter list
        // without shifting the arguments that were sent.
        auto* at = static_cast<NetworkMessageInfo*>(arena.Take(sizeof(NetworkMessageInfo), 8));
        *at = info;
        slot = at;
        return true;
    }
    return false;
}
} // namespace

// The invoke gets raw pointers to these structs, so their layout must match the script side. The
// arena's limit also counts on 24 bytes, and view id arrays are filled with 12 raw bytes per
// element.
static_assert(sizeof(NetworkMessageInfo) == 24, "the script value's layout");
static_assert(sizeof(NetworkViewID) == 12, "the script value's layout");

bool InvokeRPCMethod(NetworkManager&, NovaBehaviour& behaviour, ScriptingMethodPtr method,
                     netkit::BitStream& parameters, int32_t senderIndex, const NetworkViewID& viewID,
                     uint64_t timestampMs, InstanceID context)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    NetworkMessageInfo info;
    // Milliseconds become seconds: 1500 gives 1.5.
    info.timestamp = static_cast<double>(timestampMs) / 1000.0;
    info.sender = senderIndex;
    info.viewID = viewID;

    const int32_t count = ScriptingMethodGetParameterCount(method);
    void* args[kMaxParameters] = {};
    // Must live until the invoke returns, since the argument pointers lead into it.
    ArgumentArena arena;
    // A null new state selects plain mode, so no changed bits are expected between the arguments.
    StatePacker packer(parameters, nullptr, nullptr, 0, true);
    // Settled before the loop because args has only kMaxParameters entries; the loop then stops at
    // the first refused argument.
    bool matches = count >= 0 && count <= kMaxParameters;
    for (int32_t i = 0; matches && i < count; ++i)
        matches = ReadArgument(ScriptingMethodGetParameterType(method, i), packer, parameters, arena, args[i], info);
    // ReadArgument returns true even when a plain value ran out of bits, so the packer's flag has
    // to be tested as well.
    if (!matches || !packer.IsOk())
    {
        char text[512];
        snprintf(text, sizeof(text),
                 "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                 "'%s' of '%s'.",
                 ScriptingMethodGetName(method), ScriptingClassGetName(ScriptingMethodGetClass(method)));
        LogReport(text, 0, __FILE__, __LINE__, kLogModeError, context);
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingInvokeRaw(method, instance, args, count, &exception, false);
    if (exception)
    {
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr, true);
        return false;
    }
    StartCoroutineIfEnumerator(behaviour.GetCoroutines(), method, result);
    return true;
}

ScriptingMethodPtr FindRPCMethod(ScriptingClassPtr klass, const char* name)
{
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    if (core.rpc == nullptr || name == nullptr)
        return nullptr;
    std::vector<ScriptingMethodPtr> methods;
    // The first match by name wins and parameter types are not compared, so a derived class's
    // method hides one of the same name further up.
    for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetParent(k))
    {
        methods.clear();
        ScriptingClassGetMethods(k, methods);
        for (ScriptingMethodPtr m : methods)
            if (ScriptingMethodIsInstance(m) && ScriptingMethodHasAttribute(m, core.rpc) &&
                strcmp(ScriptingMethodGetName(m), name) == 0)
                return m;
        // Tested after the search, so the methods of this class still count but those of its
        // parents do not.
        if (k == core.object)
            break;
    }
    return nullptr;
}
