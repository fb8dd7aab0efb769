#pragma once
#include "engine/objects/Object.h"
#include "engine/transfer/TypeTreeBuildTransfer.h"

// Builds the tree of a live object: a root "Base" of the class's registered
// name around the object's routine.
void GenerateTypeTree(Object& object, TypeTree& tree, TransferFlags flags);
