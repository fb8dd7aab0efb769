#pragma once
// The culling request a camera culls for.
#include <cstdint>

class Camera;
struct Matrix4x4f;
class Shader;
struct Vector3f;

struct CameraCullRequest
{
    Camera* camera;
    Shader* replacementShader;
    int32_t replacementTag;
    uint32_t flags;
    void* customVisibility;
    int32_t customValue;
};

// Whether `worldToClip` is a plain frustum seen from `cameraPosition`: each
// far corner lies (within a tenth of its edge) where its near corner pushed
// out by far / near would be.
bool IsPlainFrustumMatrix(const Matrix4x4f& worldToClip, const Vector3f& cameraPosition, float nearPlane,
                          float farPlane);
