#pragma once
// OrvexEngine.Shader (property names to ids), Texture, Material and
// MaterialPropertyBlock: the shader parameters of a material asset and the
// per-renderer overrides. The material work is the engine's; the managed
// side turns names into ids and passes values by address.

#include <cstdint>

#include "core/math/Color.h"
#include "core/objects/Object.h"
#include "web/Texture2D.h"

namespace OrvexEngine
{
class ComputeBuffer;

class Shader : public Object
{
    ZALTRO_DECLARE(Shader)
public:
    static int32_t PropertyToID(Ref<System::String> name);
    // Every shader and kernel that reads a buffer of this name reads this one.
    static void SetGlobalBuffer(int32_t nameID, Ref<ComputeBuffer> buffer);
    static void SetGlobalBuffer(Ref<System::String> name, Ref<ComputeBuffer> buffer)
    {
        SetGlobalBuffer(PropertyToID(name), buffer);
    }
};

class Material : public Object
{
    ZALTRO_DECLARE(Material)
public:
    // A new material copied from the source.
    void ctor(Ref<Material> source);

    Color get_color();
    void set_color(Color value);
    Ref<Texture> get_mainTexture();
    void set_mainTexture(Ref<Texture> value);

    Color GetColor(Ref<System::String> name) { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int32_t nameID);
    void SetColor(Ref<System::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(int32_t nameID, Color value);
    Ref<Texture> GetTexture(Ref<System::String> name) { return GetTexture(Shader::PropertyToID(name)); }
    Ref<Texture> GetTexture(int32_t nameID);
    void SetTexture(Ref<System::String> name, Ref<Texture> value) { SetTexture(Shader::PropertyToID(name), value); }
    void SetTexture(int32_t nameID, Ref<Texture> value);
    void SetInt(Ref<System::String> name, int32_t value) { SetInt(Shader::PropertyToID(name), value); }
    void SetInt(int32_t nameID, int32_t value);
    bool HasProperty(Ref<System::String> name) { return HasProperty(Shader::PropertyToID(name)); }
    bool HasProperty(int32_t nameID);
    void EnableKeyword(Ref<System::String> keyword);
    void DisableKeyword(Ref<System::String> keyword);

    static void Internal_CreateWithMaterial(Ref<Material> self, Ref<Material> source);
};

class MaterialPropertyBlock : public System::Object
{
    ZALTRO_DECLARE(MaterialPropertyBlock)
public:
    // The engine's property sheet; 0 once released.
    intptr_t m_Ptr;

    void ctor();
    void Finalize() override;

    void SetFloat(Ref<System::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetFloat(int32_t nameID, float value);
    void SetColor(Ref<System::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(int32_t nameID, Color value);
};
} // namespace OrvexEngine
