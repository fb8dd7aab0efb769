/*
 * Places each particle on a texture sheet and, in sprite mode, prepares the frames the quads draw
 * from. ComputeSheetValues works from age and seed alone, while UpdateSpriteTable resolves the
 * sprites into m_SpriteTable and sets or clears the renderer's texture. FrameCount reads that
 * table in sprite mode, so the table has to be rebuilt after the sprites change before the count
 * follows. The bindings at the end expose the enabled flag and the two curves by index.
 */
#include "engine/particles/modules/UVModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/modules/ModuleSupport.h"
#include "engine/sprites/Sprite.h"

namespace
{
float Fraction(float x)
{
    // Floor, unlike truncation, wraps negatives upward: -0.25 gives 0.75, and 1.25 gives 0.25.
    return x - std::floor(x);
}

float ClampOr(float v, float lo, float hi, float fallback)
{
    // std::clamp would let a NaN through, because its comparisons are all false, so non-finite
    // values take the fallback instead.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
} // namespace

void UVModule::Reset()
{
    enabled = false;
    mode = 0;
    frameOverTime.SetMode(kMinMaxCurveCurve, 0.9999f);
    startFrame.SetMode(kMinMaxCurveConstant, 0.0f);
    tilesX = tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    flipU = flipV = 0.0f;
    randomRow = true;
    // The list ends with exactly one entry: an empty one gains a default, and a longer one is cut
    // down to its first sprite.
    if (sprites.empty())
        sprites.push_back(ParticleSpriteData());
    sprites.resize_initialized(1);
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // A whole number of cycles, at least one (a NaN counts as one).
    cycles = std::isfinite(cycles) ? std::max(std::trunc(cycles), 1.0f) : 1.0f;
    if (cycles > 1e6f)
        cycles = 1e6f;
    // Needs tilesY already raised to at least 1 above; otherwise the upper bound could lie below
    // the lower one, which std::clamp does not allow.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    // Below 1, so that the last frame is reached without wrapping to the first.
    frameOverTime.ClampScalar(0.0f, 0.9999f, 0.9999f);
    startFrame.ClampScalar(0.0f, 0.9999f, 0.0f);
    flipU = ClampOr(flipU, 0.0f, 1.0f, 0.0f);
    flipV = ClampOr(flipV, 0.0f, 1.0f, 0.0f);
}

float UVModule::FrameCount() const
{
    // Counts the built records, not the sprites list, so entries that resolved to no sprite are
    // left out, and an unbuilt table counts as one frame.
    if (mode == 1)
        return float(std::max<size_t>(m_SpriteTable.size(), 1));
    // Multiplying as floats avoids integer overflow for large tile counts.
    return float(std::max(tilesX, 1)) * float(std::max(tilesY, 1));
}

void UVModule::ComputeSheetValues(const ParticleStorage& p, dynamic_array<float>& out) const
{
    const size_t rows = p.Rows();
    out.resize_uninitialized(rows);
    if (rows == 0)
        return;
    const float* age = p.Get(kParticleAgePercent);
    const uint32_t* seeds = p.Seeds();
    const float C = cycles;
    // The share of the sheet one row takes.
    const float g = float(std::max(tilesX, 1)) / (float(std::max(tilesX, 1)) * float(std::max(tilesY, 1)));
    // In single-row mode a value is the row's start plus a share of the row. With 4 x 2 tiles g is
    // 0.5, so row 1 starts at 0.5; a fraction of 0.25 then gives 0.625, which is 5 tiles along the
    // 8.
    const bool singleRow = mode == 0 && animationType == 1;
    const float rowStart = std::floor(float(tilesY) * (float(rowIndex) * g)) * g;
    for (size_t i = 0; i < rows; ++i)
    {
        const uint32_t seed = seeds[i];
        // Each draw adds its own constant to the seed, so start, frame and row vary independently
        // yet stay the same for a particle on every call. With a start of 0.1, 3 cycles and a
        // curve value of 0.5, P is 1.6 and wraps to 0.6.
        const float P =
            startFrame.Evaluate(0.0f, XorShiftRandom::FirstFloat(seed + kParticleRandomUVStart)) +
            C * frameOverTime.Evaluate(age[i] * 0.01f, XorShiftRandom::FirstFloat(seed + kParticleRandomUVFrame));
        if (!singleRow)
            out[i] = Fraction(P);
        else if (!randomRow)
            out[i] = rowStart + g * Fraction(P);
        else
        {
            // The min keeps even a draw of 1 inside the last row. With 4 rows, a draw of 0.6 gives
            // floor(2.4), row 2.
            const float row = std::min(
                std::floor(float(tilesY) * XorShiftRandom::FirstFloat(seed + kParticleRandomUVRow)), float(tilesY - 1));
            out[i] = row * g + g * Fraction(P);
        }
    }
}

void UVModule::UpdateSpriteTable(ParticleSystemRenderer& renderer)
{
    static FastPropertyName s_MainTex;
    if (!s_MainTex.IsValid())
        s_MainTex.Init("_MainTex");
    Texture2D* firstTexture = nullptr;
    bool valid = false;
    if (enabled && mode == 1)
    {
        m_SpriteTable.clear();
        bool shared = true;
        float firstWidth = 0.0f;
        for (const ParticleSpriteData& d : sprites)
        {
            // Whatever does not resolve to a sprite takes no slot, so the later frames move up.
            const Sprite* sprite = dynamic_object_cast<Sprite>(PPtrToObject(d.sprite));
            if (!sprite)
                continue;
            const SpriteRenderData& rd = sprite->GetRenderData();
            Texture2D* texture = rd.GetTexture();
            const Rectf& r = rd.textureRect;
            const float W = texture ? float(texture->GetDataWidth()) : 0.0f;
            const float H = texture ? float(texture->GetDataHeight()) : 0.0f;
            // The first resolved sprite sets the texture the others are compared with and the
            // width they are scaled by.
            if (!valid)
            {
                valid = true;
                firstTexture = texture;
                firstWidth = r.width;
            }
            else if (texture != firstTexture)
                shared = false;
            ParticleSpriteRecord rec;
            if (W > 0.0f && H > 0.0f)
            {
                rec.u0 = r.x / W;
                rec.v0 = r.y / H;
                rec.u1 = (r.x + r.width) / W;
                rec.v1 = (r.y + r.height) / H;
            }
            rec.pivotX = 0.5f - sprite->GetPivot().x;
            rec.pivotY = 0.5f - sprite->GetPivot().y;
            // Both axes divide by the first frame's width, which keeps the aspect ratio: after a
            // first sprite of 64 x 32 (1 and 0.5), one of 128 x 64 gets 2 and 1.
            rec.scaleX = firstWidth > 0.0f ? r.width / firstWidth : 1.0f;
            rec.scaleY = firstWidth > 0.0f ? r.height / firstWidth : 1.0f;
            m_SpriteTable.push_back(rec);
        }
        // Frames of several textures cannot be drawn from one: every frame
        // shows the first sprite then.
        if (!shared)
            for (ParticleSpriteRecord& rec : m_SpriteTable)
                rec = m_SpriteTable[0];
        // Readers of the table find at least one record here. As valid is still false in this
        // case, control goes on to take the texture off below.
        if (m_SpriteTable.empty())
        {
            ParticleSpriteRecord none;
            none.scaleX = none.scaleY = 1.0f;
            m_SpriteTable.push_back(none);
        }
        if (valid)
        {
            if (ShaderPropertySheet* sheet = renderer.GetWritablePropertySheet())
            {
                sheet->SetTexture(s_MainTex, firstTexture ? firstTexture->GetTextureID() : TextureID(), kTexDim2D);
                sheet->ComputeHash();
                m_SetMainTexture = true;
            }
            return;
        }
    }
    // Reached when the module is disabled, in grid mode or without a usable sprite. The flag
    // limits the clearing to a block this module has written to, and to one time.
    if (m_SetMainTexture)
    {
        renderer.ClearPropertyBlock();
        // The block also carried the mask interaction switch, which stays.
        renderer.UpdateMaskInteractionProperty();
        m_SetMainTexture = false;
    }
}

// ---------------------------------------------------------------- bindings

void UVModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "UVModule.enabled", kParticlePropertyBool, i);
    AddCurve(t, this, "UVModule.frameOverTime", i);
    AddCurve(t, this, "UVModule.startFrame", i);
}

float UVModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    UVModule& m = ps.GetModules().uv;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    // Indices follow the registration order: 0 is the flag, then two per curve. Index 4 gives (4 -
    // 1) / 2 = 1, startFrame, and a remainder of 1, its second value.
    MinMaxCurve* curves[2] = {&m.frameOverTime, &m.startFrame};
    if (index >= 1 && index <= 4)
        return particle_bindings::GetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1);
    return 0.0f;
}

void UVModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 4)
        return;
    // Jobs are synced before the module is changed; an index out of range has already returned
    // without that wait.
    ps.SyncJobs(true);
    UVModule& m = ps.GetModules().uv;
    MinMaxCurve* curves[2] = {&m.frameOverTime, &m.startFrame};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
}
