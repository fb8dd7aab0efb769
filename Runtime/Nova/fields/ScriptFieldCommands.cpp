// Command tables, command-list building and running for script fields.
//
// Sections: 1. tables  2. building  3. sets and the cache  4. running,
// arrays and nested targets  5. the per-kind entry
#include "Runtime/Nova/fields/ScriptFieldCommands.h"
#include "Runtime/Nova/fields/ScriptFieldFormerNames.h"

#include <cstring>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/transfer/AllTransfers.h"

// ---------------------------------------------------------------------------
// 1. Tables
namespace
{
constexpr int kMaxKinds = 16;
ScriptFieldCommandTable* s_Tables[kMaxKinds] = {};
std::mutex s_InitMutex;
bool s_Initialized = false;
dynamic_array<ScriptFieldCommandListBuilder> s_ExtraBuilders(kMemSerialization);
} // namespace

void RegisterScriptFieldCommandTable(int kind, ScriptFieldCommandTable* table)
{
    if (kind < 0 || kind >= kMaxKinds)
        return;
    s_Tables[kind] = table;
}

ScriptFieldCommandTable* GetScriptFieldCommandTable(ScriptFieldCommandKey key)
{
    int kind = ScriptFieldKeyKind(key);
    return kind < kMaxKinds ? s_Tables[kind] : nullptr;
}

void AddScriptFieldTypeEntry(ScriptFieldCommandTable& table, const ScriptFieldTypeEntry& row)
{
    if (table.rows.size() == table.rows.capacity())
        table.rows.reserve(table.rows.capacity() ? table.rows.capacity() * 2 : 1);
    table.rows.push_back(row);
}

void InitializeScriptFieldCommandTables()
{
    std::lock_guard<std::mutex> lock(s_InitMutex);
    if (s_Initialized)
        return;
    struct Builder
    {
        int kind;
        void (*build)(ScriptFieldCommandTable&);
    };
    static const Builder kBuilders[] = {
        {kTransferKindBinaryRead, &BuildBinaryReadCommandTable},
        {kTransferKindBinaryWrite, &BuildBinaryWriteCommandTable},
        {kTransferKindTypeTreeBuild, &BuildTypeTreeCommandTable},
        {kTransferKindReferenceRemap, &BuildReferenceRemapCommandTable},
        {kTransferKindConvertingRead, &BuildConvertingReadCommandTable},
    };
    for (const Builder& b : kBuilders)
    {
        ScriptFieldCommandTable* table = NewWithLabel(ScriptFieldCommandTable, kMemSerialization);
        b.build(*table);
        RegisterScriptFieldCommandTable(b.kind, table);
    }
    s_Initialized = true;
}

void CleanupScriptFieldCommandTables()
{
    std::lock_guard<std::mutex> lock(s_InitMutex);
    for (ScriptFieldCommandTable*& table : s_Tables)
    {
        DeleteWithLabel(table, kMemSerialization);
        table = nullptr;
    }
    s_Initialized = false;
}

void RegisterScriptFieldCommandListBuilder(ScriptFieldCommandListBuilder builder)
{
    for (ScriptFieldCommandListBuilder b : s_ExtraBuilders)
        if (b == builder)
            return;
    s_ExtraBuilders.push_back(builder);
}

void UnregisterScriptFieldCommandListBuilder(ScriptFieldCommandListBuilder builder)
{
    for (size_t i = 0; i < s_ExtraBuilders.size(); ++i)
        if (s_ExtraBuilders[i] == builder)
        {
            s_ExtraBuilders.erase(s_ExtraBuilders.begin() + i);
            return;
        }
}

