/*
 * Implements the texture calls that scripts make and registers them by name with the scripting
 * runtime. Each call turns the script's wrapper object into the native Texture2D behind it,
 * raising a script exception when there is none, and then works on that texture. Internal_Create
 * goes the other way: it makes the native texture and binds it to the wrapper, which the other
 * calls depend on.
 */
#include "engine/web/TextureScriptBindings.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageConversion.h"

namespace
{
// Answers null for a null wrapper, for one with no native object behind it and, through the
// checked cast, for an object that is not a Texture2D.
Texture2D* TextureOf(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return dynamic_object_cast<Texture2D>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper)));
}

// A null or destroyed texture raises the null reference before anything else.
Texture2D& TextureOrRaise(ScriptingObjectPtr wrapper)
{
    Texture2D* texture = TextureOf(wrapper);
    // The dereference below relies on the raise leaving this function.
    if (texture == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *texture;
}

int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return TextureOrRaise(texture).GetDataWidth();
}

int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return TextureOrRaise(texture).GetDataHeight();
}

void Texture2D_Internal_Create(ScriptingObjectPtr wrapper, int32_t width, int32_t height, int32_t format, bool mipmap,
                               bool /*linear*/, intptr_t nativeTexture)
{
    // Textures made around a device texture that scripts hand over are not
    // supported: there is no device texture a script could own here.
    if (wrapper == nullptr || nativeTexture != 0)
        RaiseOrvexException("Failed to create texture because of invalid parameters.");
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureInitMipmap : 0u, 1, -1))
    {
        // Nothing else refers to the texture yet, so it has to be destroyed here, before the raise
        // leaves the function.
        Object::DestroyObject(texture);
        RaiseOrvexException("Failed to create texture because of invalid parameters.");
    }
    // Bound last, so the wrapper is not tied to a texture whose initialisation failed.
    BindScriptingObject(wrapper, texture);
}

bool ImageConversion_LoadImage(ScriptingObjectPtr texture, ScriptingArrayPtr data, bool markNonReadable)
{
    Texture2D& target = TextureOrRaise(texture);
    // No bytes (a handler that keeps none) is a failed load, not an error.
    int64_t length = ScriptingArrayGetLength(data);
    if (length <= 0)
        return false;
    return LoadImageIntoTexture(target, static_cast<const uint8_t*>(ScriptingArrayElementAddress(data, 0, 1)),
                                static_cast<size_t>(length), 0, markNonReadable);
}

ScriptingArrayPtr ImageConversion_EncodeToPNG(ScriptingObjectPtr texture)
{
    Texture2D& source = TextureOrRaise(texture);
    // An unreadable texture raises, while a failed encode further down answers null: script code
    // sees two different kinds of failure.
    if (!source.IsReadable())
        RaiseOrvexException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            source.GetName());
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!EncodeTextureToImage(source, png, kImageKindPNG, 0))
        return nullptr;
    // The script gets its own copy of the bytes, because the native buffer is freed when this
    // function returns.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().byte, 1, png.size());
    if (array != nullptr && !png.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), png.data(), png.size());
    return array;
}
} // namespace

void RegisterTextureScriptInternalCalls()
{
    struct Entry
    {
        const char* name;
        const void* function;
    };
    // The casts drop the function signatures, so the compiler cannot check them against the script
    // side. When a parameter changes here, the script declaration of the same name has to change
    // with it.
    static const Entry kEntries[] = {
        {"OrvexEngine.Texture::Internal_GetWidth", reinterpret_cast<const void*>(&Texture_Internal_GetWidth)},
        {"OrvexEngine.Texture::Internal_GetHeight", reinterpret_cast<const void*>(&Texture_Internal_GetHeight)},
        {"OrvexEngine.Texture2D::Internal_Create", reinterpret_cast<const void*>(&Texture2D_Internal_Create)},
        {"OrvexEngine.ImageConversion::LoadImage", reinterpret_cast<const void*>(&ImageConversion_LoadImage)},
        {"OrvexEngine.ImageConversion::EncodeToPNG", reinterpret_cast<const void*>(&ImageConversion_EncodeToPNG)},
    };
    for (const Entry& e : kEntries)
        RegisterInternalCall(e.name, e.function);
}

namespace
{
// Constructing this static object hands the function above to the registrar, so no other code here
// calls it.
InternalCallRegistrar s_TextureScriptInternalCalls(&RegisterTextureScriptInternalCalls);
} // namespace
