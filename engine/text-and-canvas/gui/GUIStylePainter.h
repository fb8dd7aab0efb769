#pragma once
// The shared drawing resources of GUI styles: the GUI materials (made on
// first request from their shaders), the clip texture and the default font.
#include "engine/objects/InstanceIDMap.h"
#include "engine/text-and-canvas/gui/GUIStyle.h"

class Material;
namespace TextRendering
{
class Font;
}

// Finds the built-in default font; installed by the player, which owns the
// built-in resources.
typedef TextRendering::Font* (*DefaultFontFinder)();

namespace GUIStylePainterAccess
{
Material* GetClipMaterial(); // backgrounds and images; also the blend material
Material* GetClipTextMaterial();
Material* GetBlitMaterial();
Material* GetRoundedRectMaterial();
void SetDefaultFontFinder(DefaultFontFinder finder);
// Null (reported once) when there is none.
TextRendering::Font* GetDefaultFont();
// The font every style falls back to before the default font; 0 = none.
void SetUserDefaultFont(InstanceID font);
// Drops the cached resources (graphics shut-down, tests).
void ForgetResources();
} // namespace GUIStylePainterAccess
