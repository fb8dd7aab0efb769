/*
 * Gives managed scripts their native entry points for text meshes, fonts and text generators. Each
 * function turns the managed object into its native one, raising a managed exception when there is
 * none, and copies plain values or records across. A text generator owns its native side through a
 * handle: Init creates it, Populate fills it, the getters copy the results into managed lists, and
 * Dispose frees it. In the other direction, a rebuilt font texture is reported to scripts through
 * a callback. Registration binds the functions to their managed names and subscribes that
 * callback.
 */
#include "engine/text-and-canvas/bindings/TextBindings.h"

#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/strings/UnicodeConversion.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/TextGenerator.h"
#include "engine/text-and-canvas/TextMesh.h"
#include "zaltro/api.h"
#include "zaltro/metadata.h"

using TextRendering::Font;
using TextRendering::NativeTextGenerator;
using TextRenderingPrivate::TextMesh;

namespace
{
// Function pointers of differing signatures go into one registration table, so the type is dropped
// here. Nothing checks a signature against its managed declaration: parameters must be kept in
// step by hand.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}

// A null wrapper or a destroyed object raises the empty null-reference exception.
template <class T> T& Self(ScriptingObjectPtr wrapper)
{
    T* object =
        wrapper ? dynamic_object_cast<T>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper))) : nullptr;
    // The dereference below relies on the raise not returning. A wrapper of the wrong class ends
    // here too, since the cast then gives null.
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *object;
}

// Fetches the native generator behind a managed one. It is null when the managed object holds
// none, for instance before Init, and this raises instead of returning.
NativeTextGenerator& Generator(ScriptingObjectPtr self)
{
    NativeTextGenerator* generator = GetHandleNativePtr<NativeTextGenerator>(self);
    if (generator == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return *generator;
}

// ---- TextMesh

ScriptingStringPtr TextMesh_get_text(ScriptingObjectPtr self)
{
    const CoreString& text = Self<TextMesh>(self).GetText();
    // The length is passed along, so the string does not depend on a terminating zero.
    return ScriptingStringNewLength(text.c_str(), text.size());
}

void TextMesh_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    TextMesh& mesh = Self<TextMesh>(self);
    mesh.SetText(ScriptingStringToUTF8(value));
}

// ---- Font

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    // The material is looked up by its instance ID; a font without one yields a null reference
    // rather than an exception.
    Object* material = PPtrToObject(Self<Font>(self).m_DefaultMaterial.GetInstanceID());
    return material != nullptr ? GetOrCreateScriptingWrapper(material) : nullptr;
}

// Takes one UTF-16 unit, so a character that needs a surrogate pair cannot be asked for through
// this call.
bool Font_HasCharacter(ScriptingObjectPtr self, char16_t c)
{
    return Self<Font>(self).GetImpl().HasCharacter(int32_t(c));
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return Self<Font>(self).GetImpl().IsDynamic();
}

int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return Self<Font>(self).GetImpl().m_FontSize;
}

// ---- TextGenerator

void TextGenerator_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    // The managed object owns the generator from here on. The memory label has to match the one
    // Dispose deletes with.
    SetHandleNativePtr(self, NewWithLabelImpl<NativeTextGenerator>(kMemTextRendering, alignof(NativeTextGenerator),
                                                                   __FILE__, __LINE__));
}

void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    // Disposing a null object is quietly accepted, unlike the other calls, which raise.
    if (self == nullptr)
        return;
    // The pointer is taken out of the handle as it is deleted, so the managed object does not go
    // on holding a freed generator.
    DeleteWithLabel(TakeHandleNativePtr<NativeTextGenerator>(self), kMemTextRendering);
}

