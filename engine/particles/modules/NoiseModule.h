#pragma once
// Noise: a smooth turbulence field, the curl of three gradient-noise
// potentials, that pushes, turns and scales living particles. The field
// scrolls over time; its per-system offsets come from the system's seed, so
// a particle at the same place and age gets the same push on every run.
#include <cstddef>
#include <cstdint>

#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;

constexpr uint32_t kParticleRandomNoiseStrength = 0x3EDCBA94u;
constexpr uint32_t kParticleRandomNoisePosition = 0xB77CE39Au;
constexpr uint32_t kParticleRandomNoiseRotation = 0xA92BEDCBu;
constexpr uint32_t kParticleRandomNoiseSize = 0x38683AAFu;

// The partial derivatives of one noise sample along its first two coordinates.
struct NoiseDerivativePair
{
    float d1 = 0.0f, d2 = 0.0f;
};

// Gradient noise with analytic derivatives, already scaled by the frequency
// (chain rule) and the dimension's range factor.
NoiseDerivativePair NoiseDerivatives1D(float p, float f);
NoiseDerivativePair NoiseDerivatives2D(float p1, float p2, float f);
NoiseDerivativePair NoiseDerivatives3D(float p1, float p2, float p3, float f);
// The weighted mean of `layers` layers; point has `dimension` coordinates.
NoiseDerivativePair FractalNoiseDerivatives(int dimension, const float point[3], float f, int layers, float octaveScale,
                                            float octaveMultiplier);
// The cell index (0..255) and fraction of p x f.
void NoiseCell(float p, float f, int32_t& cell, float& fraction);

class NoiseModule : public ParticleSystemModule
{
public:
    NoiseModule() { Reset(); }
    void Reset();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void ResetScrollOffset() { scrollOffset = 0.0f; }

    // Rows [first, end) in whole groups of four; lane k of each group steps
    // by dt[k]. The main pass advances the scroll first; a batch of new
    // particles only reads it.
    void Update(const ParticleSystemSettings& settings, float systemTime, ParticleStorage& particles, size_t first,
                size_t end, const float dt[4], bool mainPass);
    // The size pass: currentSize from currentSize (written) or size, scaled by the last sample.
    void UpdateSize(ParticleStorage& particles, bool written, size_t first, size_t end) const;

    // The field vector of one particle at (x, y, z) with the call's offsets.
    void NoiseVector(const float position[3], const float offsets[3], float t, uint32_t seed, float out[3]) const;
    // The three field offsets of a system seed: 100 x its first three draws.
    static void FieldOffsets(uint32_t systemSeed, float out[3]);

    struct JobRange
    {
        size_t first, end;
    };
    static constexpr int kMaxJobParticles = 500;
    // The ranges of n particles from first: at most 500 each, starts on groups of four.
    static int SplitJobs(size_t first, size_t end, JobRange* out, int capacity);
    static int JobCount(size_t n) { return int((n + kMaxJobParticles - 1) / kMaxJobParticles); }

    // One job's work: the particles of [first, end).
    struct Job
    {
        const NoiseModule* module;
        ParticleStorage* particles;
        size_t first, end;
        float offsets[3];
        float dt[4];
    };
    static void UpdateRange(void* job);

    MinMaxCurve strength{kMinMaxCurveConstant, 1.0f};
    MinMaxCurve strengthY{kMinMaxCurveConstant, 1.0f};
    MinMaxCurve strengthZ{kMinMaxCurveConstant, 1.0f};
    bool separateAxes = false;
    float frequency = 0.5f;
    bool damping = true;
    int32_t octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int32_t quality = 2;
    MinMaxCurve scrollSpeed{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve remap{kMinMaxCurveCurve, 1.0f};
    MinMaxCurve remapY{kMinMaxCurveCurve, 1.0f};
    MinMaxCurve remapZ{kMinMaxCurveCurve, 1.0f};
    bool remapEnabled = false;
    MinMaxCurve positionAmount{kMinMaxCurveConstant, 1.0f};
    MinMaxCurve rotationAmount{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve sizeAmount{kMinMaxCurveConstant, 0.0f};
    // How far the field has scrolled; run-time only, never stored.
    float scrollOffset = 0.0f;
};

class NoiseModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kPropertyCount = 25;
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};