// ---------------------------------------------------------------------------
// 2. Building
namespace
{
bool IsArrayOrList(uint32_t kind, ScriptingClassPtr klass)
{
    return kind == kScriptingTypeSzArray || ScriptingClassIsCorlibList(klass);
}

ScriptFieldWarningObjectFinder s_WarningObjectFinder = nullptr;

void LogDepthWarning(const ScriptFieldInfo& refused)
{
    // Other threads do not search the script list: it belongs to the main thread.
    InstanceID object = 0;
    if (s_WarningObjectFinder && CurrentThreadIsMainThread())
        object = s_WarningObjectFinder(ScriptingFieldGetParent(refused.field));
    CoreString hierarchy;
    int number = refused.depth;
    for (const ScriptFieldInfo* info = &refused; info; info = info->container, --number)
        hierarchy += FormatString("%i: %s\n", number, FormatScriptFieldPath(info->field).c_str());
    CoreString message =
        FormatString("Serialization depth limit %i exceeded at '%s'. There may be an object "
                     "composition cycle in one or more of your serialized classes.\n\n"
                     "Serialization hierarchy:\n%s",
                     kScriptFieldMaxDepth, FormatScriptFieldPath(refused.field).c_str(), hierarchy.c_str());
    LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning, object);
}

void AddSerializationCallbackCommand(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list,
                                     bool beforeWrite)
{
    const CoreModuleClassHandles& core = *context.core;
    if (core.iSerializationCallbackReceiver == nullptr || context.table->callback == nullptr ||
        !ScriptingClassIsSubclassOf(context.klass, core.iSerializationCallbackReceiver))
        return;
    ScriptingObjectPtr probe = ScriptingObjectNew(context.klass);
    ScriptingMethodPtr method =
        ScriptingObjectGetVirtualMethod(probe, beforeWrite ? core.iSerializationCallbackReceiver_OnBeforeSerialize
                                                           : core.iSerializationCallbackReceiver_OnAfterDeserialize);
    if (method == nullptr)
        return;
    ScriptFieldCommand command;
    command.handler = context.table->callback;
    command.callback = method;
    command.beforeWrite = beforeWrite;
    command.afterRead = !beforeWrite;
    command.valueClass = context.klass;
    list.commands.push_back(command);
}

// Builds `klass`'s commands one level deeper into `inner`; the outer list's
// warning flag travels through.
void BuildNestedCommands(const ScriptFieldBuildContext& context, const ScriptFieldInfo& info, ScriptingClassPtr klass,
                         ScriptFieldCommandList& outer, ScriptFieldCommandList& inner)
{
    ScriptFieldBuildContext nested = context;
    nested.klass = klass;
    nested.depth = context.depth + 1;
    inner.depthWarning = outer.depthWarning;
    BuildScriptFieldCommands(nested, inner, false, &info);
    outer.depthWarning = inner.depthWarning;
}

void AppendNested(ScriptFieldCommandList& list, const ScriptFieldCommand& command, const ScriptFieldCommandList& inner)
{
    list.commands.push_back(command);
    for (const ScriptFieldCommand& c : inner.commands)
        list.commands.push_back(c);
}

