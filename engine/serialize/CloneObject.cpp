/*
 * Clones an object, or the whole game object hierarchy it belongs to, and awakens the result.
 * CloneObject collects the originals, produces one empty copy for each, links the copies, fills
 * them through a memory stream, remaps their references and queues them. The originals and copies
 * arrays run in parallel, and a sorted table of id pairs leads from an original to its copy. The
 * InstantiateObject overloads then awaken the queue and look the clone up again by id, because
 * awake code can destroy it.
 */
#include "engine/serialize/CloneObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/BinaryTransfers.h"

const char* const kCloneNullSourceMessage = "Cannot clone an object that is null or has been destroyed.";

// Binary search, so the table must already be sorted by original id. With (10, 110) and (20, 120),
// id 20 gives 120; id 15 stops at the entry for 20, does not match and comes back as 15.
InstanceID RemapFunctorTempRemapTable::MapInstanceID(InstanceID id, TransferMetaFlags)
{
    auto it = std::lower_bound(m_Table.begin(), m_Table.end(), id,
                               [](const std::pair<InstanceID, InstanceID>& entry, InstanceID key)
                               { return entry.first < key; });
    return it != m_Table.end() && it->first == id ? it->second : id;
}

namespace
{
// The write keeps the hierarchy links out of the stream (they are made
// directly); the read and the remap tell class routines that they run for a
// copy.
constexpr TransferFlags kCloneWriteFlags = kTransferSkipHierarchyReferences;
// The skip flag must agree with the write flags: a read that expected links the write left out
// would run out of step with the stream.
constexpr TransferFlags kCloneReadFlags =
    kTransferCloneKeepsHierarchy | kTransferSkipHierarchyReferences | kTransferClone;
constexpr TransferFlags kCloneRemapFlags = kTransferSkipHierarchyReferences | kTransferClone;

// Null for an object that is neither a game object nor a component, and for a component without a
// game object; CloneObject then copies the source alone.
GameObject* OwnerGameObject(Object& object)
{
    if (GameObject* go = dynamic_object_cast<GameObject>(&object))
        return go;
    if (auto* component = dynamic_object_cast<Orvex::Component>(&object))
        return component->GetGameObjectPtr();
    return nullptr;
}

Transform* TransformOf(Object& object)
{
    if (auto* t = dynamic_object_cast<Transform>(&object))
        return t;
    GameObject* go = OwnerGameObject(object);
    return go ? go->GetTransformPtr() : nullptr;
}

// The game object, its components in list order, then each child's game
// object in sibling order, depth first.
void CollectHierarchy(GameObject& root, dynamic_array<Object*>& out)
{
    // The explicit stack keeps deep hierarchies off the call stack. The root always lands at index
    // 0, which CloneObject relies on when it takes copies[0] as the copied root.
    dynamic_array<GameObject*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        out.push_back(go);
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            out.push_back(go->GetComponentAtIndex(i));
        // Children are pushed last to first so that the first is popped first. For A with children
        // B and C, and D under B, the game objects come out as A, B, D, C.
        if (Transform* t = go->GetTransformPtr())
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                    stack.push_back(child);
    }
}

bool IsLiveSource(Object* source)
{
    // The id must resolve to this very object; one that is not registered under its own id is
    // refused.
    if (source == nullptr || source->GetInstanceID() == 0 ||
        InstanceIDToLoadedObject(source->GetInstanceID()) != source)
        return false;
    GameObject* go = OwnerGameObject(*source);
    return go == nullptr || !go->IsDestroying();
}

// Gives each copy the hierarchy links of its original: components join the
// copied game object in the original order, transforms their copied parent.
void LinkCopies(const dynamic_array<Object*>& originals, const dynamic_array<Object*>& copies,
                const TempRemapTable& table)
{
    RemapFunctorTempRemapTable remap(table);
    auto copyOf = [&](Object* original)
    { return InstanceIDToLoadedObject(remap.MapInstanceID(original->GetInstanceID(), 0)); };
    // Components join their game objects in a pass of their own, before any transform is attached
    // to a parent. Going through the originals in collected order keeps the component order.
    for (size_t i = 0; i < originals.size(); ++i)
    {
        if (auto* component = dynamic_object_cast<Orvex::Component>(originals[i]))
        {
            GameObject* owner = component->GetGameObjectPtr();
            if (owner == nullptr)
                continue;
            auto* ownerCopy = dynamic_object_cast<GameObject>(copyOf(owner));
            // An owner outside the copied set maps to itself; without this test the copy would be
            // added to the original game object.
            if (ownerCopy == nullptr || ownerCopy == owner)
                continue;
            // The cast holds because copies[i] was produced from the type record of originals[i].
            ownerCopy->AddComponentInternal(static_cast<Orvex::Component*>(copies[i]));
        }
    }
    for (size_t i = 0; i < originals.size(); ++i)
    {
        auto* transform = dynamic_object_cast<Transform>(originals[i]);
        if (transform == nullptr || transform->GetParent() == nullptr)
            continue;
        auto* parentCopy = dynamic_object_cast<Transform>(copyOf(transform->GetParent()));
        // The source root's parent is not in the table and maps to itself, so the copied root
        // stays unattached here and CloneObject places it later. Siblings attach in sibling order
        // because the originals were collected that way.
        if (parentCopy && parentCopy != transform->GetParent())
            parentCopy->AttachCopiedChild(*static_cast<Transform*>(copies[i]), false);
    }
}

