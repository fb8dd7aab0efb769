#pragma once
// The local wind simulation a swaying plant's wind data owns: the wind it is
// told (direction and strength) is reached through timed transitions, random
// gusts add to the strength, and each advance rewrites the fifteen shader
// vectors of the wind property set from the effective strength through the
// data's response curves. The wind manager feeds its users each frame.
#include <cstdint>

#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

// Response curves: ten phase speeds, then the outputs read at the effective strength.
enum LocalWindCurve : int32_t
{
    kWindCurvePhaseGlobal = 0,
    kWindCurvePhaseBranch1,
    kWindCurvePhaseBranch2,
    kWindCurvePhaseBranchTwitch,
    kWindCurvePhaseLeaf1Ripple,
    kWindCurvePhaseLeaf1Tumble,
    kWindCurvePhaseLeaf1Twitch,
    kWindCurvePhaseLeaf2Ripple,
    kWindCurvePhaseLeaf2Tumble,
    kWindCurvePhaseFrondRipple,
    kWindCurveGlobalDistance,
    kWindCurveBranchDistance,
    kWindCurveBranchTwitch,
    kWindCurveBranchWhip,
    kWindCurveTurbulence,
    kWindCurveLeafRipple,
    kWindCurveLeafTumble,
    kWindCurveLeafTwitch,
    kWindCurveFrondRipple,
    kWindCurveCount,
};
constexpr int32_t kWindCurveSamples = 10;
constexpr int32_t kWindPhaseCount = 10;
constexpr int32_t kWindOutputCount = 15; // "_ST_WindVector" through "_ST_WindFrondRipple"

// What the owning data sets.
class FixedSizePool;

struct LocalWindParams
{
    float strengthResponse = 5.0f;  // seconds a whole change of strength takes
    float directionResponse = 2.5f; // seconds a reversal of direction takes
    bool gusts = false;
    float gustFrequency = 0.0f; // chance per second, in hundredths
    float gustStrengthMin = 0.5f;
    float gustStrengthMax = 1.0f;
    float gustDurationMin = 1.0f;
    float gustDurationMax = 4.0f;
    float gustRiseScalar = 1.0f;
    float gustFallScalar = 1.0f;
    float swayRate = 1.0f;
    Vector3f anchorBase{0, 0, 0};
    float anchorLift = 0.0f;
    float anchorDistance = 1.0f;
    float scale = 1.0f;
    float globalHeight = 1.0f;
    float globalHeightExponent = 1.0f;
    float leafRippleScale = 1.0f;
    float frondRippleTile = 1.0f;
    float curves[kWindCurveCount][kWindCurveSamples] = {};
};

class LocalWind
{
public:
    LocalWindParams params;

    // Starts a transition to a new direction and one to a new strength, each
    // from where the wind is now.
    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    // Moves the wind on to time `time` (seconds) and rewrites the outputs; a
    // disabled wind only resets them.
    void Advance(bool enabled, float time);

    // A curve's value at strength a: samples 0 to 9 over 0 to 1, linear between.
    float CurveAt(int32_t curve, float a) const;

    const Vector4f& GetOutput(int32_t index) const { return m_Outputs[index]; }
    const Vector3f& GetDirection() const { return m_Direction; }
    float GetStrength() const { return m_Strength; }
    float GetGust() const { return m_Gust; }
    float GetEffectiveStrength() const { return m_Effective; }
    const Vector3f& GetTargetDirection() const { return m_TargetDirection; }
    float GetTargetStrength() const { return m_TargetStrength; }
    float GetLastTime() const { return m_LastTime; }
    void SetLastTime(float time) { m_LastTime = time; }
    float GetDirectionTransitionEnd() const { return m_DirectionStart + m_DirectionLength; }
    float GetStrengthTransitionEnd() const { return m_StrengthStart + m_StrengthLength; }
    float GetPhase(int32_t i) const { return m_Phases[i]; }

private:
    void UpdateGust(float elapsed);
    void WriteOutputs();
    void ResetOutputs();

    Vector3f m_Direction{1, 0, 0};
    Vector3f m_TargetDirection{1, 0, 0};
    Vector3f m_DirectionFrom{1, 0, 0};
    Vector3f m_DirectionHalfway{1, 0, 0};
    float m_DirectionStart = 0.0f;
    float m_DirectionLength = 0.0f;
    float m_Strength = 0.0f;
    float m_TargetStrength = 0.0f;
    float m_StrengthFrom = 0.0f;
    float m_StrengthStart = 0.0f;
    float m_StrengthLength = 0.0f;
    float m_LastTime = -1.0f;
    // Gusts: the value, where it started, where it goes, and when it rises, holds and falls.
    float m_Gust = 0.0f;
    float m_GustFrom = 0.0f;
    float m_GustTarget = 0.0f;
    float m_GustStart = 0.0f;
    float m_GustRiseEnd = -1.0f;
    float m_GustHoldEnd = -1.0f;
    float m_GustFallEnd = -1.0f;
    float m_Effective = 0.0f;
    float m_Sway[2] = {0, 0};
    float m_Phases[kWindPhaseCount] = {};
    float m_AnchorLength = 0.0f;
    Vector4f m_Outputs[kWindOutputCount] = {};
};

// The shader property each output is written to, in output order
// ("_ST_WindVector" to "_ST_WindFrondRipple").
const char* GetWindOutputPropertyName(int32_t index);

// The wind module's random numbers: one xorshift128 generator from a fixed
// state; uniform draws in [0, 1) from an output's 23 low bits.
float LocalWindRandom();
void ResetLocalWindRandom();

// Wind simulations are made in a pool of their own ("SpeedTreeLocalWind",
// label "Terrain"), made with the first and freed at shut-down: a new one
// starts from the defaults.
LocalWind* NewLocalWind();
void DeleteLocalWind(LocalWind* wind);
// The pool, for its statistics; null before the first simulation.
FixedSizePool* GetLocalWindPool();
