#pragma once
// Which UI texts draw with which font, so that when the engine rebuilds a
// dynamic font's glyph texture every text using it rebuilds its geometry
// (their glyph coordinates moved). Subscribed to the engine's font event
// exactly while at least one font is tracked.

#include "core/events/Pools.h"
#include "text/Text.h"

namespace OrvexEngine::UI
{
class UIText;

class FontRebuildTracker : public System::Object
{
    ZALTRO_DECLARE(FontRebuildTracker)
public:
    using TextSet = IndexedSet<Ref<UIText>>;
    using Map = System::Collections::Generic::Dictionary<Ref<Font>, Ref<TextSet>>;

    Ref<Map> textsByFont;
    // Made once and reused, so that removing it finds the same delegate.
    Ref<Font::TextureRebuiltHandler> rebuildCallback;

    void ctor();
    static Ref<FontRebuildTracker> GetInstance();

    static void Track(Ref<UIText> text);
    static void Untrack(Ref<UIText> text);
    static void RebuildForFont(Ref<Font> font);
    // Whether the engine event currently has the tracker subscribed.
    static bool IsSubscribed();
};
} // namespace OrvexEngine::UI