void AddScriptFieldCommands(const ScriptFieldBuildContext& context, const ScriptFieldInfo& info,
                            ScriptFieldCommandList& list)
{
    const ScriptFieldCommandTable& table = *context.table;
    const CoreModuleClassHandles& core = *context.core;
    const bool referencesOnly = ScriptFieldKeyIsReferencesOnly(context.key);

    ScriptFieldCommand command;
    command.field = info.field;
    command.name = info.name;
    command.typeClassName = info.klass ? ScriptingClassGetName(info.klass) : "";
    command.fieldClass = info.klass;
    command.typeKind = info.kind;
    command.offset = static_cast<uint32_t>(ScriptingFieldGetOffset(info.field));
    command.valueClass = info.klass;
    command.valueKind = info.kind;
    command.valueType = info.klass && ScriptingClassIsValueType(info.klass);

    if (IsArrayOrList(info.kind, info.klass))
    {
        ScriptingClassPtr element = nullptr;
        if (info.kind == kScriptingTypeSzArray)
            element = ScriptingClassFromTypeOrElement(info.type);
        else if (ScriptingFieldPtr items = ScriptingListGetItemsField(info.klass))
        {
            element = ScriptingClassFromTypeOrElement(ScriptingFieldGetType(items));
            command.isList = true;
        }
        if (element == nullptr)
            return;
        uint32_t elementKind = ScriptingTypeGetKind(ScriptingClassGetType(element));
        command.handler = table.array;
        command.valueClass = element;
        command.valueKind = elementKind;
        const ScriptFieldTypeEntry* row = FindScriptFieldTypeEntry(table, element, info.field, core);
        if (row && row->array)
        {
            command.metaFlags |= row->metaFlags;
            command.elementHandler = row->array;
            if (!(referencesOnly && row->holdsReferences == 0) && command.handler)
                list.commands.push_back(command);
            return;
        }
        if ((elementKind == kScriptingTypeValueType || elementKind == kScriptingTypeClass) &&
            IsSerializableScriptClass(element))
        {
            ScriptFieldCommandList inner;
            BuildNestedCommands(context, info, element, list, inner);
            if ((referencesOnly && inner.commands.empty()) || command.handler == nullptr)
                return;
            command.elementHandler = table.nestedArray;
            command.elementClassName = ScriptingClassGetName(element);
            command.nestedCount = static_cast<uint32_t>(inner.commands.size());
            AppendNested(list, command, inner);
        }
        return;
    }

    if (info.kind == kScriptingTypeValueType && info.container &&
        ScriptingFieldHasAttribute(info.field, GetCommonScriptingClasses().fixedBufferAttribute))
    {
        ScriptingFieldPtr elementField = ScriptingClassGetFieldFromName(info.klass, "FixedElementField");
        ScriptingClassPtr element =
            elementField ? ScriptingClassFromType(ScriptingFieldGetType(elementField)) : nullptr;
        for (const ScriptFieldTypeEntry& row : table.rows)
        {
            if (row.klass == nullptr || row.klass != element)
                continue;
            if (row.fixedBuffer && !(referencesOnly && row.holdsReferences == 0))
            {
                command.handler = row.fixedBuffer;
                command.metaFlags = row.metaFlags | kScriptFieldFixedBufferMeta;
                command.valueClass = element;
                list.commands.push_back(command);
            }
            return;
        }
        return;
    }

    const ScriptFieldTypeEntry* row = FindScriptFieldTypeEntry(table, info.klass, info.field, core);
    if (row && row->single)
    {
        command.metaFlags |= row->metaFlags;
        command.handler = row->single;
        if (!(referencesOnly && row->holdsReferences == 0))
            list.commands.push_back(command);
        return;
    }
    bool goOn = info.kind == kScriptingTypeValueType || info.kind == kScriptingTypeClass;
    if (info.kind == kScriptingTypeGenericInst && core.exposedReference && info.klass &&
        strcmp(ScriptingClassGetName(info.klass), ScriptingClassGetName(core.exposedReference)) == 0)
        goOn = true;
    if (!goOn || !IsSerializableScriptClass(info.klass))
        return;
    ScriptFieldCommandList inner;
    BuildNestedCommands(context, info, info.klass, list, inner);
    if ((referencesOnly && inner.commands.empty()) || table.nestedClass == nullptr)
        return;
    command.handler = table.nestedClass;
    command.nestedCount = static_cast<uint32_t>(inner.commands.size());
    AppendNested(list, command, inner);
}
} // namespace

void SetScriptFieldWarningObjectFinder(ScriptFieldWarningObjectFinder finder)
{
    s_WarningObjectFinder = finder;
}

CoreString FormatScriptFieldPath(ScriptingFieldPtr field)
{
    ScriptingClassPtr owner = ScriptingFieldGetParent(field);
    const char* ns = ScriptingClassGetNamespace(owner);
    if (ns && *ns)
        return FormatString("%s::%s.%s", ns, ScriptingClassGetName(owner), ScriptingFieldGetName(field));
    return FormatString("%s.%s", ScriptingClassGetName(owner), ScriptingFieldGetName(field));
}

