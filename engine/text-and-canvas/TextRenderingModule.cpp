/*
 * Turns a script's or GUI's text request into a cached layout and ties the text module to the
 * engine's life cycle. A request first gets a real font (its own or the builtin one), then has its
 * size, style and alignment normalised, and then goes to the generator cache, so that requests
 * that would lay out alike share one generator. Start-up publishes the module interface, hooks the
 * per-frame pruning into the frame steps and subscribes to font rebuilds and to the destruction of
 * objects; clean-up undoes these before it frees the cache. Registration puts both into the
 * engine's start-up and shut-down lists.
 */
#include "engine/text-and-canvas/TextRenderingModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/ITextRendering.h"
#include "engine/text-and-canvas/TextMesh.h"
#include "engine/text-and-canvas/TextMeshGenerator.h"

namespace TextRendering
{
namespace
{
Object* (*s_BuiltinFontProvider)() = nullptr;
bool s_BuiltinFontAsked = false;
// The font is kept by instance ID and looked up at each use, so no pointer to a font object is
// held between calls.
InstanceID s_BuiltinFont = 0;

constexpr int32_t kAlignByAnchor = 3;

float LineHeightOf(const TextMeshGenerator& generator)
{
    // The generator stores a font ID, not a font. An ID that gives no font falls back to the
    // builtin one, as it did when the request was made.
    Font* font = ResolveFontObject(PPtrToObject(generator.GetFont()));
    if (font == nullptr)
        return 0.f;
    const FontImpl& impl = font->GetImpl();
    const int32_t size = generator.GetSize();
    float height = impl.m_LineSpacing;
    // The font's line spacing is for its own size and scales with the requested one: spacing 20 at
    // font size 16, asked for at 32, gives 20 * 32 / 16 = 40. Size 0 means the font's own size,
    // and a font size of 0 would divide by zero, so both skip the scaling.
    if (size != 0 && impl.m_FontSize != 0)
        height = height * float(std::min(size, kMaxFontSize)) / float(impl.m_FontSize);
    // Rounds to the nearest whole pixel, halves upwards: 18.4 becomes 18 and 18.5 becomes 19.
    if (generator.GetPixelSnapping())
        height = std::floor(height + 0.5f);
    return height;
}

class TextRenderingModule final : public ITextRendering
{
public:
    TextMeshGenerator& GetTextMeshGenerator(const TextMeshGeneratorRequest& request) override
    {
        return TextRendering::GetTextMeshGenerator(request);
    }
    Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int32_t index) override
    {
        return generator.GetCursorPosition(rect, index);
    }
    int32_t GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override
    {
        return generator.GetCursorIndexAtPosition(rect, point, LineHeightOf(generator));
    }
    void ClearAllGenerators() override { GetTextMeshGeneratorCache().Clear(); }
    int32_t GetCharacterIndexAtWidth(Object* font, const char16_t* text, size_t length, int32_t size, int32_t style,
                                     float width) override
    {
        Font* resolved = ResolveFontObject(font);
        // Without even a builtin font there is nothing to measure, so the answer is index 0.
        if (resolved == nullptr)
            return 0;
        return TextRendering::GetCharacterIndexAtWidth(resolved->GetImpl(), text, length, size, style, width);
    }
};

TextRenderingModule* s_Module = nullptr;

void ClearGenerators()
{
    GetTextMeshGeneratorCache().Clear();
}

// Glyphs may have moved in the rebuilt font texture, so layouts of every font are dropped, not
// just those of the font passed in.
void RefreshAfterRebuild(FontImpl*)
{
    RefreshAllTextMeshes();
}

void EmptyModuleStep() {}
} // namespace

void SetBuiltinFontProvider(Object* (*provider)())
{
    s_BuiltinFontProvider = provider;
    // A new provider must be asked afresh, so the answer of the previous one is forgotten with it.
    s_BuiltinFontAsked = false;
    s_BuiltinFont = 0;
}

Font* GetBuiltinFont()
{
    // The flag goes up before the call, so a provider that itself draws text without a font does
    // not come back in here. A provider that returns null is not asked again either; with no
    // provider set the flag stays down, and one set later still gets its turn.
    if (!s_BuiltinFontAsked && s_BuiltinFontProvider != nullptr)
    {
        s_BuiltinFontAsked = true;
        Object* object = s_BuiltinFontProvider();
        s_BuiltinFont = object != nullptr ? object->GetInstanceID() : 0;
    }
    Object* object = PPtrToObject(s_BuiltinFont);
    return object != nullptr && object->GetTypeRecord()->classID == kClassID_Font ? static_cast<Font*>(object)
                                                                                  : nullptr;
}

Font* ResolveFontObject(Object* font)
{
    if (font != nullptr && font->GetTypeRecord()->classID == kClassID_Font)
        return static_cast<Font*>(font);
    return GetBuiltinFont();
}

