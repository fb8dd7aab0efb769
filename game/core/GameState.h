#pragma once
// GameState: the game's process-wide static state: the master data, the
// current save slot, the game scene's central components, the current
// language, three mode flags and the constant tables. `GameBootstrap.Setup`
// fills the scene fields each time a game scene starts; every game class
// reaches the shared objects through here rather than through references of
// its own.

#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "zaltro/array.h"
#include "zaltro/string.h"

namespace zaltro
{
struct Type;
}

class MasterDataManager;
class SaveSlot;
class GameFormula;
class SceneAssets;
class GameSystem;
class BattlerFactory;
class BattlerTraitRules;
class AchievementManager;
class UIManager;
class StoryEventPlayer;
class SoundPlayer;

class GameState final : public System::Object
{
    ZALTRO_DECLARE(GameState)
    using Ints = zaltro::Array<int32_t>;
    using Texts = zaltro::Array<Ref<System::String>>;

    // True once the first game scene has finished its set-up; never reset.
    static inline bool initialised;
    // A field button's drag mode; the field drag controller acts only while it is on.
    static inline bool dragMode;
    // True while the battle panel is on screen (sounds, music and dragging follow it).
    static inline bool battleMode;
    // The menu bar is collapsed (only the window stack changes it).
    static inline bool menuCollapsed;

    static inline Ref<MasterDataManager> masterData;
    static inline Ref<SaveSlot> saveSlot;

    // Scene references, copied from the game scene's `GameBootstrap`.
    static inline Ref<GameFormula> formula;
    static inline Ref<SceneAssets> assets;
    static inline Ref<GameSystem> gameSystem;
    static inline Ref<BattlerFactory> battlerFactory;
    static inline Ref<BattlerTraitRules> traitRules; // added to the bootstrap's own object
    static inline Ref<AchievementManager> achievements;
    // The window stack.
    static inline Ref<UIManager> uiManager;
    // The story event player and the music player.
    static inline Ref<StoryEventPlayer> storyPlayer;
    static inline Ref<SoundPlayer> soundPlayer;

    // The classes of the scene objects above sit above the base, which names
    // none of them: each class's own file enters, when the program starts,
    // its field's type for this class record and, for the facade, the calls
    // below (see FieldType and FacadeCalls).
    using TypeOfField = const zaltro::Type* (*)();
    struct FieldType
    {
        FieldType(const char* field, TypeOfField type);
    };
    struct FacadeCalls
    {
        bool (*running)();
        bool (*quitting)();
        void (*quit)();
    };
    static inline FacadeCalls facadeCalls;
    struct FacadeEntry
    {
        explicit FacadeEntry(const FacadeCalls& calls) { facadeCalls = calls; }
    };

    // The current language, 0 to 3: the column of the text table.
    static inline int32_t languageIndex;

    // Short names that the older save databases use as column-name stems.
    static inline Ref<Texts> kindNames;
    // Colours on a 0 to 255 scale by entry kind 0 to 5; users divide by 255.
    static inline Ref<zaltro::Array<OrvexEngine::Color>> kindColours;
    // One name per language index, shown by the settings screen.
    static inline Ref<Texts> languageNames;
    // Ascending kind-id bounds: entries k and k + 1 enclose the ids of group k.
    static inline Ref<Ints> idBounds;
    // Thresholds and tables of the battle and menu code.
    static inline Ref<Ints> paramTableA;
    static inline Ref<Ints> paramTableB;
    static inline Ref<Ints> paramTableC;
    static inline Ref<Ints> tripleA;
    // Three separate arrays of the same contents: a change through one is not
    // seen through the others.
    static inline Ref<Ints> tripleB;
    static inline Ref<Ints> tripleC;
    static inline Ref<Ints> tripleD;

    // Builds the constant tables (each a new array); runs before the first
    // use of a table (the tables' accessors call it when they find none).
    static void InitStatics();
    static Ref<Ints> IdBounds();
    static Ref<Texts> KindNames();
    static Ref<Texts> LanguageNames();
    static Ref<zaltro::Array<OrvexEngine::Color>> KindColours();
    // Kind colour `index` on the 0 to 1 scale.
    static OrvexEngine::Color KindColour(int32_t index);
    // The text of an id in the current language, or the missing-text mark
    // when the master data has no such row or column.
    static Ref<System::String> Text(int32_t id);
    // A piece's bonus line for stat 0 to 5, part `stat` of the "|"-joined
    // text 11 (each language words it in its own order; the number follows).
    // A text with fewer parts gives its last.
    static Ref<System::String> BonusLine(int32_t stat);
    // Part `part` of the "|"-joined text `id` (the text table's rows are
    // fixed, so one row may carry a label and the messages that go with it).
    // A text with fewer parts gives its last.
    static Ref<System::String> TextPart(int32_t id, int32_t part);
    // Part `part` of text `id`, or empty where the text has fewer parts (a
    // table written before the part was): for words added to a line that
    // reads whole without them.
    static Ref<System::String> TextPartOrEmpty(int32_t id, int32_t part);
    // The time of day as a heading: quarter 0 to 3 (morning to night), 4 late
    // night; text SENTENCETEXT (the same time in a sentence's form) where the
    // table holds no headings.
    static Ref<System::String> TimeHeading(int32_t time, int32_t sentenceText);
    // The word before an owned piece's maker: "Made by", or "Refined by"
    // for a refined piece, whose stored maker is the member who refined it.
    static Ref<System::String> MakerLabel(int32_t refineLevel);
    // What the platform services ask of the game scene's facade, which they
    // sit below: whether one is running, whether it is quitting, and quitting
    // it (nothing happens without one).
    static bool SceneRunning();
    static bool SceneQuitting();
    static void QuitScene();
    // Clears every scene reference and mode flag (tests start each case from
    // a process that has not run a game scene yet).
    static void ResetForTests();
};
