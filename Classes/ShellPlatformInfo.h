#pragma once
// The rules behind the shell's device answers, apart from the caches that
// keep one answer per process, so each rule can be checked on its own.
#include <cstdint>
#include <string>

// Device generation of a hardware model string; 0 when unknown.
uint32_t DeviceGenerationForModel(const std::string& model);
// Screen dots per inch of a generation; 0 when unknown.
float ScreenDPIForGeneration(uint32_t generation);
// Generations whose displays may use the wide colour gamut (from 10.0 on).
bool IsDeviceGenerationFlaggedFor(uint32_t generation, bool systemVersion10OrNewer);
// The four CJK fallback font names in the order the language prefers
// (null or empty: the default order). Static storage.
const char* const* FallbackFontOrderForLanguage(const char* language);
