/*
 * Lays out text into meshes and keeps the results in a cache, so that equal requests share one
 * layout. TextMeshGeneratorCache::Get compares a request with each stored generator and, when none
 * matches, creates one and runs Generate, which fills the mesh, the bounds and the cursor
 * positions. The anchor and cursor queries read those results, so they are meaningful only after
 * Generate. The cache owns its generators, and each generator owns its mesh; Prune and Clear
 * destroy them, after which references returned by Get are invalid.
 */
#include "engine/text-and-canvas/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/Object.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/TextGenerator.h"

namespace TextRendering
{
namespace
{
// Position, colour and the first UV set are the parts of UIVertex that Generate copies into the
// mesh; normals, tangents and the other UV sets are dropped.
constexpr uint32_t kTextChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// This equals 4 * (16382 + 1): four vertices for each of the kMaxLaidOutCharacters and one more
// quad for the end position. It also keeps every vertex within reach of a 16-bit index.
constexpr uint32_t kMaxTextVertices = 65532;
constexpr size_t kMaxLaidOutCharacters = 16382;
constexpr int32_t kGeneratorLifetimeFrames = 5;
// A request with this anchor accepts a generator with any anchor; a generator created for such a
// request stores 0.
constexpr int32_t kAnyAnchor = 9;

struct TextVertexFormatRegistration
{
    StaticVertexFormat format;
    TextVertexFormatRegistration() { RegisterStaticVertexFormat(format, kTextChannels); }
};
TextVertexFormatRegistration& TextFormatRecord()
{
    // Being local to the function, the record is built on the first call, so another static
    // initialiser may ask for the format early and it is still registered just once.
    static TextVertexFormatRegistration s_Record;
    return s_Record;
}
// Registered at static initialisation so the format exists once graphics start.
[[maybe_unused]] const TextVertexFormatRegistration& s_EarlyRegistration = TextFormatRecord();

// Halves go up for negative values too: 2.5 becomes 3 and -2.5 becomes -2, whereas std::round
// would give -3.
float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
}

TextMeshGeneratorCache* s_Cache = nullptr;
} // namespace

StaticVertexFormat& GetTextVertexFormat()
{
    return TextFormatRecord().format;
}

// The text is copied into m_Text, so the caller's buffer has to live only for the duration of the
// call.
TextMeshGenerator::TextMeshGenerator(const TextMeshGeneratorRequest& r, InstanceID font)
    : m_Font(font), m_PixelSnapping(r.pixelSnapping), m_Width(r.width), m_Alignment(r.alignment),
      m_LineSpacing(r.lineSpacing), m_TabSize(r.tabSize), m_RichText(r.richText), m_Size(r.size), m_Scale(r.scale),
      m_Style(r.style), m_Color(r.color), m_Anchor(r.anchor == kAnyAnchor ? 0 : r.anchor)
{
    if (r.text != nullptr && r.length > 0)
        m_Text.assign(r.text, r.text + r.length);
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (m_Mesh != nullptr)
        Object::DestroyObject(m_Mesh);
}

// Every setting that Generate uses must be compared here, or a request could be served a layout
// made with other values. Colour counts as well, since it is written into the vertices.
bool TextMeshGenerator::Matches(const TextMeshGeneratorRequest& r, InstanceID font) const
{
    // Cheap fields first; the text is compared last but one.
    if (m_Font != font || (r.anchor != kAnyAnchor && r.anchor != m_Anchor) || m_Alignment != r.alignment ||
        m_Width != r.width || m_TabSize != r.tabSize || m_LineSpacing != r.lineSpacing || m_Text.size() != r.length ||
        m_Size != r.size || m_Scale != r.scale || m_Style != r.style)
        return false;
    // The sizes are known to be equal by now, so std::equal does not read past the end of r.text.
    if (r.length > 0 && !std::equal(m_Text.begin(), m_Text.end(), r.text))
        return false;
    return m_RichText == r.richText && m_PixelSnapping == r.pixelSnapping && m_Color == r.color;
}