TextMeshGenerator& GetTextMeshGenerator(const TextMeshGeneratorRequest& original)
{
    TextMeshGeneratorRequest request = original;
    Font* font = ResolveFontObject(request.font);
    FontImpl* impl = font != nullptr ? &font->GetImpl() : nullptr;
    const bool dynamic = impl != nullptr && impl->IsDynamic();
    // Read before the size and style are zeroed below, since the warning needs to know what the
    // caller asked for.
    const bool overrides = request.size != 0 || request.style != 0;
    // A static font has one size and style. Zeroing them lets requests that differ just in these
    // match the same generator.
    if (!dynamic)
    {
        request.size = 0;
        request.style = 0;
    }
    request.size = std::min(request.size, kMaxFontSize);
    // Anchors 0 to 8 run row by row in threes, so the remainder is the column: anchor 5 gives 5 %
    // 3 = 2. An anchor outside that range leaves the alignment at 3.
    if (request.alignment == kAlignByAnchor && request.anchor >= 0 && request.anchor <= 8)
        request.alignment = request.anchor % 3;
    const InstanceID fontID = font != nullptr ? font->GetInstanceID() : 0;
    TextMeshGeneratorCache& cache = GetTextMeshGeneratorCache();
    // The cache does not say whether it found or made a generator; a grown count does. This keeps
    // the warning from repeating on each draw of a cached text.
    const size_t before = cache.GetCount();
    TextMeshGenerator& generator = cache.Get(request, fontID, impl);
    if (cache.GetCount() != before && impl != nullptr && !dynamic && overrides)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    return generator;
}

void RefreshAllTextMeshes()
{
    // The cache is emptied first, so that text meshes applied next cannot match a layout made
    // before the change.
    GetTextMeshGeneratorCache().Clear();
    TextRenderingPrivate::TextMesh::ApplyAllTextMeshes();
}

void PruneTextMeshGenerators()
{
    GetTextMeshGeneratorCache().Prune(FontImpl::CurrentFrame());
    TextRenderingPrivate::TextMesh::DestroyPendingMeshes();
}

void TextRenderingModuleStartup()
{
    if (s_Module == nullptr)
        s_Module =
            NewWithLabelImpl<TextRenderingModule>(kMemTextRendering, alignof(TextRenderingModule), __FILE__, __LINE__);
    SetTextRenderingInterface(s_Module);
    gFrameSteps.afterTemporaryTextureRelease = &PruneTextMeshGenerators;
    CallbackArray& destroyAll = GetEngineEventCallbacks().beforeDestroyAllObjects();
    // The checks for an existing entry here and below keep a second start-up from registering the
    // same callback twice.
    if (!destroyAll.Contains(&ClearGenerators))
        destroyAll.Register(&ClearGenerators);
    if (!FontImpl::RefreshTextsCallbacks().Contains(&RefreshAfterRebuild))
        FontImpl::RefreshTextsCallbacks().Register(&RefreshAfterRebuild);
}

void TextRenderingModuleCleanup()
{
    GetEngineEventCallbacks().beforeDestroyAllObjects().Unregister(&ClearGenerators);
    FontImpl::RefreshTextsCallbacks().Unregister(&RefreshAfterRebuild);
    // The frame step is a single slot, so it is cleared only while it still holds this module's
    // function.
    if (gFrameSteps.afterTemporaryTextureRelease == &PruneTextMeshGenerators)
        gFrameSteps.afterTemporaryTextureRelease = nullptr;
    // The interface is withdrawn before the module is deleted, so that nobody can fetch a dangling
    // pointer in between.
    SetTextRenderingInterface(nullptr);
    DeleteWithLabel(s_Module, kMemTextRendering);
    s_Module = nullptr;
    DestroyTextMeshGeneratorCache();
    TextRenderingPrivate::TextMesh::DestroyPendingMeshes();
    // The provider itself stays set, so after another start-up the builtin font is asked for
    // again.
    s_BuiltinFontAsked = false;
    s_BuiltinFont = 0;
}

void RegisterTextRenderingModule()
{
    RegisterFontClass();
    TextRenderingPrivate::RegisterTextMeshClass();
    FontImpl::SetMaxTextureSize(GetGfxCaps().maxTextureSize);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The start-up entry stands for all three registrations: if it is there, the other two were
    // added with it.
    if (!callbacks.initializeModules.Contains(&TextRenderingModuleStartup))
    {
        callbacks.initializeModules.Register(&TextRenderingModuleStartup);
        callbacks.initializeModulesLate.Register(&EmptyModuleStep);
        callbacks.shutdownModules.Register(&TextRenderingModuleCleanup);
    }
}
} // namespace TextRendering