const ScriptFieldTypeEntry* FindScriptFieldTypeEntry(const ScriptFieldCommandTable& table, ScriptingClassPtr klass,
                                                     ScriptingFieldPtr field, const CoreModuleClassHandles& core)
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingTypePtr base = ScriptingClassGetEnumBaseType(klass);
        uint32_t baseKind = ScriptingTypeGetKind(base);
        if (baseKind == kScriptingTypeI8 || baseKind == kScriptingTypeU8)
        {
            // Named after the enumeration itself, which is what the script's author wrote.
            LogReport(FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                   ScriptingClassGetName(klass), ScriptingFieldGetName(field),
                                   ScriptingClassGetName(ScriptingFieldGetParent(field)))
                          .c_str(),
                      0, __FILE__, __LINE__, kLogModeError);
            return nullptr;
        }
        klass = ScriptingClassFromType(base);
    }
    for (const ScriptFieldTypeEntry& row : table.rows)
        if (row.klass && row.klass == klass)
            return &row;
    if (core.object && ScriptingTypeGetKind(ScriptingClassGetType(klass)) == kScriptingTypeClass &&
        (klass == core.object || ScriptingClassIsSubclassOf(klass, core.object)))
        return &table.objectReference;
    return nullptr;
}

bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    if (!(ScriptingClassGetFlags(klass) & kScriptingTypeAttrSerializable))
        return false;
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    if (ScriptingClassGetImage(klass) == ScriptingGetCorlib())
        return false;
    return ScriptingClassIsInScriptAssembly(klass);
}

bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr declaringClass, int depth,
                                const ScriptFieldInfo& info, const CoreModuleClassHandles& core)
{
    if (info.flags & kScriptingFieldAttrNotSerializable)
        return false;
    if (ScriptingClassIsCorlibDictionary(info.klass))
        return false;
    if (info.kind == kScriptingTypeClass)
    {
        const ScriptingClassPtr delegate = GetCommonScriptingClasses().multicastDelegate;
        if (delegate && ScriptingClassIsSubclassOf(info.klass, delegate))
            return false;
        if (info.klass == declaringClass && !(core.object && ScriptingClassIsSubclassOf(info.klass, core.object)))
            return false;
    }
    if (depth > kScriptFieldMaxDepth && (info.kind == kScriptingTypeClass || info.kind == kScriptingTypeSzArray ||
                                         ScriptingClassIsCorlibList(info.klass)))
    {
        if (!list.depthWarning)
        {
            LogDepthWarning(info);
            list.depthWarning = true;
        }
        return false;
    }
    if (strchr(info.name, '.') != nullptr)
        return false;
    if ((info.flags & kScriptingFieldAttrAccessMask) == kScriptingFieldAttrPublic)
        return true;
    if (ScriptingClassHasAttribute(declaringClass, core.serializePrivateVariables))
        return true;
    return ScriptingFieldHasAttribute(info.field, core.serializeField);
}

bool FillScriptFieldInfo(ScriptFieldInfo& info, const ScriptFieldInfo* parent, ScriptingFieldPtr field,
                         ScriptingClassPtr declaringClass, const ScriptFieldBuildContext& context,
                         ScriptFieldCommandList& list)
{
    info.field = field;
    info.type = ScriptingFieldGetType(field);
    info.kind = ScriptingTypeGetKind(info.type);
    info.klass = ScriptingClassFromType(info.type);
    info.flags = ScriptingFieldGetFlags(field);
    info.name = ScriptingFieldGetName(field);
    info.key = context.key;
    info.depth = context.depth;
    info.core = context.core;
    info.container = parent;
    return ShouldSerializeScriptField(list, declaringClass, context.depth, info, *context.core);
}

void BuildScriptFieldCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool isBase,
                              const ScriptFieldInfo* containing)
{
    const CoreModuleClassHandles& core = *context.core;
    if (!isBase)
        AddSerializationCallbackCommand(context, list, true);

    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    if (parent && parent != core.novaBehaviour && parent != core.scriptableObject && parent != core.object &&
        !ScriptingClassIsCorlibDictionary(parent) && ScriptingClassGetImage(parent) != ScriptingGetCorlib())
    {
        ScriptFieldBuildContext base = context;
        base.klass = parent;
        BuildScriptFieldCommands(base, list, true, nullptr);
    }

    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info;
        if (FillScriptFieldInfo(info, containing, field, context.klass, context, list))
            AddScriptFieldCommands(context, info, list);
    }

    if (!isBase)
        AddSerializationCallbackCommand(context, list, false);
}

// ---------------------------------------------------------------------------
// 3. Sets and the cache
NovaScriptCache::~NovaScriptCache()
{
    DeleteWithLabel(fieldCommands.exchange(nullptr), kMemSerialization);
}