// Takes the settings as a flat parameter list, gathers them into one structure and lays the text
// out into the generator. The outcome comes back twice: the return value says whether it
// succeeded, and the error bits say what went wrong.
bool TextGenerator_Populate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font,
                            const float* color, int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style,
                            bool richText, bool bestFit, int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                            int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX,
                            float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry,
                            uint32_t* errors)
{
    NativeTextGenerator& generator = Generator(self);
    // A null, destroyed or non-font object gives a null font here without an exception; this
    // function puts no builtin font in its place.
    Font* resolved =
        font ? dynamic_object_cast<Font>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(font))) : nullptr;
    TextRendering::TextGenerationSettings s;
    s.font = resolved != nullptr ? &resolved->GetImpl() : nullptr;
    // Maps a 0 to 1 channel to a byte with rounding and clamps what lies outside: 0.5 gives 127.5
    // + 0.5 = 128, while 1.7 gives 255 and -0.2 gives 0.
    auto toByte = [](float v) { return uint8_t(v <= 0.f ? 0.f : v >= 1.f ? 255.f : v * 255.f + 0.5f); };
    // Without a colour the settings keep their default one.
    if (color != nullptr)
        s.color = ColorRGBA32(toByte(color[0]), toByte(color[1]), toByte(color[2]), toByte(color[3]));
    s.fontSize = fontSize;
    s.style = style;
    s.richText = richText;
    s.bestFit = bestFit;
    s.minSize = minSize;
    s.maxSize = maxSize;
    s.verticalOverflow = verticalOverflow;
    s.horizontalOverflow = horizontalOverflow;
    s.updateBounds = updateBounds;
    s.anchor = anchor;
    s.extents = Vector2f(extentsX, extentsY);
    s.pivot = Vector2f(pivotX, pivotY);
    s.generateOutOfBounds = generateOutOfBounds;
    s.alignByGeometry = alignByGeometry;
    s.scaleFactor = scaleFactor;
    s.lineSpacing = lineSpacing;
    // The converted text is held in a local so that its buffer lives through the call that reads
    // it.
    const CoreString utf8 = ScriptingStringToUTF8(text);
    int32_t bits = 0;
    TextRendering::Populate(generator, utf8.c_str(), utf8.size(), s, bits);
    if (errors != nullptr)
        *errors = uint32_t(bits);
    return generator.success;
}

// Written straight into the caller's managed rectangle, so the four floats must keep this order
// and have no padding.
struct RectValue
{
    float x, y, width, height;
};

void TextGenerator_get_rectExtents(ScriptingObjectPtr self, RectValue* out)
{
    NativeTextGenerator& generator = Generator(self);
    // The generator keeps just a size; the origin reported is fixed at 0, 0.
    if (out != nullptr)
        *out = RectValue{0.f, 0.f, generator.rectSize.x, generator.rectSize.y};
}

// Gives the address of a field inside a managed object as the object's start plus the field's
// offset. The caller must name the field's true type, as nothing checks it.
template <class T> T* FieldAddress(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

// Fills a managed generic list with records: its item array is kept when long
// enough, else replaced by one of exactly the count; the count is set and the
// version raised.
void FillList(ScriptingObjectPtr list, const char* recordClass, const void* records, size_t count, size_t size)
{
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    // The list's private fields are reached by name, so a list class without them gives null here
    // and is refused below.
    ScriptingFieldPtr itemsField = GetListItemsField(listClass);
    ScriptingFieldPtr sizeField = ScriptingClassGetField(listClass, "_size");
    ScriptingFieldPtr versionField = ScriptingClassGetField(listClass, "_version");
    // The element class is the list's own: a list of any other record is refused.
    ScriptingClassPtr element =
        itemsField != nullptr ? ScriptingClassFromTypeOrElement(ScriptingFieldGetType(itemsField)) : nullptr;
    // The records are copied as raw bytes, so name, namespace and value size must all agree. A
    // record whose managed and native sizes differ would otherwise shift each item after the
    // first.
    const bool ofRecords = element != nullptr && std::strcmp(ScriptingClassGetName(element), recordClass) == 0 &&
                           std::strcmp(ScriptingClassGetNamespace(element), "OrvexEngine") == 0 &&
                           size_t(ScriptingClassValueSize(element)) == size;
    // Refused before anything is written, so a rejected list stays as it was.
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr || !ofRecords)
        RaiseArgumentException("%s", "The results list is not a list of the text records.");
    ScriptingArrayPtr* items = FieldAddress<ScriptingArrayPtr>(list, itemsField);
    // With 40 records, an item array of 100 is kept and its entries from 40 on are left as they
    // were; with 120 records it is replaced by an array of exactly 120.
    if (*items == nullptr || size_t(ScriptingArrayGetLength(*items)) < count)
        *items = ScriptingArrayNew(element, size, count);
    // The item address is asked from the array as it stands now, since the step above may have
    // replaced it. Raising the version afterwards makes enumerators already running over the list
    // notice the change.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementAddress(*items, i, size), static_cast<const char*>(records) + i * size, size);
    *FieldAddress<int32_t>(list, sizeField) = int32_t(count);
    *FieldAddress<int32_t>(list, versionField) += 1;
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // Checked here as well as in the fill, so a null list is reported ahead of a missing native
    // generator.
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    NativeTextGenerator& g = Generator(self);
    // The vertex buffer and the vertex count are separate values; taking the smaller one copies no
    // unused tail and does not read past the buffer.
    FillList(list, "UIVertex", g.vertices.data(), std::min(g.vertexCount, g.vertices.size()),
             sizeof(TextRendering::UIVertex));
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    NativeTextGenerator& g = Generator(self);
    FillList(list, "UICharInfo", g.characters.data(), g.characters.size(), sizeof(TextRendering::UICharInfo));
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    NativeTextGenerator& g = Generator(self);
    FillList(list, "UILineInfo", g.lines.data(), g.lines.size(), sizeof(TextRendering::UILineInfo));
}

