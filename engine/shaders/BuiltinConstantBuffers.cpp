/*
 * Defines one global name object per device-filled constant buffer; C++ constructs the globals of
 * a translation unit from top to bottom, so the order of the definitions is the order of the
 * requests.
 */
#include "engine/shaders/BuiltinConstantBuffers.h"

// Order matters: the registry resolves deferred names in request order.
FastPropertyName kSLPropStereoGlobals("OrvexStereoGlobals");
FastPropertyName kSLPropStereoGlobalsLeftRight("OrvexStereoGlobals_LeftRight");
FastPropertyName kSLPropStereoEyeIndex("OrvexStereoEyeIndex");
FastPropertyName kSLPropEyeIndexLeft("OrvexEyeIndex_Left");
FastPropertyName kSLPropEyeIndexRight("OrvexEyeIndex_Right");
FastPropertyName kSLPropStereoEyeIndices("OrvexStereoEyeIndices");
FastPropertyName kSLPropStereoEyeIndicesLeftRight("OrvexStereoEyeIndices_LeftRight");
FastPropertyName kSLPropDrawCallInfo("OrvexDrawCallInfo");
