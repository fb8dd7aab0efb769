#pragma once
// Bone matrices for skinned meshes whose animator poses an avatar skeleton
// without transforms: the skinned mesh renderer's animated skinning entry.

// Runs on a skinning job with an AnimatedSkinningJobData, which it frees.
void ComputeAnimatedSkinningMatrices(void* jobData);
