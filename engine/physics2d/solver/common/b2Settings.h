#pragma once
// Solver foundations: numeric types, fixed constants, the run-time tuning
// values the project's settings write, the allocation hooks every solver block
// goes through, the stopwatch of the step profile and the dump log.
// The solver includes nothing of the engine so that it can be tested and
// measured on its own; the engine installs its memory manager through
// b2SetAllocator.

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef float float32;
typedef double float64;

#define b2_maxFloat 3.402823466e+38F
#define b2_epsilon 1.192092896e-07F
#define b2_pi 3.14159265359f

// Fixed collision constants.
#define b2_maxManifoldPoints 2
#define b2_maxPolygonVertices 8
#define b2_aabbExtension 0.1f
#define b2_aabbMultiplier 2.0f
#define b2_linearSlop 0.005f
#define b2_angularSlop (2.0f / 180.0f * b2_pi)
#define b2_maxSubSteps 8
#define b2_maxTOIContacts 32
#define b2_maxConditionNumber 1000.0f

// Run-time tuning values, written from the project's 2D physics settings.
extern float32 b2_polygonRadius;
extern float32 b2_velocityThreshold;
extern float32 b2_maxLinearCorrection;
extern float32 b2_maxAngularCorrection;
extern float32 b2_maxTranslation;
extern float32 b2_maxTranslationSquared;
extern float32 b2_maxRotation;
extern float32 b2_maxRotationSquared;
extern float32 b2_baumgarte;
extern float32 b2_toiBaumgarte;
extern float32 b2_timeToSleep;
extern float32 b2_linearSleepTolerance;
extern float32 b2_angularSleepTolerance;

// Puts every tuning value back to its initial value.
void b2ResetTuningValues();

// Allocation: every solver block comes from here.
typedef void* (*b2AllocFunction)(int32 size);
typedef void (*b2FreeFunction)(void* block);
// Installs the allocator pair (null restores the process heap).
void b2SetAllocator(b2AllocFunction alloc, b2FreeFunction free);
void* b2Alloc(int32 size);
void b2Free(void* block);

// Dump output of the joints: standard output.
void b2Log(const char* format, ...);

// Wall-clock stopwatch for the step profile.
class b2Timer
{
public:
    b2Timer();
    void Reset();
    float32 GetMilliseconds() const;

private:
    unsigned long m_startSec;
    unsigned long m_startUsec;
};
