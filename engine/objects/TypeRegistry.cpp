/*
 * Keeps the table of class records and answers lookups by class id, name and runtime index.
 * Classes are registered first; BuildRuntimeTypeIndices then numbers them so that a class and its
 * descendants form one unbroken range, which turns "is derived from" into a range test. The
 * initialise and clean-up passes copy their callbacks under the lock and call them after releasing
 * it. Shared state sits in one RegistryState behind a reader-writer lock, and errors are logged
 * after the lock is released. At load time the file also installs a hook through which stored
 * class ids are resolved to records.
 */
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/FileReferences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/core/threads/ReadWriteSpinLock.h"

const TypeRecord kTypeRecordInt = {nullptr, nullptr, "int", "", kClassID_Int, 4};
const TypeRecord kTypeRecordFloat = {nullptr, nullptr, "float", "", kClassID_Float, 4};
const TypeRecord kTypeRecordBool = {nullptr, nullptr, "bool", "", kClassID_Bool, 1};
const TypeRecord kTypeRecordManagedObject = {nullptr, nullptr, "ManagedObject", "", kClassID_ManagedObject, 8};

const void* TypeRecord::FindAttribute(int32_t id) const
{
    // The first attribute with the id wins. A null answer can mean a missing attribute or one
    // stored with a null value.
    for (uint32_t i = 0; i < attributeCount; ++i)
        if (attributes[i].id == id)
            return attributes[i].value;
    return nullptr;
}

namespace
{
// The record is not owned and must outlive its registration. Callbacks may be null and are then
// skipped.
struct Registration
{
    TypeRecord* record;
    TypeCallback initialize;
    TypeCallback postInitialize;
    TypeCallback cleanup;
};

// Registration happens at start-up on the main thread; lookups may come from
// the loading thread, so every access takes the reader-writer lock. Lookups
// far outnumber writes and hold the lock for a map search only, which is
// what the spin lock is made for.
struct RegistryState
{
    ReadWriteSpinLock lock;
    std::map<int32_t, Registration> byClassID; // ordered: class-id order for init and clean-up
    // Classes without a class id (-1): made from code only, never stored or
    // looked up by id, but numbered with the others so type queries see them.
    // Kept in registration order, after the classes with ids.
    std::vector<Registration> codeOnly;
    // Entry i is the record whose runtimeTypeIndex is i. Empty until BuildRuntimeTypeIndices has
    // run.
    std::vector<TypeRecord*> byRuntimeIndex;
    std::map<int32_t, std::unique_ptr<TypeRecord>> placeholders; // live as long as the registry
};

// Built on first use, so static initialisers in other source files can already register classes.
RegistryState& State()
{
    static RegistryState s;
    return s;
}

// Numbers a class before its children and counts it among its own descendants. For a root with
// children A and B, where A has a child C: root is 0 with count 4, A is 1 with count 2, C is 2
// with count 1, B is 3 with count 1. A's family is then exactly the indices from 1 up to, but not
// including, 1 + 2.
void AssignDepthFirst(TypeRecord* record, const std::multimap<const TypeRecord*, TypeRecord*>& children,
                      std::vector<TypeRecord*>& order)
{
    record->runtimeTypeIndex = static_cast<uint32_t>(order.size());
    order.push_back(record);
    auto range = children.equal_range(record);
    for (auto it = range.first; it != range.second; ++it)
        AssignDepthFirst(it->second, children, order);
    record->descendantCount = static_cast<uint32_t>(order.size()) - record->runtimeTypeIndex;
}
} // namespace

