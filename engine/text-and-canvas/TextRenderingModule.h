#pragma once
// The text module's start: the font class with its start-up and shut-down,
// and the device's largest texture side for dynamic font textures.
namespace TextRendering
{
void RegisterTextRenderingModule();
} // namespace TextRendering
