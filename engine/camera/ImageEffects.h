#pragma once
// Full-target blits through the builtin blit materials, and the last step of
// a stack that drew into an intermediate texture: the picture handed on to
// the stack's real target.
#include <cstdint>

class Material;
class RenderTexture;
class Texture;
class CameraStackRenderingState;
struct ShaderPassContext;

enum BlitMaterialIndex : int32_t
{
    kBlitMaterialCopy = 0,
    kBlitMaterialTexArraySlice = 1,
    kBlitMaterialCopyDepth = 2,
    kBlitMaterialConvertTexture = 3,
};

// The builtin blit material of the index, made once from its hidden shader
// (none, with an error, while the shader is not loaded).
Material* GetBlitMaterial(int32_t index);
// Copies the source (or, without one, the current target's camera rectangle)
// into the destination (none: the back buffer).
void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                 const float scale[2], const float offset[2], bool keepViewport);
// Draws `pass` of the material (-1: every pass) over the destination with
// the source as "_MainTex" when asked. Flags: bit 0 set the destination as
// the target, bit 1 set "_MainTex", bit 2 keep the viewport.
void BlitTextureWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                             int32_t depthSlice, Material& material, int32_t pass, uint32_t flags, int32_t cubeFace,
                             const float scale[2], const float offset[2]);
// With no final image effects: the stack's intermediate texture copied into
// its final target. Answers the texture the camera now draws into.
RenderTexture* RenderFinalImageEffects(ShaderPassContext& context, CameraStackRenderingState& state);
// Forgets the cached blit materials (they are not destroyed).
void ForgetBlitMaterials();
