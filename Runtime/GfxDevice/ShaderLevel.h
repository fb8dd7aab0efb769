#pragma once
// The shader level that scripts and reports see (20 to 50), derived from the
// capability bits a device sets in its capability record.
#include <cstdint>

int32_t GetShaderLevelForCaps(uint32_t shaderCaps);