void AddScriptFieldCommandList(ScriptFieldCommandKey key, ScriptingClassPtr klass, ScriptFieldCommandSet& set,
                               bool& depthWarning)
{
    ScriptFieldCommandTable* table = GetScriptFieldCommandTable(key);
    if (table == nullptr || set.count >= ScriptFieldCommandSet::kMaxSlots)
        return;
    ScriptFieldCommandSet::Slot& slot = set.slots[set.count++];
    slot.key = key;
    slot.list.depthWarning = depthWarning;
    ScriptFieldBuildContext context;
    context.klass = klass;
    context.core = &GetCoreModuleClassHandles();
    context.depth = 0;
    context.key = key;
    context.table = table;
    BuildScriptFieldCommands(context, slot.list, false, nullptr);
    depthWarning = slot.list.depthWarning;
}

const ScriptFieldCommandList* GetScriptFieldCommandList(NovaScriptCache& cache, ScriptFieldCommandKey key,
                                                        bool* depthWarning)
{
    ScriptFieldCommandSet* set = cache.fieldCommands.load(std::memory_order_acquire);
    if (set == nullptr && cache.klass)
    {
        ScriptFieldCommandSet* built = NewWithLabel(ScriptFieldCommandSet, kMemSerialization);
        bool warning = depthWarning ? *depthWarning : false;
        static const ScriptFieldCommandKey kKeys[] = {kTransferKindBinaryRead, kTransferKindBinaryWrite,
                                                      kTransferKindTypeTreeBuild, kScriptFieldKeyRemap,
                                                      kTransferKindConvertingRead};
        for (ScriptFieldCommandKey k : kKeys)
            AddScriptFieldCommandList(k, cache.klass, *built, warning);
        for (ScriptFieldCommandListBuilder builder : s_ExtraBuilders)
            builder(cache.klass, *built, warning);
        if (depthWarning)
            *depthWarning = warning;
        ScriptFieldCommandSet* expected = nullptr;
        if (cache.fieldCommands.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
            set = built;
        else
        {
            DeleteWithLabel(built, kMemSerialization);
            set = expected;
        }
    }
    if (set == nullptr)
        return nullptr;
    for (int i = 0; i < set->count; ++i)
        if (set->slots[i].key == key)
            return &set->slots[i].list;
    return nullptr;
}

// ---------------------------------------------------------------------------
// 4. Running, arrays and nested targets
void RunScriptFieldCommandRange(const ScriptFieldCommand* begin, const ScriptFieldCommand* end,
                                ScriptFieldRunState& state)
{
    state.begin = begin;
    state.current = begin;
    state.end = end;
    while (state.current != state.end)
    {
        const ScriptFieldCommand& command = *state.current++;
        state.remaining = static_cast<size_t>(state.end - state.current);
        if (command.handler)
            command.handler(command, state);
        else
            state.current += std::min<size_t>(command.nestedCount, static_cast<size_t>(state.end - state.current));
    }
}

void RunScriptFieldCommandList(const ScriptFieldCommandList& list, ScriptFieldRunState& state)
{
    RunScriptFieldCommandRange(list.commands.begin(), list.commands.end(), state);
}

void TakeNestedScriptFieldCommands(const ScriptFieldCommand& command, ScriptFieldRunState& outer,
                                   const ScriptFieldCommand*& begin, const ScriptFieldCommand*& end)
{
    begin = outer.current;
    size_t available = static_cast<size_t>(outer.end - outer.current);
    end = begin + std::min<size_t>(command.nestedCount, available);
    outer.current = end;
    outer.remaining = static_cast<size_t>(outer.end - outer.current);
}

void* ScriptFieldCallTarget(const ScriptFieldRunState& state)
{
    uint8_t* target = static_cast<uint8_t*>(state.target);
    if (!state.isObject)
        return target + state.embeddedOffset;
    if (state.klass && ScriptingClassIsValueType(state.klass))
        return target + kScriptingObjectHeaderSize;
    return target;
}

ScriptingObjectPtr GetOrCreateManagedFieldObject(uint8_t* address, ScriptingClassPtr klass)
{
    ScriptingObjectPtr& slot = *reinterpret_cast<ScriptingObjectPtr*>(address);
    if (slot == nullptr)
    {
        ScriptingObjectPtr created = ScriptingObjectNew(klass);
        ScriptingObjectRunDefaultConstructor(created);
        slot = created;
    }
    return slot;
}

bool GetNestedClassTarget(const ScriptFieldCommand& command, const ScriptFieldRunState& outer,
                          ScriptFieldRunState& nested, bool createMissing)
{
    nested = ScriptFieldRunState();
    nested.transfer = outer.transfer;
    nested.klass = command.valueClass;
    if (outer.target == nullptr)
    {
        if (!command.valueType)
            return false;
        nested.target = ScriptingObjectNew(command.valueClass);
        nested.isObject = true;
        return nested.target != nullptr;
    }
    uint8_t* address = ScriptFieldAddress(command, outer);
    if (!command.valueType)
    {
        ScriptingObjectPtr object = createMissing ? GetOrCreateManagedFieldObject(address, command.valueClass)
                                                  : *reinterpret_cast<ScriptingObjectPtr*>(address);
        nested.target = object;
        nested.isObject = true;
        return object != nullptr;
    }
    nested.isObject = false;
    nested.target = outer.target;
    nested.embeddedOffset =
        static_cast<int32_t>(command.offset) + (outer.isObject ? 0 : outer.embeddedOffset - kScriptingObjectHeaderSize);
    return true;
}

ScriptArrayAccessor::ScriptArrayAccessor(const ScriptFieldCommand& command, const ScriptFieldRunState& state,
                                         bool createList)
    : m_Command(command), m_State(state)
{
    if (!command.isList)
        return;
    if (ScriptingFieldPtr items = ScriptingListGetItemsField(command.fieldClass))
        m_ItemsOffset = ScriptingFieldGetOffset(items);
    if (state.target == nullptr)
        return;
    m_List = *reinterpret_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, state));
    if (m_List == nullptr && createList)
    {
        m_List = ScriptingObjectNew(command.fieldClass);
        ScriptingObjectRunDefaultConstructor(m_List);
    }
}

