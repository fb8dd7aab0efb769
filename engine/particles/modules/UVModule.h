#pragma once
// Texture sheet animation: which part of the texture each particle shows. In
// grid mode the texture is tilesX x tilesY equal tiles; in sprite mode the
// frames are sprites sharing one texture. Per particle the module gives one
// sheet value in [0, 1), the place of its current frame along the whole
// sheet, which the particle quads turn into texture coordinates.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
class ParticleSystemRenderer;

constexpr uint32_t kParticleRandomUVStart = 0x56B3DBB0u;
constexpr uint32_t kParticleRandomUVFrame = 0x13740583u;
constexpr uint32_t kParticleRandomUVRow = 0xAF502044u;

// One frame of sprite mode: a reference expected to name a sprite.
struct ParticleSpriteData
{
    int32_t sprite = 0; // instance id, 0 for none
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// What the quads read of one sprite frame: its texture rectangle (0..1), the
// offset of its pivot from the centre, and its size against the first frame.
struct ParticleSpriteRecord
{
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float pivotX = 0, pivotY = 0;
    float scaleX = 1, scaleY = 1;
};

class UVModule : public ParticleSystemModule
{
public:
    UVModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Whether the quads need a frame per particle.
    bool WantsFrames() const { return enabled && (mode == 1 || tilesX > 1 || tilesY > 1); }
    // The frames along the sheet that the quads step through: the tiles, or
    // the sprites in sprite mode.
    float FrameCount() const;
    // One sheet value per particle into out (sized for the rows).
    void ComputeSheetValues(const ParticleStorage& particles, dynamic_array<float>& out) const;
    // Sprite mode: rebuilds the record table from the sprites and puts their
    // texture on the renderer as "_MainTex"; otherwise takes that off again.
    void UpdateSpriteTable(ParticleSystemRenderer& renderer);
    const dynamic_array<ParticleSpriteRecord>& GetSpriteTable() const { return m_SpriteTable; }

    int32_t mode = 0; // 0 grid, 1 sprites
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0; // 0 whole sheet, 1 single row
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    bool randomRow = true;
    dynamic_array<ParticleSpriteData> sprites = dynamic_array<ParticleSpriteData>(kMemParticles);

private:
    dynamic_array<ParticleSpriteRecord> m_SpriteTable = dynamic_array<ParticleSpriteRecord>(kMemParticles);
    bool m_SetMainTexture = false;
};

class UVModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
