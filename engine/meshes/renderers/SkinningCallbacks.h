#pragma once
// The skinned mesh renderer's table of bone-matrix sources. A module that
// poses bones without transforms installs its function in its entry at
// start-up and clears it at shut-down; the renderer's skinning job calls the
// entry with its own job data, which the function frees.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

class Animator;

constexpr int kSkinningCallbackCount = 8;
// Bones posed by an animator with no transform hierarchy.
constexpr int kSkinningCallbackAnimated = 6;

typedef void (*SkinningCallback)(void* jobData);
// An index outside the table is ignored.
void SetSkinningCallback(int index, SkinningCallback callback);
// Null when the entry is empty or the index is outside the table.
SkinningCallback GetSkinningCallback(int index);

// What an animated skinning job reads and writes: one world matrix per bone
// from the animator's skeleton pose. Allocated under TempJobAlloc by the
// renderer, freed by the callback.
struct AnimatedSkinningJobData
{
    Animator* animator = nullptr;
    // Per bone, its node of the animator's avatar skeleton.
    const int16_t* boneIndices = nullptr;
    int32_t rootBoneIndex = -1;
    int32_t boneCount = 0;
    Matrix4x4f* output = nullptr;
};
