// The engine's builtin textures as scripts see them: the UI draws untextured
// elements with the white one.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

namespace
{
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    Texture2D* white = GetWhiteTexture();
    return white ? GetOrCreateScriptingWrapper(white) : nullptr;
}
} // namespace

void RegisterTextureDefaultsInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Texture2D::get_whiteTexture", graphicsbindings::Fn(&Texture2D_get_whiteTexture));
}
