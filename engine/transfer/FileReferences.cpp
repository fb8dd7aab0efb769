/*
 * Keeps three process-wide function pointers and forwards each conversion or class lookup to the
 * one installed. The setters store with release and the lookups load with acquire, so a thread
 * that sees a new pointer also sees what the installer wrote before it. With no hook installed the
 * lookups answer 0, false or null.
 */
#include "engine/transfer/FileReferences.h"

#include <atomic>

namespace
{
// Installed once at start-up and read by loading threads: relaxed atomics keep
// the reads well defined without a lock on every reference.
std::atomic<InstanceID (*)(int32_t, int64_t)> s_ToInstanceID{nullptr};
std::atomic<bool (*)(InstanceID, int32_t*, int64_t*)> s_ToLocalReference{nullptr};
std::atomic<StoredClassIDResolver> s_ClassIDResolver{nullptr};
} // namespace

void SetFileReferenceHooks(const FileReferenceHooks& hooks)
{
    s_ToInstanceID.store(hooks.localReferenceToInstanceID, std::memory_order_release);
    s_ToLocalReference.store(hooks.instanceIDToLocalReference, std::memory_order_release);
}

InstanceID FileReferenceToInstanceID(int32_t fileID, int64_t localID)
{
    // One load into a local: the null test and the call then use the same pointer, even if another
    // thread replaces the hook in between.
    auto convert = s_ToInstanceID.load(std::memory_order_acquire);
    return convert ? convert(fileID, localID) : 0;
}

bool InstanceIDToFileReference(InstanceID id, int32_t* fileID, int64_t* localID)
{
    if (auto convert = s_ToLocalReference.load(std::memory_order_acquire))
        return convert(id, fileID, localID);
    *fileID = 0;
    *localID = 0;
    return false;
}

void SetStoredClassIDResolver(StoredClassIDResolver resolver)
{
    s_ClassIDResolver.store(resolver, std::memory_order_release);
}

const void* ResolveStoredClassID(int32_t classID)
{
    auto resolve = s_ClassIDResolver.load(std::memory_order_acquire);
    return resolve ? resolve(classID) : nullptr;
}