bool TypeRegistry::RegisterType(const TypeRegistrationDesc& desc)
{
    TypeRecord* record = desc.record;
    if (record == nullptr)
        return false;
    RegistryState& s = State();
    // Filled under the lock, where the other record can be read, and logged after the guard's
    // block ends.
    char text[512];
    {
        ReadWriteSpinLock::WriteGuard guard(s.lock);
        // These classes share the same id value, so the record's address is what tells a repeated
        // registration from a new one.
        if (record->classID == kNoClassID)
        {
            for (const Registration& reg : s.codeOnly)
                if (reg.record == record)
                    return true;
            s.codeOnly.push_back({record, desc.initialize, desc.postInitialize, desc.cleanup});
            return true;
        }
        // The first registration of an id stays. Another record with that id is refused, and the
        // same record given again keeps its earlier callbacks.
        auto it = s.byClassID.find(record->classID);
        if (it == s.byClassID.end())
        {
            s.byClassID[record->classID] = {record, desc.initialize, desc.postInitialize, desc.cleanup};
            return true;
        }
        if (it->second.record == record)
            return true; // registering the same record twice is harmless
        std::snprintf(text, sizeof(text),
                      "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                      record->classID, record->className, it->second.record->className);
    }
    // Reported outside the lock: log listeners may look classes up.
    ErrorString(text);
    return false;
}

// Call after registration: a class added later has no place in the table until this runs again,
// and a new run may change the index of existing classes.
void TypeRegistry::BuildRuntimeTypeIndices()
{
    RegistryState& s = State();
    bool tooMany;
    {
        ReadWriteSpinLock::WriteGuard guard(s.lock);
        // Children are visited in class-id order because byClassID is ordered;
        // code-only classes follow their siblings with ids.
        std::multimap<const TypeRecord*, TypeRecord*> children;
        std::vector<TypeRecord*> roots;
        // Searches the containers directly because the write lock is already held; FindByClassID
        // would try to take the lock again.
        auto isRegistered = [&s](const TypeRecord* record)
        {
            if (record == nullptr)
                return false;
            if (record->classID == kNoClassID)
                return std::any_of(s.codeOnly.begin(), s.codeOnly.end(),
                                   [record](const Registration& reg) { return reg.record == record; });
            auto it = s.byClassID.find(record->classID);
            // Comparing the record matters too: a base that lost an id conflict finds another
            // class under its id and does not count as registered.
            return it != s.byClassID.end() && it->second.record == record;
        };
        auto place = [&](TypeRecord* record)
        {
            // A class whose base is not registered becomes a root. Filed under that base it would
            // never be reached and would get no index.
            if (isRegistered(record->base))
                children.emplace(record->base, record);
            else
                roots.push_back(record);
        };
        // A multimap keeps equal keys in insertion order, so the order of these two loops decides
        // the order of siblings and makes the numbering repeatable.
        for (auto& [id, reg] : s.byClassID)
            place(reg.record);
        for (Registration& reg : s.codeOnly)
            place(reg.record);
        std::vector<TypeRecord*> order;
        order.reserve(s.byClassID.size() + s.codeOnly.size());
        for (TypeRecord* root : roots)
            AssignDepthFirst(root, children, order);
        // Measured before the move below, which takes the contents out of the vector.
        tooMany = order.size() > kMaxRuntimeTypeCount;
        s.byRuntimeIndex = std::move(order);
    }
    if (tooMany)
        ErrorString("Too many registered classes for the runtime type index field");
}

const TypeRecord* TypeRegistry::FindByClassID(int32_t classID)
{
    // Code-only classes are not in this map, so asking for their shared id gives null.
    RegistryState& s = State();
    ReadWriteSpinLock::ReadGuard guard(s.lock);
    auto it = s.byClassID.find(classID);
    return it == s.byClassID.end() ? nullptr : it->second.record;
}

const TypeRecord* TypeRegistry::FindOrPlaceholderByClassID(int32_t classID)
{
    // The real record is preferred, so once a class is registered its placeholder is no longer
    // handed out. This call also releases its read lock before the write lock is taken below.
    if (const TypeRecord* found = FindByClassID(classID))
        return found;
    RegistryState& s = State();
    ReadWriteSpinLock::WriteGuard guard(s.lock);
    // Searched under the write lock, so two threads asking for the same unknown id get the same
    // record.
    auto it = s.placeholders.find(classID);
    if (it != s.placeholders.end())
        return it->second.get();
    auto owned = std::make_unique<TypeRecord>();
    // Taken before the move, which leaves the owning pointer empty.
    TypeRecord* placeholder = owned.get();
    placeholder->className = "[UNREGISTERED]";
    placeholder->classID = classID;
    placeholder->size = -1;
    placeholder->descendantCount = 0; // no object ever passes its range test
    s.placeholders[classID] = std::move(owned);
    return placeholder;
}

const TypeRecord* TypeRegistry::FindByName(const char* name, bool caseInsensitive)
{
    if (name == nullptr)
        return nullptr;
    RegistryState& s = State();
    ReadWriteSpinLock::ReadGuard guard(s.lock);
    // Classes with ids are searched first, in ascending id order. Ignoring case, the first match
    // is returned even if a later class matches the name exactly.
    for (auto& [id, reg] : s.byClassID)
    {
        const char* className = reg.record->className;
        if (caseInsensitive ? strcasecmp(className, name) == 0 : std::strcmp(className, name) == 0)
            return reg.record;
    }
    for (const Registration& reg : s.codeOnly)
    {
        const char* className = reg.record->className;
        if (caseInsensitive ? strcasecmp(className, name) == 0 : std::strcmp(className, name) == 0)
            return reg.record;
    }
    return nullptr;
}

const TypeRecord* TypeRegistry::FindByRuntimeTypeIndex(uint32_t index)
{
    RegistryState& s = State();
    ReadWriteSpinLock::ReadGuard guard(s.lock);
    return index < s.byRuntimeIndex.size() ? s.byRuntimeIndex[index] : nullptr;
}

void TypeRegistry::FindAllDerivedClasses(const TypeRecord* base, dynamic_array<const TypeRecord*>& out)
{
    // A count of 0 marks a placeholder or a record cleared by ResetForTesting, neither of which
    // has a range.
    if (base == nullptr || base->descendantCount == 0)
        return;
    RegistryState& s = State();
    ReadWriteSpinLock::ReadGuard guard(s.lock);
    // The base itself is part of the result: index 1 with count 2 yields entries 1 and 2. Results
    // are appended, so whatever the caller already had in the array stays.
    for (uint32_t i = base->runtimeTypeIndex;
         i < base->runtimeTypeIndex + base->descendantCount && i < s.byRuntimeIndex.size(); ++i)
        out.push_back(s.byRuntimeIndex[i]);
}

size_t TypeRegistry::GetTypeCount()
{
    RegistryState& s = State();
    ReadWriteSpinLock::ReadGuard guard(s.lock);
    return s.byClassID.size() + s.codeOnly.size();
}

namespace
{
// The member pointer selects which of the three callbacks to gather. The result is a copy, so
// callbacks may register classes while the caller walks it; those classes are not part of the
// current pass.
std::vector<TypeCallback> CollectCallbacks(TypeCallback Registration::*which, bool reverse)
{
    RegistryState& s = State();
    std::vector<TypeCallback> calls;
    {
        ReadWriteSpinLock::ReadGuard guard(s.lock);
        for (auto& [id, reg] : s.byClassID)
            if (reg.*which)
                calls.push_back(reg.*which);
        for (const Registration& reg : s.codeOnly)
            if (reg.*which)
                calls.push_back(reg.*which);
    }
    // Clean-up undoes initialisation backwards. With ids 1 and 4 and one code-only class,
    // initialisation runs 1, 4, code-only, and clean-up runs code-only, 4, 1.
    if (reverse)
        std::reverse(calls.begin(), calls.end());
    return calls;
}
} // namespace

// Callbacks run outside the lock: class initialisers commonly register message
// handlers or look other classes up.
void TypeRegistry::InitializeAllClasses()
{
    for (TypeCallback cb : CollectCallbacks(&Registration::initialize, false))
        cb();
}

void TypeRegistry::InitializeAllClassesGraphics()
{
    for (TypeCallback cb : CollectCallbacks(&Registration::postInitialize, false))
        cb();
}

void TypeRegistry::CleanupAllClasses()
{
    for (TypeCallback cb : CollectCallbacks(&Registration::cleanup, true))
        cb();
}

void TypeRegistry::ResetForTesting()
{
    RegistryState& s = State();
    ReadWriteSpinLock::WriteGuard guard(s.lock);
    // The records outlive the registry's entries, so their numbering is reset while the lists can
    // still reach them; otherwise old ranges would remain in them.
    for (auto& [id, reg] : s.byClassID)
    {
        reg.record->runtimeTypeIndex = kInvalidRuntimeTypeIndex;
        reg.record->descendantCount = 0;
    }
    for (Registration& reg : s.codeOnly)
    {
        reg.record->runtimeTypeIndex = kInvalidRuntimeTypeIndex;
        reg.record->descendantCount = 0;
    }
    // Placeholders are kept, so pointers to them handed out earlier stay valid.
    s.byClassID.clear();
    s.codeOnly.clear();
    s.byRuntimeIndex.clear();
}

void FillRegisteredClassIDSet(uint64_t (&bits)[kMaxRegisteredClassID / 64])
{
    // Cleared first, because the loop below only sets bits.
    std::fill(std::begin(bits), std::end(bits), 0);
    RegistryState& s = State();
    ReadWriteSpinLock::ReadGuard guard(s.lock);
    // Ids outside the set's range are skipped. Id 70 sets bit 6 of word 1, as 70 = 1 * 64 + 6.
    for (auto& [id, reg] : s.byClassID)
        if (id >= 0 && id < kMaxRegisteredClassID)
            bits[id / 64] |= uint64_t(1) << (id % 64);
}

namespace
{
// Fields stored as class ids ("Type*") read with conversion resolve through the
// registry; the transfer layer below only holds the hook.
const void* ResolveClassIDForTransfer(int32_t classID)
{
    // An unknown id resolves to a placeholder that still carries the id, so the number read from
    // the data is not lost.
    return TypeRegistry::FindOrPlaceholderByClassID(classID);
}
// The constructor of the static object below sets the hook, so no start-up function has to call
// it.
struct StoredClassIDResolverInstaller
{
    StoredClassIDResolverInstaller() { SetStoredClassIDResolver(&ResolveClassIDForTransfer); }
} s_StoredClassIDResolverInstaller;
} // namespace
