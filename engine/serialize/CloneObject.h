#pragma once
// Object cloning. A game object is copied with its whole transform hierarchy
// and every component; a component is copied by copying its game object's
// hierarchy (the result is the copy of that component); any other object is
// copied alone.
//
// The copies are produced through their type records, linked into the same
// hierarchy shape as the originals, and filled by the originals' own transfer
// routines: each original is written with the binary write into a chain of
// memory blocks and read back into its copy, without the hierarchy
// references (the links are made directly). Afterwards every reference a
// copy holds is remapped: references to an original that was copied point at
// its copy, references to anything outside the copied set keep pointing at
// the original object. Classes with fields of their own, script-backed
// behaviours included, take part through their transfer overrides alone, so
// whatever a class stores is what a copy receives.
//
// The copies are awakened through an awake queue with
// kAwakeCreatedFromCode, game objects before their transforms before the
// other components, script behaviours last.
#include <utility>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/transfer/ReferenceRemapTransfer.h"

class Transform;

// The temporary remap table of one cloning: (original id, copy id) pairs
// sorted by original id.
typedef dynamic_array<std::pair<InstanceID, InstanceID>> TempRemapTable;

// Answers the copy's id for an original's id and any other id unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

private:
    const TempRemapTable& m_Table;
};

// Copies `source` (see above) and names the copy of the source after it with
// "(Clone)" appended. With a `parent`, the root of the copied hierarchy
// becomes its last child and keeps the source root's local position,
// rotation and scale; without one (or when the parent refuses a child: its
// game object is being destroyed or activated) it is a root placed where the
// source root is in the world. The copies are queued in `copies` and not awakened yet.
// Null (with an error) for a null or destroyed source or one whose game
// object is being destroyed.
Object* CloneObject(Object* source, Transform* parent, AwakeAfterLoadQueue& copies);

// Awakens the copies and then sets the world position and then the world
// rotation of the clone's transform (the clone itself when it is a transform,
// else its game object's); awake code therefore sees the source's placement.
void AwakeAndPlaceClone(Object& clone, AwakeAfterLoadQueue& copies, const Vector3f& position,
                        const Quaternionf& rotation);
void AwakeClonedObjects(AwakeAfterLoadQueue& copies);

// Clone and awaken: the copy stays where the source is, is placed at a world
// position and rotation, or is put under a parent. A copied behaviour has
// been awakened when these return. Null when the clone was refused.
Object* InstantiateObject(Object* source);
Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObject(Object* source, Transform* parent);

// Error text of a refused clone.
extern const char* const kCloneNullSourceMessage;
