#pragma once
// Full-target blits through the builtin blit materials; the camera's image
// effects (script callbacks that each turn a source texture into a
// destination), run after the opaque geometry and at the end of the camera
// through temporaries named "ImageEffects Temp"; and the last step of a stack
// that drew into an intermediate texture: the picture handed on to the
// stack's real target.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/textures/RenderTexture.h"

namespace Orvex
{
class Component;
}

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
// `label` names the material in its messages (null: the material's name).
void BlitTextureWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                             int32_t depthSlice, Material& material, int32_t pass, uint32_t flags, int32_t cubeFace,
                             const float scale[2], const float offset[2], const char* label = nullptr);

// One image effect: the behaviour that implements it and its callback.
typedef void (*ImageEffectCallback)(Orvex::Component* component, RenderTexture* source, RenderTexture* destination);
struct ImageEffectEntry
{
    Orvex::Component* component;
    ImageEffectCallback callback;
    uint8_t transformsToLDR;
    uint8_t opaque;
};

// A camera's image effects: those that run after the opaque geometry and
// those that run at the end of the camera, each list in the order of the
// effects' components on their game object.
class ImageEffectChain
{
public:
    // Replaces an entry of the same component and callback.
    void Add(const ImageEffectEntry& entry);
    void Remove(Orvex::Component* component, ImageEffectCallback callback);
    // Runs a list from source to destination (none: the back buffer).
    void Render(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination, bool opaque);
    const dynamic_array<ImageEffectEntry>& GetOpaqueEffects() const { return m_Opaque; }
    const dynamic_array<ImageEffectEntry>& GetFinalEffects() const { return m_Final; }
    bool IsEmpty() const { return m_Opaque.empty() && m_Final.empty(); }

private:
    dynamic_array<ImageEffectEntry> m_Opaque = dynamic_array<ImageEffectEntry>(kMemRenderer);
    dynamic_array<ImageEffectEntry> m_Final = dynamic_array<ImageEffectEntry>(kMemRenderer);
};

// The index of the component in its game object's list, -1 when it has none.
int32_t GetComponentIndexInGameObject(const Orvex::Component* component);

// A temporary an image effect renders into, the current camera's viewport
// size (or half of it), named "ImageEffects Temp".
RenderTexture* GetImageEffectTemporary(bool depth, bool hdr, int32_t antiAliasing, bool halfWidth, bool halfHeight,
                                       bool stereo);
RenderTexture* GetImageEffectTemporaryLike(const RenderTextureDesc& desc, bool hdr);

// The opaque effects, on the stack's intermediate texture in place. Answers
// the texture the camera now draws into.
RenderTexture* RenderOpaqueImageEffects(ShaderPassContext& context, ImageEffectChain& chain,
                                        CameraStackRenderingState& state);
// The final effects from the stack's intermediate texture into its final
// target; with none, the picture is copied there. Answers the texture the
// camera now draws into.
RenderTexture* RenderFinalImageEffects(ShaderPassContext& context, CameraStackRenderingState& state,
                                       ImageEffectChain* chain = nullptr);
// Forgets the cached blit materials (they are not destroyed).
void ForgetBlitMaterials();
