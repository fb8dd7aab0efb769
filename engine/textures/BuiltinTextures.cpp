/*
 * Creates a fixed set of small textures in code and makes them the values shaders see where no
 * texture was set. InitBuiltinTextures works once until CleanupBuiltinTextures runs: it makes the
 * textures, notes their instance ids in one list, fills the tables of defaults by dimension and by
 * name, and at the end registers the lookups that read those tables. The find functions search the
 * list by name on each call, so they give null before the start and after the clean-up. Order
 * matters inside the start-up, as later steps look up or copy textures made earlier. Clean-up goes
 * the other way and takes the lookups away before it destroys anything.
 */
#include "engine/textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/CubemapArray.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/TextureFormat.h"

namespace
{
constexpr uint32_t kBuiltinHideFlags = 125;

bool s_Initialized = false;
// By instance id: the engine may destroy every object before the module's
// clean-up runs, so a stale entry must resolve to nothing.
dynamic_array<InstanceID>* s_Textures = nullptr;

Texture2D* Resolve(InstanceID id)
{
    // Builtins are exactly Texture2D; the live object only, never a load.
    Object* o = InstanceIDToLoadedObject(id);
    // The id of a destroyed object gives null, and so does a texture of another type; those are
    // reached through FindBuiltinTextureOfAnyKind.
    return o && o->GetTypeRecord() == &Texture2D::s_TypeRecord ? static_cast<Texture2D*>(o) : nullptr;
}
// Indexed by texture dimension. An entry stays empty when its texture could not be made or the
// device lacks the kind.
TextureID s_DefaultIDs[7];
// The default texture property value of each dimension.
ShaderTextureValue s_DefaultSlots[7];
// The builtin textures under the names shader properties give as defaults,
// for the properties no texture was set on.
struct NamedDefault
{
    int32_t nameId;
    TextureID texture;
};
// Room for 24 names, of which kBindings uses 18. The loop that fills the table stops at its end,
// so further names past 24 need a larger array.
NamedDefault s_NamedDefaults[24];
size_t s_NamedDefaultCount = 0;

// The outputs are written only on a hit. The dimension is always 2D because the table is filled
// from Texture2D objects alone.
bool LookUpNamedDefault(int32_t nameId, TextureID* texture, int32_t* dimension)
{
    for (size_t i = 0; i < s_NamedDefaultCount; ++i)
        if (s_NamedDefaults[i].nameId == nameId)
        {
            *texture = s_NamedDefaults[i].texture;
            *dimension = kTexDim2D;
            return true;
        }
    return false;
}
// The random rotation table's generator; never reseeded, so every run makes
// the same texture.
uint32_t s_Random[4] = {0, 1, 1812433254u, 1900727103u};

// A xorshift step over four words: the oldest is mixed with the newest and the others move down
// one place. The words must not all be zero, or every result would be zero.
uint32_t NextRandom()
{
    uint32_t t = s_Random[0] ^ (s_Random[0] << 11);
    t ^= t >> 8;
    s_Random[0] = s_Random[1];
    s_Random[1] = s_Random[2];
    s_Random[2] = s_Random[3];
    s_Random[3] = t ^ s_Random[3] ^ (s_Random[3] >> 19);
    return s_Random[3];
}

// Maps -1..1 to a byte with rounding: -1 gives 0, 0 gives 128 and 1 gives 255. Values outside are
// clamped first, as converting an out-of-range float to a byte is undefined.
uint8_t UnitToByte(float v)
{
    v = v * 0.5f + 0.5f;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return uint8_t(v * 255.0f + 0.5f);
}

void Set4(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Falls as 1 / (1 + 25d), which is 1 at 0 and 1/6 at 0.2. That curve alone would still be about
// 0.04 at 1, so from 0.64 on it is multiplied by a factor going linearly from 1 to 0; at 0.82 the
// factor is 0.5. The factor starts at 1, so there is no step at 0.64.
float LightAttenuation(float d)
{
    if (d > 1.0f)
        return 0.0f;
    float a = 1.0f / (1.0f + 25.0f * d);
    if (d >= 0.64f)
        a *= 1.0f - (d - 0.64f) / 0.36f;
    return a;
}

bool SixteenBit(const Texture2D* t)
{
    return t->GetTextureFormat() == kTexFormatR16;
}

// Stores a value of 0 to 1, which the caller has to ensure, as two bytes for R16 and one byte
// otherwise. 0.5 becomes 32768 or 128.
void StoreScalar(Texture2D* t, uint8_t* p, float v)
{
    if (SixteenBit(t))
    {
        const uint16_t w = uint16_t(v * 65535.0f + 0.5f);
        // Copied bytewise because p is a plain byte pointer with no promise of 16-bit alignment.
        std::memcpy(p, &w, 2);
    }
    else
        p[0] = uint8_t(v * 255.0f + 0.5f);
}

// The list is made with the first texture. Searches go through it in this order, so of two equal
// names the earlier one is found.
void RememberBuiltin(const Object& texture)
{
    if (!s_Textures)
        s_Textures = NewWithLabel(dynamic_array<InstanceID>, kMemTexture, kMemTexture);
    s_Textures->push_back(texture.GetInstanceID());
}

// A 1 x 1 grey default of a layered kind: made, filled with 128, uploaded and
// made the default of its dimension; thrown away when it cannot be made.
template <class T, class Init> void CreateDefaultLayered(const char* name, int32_t dimension, size_t bytes, Init init)
{
    T* t = CreateObjectFromCode<T>(kMemTexture);
    if (!t)
        return;
    t->SetHideFlags(kHideAndDontSave);
    // The default of this dimension keeps its empty id when creation fails, and nothing enters the
    // list.
    if (!init(*t) || !t->GetData())
    {
        Object::DestroyObject(t);
        return;
    }
    t->SetStoredColorSpaceNoApply(1);
    t->SetName(name);
    // The byte count is the caller's and has to match the whole image: 4 for one RGBA32 texel, 24
    // for the six faces of a cube.
    std::memset(t->GetData(), 128, bytes);
    t->Apply(false);
    s_DefaultIDs[dimension] = t->GetTextureID();
    RememberBuiltin(*t);
}

} // namespace

// Makes, fills, uploads and remembers one texture. The caller may ignore the result, since the
// texture can be found by name later; null means that creation failed and nothing was kept.
Texture2D* CreateBuiltinTexture2D(const char* name, int32_t width, int32_t height, int32_t format,
                                  BuiltinPixelFill fill, bool sRGB, bool mips)
{
    Texture2D* t = CreateTexture2DObject(kAwakeCreatedFromCode, kMemTexture);
    if (!t)
        return nullptr;
    t->SetHideFlags(kBuiltinHideFlags);
    if (!t->InitTexture(width, height, format, mips ? kTextureInitMipmap : 0u, 1, -1))
    {
        Object::DestroyObject(t);
        return nullptr;
    }
    t->SetStoredColorSpaceNoApply(sRGB ? 1 : 0);
    t->SetName(name);
    t->GetSettingsForWrite().m_Aniso = 0;
    // Every pixel of the first image, rows contiguous.
    t->UnshareTextureData();
    uint8_t* pixels = t->GetSharedData() ? t->GetSharedData()->GetImageData(0, 0) : nullptr;
    const int32_t bpp = GetBytesPerPixel(format);
    // The callback runs once per pixel, x fastest, and fills that draw random numbers depend on
    // this order. In an RGBA32 image 4 wide, pixel (3, 2) starts at byte (2 * 4 + 3) * 4 = 44.
    if (pixels && fill)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                fill(t, pixels + (int64_t(y) * width + x) * bpp, x, y, width, height);
    // The smaller levels are computed from the first one, so this has to follow the fill.
    if (mips)
        t->RebuildMipMapsAndUpload();
    else
        t->UploadToGPU();
    RememberBuiltin(*t);
    return t;
}

// Leaves out the type check of Resolve, so cubes and volumes are found too. The cast holds because
// RememberBuiltin is called only with textures.
Texture* FindBuiltinTextureOfAnyKind(const char* name)
{
    if (!s_Textures || !name)
        return nullptr;
    for (InstanceID id : *s_Textures)
        if (Object* o = InstanceIDToLoadedObject(id); o && std::strcmp(o->GetName(), name) == 0)
            return static_cast<Texture*>(o);
    return nullptr;
}

// Finds plain 2D textures only; the name must not be null, as it goes straight to strcmp.
Texture2D* FindBuiltinTexture(const char* name)
{
    if (!s_Textures)
        return nullptr;
    for (InstanceID id : *s_Textures)
        if (Texture2D* t = Resolve(id); t && std::strcmp(t->GetName(), name) == 0)
            return t;
    return nullptr;
}

// Searches anew on each call instead of keeping a pointer, so a texture destroyed in the meantime
// gives null and not a dangling pointer.
Texture2D* GetWhiteTexture()
{
    return FindBuiltinTexture("OrvexWhite");
}
Texture2D* GetBlackTexture()
{
    return FindBuiltinTexture("OrvexBlack");
}
Texture2D* GetAttenuationTexture()
{
    return FindBuiltinTexture("OrvexAttenuation");
}
Texture2D* GetDefaultSpotCookie()
{
    return FindBuiltinTexture("Soft.psd");
}
float SpotCookieFalloff(float r)
{
    // Written as a negated comparison so that a NaN radius also gives 0.
    if (!(r < 1.0f))
        return 0.0f;
    // The slope meets 1 at 0.7 and 0 at 1, for example 0.5 at 0.85.
    return r <= 0.7f ? 1.0f : (1.0f - r) / 0.3f;
}
Texture2D* GetHaloTexture()
{
    return FindBuiltinTexture("OrvexHalo");
}
Texture2D* GetBlackCubeTexture()
{
    return FindBuiltinTexture("OrvexBlackCube");
}
TextureID GetBlackTextureID()
{
    Texture2D* t = GetBlackTexture();
    return t ? t->GetTextureID() : TextureID();
}
// Dimensions outside 0 to 6 give an empty id. This function is also registered as the dimension
// lookup at the end of the start-up.
TextureID GetDefaultTextureID(int32_t dimension)
{
    return dimension >= 0 && dimension < 7 ? s_DefaultIDs[dimension] : TextureID();
}
const ShaderTextureValue& GetDefaultTextureIDSlot(int32_t dimension)
{
    // The function returns a reference, so an out-of-range dimension needs an object that outlives
    // the call.
    static const ShaderTextureValue kNone{};
    return dimension >= 0 && dimension < 7 ? s_DefaultSlots[dimension] : kNone;
}

void InitBuiltinTextures()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    const bool sixteen = GetGfxCaps().SupportsTextureFormat(kTexFormatR16);
    // R16 gives the lookup tables finer steps than a byte. StoreScalar reads the format back from
    // the texture, so the fills work with either.
    const int32_t scalarFormat = sixteen ? kTexFormatR16 : kTexFormatAlpha8;

