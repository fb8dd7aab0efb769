#pragma once
// The interface through which code outside the text module reaches cached text
// layouts, cursor positions and character measurements. The module publishes
// it at start-up (SetTextRenderingInterface); GetTextRenderingInterface answers
// null while the module is absent.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"

class Object;

namespace TextRendering
{
class TextMeshGenerator;

// The settings that, with the text and the font, pick one cached layout.
struct TextMeshGeneratorRequest
{
    const char16_t* text = nullptr;
    size_t length = 0;
    Object* font = nullptr; // a Font; null means the builtin font
    int32_t anchor = 0;     // 0..8; 9 matches any
    int32_t alignment = 0;  // 0 left, 1 centre, 2 right, 3 the anchor's column
    bool richText = false;
    bool pixelSnapping = false;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t style = 0;
    float width = 0.f; // 0 or less: no wrapping
    float tabSize = 4.f;
    float lineSpacing = 1.f;
    float scale = 1.f;
};

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    virtual TextMeshGenerator& GetTextMeshGenerator(const TextMeshGeneratorRequest& request) = 0;
    virtual Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect,
                                             const Vector2f& point) = 0;
    virtual void ClearAllGenerators() = 0;
    virtual int32_t GetCharacterIndexAtWidth(Object* font, const char16_t* text, size_t length, int32_t size,
                                             int32_t style, float width) = 0;
};
} // namespace TextRendering
