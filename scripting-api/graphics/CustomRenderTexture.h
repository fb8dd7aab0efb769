#pragma once
// OrvexEngine.CustomRenderTexture: a render texture a material computes.
// Scripts choose its update and initialisation materials, texture, colour
// and modes, its update period, pass, zone space, cube faces, double
// buffering, zone wrapping and update zones, clear its zones and ask for
// an initialisation or an update; the texture itself is the engine's.
#include <cstdint>

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "graphics/Material.h"
#include "graphics/Renderer.h"

namespace OrvexEngine
{
// One zone an update draws: its centre and size (in the texture's zone
// space), rotation in degrees, the pass (-1: the texture's) and whether the
// buffers are swapped before it.
struct CustomRenderTextureUpdateZone
{
    ZALTRO_DECLARE(CustomRenderTextureUpdateZone)
    Vector3 updateZoneCenter;
    Vector3 updateZoneSize;
    float rotation;
    int32_t passIndex;
    bool needSwap;
};

class CustomRenderTexture : public RenderTexture
{
    ZALTRO_DECLARE(CustomRenderTexture)
public:
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
    Ref<Material> get_initializationMaterial();
    void set_initializationMaterial(Ref<Material> value);
    Ref<Texture> get_initializationTexture();
    void set_initializationTexture(Ref<Texture> value);
    // 0 texture and colour, 1 material.
    int32_t get_initializationSource();
    void set_initializationSource(int32_t value);
    Color get_initializationColor();
    void set_initializationColor(Color value);
    // 0 once, 1 realtime, 2 on demand.
    int32_t get_initializationMode();
    void set_initializationMode(int32_t value);
    int32_t get_updateMode();
    void set_updateMode(int32_t value);
    float get_updatePeriod();
    void set_updatePeriod(float value);
    int32_t get_shaderPass();
    void set_shaderPass(int32_t value);
    // 0 normalised, 1 pixels.
    int32_t get_updateZoneSpace();
    void set_updateZoneSpace(int32_t value);
    uint32_t get_cubemapFaceMask();
    void set_cubemapFaceMask(uint32_t value);
    bool get_doubleBuffered();
    void set_doubleBuffered(bool value);
    bool get_wrapUpdateZones();
    void set_wrapUpdateZones(bool value);
    void Initialize();
    void Update();
    void ClearUpdateZones();
    // The zones replace the texture's (a null array raises ArgumentNullException).
    void SetUpdateZones(Ref<zaltro::Array<CustomRenderTextureUpdateZone>> updateZones);
    // The list is emptied and given the texture's zones in order.
    void GetUpdateZones(Ref<System::Collections::Generic::List<CustomRenderTextureUpdateZone>> updateZones);
    // The second buffer of a double-buffered texture (null otherwise).
    Ref<RenderTexture> GetDoubleBufferRenderTexture();
};
} // namespace OrvexEngine
