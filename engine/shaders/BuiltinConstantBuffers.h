#pragma once
// Constant buffers the graphics device fills itself (stereo globals, eye
// indices, per-draw information), known by the property-name ids of their
// names. Registered during static initialisation; the ids become valid when
// the property-name registry starts.
#include "Runtime/GfxDevice/FastPropertyName.h"

extern FastPropertyName kSLPropStereoGlobals;
extern FastPropertyName kSLPropStereoGlobalsLeftRight;
extern FastPropertyName kSLPropStereoEyeIndex;
extern FastPropertyName kSLPropEyeIndexLeft;
extern FastPropertyName kSLPropEyeIndexRight;
extern FastPropertyName kSLPropStereoEyeIndices;
extern FastPropertyName kSLPropStereoEyeIndicesLeftRight;
extern FastPropertyName kSLPropDrawCallInfo;

// Stored sizes of the buffers, in bytes.
constexpr int32_t kStereoGlobalsSize = 1088;
constexpr int32_t kStereoEyeIndexSize = 16;
constexpr int32_t kStereoEyeIndicesSize = 32;
constexpr int32_t kDrawCallInfoSize = 16;