ScriptArraySlot ScriptArrayAccessor::GetArray() const
{
    ScriptArraySlot slot;
    if (m_State.target == nullptr)
        return slot;
    if (m_Command.isList)
    {
        if (m_List == nullptr || m_ItemsOffset == 0)
            return slot;
        uint8_t* list = reinterpret_cast<uint8_t*>(m_List);
        ScriptingArrayPtr items = *reinterpret_cast<ScriptingArrayPtr*>(list + m_ItemsOffset);
        if (items == nullptr)
            return slot;
        int32_t count = 0;
        memcpy(&count, list + m_ItemsOffset + sizeof(void*), sizeof(count));
        int32_t capacity = ScriptingArrayLength(items);
        slot.array = items;
        slot.length = count < 0 ? 0 : (count > capacity ? capacity : count);
        return slot;
    }
    ScriptingArrayPtr array = *reinterpret_cast<ScriptingArrayPtr*>(ScriptFieldAddress(m_Command, m_State));
    if (array)
    {
        slot.array = array;
        slot.length = ScriptingArrayLength(array);
    }
    return slot;
}

void ScriptArrayAccessor::SetArray(const ScriptArraySlot& slot)
{
    if (m_State.target == nullptr)
        return;
    uint8_t* field = ScriptFieldAddress(m_Command, m_State);
    if (m_Command.isList)
    {
        if (m_List == nullptr || m_ItemsOffset == 0)
            return;
        uint8_t* list = reinterpret_cast<uint8_t*>(m_List);
        *reinterpret_cast<ScriptingArrayPtr*>(list + m_ItemsOffset) = slot.array;
        int32_t count = slot.array && slot.length > 0 ? slot.length : 0;
        memcpy(list + m_ItemsOffset + sizeof(void*), &count, sizeof(count));
        *reinterpret_cast<ScriptingObjectPtr*>(field) = m_List;
        return;
    }
    *reinterpret_cast<ScriptingArrayPtr*>(field) = slot.array;
}

