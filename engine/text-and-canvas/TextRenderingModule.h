#pragma once
// The text module's start: the font and text mesh classes, the generator cache
// with its per-frame pruning, the module interface (ITextRendering) and the
// device's largest texture side for dynamic font textures.
#include <cstddef>
#include <cstdint>

class Object;

namespace TextRendering
{
class Font;
class FontImpl;
class TextMeshGenerator;
struct TextMeshGeneratorRequest;

// Registers the classes and puts the module's start-up and clean-up into the
// engine's start-up and shut-down lists; safe to call again.
void RegisterTextRenderingModule();
// The module's start-up and clean-up (also for tests that run no player).
void TextRenderingModuleStartup();
void TextRenderingModuleCleanup();

// Where the builtin font comes from (the player's builtin resources); asked
// once, at the first text without a font.
void SetBuiltinFontProvider(Object* (*provider)());
Font* GetBuiltinFont();
// A font object (or null: the builtin font) as a Font.
Font* ResolveFontObject(Object* font);

// The cached layout for a request: a missing font means the builtin one; size
// and style count for dynamic fonts only (a static font asked for either warns
// once per generator made); alignment 3 takes the anchor's column.
TextMeshGenerator& GetTextMeshGenerator(const TextMeshGeneratorRequest& request);

// Empties the generator cache and regenerates every text mesh.
void RefreshAllTextMeshes();
// The per-frame pruning of unused generators.
void PruneTextMeshGenerators();
} // namespace TextRendering