// Writes every original into one chain of memory blocks and reads each back
// into its copy. False when a routine read back a different byte count than
// it wrote (its copy is then incomplete).
bool CopyData(const dynamic_array<Object*>& originals, const dynamic_array<Object*>& copies)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    dynamic_array<uint64_t> starts(kMemTempAlloc);
    // One entry more than there are objects, so that starts[i + 1] - starts[i] is the size of each
    // one. Two objects taking 12 and 8 bytes with their padding give 0, 12, 20, and the second is
    // read from 12 for 8 bytes.
    starts.reserve(originals.size() + 1);
    {
        BinaryWriteTransfer write(kCloneWriteFlags);
        write.GetWriter().InitWrite(writer);
        for (Object* original : originals)
        {
            starts.push_back(write.GetWriter().GetPosition());
            original->TransferBinaryWrite(write);
            write.GetWriter().Align();
        }
        starts.push_back(write.GetWriter().GetPosition());
        // Writing is completed, and the transfer goes out of scope, before the reader is set up
        // over the same blocks.
        write.GetWriter().CompleteWriting();
    }
    MemoryCacheReaderOverWriter cacher(writer);
    bool ok = true;
    for (size_t i = 0; i < copies.size(); ++i)
    {
        BinaryReadTransfer read(kCloneReadFlags, copies[i]->GetMemoryLabel());
        BlockCacheReader& reader = read.GetReader();
        reader.InitRead(cacher, starts[i], starts[i + 1] - starts[i]);
        copies[i]->TransferBinaryRead(read);
        // Mirrors the Align after each write; without it the end position could stop short of
        // starts[i + 1] and count as a mismatch.
        reader.Align();
        bool failed = reader.HasFailed();
        uint64_t end = reader.EndRead();
        // A mismatch is reported and the loop goes on, since every copy reads from its own start
        // position and does not depend on the one before.
        if (failed || end != starts[i + 1])
        {
            char text[256];
            std::snprintf(text, sizeof(text), "Cloning '%s' (%s): the copy read %llu bytes of the %llu written.",
                          originals[i]->GetName(), originals[i]->GetTypeRecord()->className,
                          static_cast<unsigned long long>(end - starts[i]),
                          static_cast<unsigned long long>(starts[i + 1] - starts[i]));
            LogReport(text, 0, __FILE__, __LINE__, kLogModeError, originals[i]->GetInstanceID());
            ok = false;
        }
    }
    return ok;
}
} // namespace

