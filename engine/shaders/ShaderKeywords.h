#pragma once
// Shader keywords: names that select shader variants ("FOG_LINEAR",
// "SHADOWS_SCREEN"), interned into indices 0..255 for the run, and the
// 256-bit sets that materials, the pass context and compiled variants hold.
// Stored data keeps names, never indices: an index is valid for one run only.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

constexpr int32_t kMaxShaderKeywords = 256;
// The builtin keywords hold fixed indices 0..31 (light and shadow code sets
// their bits directly).
constexpr int32_t kBuiltinShaderKeywordCount = 32;

// Index of the keyword, registered when new; 255 when all 256 are taken.
int32_t GetOrCreateShaderKeyword(const char* name);
// The name registered with that index, or "".
const char* GetShaderKeywordName(int32_t index);
int32_t GetShaderKeywordCount();

void InitShaderKeywords(void* userData = nullptr);
void CleanupShaderKeywords(void* userData = nullptr);

class ShaderKeywordSet
{
public:
    void Enable(int32_t index)
    {
        if (uint32_t(index) < uint32_t(kMaxShaderKeywords))
            m_Bits[index >> 6] |= uint64_t(1) << (index & 63);
    }
    void Disable(int32_t index)
    {
        if (uint32_t(index) < uint32_t(kMaxShaderKeywords))
            m_Bits[index >> 6] &= ~(uint64_t(1) << (index & 63));
    }
    bool IsEnabled(int32_t index) const
    {
        return uint32_t(index) < uint32_t(kMaxShaderKeywords) && ((m_Bits[index >> 6] >> (index & 63)) & 1) != 0;
    }
    void Clear() { m_Bits[0] = m_Bits[1] = m_Bits[2] = m_Bits[3] = 0; }
    bool IsEmpty() const { return (m_Bits[0] | m_Bits[1] | m_Bits[2] | m_Bits[3]) == 0; }
    void Union(const ShaderKeywordSet& other)
    {
        for (int w = 0; w < 4; ++w)
            m_Bits[w] |= other.m_Bits[w];
    }
    bool operator==(const ShaderKeywordSet&) const = default;
    int32_t Count() const;
    uint64_t GetWord(int w) const { return m_Bits[w & 3]; }
    void SetWord(int w, uint64_t bits) { m_Bits[w & 3] = bits; }

    // Clears the set, then enables every non-empty space-separated name.
    static void FromString(const char* text, ShaderKeywordSet& set);
    // The enabled keywords' names, sorted ascending by bytes.
    static dynamic_array<CoreString> GetNames(const ShaderKeywordSet& set);
    // GetNames joined with single spaces.
    static CoreString ToString(const ShaderKeywordSet& set);

private:
    uint64_t m_Bits[4] = {};
};