void TextMeshGenerator::Generate(FontImpl* font)
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateObjectFromCode<Mesh>(kMemTextRendering);
        if (m_Mesh != nullptr)
            m_Mesh->SetHideFlags(kHideAndDontSave);
    }
    else
        m_Mesh->Clear(false);

    const size_t length = m_Text.size();
    if (font == nullptr)
    {
        // Nothing to lay out with: every cursor sits at the origin.
        m_Bounds = Rectf();
        m_CursorPositions.clear();
        // There is one position before each character and one after the last. The array is cleared
        // first so that old entries are reset too, not just newly added ones.
        m_CursorPositions.resize_initialized(length + 1, Vector2f(0.f, 0.f));
        return;
    }

    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    // TextLayout writes into this array and needs four vertices per character plus four for the
    // end: 16 for a text of three characters.
    vertices.resize_initialized(4 * length + 4, UIVertex());
    TextLayoutSettings s;
    s.text = m_Text.data();
    s.length = length;
    s.font = font;
    s.color = m_Color;
    s.pixelSize = m_Size;
    s.extentsWidth = m_Width;
    s.extentsHeight = FLT_MAX;
    s.richText = m_RichText;
    s.style = m_Style;
    s.scaleFactor = 1.f;
    s.lineSpacing = m_LineSpacing;
    s.unitScale = m_Scale;
    s.bestFitRatio = 1.f;
    s.alignment = m_Alignment;
    // The fraction is cut off, so tab sizes 4.0 and 4.7 lay out alike, though Matches treats them
    // as different requests.
    s.tabSize = int32_t(m_TabSize);
    s.pixelSnapping = m_PixelSnapping;
    s.generateOutOfBounds = false;
    s.alignByGeometry = false;
    TextLayout layout(s, vertices);
    // Prepare has to run before Layout, and the bounds, positions, vertices and indices are read
    // after both.
    layout.Prepare();
    layout.Layout();
    m_Bounds = layout.Bounds();

    const dynamic_array<Vector2f>& positions = layout.GetPositions();
    m_CursorPositions.assign(positions.begin(),
                             positions.begin() + std::min(positions.size(), layout.GetCharacterCount()));

    // Bounds and cursor positions are already stored, so anchor and cursor queries work even if no
    // mesh could be created.
    if (m_Mesh == nullptr)
        return;
    const uint32_t count = uint32_t(std::min<size_t>(layout.GetVertexCount(), kMaxTextVertices));
    dynamic_array<Vector3f> points(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    points.resize_uninitialized(count);
    colors.resize_uninitialized(count);
    uvs.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        points[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[i] = vertices[i].uv0;
    }
    m_Mesh->ResizeVertices(count, kTextChannels);
    // With no vertices, uvs[0] would be out of range.
    if (count > 0)
    {
        m_Mesh->SetVertices(points.data(), count);
        m_Mesh->SetColors32(colors.data(), count);
        m_Mesh->SetUv(0, &uvs[0].x, 2, count);
    }
    // Each material gets its own submesh, in the same order as the layout's index lists, and there
    // is always at least one.
    const int32_t materials = std::max(1, layout.GetMaterialCount());
    m_Mesh->SetSubMeshCount(uint32_t(materials), false);
    for (int32_t m = 0; m < materials; ++m)
    {
        const dynamic_array<uint16_t>& indices = layout.GetIndices(m);
        m_Mesh->SetIndexData(indices.data(), uint32_t(indices.size()), uint32_t(m), kPrimitiveTriangles,
                             kMeshIndices16Bit | kMeshKeepSubMeshBounds);
    }
    // AABB takes a centre and half sizes: bounds at (0, 0) measuring 100 by 20 give centre (50,
    // 10, 0) and half sizes (50, 10, 0).
    m_Mesh->SetBounds(AABB(Vector3f(m_Bounds.x + m_Bounds.width / 2.f, m_Bounds.y + m_Bounds.height / 2.f, 0.f),
                           Vector3f(m_Bounds.width / 2.f, m_Bounds.height / 2.f, 0.f)));
}

// The anchor splits into row = anchor / 3 and column = anchor % 3. The text height is taken off in
// y, but the text width plays no part in x. For rect (10, 20, 200, 100), a text height of 30 and
// anchor 5, row 1 and column 2 give x = 210 and y = (40 + 100 - 30) / 2 = 55.
Vector2f TextMeshGenerator::GetAnchorPoint(const Rectf& rect) const
{
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.f, 0.f);
    const float h = m_Bounds.height;
    const int32_t row = m_Anchor / 3;
    const int32_t column = m_Anchor % 3;
    float x = rect.x;
    if (column == 1)
        x = rect.x + rect.width / 2.f;
    else if (column == 2)
        x = rect.x + rect.width;
    float y = rect.y;
    if (row == 1)
        y = (2.f * rect.y + rect.height - h) / 2.f;
    else if (row == 2)
        y = rect.y + rect.height - h;
    if (m_PixelSnapping)
    {
        x = RoundHalfUp(x);
        y = RoundHalfUp(y);
    }
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    if (m_CursorPositions.empty())
        return GetAnchorPoint(rect);
    size_t i = index < 0 ? 0 : size_t(index);
    // An index equal to the text length is valid and gives the position after the last character;
    // larger ones are clamped to the last position stored.
    i = std::min(i, std::min(m_Text.size(), kMaxLaidOutCharacters));
    i = std::min(i, m_CursorPositions.size() - 1);
    const Vector2f anchor = GetAnchorPoint(rect);
    return Vector2f(m_CursorPositions[i].x + anchor.x, m_CursorPositions[i].y + anchor.y);
}