    // 127, 127, 255 stands for a normal pointing straight out of the surface. The values are
    // directions and not colours, hence no sRGB.
    CreateBuiltinTexture2D(
        "OrvexNormalMap", 4, 4, kTexFormatRGBA32,
        [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t) { Set4(p, 127, 127, 255, 255); }, false, false);
    CreateBuiltinTexture2D(
        "OrvexWhite", 4, 4, kTexFormatRGBA32,
        [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t) { Set4(p, 255, 255, 255, 255); }, true, false);
    CreateBuiltinTexture2D(
        "OrvexBlack", 4, 4, kTexFormatRGBA32,
        [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t) { Set4(p, 0, 0, 0, 0); }, true, false);
    CreateBuiltinTexture2D(
        "OrvexRandomRotation", 16, 16, kTexFormatRGBA32,
        [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t)
        {
            // The low 23 bits times 2^-23 give a value from 0 up to but not including 1, which is
            // then scaled to a full turn in radians.
            const float angle = float(NextRandom() & 0x7FFFFF) * 1.1920930e-7f * 6.2831855f;
            const float c = std::cos(angle), s = std::sin(angle);
            // The four channels are the 2 x 2 rotation matrix, row by row: cos, -sin, sin, cos. An
            // angle of 0 is stored as 255, 128, 128, 255.
            Set4(p, UnitToByte(c), UnitToByte(-s), UnitToByte(s), UnitToByte(c));
        },
        false, false);
    CreateBuiltinTexture2D(
        "OrvexRed", 4, 4, kTexFormatRGBA32,
        [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t) { Set4(p, 255, 0, 0, 0); }, true, true);
    CreateBuiltinTexture2D(
        "OrvexGrey", 4, 4, kTexFormatRGBA32,
        [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t) { Set4(p, 127, 127, 127, 127); }, true, false);
    // The width of 256 makes each column number its own byte value. Clamping keeps the bright end
    // from blending into the dark one at the border.
    if (Texture2D* ramp = CreateBuiltinTexture2D(
            "OrvexGrayscaleRamp", 256, 2, kTexFormatRGBA32,
            [](Texture2D*, uint8_t* p, int32_t x, int32_t, int32_t, int32_t)
            { Set4(p, uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(x)); },
            false, false))
        ramp->SetWrapMode(kTexWrapClamp);
    if (Texture2D* halo = CreateBuiltinTexture2D(
            "OrvexHalo", 64, 64, kTexFormatAlpha8,
            [](Texture2D*, uint8_t* p, int32_t x, int32_t y, int32_t w, int32_t h)
            {
                // The half pixel moves the sample to the pixel's centre, so the 64 columns run
                // from -0.984 to 0.984 and the picture is symmetric.
                const float hx = float(w >> 1), hy = float(h >> 1);
                const float dx = (float(x) - hx + 0.5f) / hx, dy = (float(y) - hy + 0.5f) / hy;
                const float d = dx * dx + dy * dy;
                // d is the squared distance, so brightness falls slowly near the middle: at half
                // the radius it is still 0.75. In the corners d exceeds 1 and is cut to give 0.
                p[0] = uint8_t((1.0f - (d < 1.0f ? d : 1.0f)) * 255.0f + 0.5f);
            },
            false, false))
        halo->SetWrapMode(kTexWrapClamp);
    // The default spot cookie: full inside 0.7 of its radius, falling
    // linearly to 0 at the rim and past it.
    if (Texture2D* cookie = CreateBuiltinTexture2D(
            "Soft.psd", 64, 64, kTexFormatAlpha8,
            [](Texture2D*, uint8_t* p, int32_t x, int32_t y, int32_t w, int32_t h)
            {
                const float hx = float(w >> 1), hy = float(h >> 1);
                const float dx = (float(x) - hx + 0.5f) / hx, dy = (float(y) - hy + 0.5f) / hy;
                // The falloff takes the true distance, so the root is needed here. The corner
                // pixels lie at about 1.39 and get 0.
                p[0] = uint8_t(SpotCookieFalloff(std::sqrt(dx * dx + dy * dy)) * 255.0f + 0.5f);
            },
            false, false))
        cookie->SetWrapMode(kTexWrapClamp);
    // The last column is forced to 0 because 1023 / 1024 is still below 1 and would leave a small
    // rest of light. With clamping, every coordinate past the end then reads 0.
    if (Texture2D* attenuation = CreateBuiltinTexture2D(
            "OrvexAttenuation", 1024, 1, scalarFormat,
            [](Texture2D* t, uint8_t* p, int32_t x, int32_t, int32_t w, int32_t)
            { StoreScalar(t, p, x < w - 1 ? LightAttenuation(float(x) / float(w)) : 0.0f); },
            false, false))
        attenuation->SetWrapMode(kTexWrapClamp);
    // The black cube: what objects reflect where no probe and no default
    // reflection gives them anything.
    if (Cubemap* cube = CreateObjectFromCode<Cubemap>(kMemTexture))
    {
        cube->SetHideFlags(kBuiltinHideFlags);
        if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1))
            Object::DestroyObject(cube);
        else
        {
            cube->SetStoredColorSpaceNoApply(1);
            cube->SetName("OrvexBlackCube");
            cube->UnshareTextureData();
            // A face is a single RGBA32 texel, so one Set4 fills all of it.
            for (int32_t face = 0; face < 6; ++face)
                if (uint8_t* p = cube->GetSharedData() ? cube->GetSharedData()->GetImageData(face, 0) : nullptr)
                    Set4(p, 0, 0, 0, 0);
            cube->UploadToGPU();
            RememberBuiltin(*cube);
        }
    }

    if (Texture2D* d2 = CreateBuiltinTexture2D(
            "OrvexDefault2D", 16, 16, kTexFormatRGBA32,
            [](Texture2D*, uint8_t* p, int32_t, int32_t, int32_t, int32_t) { Set4(p, 128, 128, 128, 128); }, true,
            false))
        s_DefaultIDs[kTexDim2D] = d2->GetTextureID();
    // The layered kinds' defaults, where the device has the kind.
    const GraphicsCaps& caps = GetGfxCaps();
    if (caps.has3DTextures)
        CreateDefaultLayered<Texture3D>("OrvexDefault3D", kTexDim3D, 4,
                                        [](Texture3D& t) { return t.InitTexture(1, 1, 1, kTexFormatRGBA32, false); });
    if (caps.has2DArrayTextures)
        CreateDefaultLayered<Texture2DArray>("OrvexDefault2DArray", kTexDim2DArray, 4,
                                             [](Texture2DArray& t)
                                             { return t.InitTexture(1, 1, 1, kTexFormatRGBA32, false); });
    // A cube array element has six faces, hence six texels to fill where the other kinds have one.
    if (caps.hasCubeArrayTextures)
        CreateDefaultLayered<CubemapArray>("OrvexDefaultCubeArray", kTexDimCubeArray, 6 * 4,
                                           [](CubemapArray& t)
                                           { return t.InitTexture(1, 1, 1, kTexFormatRGBA32, false); });

    // The cube default: every face mid grey.
    if (Cubemap* cube = CreateObjectFromCode<Cubemap>(kMemTexture))
    {
        cube->SetHideFlags(61);
        if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1))
            Object::DestroyObject(cube);
        else
        {
            cube->SetStoredColorSpaceNoApply(1);
            cube->SetName("OrvexDefaultCube");
            cube->SetWrapMode(kTexWrapClamp);
            cube->UnshareTextureData();
            for (int32_t face = 0; face < 6; ++face)
                if (uint8_t* p = cube->GetSharedData() ? cube->GetSharedData()->GetImageData(face, 0) : nullptr)
                    Set4(p, 128, 128, 128, 128);
            cube->UploadToGPU();
            RememberBuiltin(*cube);
            s_DefaultIDs[kTexDimCUBE] = cube->GetTextureID();
        }
    }
    // The default property values, each with its dimension's id as it is now
    // (dimension 1 takes the 2D id only at the end).
    {
        // The sheet's checked store, which reports a dimension mismatch.
        struct Checker : ShaderPropertySheet
        {
            using ShaderPropertySheet::SetTexturePropertyChecked;
            using ShaderPropertySheet::ShaderPropertySheet;
        } checker(kMemTempAlloc);
        const FastPropertyName name("default TexEnvs");
        for (int32_t dimension = 0; dimension < 7; ++dimension)
        {
            s_DefaultSlots[dimension] = ShaderTextureValue{0, 0, 1, 0, -1, -1, -1, -1};
            // A dimension without a texture stores its empty id.
            checker.SetTexturePropertyChecked(s_DefaultSlots[dimension], s_DefaultIDs[dimension], dimension, 0, name);
        }
    }

    // Dither masks: 16 levels of a 4x4 pattern stacked vertically.
    if (Texture2D* dither = CreateBuiltinTexture2D(
            "OrvexDitherMask2D", 4, 64, kTexFormatAlpha8,
            [](Texture2D*, uint8_t* p, int32_t x, int32_t y, int32_t, int32_t)
            {
                static const uint8_t kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
                // Each group of four rows is one level and j is the cell in its 4 x 4 pattern. Row
                // 13, column 2 is level 3, cell 6.
                const int32_t level = y / 4, j = (y % 4) * 4 + x;
                // Below level 8 the cells whose order is under the level are lit, so level 3
                // lights three. From 8 on the test runs from the other end and takes in the eight
                // cells marked 9: level 8 lights nine and level 15 all sixteen. No level lights
                // exactly eight.
                const bool on = level < 8 ? kOrder[j] < level : kOrder[j] >= 15 - level;
                p[0] = on ? 255 : 0;
            },
            false, false))
    {
        // Interpolation would mix neighbouring cells and, at a pattern's edge, neighbouring
        // levels.
        dither->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
        dither->SetHideFlags(kHideAndDontSave);
        // The helper has already uploaded the texture, so the changed filter has to be sent to the
        // device separately.
        dither->ApplySettings();
    }
    // The same 256 bytes as sixteen 4x4 slices of a volume, where the device has them.
    Texture3D* dither3D = nullptr;
    if (Texture2D* dither = FindBuiltinTexture("OrvexDitherMask2D"); dither && caps.has3DTextures)
    {
        dither3D = CreateObjectFromCode<Texture3D>(kMemTexture);
        if (dither3D && dither3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false) && dither3D->GetData() &&
            dither->GetSharedData() && dither->GetSharedData()->GetData())
        {
            dither3D->SetHideFlags(kHideAndDontSave);
            dither3D->SetName("OrvexDitherMask3D");
            // Both images hold 4 * 64 = 4 * 4 * 16 = 256 one-byte pixels in the same row order, so
            // slice z of the volume is level z of the mask.
            std::memcpy(dither3D->GetData(), dither->GetSharedData()->GetData(), 256);
            dither3D->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
            dither3D->GetSettingsForWrite().m_Aniso = 0;
            dither3D->Apply(false);
            RememberBuiltin(*dither3D);
        }
        else if (dither3D)
        {
            Object::DestroyObject(dither3D);
            // The pointer is read again when _DitherMaskLOD is bound, so it must not keep pointing
            // at the destroyed object.
            dither3D = nullptr;
        }
    }
    if (Texture2D* lookup = CreateBuiltinTexture2D(
            "OrvexNHxRoughness", 256, 64, scalarFormat,
            [](Texture2D* t, uint8_t* p, int32_t x, int32_t y, int32_t w, int32_t h)
            {
                // The column holds the fourth power of n, so the fourth root recovers it. This
                // spends most columns on values of n near 1, where the highlight changes fastest.
                const float n = std::pow(float(x) / float(w - 1), 0.25f);
                // Dividing by 63.5 keeps r below 1 even in the last row, where it is about 0.992.
                const float r = float(y) / (float(h) - 0.5f);
                // The scale and offset keep the logarithm's argument between about 0.038 and
                // 0.998, so the logarithm is finite and never 0. The resulting power goes from
                // about 3 million in the first row to about 1.1 in the last.
                const float l = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
                const float power = l * l * 0.25f;
                float v = std::pow(n, power) * (power + 2.0f) / 6.2831855f / 445.72195f;
                // Sharp highlights come out far above 1 near n = 1, and StoreScalar needs 0 to 1.
                v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
                // Encodes the linear value with the sRGB curve, which gives the dark part more
                // steps; 0.5 is stored as about 0.735. The texture is not marked sRGB, so sampling
                // returns the encoded value.
                v = v <= 0.0031308f ? v * 12.92f : v < 1.0f ? 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f : 1.0f;
                // Touches only rows 0 to 3 of the last column and fades them toward row 0, which
                // becomes 0.
                if (x >= w - 1 && r <= 0.05f)
                    v *= r / 0.05f;
                StoreScalar(t, p, v);
            },
            false, false))
        lookup->SetWrapMode(kTexWrapClamp);
    s_DefaultIDs[kTexDimAny] = s_DefaultIDs[kTexDim2D];

    // The names shaders sample these under.
    struct Binding
    {
        const char* property;
        const char* texture;
    };
    // Several names may share one texture, such as both spellings of grey. The texture names have
    // to match those given at creation, since a name that isn't found is skipped without a
    // message.
    static const Binding kBindings[] = {
        {"white", "OrvexWhite"},
        {"black", "OrvexBlack"},
        {"red", "OrvexRed"},
        {"gray", "OrvexGrey"},
        {"grey", "OrvexGrey"},
        {"grayscaleRamp", "OrvexGrayscaleRamp"},
        {"greyscaleRamp", "OrvexGrayscaleRamp"},
        {"bump", "OrvexNormalMap"},
        {"lightmap", "OrvexBlack"},
        {"orvex_Lightmap", "OrvexBlack"},
        {"orvex_LightmapInd", "OrvexBlack"},
        {"orvex_ShadowMask", "OrvexWhite"},
        {"orvex_DynamicLightmap", "OrvexBlack"},
        {"orvex_DynamicDirectionality", "OrvexBlack"},
        {"orvex_DynamicNormal", "OrvexBlack"},
        {"_DitherMaskLOD2D", "OrvexDitherMask2D"},
        {"orvex_RandomRotation16", "OrvexRandomRotation"},
        {"orvex_NHxRoughness", "OrvexNHxRoughness"},
    };
    // Every one of these names is a builtin texture slot of the device.
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        for (const Binding& b : kBindings)
            if (Texture2D* t = FindBuiltinTexture(b.texture))
                device->SetBuiltinTextureParam(FindBuiltinTextureName(b.property), t->GetTextureID(), kTexDim2D);
        // The cube and volume ones, with their own dimensions.
        if (Texture* cube = FindBuiltinTextureOfAnyKind("OrvexBlackCube"))
            for (const char* name : {"blackCube", "orvex_SpecCube0"})
                device->SetBuiltinTextureParam(FindBuiltinTextureName(name), cube->GetTextureID(), kTexDimCUBE);
        // Bound even when there is no volume, with an empty id then, unlike the 2D names, which
        // are left alone when their texture is missing.
        device->SetBuiltinTextureParam(FindBuiltinTextureName("_DitherMaskLOD"),
                                       dither3D ? dither3D->GetTextureID() : TextureID(), kTexDim3D);
    }
    s_NamedDefaultCount = 0;
    // Filled with or without a device. The table keeps ids and not pointers, so a lookup never
    // touches the texture objects.
    for (const Binding& b : kBindings)
        if (Texture2D* t = FindBuiltinTexture(b.texture); t && s_NamedDefaultCount < std::size(s_NamedDefaults))
            s_NamedDefaults[s_NamedDefaultCount++] = {FastPropertyName(b.property).index, t->GetTextureID()};
    // Registered last, when the tables behind the lookups are complete.
    SetDefaultTextureLookup(&LookUpNamedDefault);
    SetDimensionDefaultTextureLookup(&GetDefaultTextureID);
}

void CleanupBuiltinTextures()
{
    // The lookups go first, so that no property can be given the id of a texture about to be
    // destroyed.
    SetDefaultTextureLookup(nullptr);
    SetDimensionDefaultTextureLookup(nullptr);
    s_NamedDefaultCount = 0;
    if (s_Textures)
    {
        // Goes by instance id and not through Resolve, as the list also holds cubes and volumes.
        // Objects that are already gone are passed over.
        for (InstanceID id : *s_Textures)
            if (Object* t = InstanceIDToLoadedObject(id))
                Object::DestroyObject(t);
        DeleteWithLabel(s_Textures, kMemTexture);
    }
    s_Textures = nullptr;
    for (TextureID& id : s_DefaultIDs)
        id = TextureID();
    for (ShaderTextureValue& slot : s_DefaultSlots)
        slot = ShaderTextureValue{};
    // Back to the starting words, so that another start-up draws the same rotation table.
    s_Random[0] = 0;
    s_Random[1] = 1;
    s_Random[2] = 1812433254u;
    s_Random[3] = 1900727103u;
    // Lets InitBuiltinTextures run again from the beginning.
    s_Initialized = false;
}