Object* CloneObject(Object* source, Transform* parent, AwakeAfterLoadQueue& copiesQueue)
{
    if (!IsLiveSource(source))
    {
        LogReport(kCloneNullSourceMessage, 0, __FILE__, __LINE__, kLogModeError, source ? source->GetInstanceID() : 0);
        return nullptr;
    }

    dynamic_array<Object*> originals(kMemTempAlloc);
    GameObject* rootGO = OwnerGameObject(*source);
    if (rootGO)
        CollectHierarchy(*rootGO, originals);
    // A component its game object does not list is copied as well.
    if (std::find(originals.begin(), originals.end(), source) == originals.end())
        originals.push_back(source);

    dynamic_array<Object*> copies(kMemTempAlloc);
    copies.reserve(originals.size());
    TempRemapTable table(kMemTempAlloc);
    table.reserve(originals.size());
    for (Object* original : originals)
    {
        Object* copy = Object::ProduceFromFactory(&Object::s_TypeRecord, original->GetTypeRecord(), 0,
                                                  original->GetMemoryLabel(), kCreateObjectDefault);
        if (copy == nullptr)
        {
            char text[256];
            std::snprintf(text, sizeof(text), "Cannot clone '%s': objects of class %s cannot be created.",
                          source->GetName(), original->GetTypeRecord()->className);
            LogReport(text, 0, __FILE__, __LINE__, kLogModeError, source->GetInstanceID());
            // The copies made so far are not yet linked or queued, so destroying them one by one
            // undoes everything.
            for (Object* made : copies)
                Object::DestroyObject(made);
            return nullptr;
        }
        copies.push_back(copy);
        table.push_back({original->GetInstanceID(), copy->GetInstanceID()});
    }
    // Must come before LinkCopies and the remap, which both search the table by bisection.
    std::sort(table.begin(), table.end());

    LinkCopies(originals, copies, table);
    CopyData(originals, copies);

    // Runs after CopyData because the data just read still holds the originals' ids; remapping
    // earlier would be undone by the read.
    RemapFunctorTempRemapTable functor(table);
    for (Object* copy : copies)
    {
        ReferenceRemapTransfer remap(kCloneRemapFlags, functor, true);
        copy->TransferRemap(remap);
    }

    // The source is always in originals, pushed above if the hierarchy did not list it, so the
    // index is valid. For a component source this picks the copied component, not the root.
    Object* clone = copies[std::find(originals.begin(), originals.end(), source) - originals.begin()];
    // Set after the data is read, so that a name in the stream cannot replace it: "Crate" becomes
    // "Crate(Clone)".
    CoreString name(source->GetName(), kMemTempAlloc);
    name.append("(Clone)", 7);
    clone->SetName(name.c_str());

    // The root of the copy: under the parent with the source root's local
    // values, or a root at the source root's world placement.
    if (rootGO && rootGO->GetTransformPtr())
    {
        Transform* sourceRoot = rootGO->GetTransformPtr();
        Transform* copyRoot = static_cast<GameObject*>(copies[0])->GetTransformPtr();
        // A parent that refuses the child leaves the copy a root.
        bool attached = copyRoot && parent && parent->AttachCopiedChild(*copyRoot, true);
        // Needed only when the source root has a parent, as its local values are relative to that
        // parent. With an unrotated, unscaled parent at (10, 0, 0) and a local position of (1, 0,
        // 0), the copy is placed at (11, 0, 0). A source without a parent already has local values
        // equal to its world placement.
        if (copyRoot && !attached && sourceRoot->GetParent())
        {
            Vector3f position;
            Quaternionf rotation;
            sourceRoot->GetPositionAndRotation(position, rotation);
            copyRoot->SetLoadedLocalTRS(position, rotation, sourceRoot->GetLossyScale());
        }
    }

    // Queued last, so a refused clone leaves the caller's queue untouched.
    for (Object* copy : copies)
        copiesQueue.Add(*copy);
    return clone;
}

void AwakeClonedObjects(AwakeAfterLoadQueue& copies)
{
    copies.AwakeInstantiated(kAwakeCreatedFromCode);
}

void AwakeAndPlaceClone(Object& clone, AwakeAfterLoadQueue& copies, const Vector3f& position,
                        const Quaternionf& rotation)
{
    // Taken before awakening, since the reference must not be used afterwards until the id has
    // been resolved again.
    InstanceID id = clone.GetInstanceID();
    AwakeClonedObjects(copies);
    // Awake code may have destroyed the clone.
    Object* still = InstanceIDToLoadedObject(id);
    if (still == nullptr)
        return;
    // A clone with no transform, such as an object outside any hierarchy, is awakened but not
    // placed.
    if (Transform* t = TransformOf(*still))
    {
        t->SetPosition(position);
        t->SetRotation(rotation);
    }
}

Object* InstantiateObject(Object* source)
{
    return InstantiateObject(source, static_cast<Transform*>(nullptr));
}

Object* InstantiateObject(Object* source, Transform* parent)
{
    AwakeAfterLoadQueue copies(kMemTempAlloc);
    Object* clone = CloneObject(source, parent, copies);
    if (clone == nullptr)
        return nullptr;
    InstanceID id = clone->GetInstanceID();
    AwakeClonedObjects(copies);
    // Also null when the clone was made but destroyed by awake code, so callers must check the
    // result even for a valid source.
    return InstanceIDToLoadedObject(id);
}

Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    AwakeAfterLoadQueue copies(kMemTempAlloc);
    Object* clone = CloneObject(source, nullptr, copies);
    if (clone == nullptr)
        return nullptr;
    InstanceID id = clone->GetInstanceID();
    // Placement comes after awakening, so a position set by awake code is overwritten by the one
    // passed in.
    AwakeAndPlaceClone(*clone, copies, position, rotation);
    return InstanceIDToLoadedObject(id);
}