int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    NativeTextGenerator& g = Generator(self);
    // After a failed layout the count is 0 even if the array still holds entries. The list getter
    // above does not look at success and copies whatever the array holds.
    return g.success ? int32_t(g.characters.size()) : 0;
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    NativeTextGenerator& g = Generator(self);
    // Gated on success like the character count.
    return g.success ? int32_t(g.lines.size()) : 0;
}
// ---- The notice to scripts after a font's texture was rebuilt

// The font object that owns a working record.
Font* FontOf(TextRendering::FontImpl* impl)
{
    // The record has no way back to its font that is used here, so the loaded fonts are searched
    // for the one whose embedded record has this very address. The cost grows with the number of
    // fonts, which suits a rare event such as a rebuild.
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Font::s_TypeRecord, fonts, false);
    for (Object* object : fonts)
        if (&static_cast<Font*>(object)->GetImpl() == impl)
            return static_cast<Font*>(object);
    return nullptr;
}

// Runs after a font's texture was rebuilt and passes the managed font to the script method. It
// gives up silently when the runtime is not running, the method is not found or no font owns the
// record.
void NotifyScriptsOfRebuild(TextRendering::FontImpl* impl)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetTextRenderingModuleClassHandles().font_InvokeTextureRebuilt_Internal;
    if (method == nullptr)
    {
        // The module's assembly need not be among the loaded ones: its image
        // is found by name, as the other module bindings find theirs.
        static ScriptingMethodPtr s_Method = nullptr;
        // A successful lookup is kept for later calls; a failed one leaves null and is tried again
        // at the next rebuild.
        if (s_Method == nullptr)
            s_Method = FindMethodByName(
                ScriptingClassFromName(zaltro::FindImage("OrvexEngine.TextRenderingModule.dll"), "OrvexEngine", "Font"),
                "InvokeTextureRebuilt_Internal");
        method = s_Method;
    }
    Font* font = FontOf(impl);
    if (method == nullptr || font == nullptr)
        return;
    ManagedCall call(method);
    // The wrapper is created if scripts have not touched this font yet.
    call.AddObject(GetOrCreateScriptingWrapper(font));
    // Receiving the exception here keeps a failing script handler from disturbing the native code
    // that rebuilt the font.
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception); // logged by the call
}
} // namespace

void RegisterTextInternalCalls()
{
    // The check keeps scripts from being told twice about one rebuild if registration runs again.
    if (!TextRendering::FontImpl::TextureRebuiltCallbacks().Contains(&NotifyScriptsOfRebuild))
        TextRendering::FontImpl::TextureRebuiltCallbacks().Register(&NotifyScriptsOfRebuild);
    // The strings are the keys by which managed methods find their native side. A function here
    // can be renamed freely, but a changed string breaks the binding.
    RegisterInternalCall("OrvexEngine.TextMesh::get_text", Fn(&TextMesh_get_text));
    RegisterInternalCall("OrvexEngine.TextMesh::set_text", Fn(&TextMesh_set_text));
    RegisterInternalCall("OrvexEngine.Font::get_material", Fn(&Font_get_material));
    RegisterInternalCall("OrvexEngine.Font::HasCharacter", Fn(&Font_HasCharacter));
    RegisterInternalCall("OrvexEngine.Font::get_dynamic", Fn(&Font_get_dynamic));
    RegisterInternalCall("OrvexEngine.Font::get_fontSize", Fn(&Font_get_fontSize));
    RegisterInternalCall("OrvexEngine.TextGenerator::Init", Fn(&TextGenerator_Init));
    RegisterInternalCall("OrvexEngine.TextGenerator::Dispose_cpp", Fn(&TextGenerator_Dispose_cpp));
    RegisterInternalCall("OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", Fn(&TextGenerator_Populate));
    RegisterInternalCall("OrvexEngine.TextGenerator::INTERNAL_get_rectExtents", Fn(&TextGenerator_get_rectExtents));
    RegisterInternalCall("OrvexEngine.TextGenerator::GetVerticesInternal", Fn(&TextGenerator_GetVerticesInternal));
    RegisterInternalCall("OrvexEngine.TextGenerator::get_characterCount", Fn(&TextGenerator_get_characterCount));
    RegisterInternalCall("OrvexEngine.TextGenerator::GetCharactersInternal", Fn(&TextGenerator_GetCharactersInternal));
    RegisterInternalCall("OrvexEngine.TextGenerator::get_lineCount", Fn(&TextGenerator_get_lineCount));
    RegisterInternalCall("OrvexEngine.TextGenerator::GetLinesInternal", Fn(&TextGenerator_GetLinesInternal));
}
