#pragma once
// The property values a material stores: textures with their scale and
// offset, floats and colours, keyed by property-name id. At build time the
// material lays them over its shader's defaults; values for properties the
// current shader lacks stay here unused, so they come back when a later
// shader declares them again.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2f.h"
#include "engine/transfer/FileReferences.h"
#include "engine/transfer/SerializeValueTypes.h"

class ShaderPropertySheet;

// A reference to a texture, stored under the texture base's type name. The
// shaders layer sits below the texture classes, so it keeps the instance id
// and reaches the texture through the binding resolver (TextureBinding.h).
struct MaterialTextureReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
    bool operator==(const MaterialTextureReference&) const = default;
};

struct OrvexTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    MaterialTextureReference m_Texture;

    static const char* GetTypeString() { return "OrvexTexEnv"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
    bool operator==(const OrvexTexEnv&) const = default;
};

class OrvexPropertySheet
{
public:
    typedef std::map<int32_t, OrvexTexEnv> TexEnvMap;
    typedef std::map<int32_t, float> FloatMap;
    typedef std::map<int32_t, ColorRGBAf> ColorMap;

    static constexpr int kStoredVersion = 3;

    // Adds every float, vector and texture of the shader's default sheet that
    // the saved maps lack (companion vectors and matrices are not saved);
    // true when anything was added.
    bool AddShaderDefaults(const ShaderPropertySheet& defaults);
    // Writes every saved value whose property the target holds with the same
    // kind; the rest is skipped silently.
    void AssignToSheet(ShaderPropertySheet& target) const;
    // Copies the other's entries whose id this sheet lacks (floats, colours,
    // then textures); existing entries keep their values.
    void AddMissingFrom(const OrvexPropertySheet& other);
    void Clear();

    TexEnvMap& GetTexEnvs() { return m_TexEnvs; }
    FloatMap& GetFloats() { return m_Floats; }
    ColorMap& GetColors() { return m_Colors; }
    const TexEnvMap& GetTexEnvs() const { return m_TexEnvs; }
    const FloatMap& GetFloats() const { return m_Floats; }
    const ColorMap& GetColors() const { return m_Colors; }

    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};