void ResizeScriptArray(const ScriptFieldCommand& command, ScriptArraySlot& slot, int32_t count)
{
    if (count < 0)
        count = 0;
    if (slot.array && slot.length == count && ScriptingArrayLength(slot.array) >= count)
        return;
    int32_t elementSize = ScriptingClassArrayElementSize(command.valueClass);
    ScriptingArrayPtr array = ScriptingArrayNew(command.valueClass, elementSize, count);
    slot.array = array;
    slot.length = array ? count : -1;
}

ScriptArrayElementIterator::ScriptArrayElementIterator(const ScriptFieldCommand& command,
                                                       const ScriptFieldRunState& outer, const ScriptArraySlot& slot)
    : m_Command(command), m_Slot(slot)
{
    m_State.transfer = outer.transfer;
    m_State.klass = command.valueClass;
    m_ValueType = ScriptingClassIsValueType(command.valueClass);
    m_ElementSize = ScriptingClassArrayElementSize(command.valueClass);
}

bool ScriptArrayElementIterator::Position(int32_t index, bool createMissing)
{
    if (m_Slot.array == nullptr || index < 0 || index >= ScriptingArrayLength(m_Slot.array))
        return false;
    if (m_ValueType)
    {
        m_State.isObject = false;
        m_State.target = m_Slot.array;
        m_State.embeddedOffset = kScriptingArrayDataOffset + index * m_ElementSize;
        return true;
    }
    ScriptingObjectPtr element = ScriptingArrayGetRef(m_Slot.array, index);
    if (element == nullptr && createMissing)
    {
        element = ScriptingObjectNew(m_Command.valueClass);
        ScriptingObjectRunDefaultConstructor(element);
        if (element)
            ScriptingArraySetRef(m_Slot.array, index, element);
    }
    m_State.isObject = true;
    m_State.target = element;
    m_State.embeddedOffset = -1;
    return element != nullptr;
}

// ---------------------------------------------------------------------------
// 5. The per-kind entry
namespace
{
template <class TransferT>
void TransferFieldsOfKey(TransferT& transfer, ScriptFieldCommandKey key, ScriptingObjectPtr object,
                         ScriptingClassPtr klass, NovaScriptCache* cache)
{
    if (object == nullptr || klass == nullptr)
        return;
    const ScriptFieldCommandList* list = cache ? GetScriptFieldCommandList(*cache, key) : nullptr;
    ScriptFieldCommandList temporary;
    if (list == nullptr)
    {
        ScriptFieldCommandTable* table = GetScriptFieldCommandTable(key);
        if (table == nullptr)
            return;
        ScriptFieldBuildContext context;
        context.klass = klass;
        context.core = &GetCoreModuleClassHandles();
        context.key = key;
        context.table = table;
        BuildScriptFieldCommands(context, temporary, false, nullptr);
        list = &temporary;
    }
    ScriptFieldRunState state;
    state.isObject = true;
    state.target = object;
    state.klass = klass;
    state.embeddedOffset = -1;
    state.transfer = &transfer;
    RunScriptFieldCommandList(*list, state);
}
} // namespace

void TransferManagedObjectFields(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache)
{
    TransferFieldsOfKey(transfer, kTransferKindBinaryRead, object, klass, cache);
}
void TransferManagedObjectFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache)
{
    TransferFieldsOfKey(transfer, kTransferKindBinaryWrite, object, klass, cache);
}
void TransferManagedObjectFields(ConvertingReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache)
{
    TransferFieldsOfKey(transfer, kTransferKindConvertingRead, object, klass, cache);
}
void TransferManagedObjectFields(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache)
{
    TransferFieldsOfKey(transfer, kTransferKindTypeTreeBuild, object, klass, cache);
}
void TransferManagedObjectFields(ReferenceRemapTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache)
{
    TransferFieldsOfKey(transfer, kScriptFieldKeyRemap, object, klass, cache);
}

void RebuildScriptFieldTransferCaches()
{
    // The tables hold class handles of the core module's table, which the
    // script manager has just rebuilt.
    CleanupScriptFieldCommandTables();
    InitializeScriptFieldCommandTables();
    RegisterFormerScriptFieldNames();
}
