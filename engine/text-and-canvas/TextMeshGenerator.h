#pragma once
// A cached layout of one text with one set of settings: a hidden mesh, the
// text bounds and the pen position of every character. 3D text meshes and the
// immediate-mode GUI ask the cache for one each time they draw, so that a text
// that does not change is laid out once and dropped when nobody has asked for
// it for a few frames.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/text-and-canvas/ITextRendering.h"

class Mesh;
struct StaticVertexFormat;

namespace TextRendering
{
class FontImpl;

class TextMeshGenerator
{
public:
    // Keeps a copy of the request's text; an anchor of 9 is stored as 0.
    TextMeshGenerator(const TextMeshGeneratorRequest& request, InstanceID font);
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Same font and settings (an anchor of 9 in the request matches any).
    bool Matches(const TextMeshGeneratorRequest& request, InstanceID font) const;
    // Lays the text out with the font (none: an empty layout) into the mesh.
    void Generate(FontImpl* font);

    Mesh* GetMesh() const { return m_Mesh; }
    InstanceID GetFont() const { return m_Font; }
    const Rectf& GetBounds() const { return m_Bounds; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    size_t GetTextLength() const { return m_Text.size(); }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    int32_t GetSize() const { return m_Size; }
    bool GetPixelSnapping() const { return m_PixelSnapping; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
    void SetLastUsedFrame(int32_t frame) { m_LastUsedFrame = frame; }

    // Where the text's anchor falls in a rectangle (x, y, width, height).
    Vector2f GetAnchorPoint(const Rectf& rect) const;
    // The pen position of a character (clamped into the text) plus the anchor point.
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    // The character whose cell holds the point; lines are lineHeight tall.
    int32_t GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point, float lineHeight) const;

private:
    Mesh* m_Mesh = nullptr;
    InstanceID m_Font = 0;
    Rectf m_Bounds;
    bool m_PixelSnapping = false;
    float m_Width = 0.f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.f;
    float m_TabSize = 4.f;
    bool m_RichText = false;
    int32_t m_Size = 0;
    float m_Scale = 1.f;
    int32_t m_Style = 0;
    ColorRGBA32 m_Color;
    int32_t m_Anchor = 0;
    dynamic_array<char16_t> m_Text = dynamic_array<char16_t>(kMemTextRendering);
    dynamic_array<Vector2f> m_CursorPositions = dynamic_array<Vector2f>(kMemTextRendering);
    int32_t m_LastUsedFrame = 0;
};

// The process-wide list of generators, searched front to back.
class TextMeshGeneratorCache
{
public:
    ~TextMeshGeneratorCache() { Clear(); }
    // The generator for a request whose font (resolved, or the builtin one) is
    // fontID with its working record fontImpl (null: no font). Stamps the
    // current frame on it.
    TextMeshGenerator& Get(const TextMeshGeneratorRequest& request, InstanceID fontID, FontImpl* fontImpl);
    // Destroys every generator unused for more than 5 frames before frame.
    void Prune(int32_t frame);
    void Clear();
    size_t GetCount() const { return m_Generators.size(); }

private:
    dynamic_array<TextMeshGenerator*> m_Generators = dynamic_array<TextMeshGenerator*>(kMemTextRendering);
};

// Created on first use; DestroyTextMeshGeneratorCache empties and frees it.
TextMeshGeneratorCache& GetTextMeshGeneratorCache();
void DestroyTextMeshGeneratorCache();

// Position, colour and first texture coordinate: the layout text meshes draw with.
StaticVertexFormat& GetTextVertexFormat();
} // namespace TextRendering
