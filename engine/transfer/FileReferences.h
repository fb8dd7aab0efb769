#pragma once
// What a stored object reference becomes while it is transferred. A reference
// is kept in memory as an instance id and on disk as a (file, local id) pair;
// the transfer kinds convert between the two through hooks that the object
// model's persistence installs, so this layer needs nothing above it.
#include <cstdint>

typedef int32_t InstanceID;

struct FileReferenceHooks
{
    InstanceID (*localReferenceToInstanceID)(int32_t fileID, int64_t localID) = nullptr;
    bool (*instanceIDToLocalReference)(InstanceID id, int32_t* fileID, int64_t* localID) = nullptr;
};

// Installs (or, with an empty record, removes) the conversion.
void SetFileReferenceHooks(const FileReferenceHooks& hooks);

// 0 when no persistence is installed.
InstanceID FileReferenceToInstanceID(int32_t fileID, int64_t localID);
// False, with both outputs 0, for an object that has no place in a file.
bool InstanceIDToFileReference(InstanceID id, int32_t* fileID, int64_t* localID);

// Stored class ids become the type records of the object model when a field
// typed "Type*" is read with conversion. The object model installs the lookup;
// without it such fields read as null.
typedef const void* (*StoredClassIDResolver)(int32_t classID);
void SetStoredClassIDResolver(StoredClassIDResolver resolver);
const void* ResolveStoredClassID(int32_t classID);
