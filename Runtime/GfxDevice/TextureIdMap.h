#pragma once
// The engine-wide map from texture ids to the back-end's native texture
// records, guarded by one reader-writer lock: texture ids are registered by
// the device's thread and looked up from loading threads too.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace TextureIdMap
{
void Initialize();
void Uninitialize();
void UpdateTexture(TextureID id, uintptr_t nativeTexture);
// Whether the id was registered; the id is gone afterwards.
bool Remove(TextureID id);
// 0 when the id is not registered.
uintptr_t QueryNativeTexture(TextureID id);
} // namespace TextureIdMap