// Returns the cursor index nearest to a point by binary search. A position covers the heights from
// its y to y + lineHeight and, sideways, reaches halfway to its neighbours on the same line. With
// x positions 0, 10 and 20 on one line, the point x = 12 falls between 5 and 15 and gives index 1.
int32_t TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point, float lineHeight) const
{
    const Vector2f anchor = GetAnchorPoint(rect);
    const float px = point.x - anchor.x;
    const float py = point.y - anchor.y;
    const dynamic_array<Vector2f>& p = m_CursorPositions;
    int32_t lo = 0;
    int32_t hi = int32_t(p.size()) - 1;
    int32_t settled = 0;
    // Positions run line by line, then left to right: a search over both keys.
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        settled = mid;
        const Vector2f& c = p[size_t(mid)];
        if (py < c.y)
        {
            hi = mid - 1;
            continue;
        }
        if (py > c.y + lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        // The first and last positions of a line have no neighbour on one side, so they reach
        // 10000 units outwards and catch points beside the line.
        const float left = mid > 0 && p[size_t(mid) - 1].y == c.y ? (p[size_t(mid) - 1].x + c.x) / 2.f : c.x - 10000.f;
        const float right = size_t(mid) + 1 < p.size() && p[size_t(mid) + 1].y == c.y
                                ? (c.x + p[size_t(mid) + 1].x) / 2.f
                                : c.x + 10000.f;
        if (px < left)
            hi = mid - 1;
        else if (px > right)
            lo = mid + 1;
        else
            return mid;
    }
    // When no position covers the point, for instance above or below the text, the last one probed
    // is returned; an empty list gives 0.
    return std::max(settled, 0);
}

TextMeshGenerator& TextMeshGeneratorCache::Get(const TextMeshGeneratorRequest& request, InstanceID fontID,
                                               FontImpl* fontImpl)
{
    const int32_t frame = FontImpl::CurrentFrame();
    for (TextMeshGenerator* generator : m_Generators)
        if (generator->Matches(request, fontID))
        {
            // Refreshing the frame on each hit keeps a generator that is still in use from being
            // pruned.
            generator->SetLastUsedFrame(frame);
            return *generator;
        }
    TextMeshGenerator* generator = NewWithLabelImpl<TextMeshGenerator>(kMemTextRendering, alignof(TextMeshGenerator),
                                                                       __FILE__, __LINE__, request, fontID);
    generator->Generate(fontImpl);
    generator->SetLastUsedFrame(FontImpl::CurrentFrame());
    m_Generators.push_back(generator);
    return *generator;
}

namespace
{
void DestroyGenerator(TextMeshGenerator* generator)
{
    // The label must be the one the generator was allocated with in Get.
    DeleteWithLabel(generator, kMemTextRendering);
}
} // namespace

void TextMeshGeneratorCache::Prune(int32_t frame)
{
    // Walking backwards lets erase shift only entries that were already checked. A generator last
    // used in frame 10 survives frame 15, where the difference is 5, and is destroyed in frame 16.
    for (size_t i = m_Generators.size(); i-- > 0;)
        if (frame - m_Generators[i]->GetLastUsedFrame() > kGeneratorLifetimeFrames)
        {
            DestroyGenerator(m_Generators[i]);
            m_Generators.erase(m_Generators.begin() + i);
        }
}

void TextMeshGeneratorCache::Clear()
{
    // Detach first: destroying a mesh may reach code that asks the cache again.
    dynamic_array<TextMeshGenerator*> generators(kMemTextRendering);
    generators.swap(m_Generators);
    for (size_t i = generators.size(); i-- > 0;)
        DestroyGenerator(generators[i]);
}

TextMeshGeneratorCache& GetTextMeshGeneratorCache()
{
    if (s_Cache == nullptr)
    {
        s_Cache = NewWithLabelImpl<TextMeshGeneratorCache>(kMemTextRendering, alignof(TextMeshGeneratorCache), __FILE__,
                                                           __LINE__);
    }
    return *s_Cache;
}

void DestroyTextMeshGeneratorCache()
{
    if (s_Cache == nullptr)
        return;
    TextMeshGeneratorCache* cache = s_Cache;
    // The pointer is reset before the deletion, so code reached from the destructors cannot be
    // handed the cache that is being destroyed.
    s_Cache = nullptr;
    DeleteWithLabel(cache, kMemTextRendering);
}
} // namespace TextRendering
