#pragma once
// The culling request a camera culls for.
#include <cstdint>

class Camera;
class Shader;

struct CameraCullRequest
{
    Camera* camera;
    Shader* replacementShader;
    int32_t replacementTag;
    uint32_t flags;
    void* customVisibility;
    int32_t customValue;
};
