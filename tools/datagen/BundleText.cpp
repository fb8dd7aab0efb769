// Sections: 1. reading the text  2. building the content  3. writing whole bundles
#include "tools/datagen/BundleText.h"
#include "engine/shaders/ScriptMapper.h"
#include "tools/datagen/ShaderSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/SerializedFile.h"
#include "engine/shaders/Shader.h"
#include "engine/sprites/Sprite.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/TextMesh.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageConversion.h"
#include "engine/textures/images/ImageRecords.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "tools/artgen/ArtGenerator.h"
#include "tools/datagen/AnimationAssets.h"
#include "tools/datagen/DescriptionIncludes.h"
#include "tools/datagen/JsonText.h"
#include "tools/datagen/LightProbeDescriptions.h"
#include "tools/datagen/MeshShapes.h"
#include "tools/datagen/ParticleDescriptions.h"
#include "tools/datagen/ProceduralGraphDescriptions.h"
#include "tools/datagen/RealtimeGIDescriptions.h"
#include "tools/datagen/SpriteAssets.h"
#include "tools/datagen/SpriteSheets.h"
#include "tools/datagen/StoredFields.h"
#include "tools/datagen/ToneVoices.h"

namespace
{
// ---------------------------------------------------------------------------
// 1. Reading the text
bool ReadWholeFile(const std::string& path, std::string& out)
{
    // A folder can be opened as a stream on some systems and would then read as empty, so anything
    // but a regular file is refused first. `out` is assigned only on success, and an empty file
    // counts as success with an empty text.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Gives the place prefix that the messages of this file begin with. It is a short name for
// SourceAt, which the code further down also calls directly.
std::string At(const JsonNode& node)
{
    return SourceAt(node);
}

// Keys an object may hold; anything else is a mistake worth naming.
bool OnlyKeys(const JsonNode& node, std::initializer_list<const char*> keys, const char* what, std::string& error)
{
    // Looks at the members only, so callers run Expect for an object first. It stops at the first
    // unknown key; the message points at that key's value, which is the node that carries a
    // position.
    for (const auto& m : node.members)
    {
        bool known = false;
        for (const char* k : keys)
            known = known || m.first == k;
        if (!known)
        {
            error = At(m.second) + what + " has no entry \"" + m.first + "\"";
            return false;
        }
    }
    return true;
}

// A null node passes, which makes this the check for optional entries: callers hand in the result
// of Find directly. Where an entry is required, the caller tests for null itself, before or after
// this call.
bool Expect(const JsonNode* node, JsonNode::Kind kind, const char* what, std::string& error)
{
    if (node == nullptr || node->kind == kind)
        return true;
    // An empty node of the wanted kind is made just to ask it for the kind's name.
    JsonNode wanted;
    wanted.kind = kind;
    error = At(*node) + what + " must be " + wanted.KindName() + ", not " + node->KindName();
    return false;
}

// One entry of the description's "scripts". The strings are copies, and the line is kept beside
// them because MakeScripts reports failures after the node itself is out of reach.
struct ScriptAsset
{
    std::string name, assembly, nameSpace, className;
    int line;
};

// The parsed description, shared by the callbacks that build the bundle.
struct Description
{
    // The pointer lists below point into this tree or into `sceneFiles`. Merging and expanding
    // includes therefore have to be finished before the first pointer is taken, because both can
    // move nodes to other addresses.
    JsonNode root;
    // Scenes read from files of their own; a deque keeps their nodes in place.
    std::deque<JsonNode> sceneFiles;
    // Filled before scenes, resources and prefabs are checked, since their components are looked
    // up here by script name. Names are unique.
    std::vector<ScriptAsset> scripts;
    // The position in this list is the scene's number: entry 0 goes into "level0" with
    // "sharedassets0.assets", entry 1 into "level1" with "sharedassets1.assets".
    std::vector<const JsonNode*> scenes;
    std::vector<const JsonNode*> resources; // each {"path", "gameObject"}
    std::vector<const JsonNode*> prefabs;   // each {"path", "gameObject"}, made where a field names it
    std::vector<const JsonNode*> shaders;   // each {"source", "builtin"?}
    // Pictures of the engine's own resource file: each {"name", "art",
    // "builtin", "sprite"?}; with "sprite" also a sprite of the whole picture
    // under the same name at that local id (the splash logo is one).
    std::vector<const JsonNode*> builtinTextures;
    // Fonts of the engine's own resource file: each {"name", "fontFile", "builtin", "texture"}.
    std::vector<const JsonNode*> builtinFonts;
    // Meshes of the engine's own resource file (the deferred lights' volumes):
    // each {"name", "shape", "builtin"}.
    std::vector<const JsonNode*> builtinMeshes;
    // Script objects of the engine's own resource file (its default GUI skin):
    // each {"name", "builtin", "script": {"builtin", "assembly", "namespace", "class"}, "fields"}.
    std::vector<const JsonNode*> builtinScriptObjects;
    std::string folder;       // the description's folder
    // The manager overrides return nothing, so they cannot report a failure themselves. They leave
    // the text here, and Describe, which runs after them, turns it into the build's error.
    std::string managerError; // the first failure of a manager's fields
    // Global managers whose fields name objects (the network manager's
    // prefabs): their fields are applied again once those objects exist.
    std::vector<std::pair<int, JsonNode>> managerReferences;
    // The "dataFiles" as written, which audio clips' "clip" names.
    std::map<std::string, std::vector<uint8_t>> dataFiles;
};

// Activates the made objects as described, with the scripts' behaviours out
// of their objects' component lists meanwhile. Activation wakes the engine's
// own components, and some keep what they settle then (a sprite renderer
// whether its sprite was assigned); a behaviour's Awake and OnEnable belong to
// the player's run, not to the writing of its data. Each list is put back as
// it was, so the stored order is the described one.
void ActivateWithoutScripts(const std::vector<std::pair<const JsonNode*, GameObject*>>& made)
{
    // Works in three passes over all the objects: record each list and take the behaviours out,
    // set the active states, then rebuild the lists. The passes must not be merged per object,
    // because activating one object may wake others under it whose behaviours would still be in
    // place.
    std::vector<std::vector<Orvex::Component*>> lists;
    lists.reserve(made.size());
    for (const auto& [node, go] : made)
    {
        std::vector<Orvex::Component*>& list = lists.emplace_back();
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            list.push_back(go->GetComponentAtIndex(i));
        // The loop runs over the recorded copy, since removing a component changes the object's
        // own list.
        for (Orvex::Component* c : list)
            if (dynamic_object_cast<NovaBehaviour>(c) != nullptr)
                go->RemoveComponentInternal(c);
    }
    for (const auto& [node, go] : made)
    {
        // An object without "active" is activated. CheckGameObject has made sure that a given
        // value is a boolean.
        const JsonNode* active = node->Find("active");
        go->SetActive(active == nullptr || active->boolean);
    }
    for (size_t i = 0; i < made.size(); ++i)
    {
        GameObject& go = *made[i].second;
        // The list is emptied from the back and filled again in full. Adding just the behaviours
        // back would append them: transform, script, renderer would come back as transform,
        // renderer, script.
        while (go.GetComponentCount() != 0)
            go.RemoveComponentInternal(go.GetComponentAtIndex(go.GetComponentCount() - 1));
        for (Orvex::Component* c : lists[i])
            go.AddComponentInternal(c);
    }
}

// Whether the behaviour's script class, or a class it derives from, has the name.
bool ScriptClassIs(const NovaBehaviour& behaviour, const std::string& name)
{
    // Walks from the behaviour's own class up through its parents and compares the plain class
    // name, without the namespace. A behaviour with no resolved class has nothing to walk and
    // matches no name.
    for (ScriptingClassPtr k = behaviour.GetScriptCacheClass(); k != nullptr; k = ScriptingClassGetParent(k))
        if (name == ScriptingClassGetName(k))
            return true;
    return false;
}

// Checks one object and, through recursion, its children, so that the building code can read
// names, vectors and component entries without testing them again. It needs `d.scripts` to be
// complete. Whether a component class exists or a tag is known is settled later, when the objects
// are made.
bool CheckGameObject(const JsonNode& go, const Description& d, std::string& error, int depth)
{
    // Roots have depth 0, so depth 100 is the last one accepted; the limit bounds the recursion
    // here and in SceneBuilder::Make. The return uses the comma operator: the message is assigned
    // first and false is the value returned, a form used throughout this file.
    if (depth > 100)
        return error = At(go) + "game objects nest too deeply", false;
    if (!Expect(&go, JsonNode::Kind::Object, "a game object", error) ||
        !OnlyKeys(go,
                  {"name", "position", "rotation", "scale", "rect", "layer", "tag", "active", "components", "children"},
                  "a game object", error))
        return false;
    if (!Expect(go.Find("tag"), JsonNode::Kind::String, "\"tag\"", error))
        return false;
    if (const JsonNode* rect = go.Find("rect"))
    {
        if (!Expect(rect, JsonNode::Kind::Object, "\"rect\"", error) ||
            !OnlyKeys(*rect, {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}, "a rect", error))
            return false;
        // The keys are known to be valid here, so one rule serves all of them: exactly two
        // numbers. SceneBuilder::Place reads items 0 and 1 of each without a further test.
        for (const JsonMember& member : rect->members)
        {
            const JsonNode& value = member.second;
            if (value.kind != JsonNode::Kind::Array || value.items.size() != 2 ||
                value.items[0].kind != JsonNode::Kind::Number || value.items[1].kind != JsonNode::Kind::Number)
                return error = At(value) + "\"" + member.first + "\" must be two numbers", false;
        }
    }
    // The node must be a number written as a whole one, and both ends count: 0 and 31 pass, 32 and
    // -1 do not. Make then converts it to int directly.
    if (const JsonNode* layer = go.Find("layer"); layer && (layer->kind != JsonNode::Kind::Number || !layer->integral ||
                                                            layer->integer < 0 || layer->integer > 31))
        return error = At(*layer) + "\"layer\" is a whole number from 0 to 31", false;
    const JsonNode* name = go.Find("name");
    // The null test has to be separate, because Expect accepts a missing entry and Make uses the
    // name without checking.
    if (name == nullptr)
        return error = At(go) + "a game object needs a \"name\"", false;
    const JsonNode* position = go.Find("position");
    if (!Expect(name, JsonNode::Kind::String, "\"name\"", error) ||
        !Expect(go.Find("active"), JsonNode::Kind::Bool, "\"active\"", error) ||
        !Expect(position, JsonNode::Kind::Array, "\"position\"", error))
        return false;
    // Make reads exactly three items and converts each to float, so the count and the kinds are
    // fixed here. A missing position is fine and leaves the transform where it is.
    if (position &&
        (position->items.size() != 3 || position->items[0].kind != JsonNode::Kind::Number ||
         position->items[1].kind != JsonNode::Kind::Number || position->items[2].kind != JsonNode::Kind::Number))
        return error = At(*position) + "\"position\" must be three numbers", false;
    // "rotation" is the local rotation as a quaternion (x, y, z, w).
    const JsonNode* rotation = go.Find("rotation");
    if (!Expect(rotation, JsonNode::Kind::Array, "\"rotation\"", error))
        return false;
    if (rotation &&
        (rotation->items.size() != 4 || rotation->items[0].kind != JsonNode::Kind::Number ||
         rotation->items[1].kind != JsonNode::Kind::Number || rotation->items[2].kind != JsonNode::Kind::Number ||
         rotation->items[3].kind != JsonNode::Kind::Number))
        return error = At(*rotation) + "\"rotation\" must be four numbers", false;
    const JsonNode* scale = go.Find("scale");
    if (!Expect(scale, JsonNode::Kind::Array, "\"scale\"", error))
        return false;
    if (scale && (scale->items.size() != 3 || scale->items[0].kind != JsonNode::Kind::Number ||
                  scale->items[1].kind != JsonNode::Kind::Number || scale->items[2].kind != JsonNode::Kind::Number))
        return error = At(*scale) + "\"scale\" must be three numbers", false;
    const JsonNode* components = go.Find("components");
    if (!Expect(components, JsonNode::Kind::Array, "\"components\"", error))
        return false;
    if (components)
        for (const JsonNode& c : components->items)
        {
            if (!Expect(&c, JsonNode::Kind::Object, "a component", error) ||
                !OnlyKeys(c, {"class", "script", "fields"}, "a component", error))
                return false;
            const JsonNode* cls = c.Find("class");
            const JsonNode* script = c.Find("script");
            // The comparison is true when both are missing and also when both are given, so
            // exactly one of the two passes.
            if ((cls == nullptr) == (script == nullptr))
                return error = At(c) + "a component names either its \"class\" or its \"script\"", false;
            if (!Expect(cls, JsonNode::Kind::String, "\"class\"", error) ||
                !Expect(script, JsonNode::Kind::String, "\"script\"", error) ||
                !Expect(c.Find("fields"), JsonNode::Kind::Object, "\"fields\"", error))
                return false;
            if (script)
            {
                // Only the name is looked up. Whether the script's class is linked into this
                // program shows later in Components, where a missing class is not an error.
                bool found = false;
                for (const ScriptAsset& s : d.scripts)
                    found = found || s.name == script->text;
                if (!found)
                    return error = At(*script) + "no script named \"" + script->text + "\" is described", false;
            }
        }
    const JsonNode* children = go.Find("children");
    if (!Expect(children, JsonNode::Kind::Array, "\"children\"", error))
        return false;
    if (children)
        for (const JsonNode& child : children->items)
            if (!CheckGameObject(child, d, error, depth + 1))
                return false;
    return true;
}

// Checks the asset list of one scene. It relies on the scripts and data files having been read
// already, and it establishes facts that SceneBuilder::Assets depends on for its static casts,
// such as "art" appearing on textures alone and "fontFile" on fonts alone.
bool CheckAssets(const JsonNode* assets, const Description& d, std::string& error)
{
    if (!Expect(assets, JsonNode::Kind::Array, "\"assets\"", error))
        return false;
    if (assets == nullptr)
        return true;
    for (const JsonNode& a : assets->items)
    {
        if (!Expect(&a, JsonNode::Kind::Object, "an asset", error) ||
            !OnlyKeys(a,
                      {"class", "script", "name", "fields", "art", "shape", "loopTime", "loopPose", "controller",
                       "fontFile", "sprite", "atlas", "clip", "probes", "graph"},
                      "an asset", error))
            return false;
        // The class is compared by its exact text, so the entry is refused on a script asset too,
        // which has no "class" at all.
        if (const JsonNode* clip = a.Find("clip"))
        {
            if (!Expect(clip, JsonNode::Kind::String, "\"clip\"", error))
                return false;
            if (a.Find("class") == nullptr || a.Find("class")->text != "AudioClip")
                return error = At(*clip) + "only an \"AudioClip\" asset takes \"clip\"", false;
            // Looking the file up now puts the error at the description's line, before anything is
            // built. ClipFields reads the same map later.
            if (d.dataFiles.count(clip->text) == 0)
                return error = At(*clip) + "\"clip\" names no data file: \"" + clip->text + "\"", false;
        }
        if (!Expect(a.Find("shape"), JsonNode::Kind::Object, "\"shape\"", error))
            return false;
        if (const JsonNode* probes = a.Find("probes");
            probes && (a.Find("class") == nullptr || a.Find("class")->text != "LightProbes"))
            return error = At(*probes) + "only a \"LightProbes\" asset takes \"probes\"", false;
        if (const JsonNode* graph = a.Find("graph");
            graph && (a.Find("class") == nullptr || a.Find("class")->text != "SubstanceArchive"))
            return error = At(*graph) + "only a \"SubstanceArchive\" asset takes \"graph\"", false;
        if (const JsonNode* art = a.Find("art"))
        {
            // The picture is drawn once as a trial and thrown away; TextureFromArt draws it again
            // when the asset is made. An unknown picture name therefore fails while the
            // description is read.
            artgen::Picture picture;
            if (!Expect(art, JsonNode::Kind::String, "\"art\"", error))
                return false;
            if (a.Find("class") == nullptr ||
                (a.Find("class")->text != "Texture2D" && a.Find("class")->text != "Cubemap"))
                return error = At(*art) + "only a \"Texture2D\" or \"Cubemap\" asset takes \"art\"", false;
            if (!artgen::DrawPicture(art->text, picture))
                return error = At(*art) + "the art generator draws no picture named \"" + art->text + "\"", false;
        }
        if (const JsonNode* fontFile = a.Find("fontFile"))
        {
            if (!Expect(fontFile, JsonNode::Kind::String, "\"fontFile\"", error))
                return false;
            if (a.Find("class") == nullptr || a.Find("class")->text != "Font")
                return error = At(*fontFile) + "only a \"Font\" asset takes \"fontFile\"", false;
        }
        // A script data asset names its script in place of its class.
        if ((a.Find("class") == nullptr) == (a.Find("script") == nullptr))
            return error = At(a) + "an asset names either its \"class\" or its \"script\"", false;
        // The first key is whichever of the two the asset uses, the second its name. Both must be
        // present and strings, which allows the code below and Assets to use their text directly.
        for (const char* key : {a.Find("script") ? "script" : "class", "name"})
        {
            const JsonNode* v = a.Find(key);
            if (v == nullptr)
                return error = At(a) + "an asset needs its \"" + key + "\"", false;
            if (!Expect(v, JsonNode::Kind::String, key, error))
                return false;
        }
        if (!Expect(a.Find("fields"), JsonNode::Kind::Object, "\"fields\"", error))
            return false;
        if (const JsonNode* script = a.Find("script"))
        {
            bool found = false;
            for (const ScriptAsset& s : d.scripts)
                found = found || s.name == script->text;
            if (!found)
                return error = At(*script) + "no script named \"" + script->text + "\" is described", false;
        }
        // Compares with the earlier assets only and stops on reaching itself, so each pair is
        // looked at once. The earlier ones have passed the loop above, so their names exist.
        // Unique names matter because references and finders pick assets by name.
        for (const JsonNode& other : assets->items)
            if (&other == &a)
                break;
            else if (other.Find("name")->text == a.Find("name")->text)
                return error = At(a) + "a second asset named \"" + a.Find("name")->text + "\"", false;
    }
    return true;
}

// A generated tone as a mono 16-bit PCM WAV file: amplitude * e^(-decay*t) *
// cos(2*pi*f*t), f the frequency of the last note started by time t. Made
// from numbers alone, so the same description gives the same bytes.
bool MakeToneWav(const JsonNode& tone, std::vector<uint8_t>& out, std::string& error)
{
    // A tone with "voices" goes to the other generator before the key check, which would refuse
    // that key here.
    if (tone.kind == JsonNode::Kind::Object && tone.Find("voices"))
        return MakeVoicedToneWav(tone, out, error);
    if (!Expect(&tone, JsonNode::Kind::Object, "\"tone\"", error) ||
        !OnlyKeys(tone, {"rate", "frames", "amplitude", "decay", "notes"}, "a tone", error))
        return false;
    // The defaults are full amplitude and no decay. The zeros for rate and frames are never used
    // as values, because the loop demands the first two keys.
    double value[4] = {0, 0, 1, 0};
    const char* keys[4] = {"rate", "frames", "amplitude", "decay"};
    for (int i = 0; i < 4; ++i)
    {
        const JsonNode* v = tone.Find(keys[i]);
        if (v == nullptr && i < 2)
            return error = At(tone) + "a tone needs its \"" + keys[i] + "\"", false;
        if (!Expect(v, JsonNode::Kind::Number, keys[i], error))
            return false;
        if (v)
            value[i] = v->number;
    }
    const double rate = value[0], frames = value[1];
    // A WAV's sizes are 32-bit; ten minutes of 192 kHz is far past any clip we make.
    if (rate != std::floor(rate) || rate < 1 || rate > 192000)
        return error = At(tone) + "\"rate\" must be a whole number from 1 to 192000", false;
    // At the upper limit the samples take 115200000 * 2 = 230400000 bytes, which fits the 32-bit
    // sizes of the header with room to spare. Frames must be whole, since they become the sample
    // count directly.
    if (frames != std::floor(frames) || frames < 1 || frames > 192000.0 * 600)
        return error = At(tone) + "\"frames\" must be a whole number from 1 to 115200000", false;
    if (!std::isfinite(value[2]) || std::fabs(value[2]) > 1 || !std::isfinite(value[3]))
        return error = At(tone) + "\"amplitude\" must be within [-1, 1] and \"decay\" a finite number", false;
    std::vector<std::pair<double, double>> notes;
    const JsonNode* list = tone.Find("notes");
    if (list == nullptr)
        return error = At(tone) + "a tone needs its \"notes\"", false;
    if (!Expect(list, JsonNode::Kind::Array, "\"notes\"", error))
        return false;
    for (const JsonNode& n : list->items)
    {
        if (n.kind != JsonNode::Kind::Array || n.items.size() != 2 || n.items[0].kind != JsonNode::Kind::Number ||
            n.items[1].kind != JsonNode::Kind::Number || !std::isfinite(n.items[0].number) ||
            !std::isfinite(n.items[1].number))
            return error = At(n) + "a note is [start seconds, frequency]", false;
        // Starts must rise strictly, so two notes at the same time are refused. The sample loop
        // depends on this order: it only ever moves forward through the list.
        if (!notes.empty() && n.items[0].number <= notes.back().first)
            return error = At(n) + "notes start in increasing order", false;
        notes.emplace_back(n.items[0].number, n.items[1].number);
    }
    // A note at 0 guarantees that the first sample already has a frequency. An empty list is
    // caught by the same test, before element 0 is read.
    if (notes.empty() || notes[0].first != 0)
        return error = At(*list) + "the first note starts at 0", false;
    // Two bytes for each mono sample, after the 44 bytes of RIFF, format and data headers. For 100
    // frames that is 200 bytes of samples and a file of 244 bytes.
    const uint32_t count = uint32_t(frames), dataBytes = count * 2;
    out.assign(44 + size_t(dataBytes), 0);
    // Writes the low `bytes` bytes of x, lowest first, which is the byte order WAV uses. The
    // result does not depend on the byte order of the machine.
    auto put = [&](size_t at, uint32_t x, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out[at + size_t(i)] = uint8_t(x >> (8 * i));
    };
    memcpy(&out[0], "RIFF", 4);
    // The RIFF size leaves out the tag and the size field itself: a file of 244 bytes stores 236.
    put(4, uint32_t(out.size() - 8), 4);
    memcpy(&out[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2); // PCM
    put(22, 1, 2); // mono
    put(24, uint32_t(rate), 4);
    // Bytes per second, then bytes per frame, then bits per sample. With one 16-bit channel a rate
    // of 44100 gives 88200, 2 and 16.
    put(28, uint32_t(rate) * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    memcpy(&out[36], "data", 4);
    put(40, dataBytes, 4);
    size_t note = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const double t = double(i) / rate;
        // A loop and not a single step, because several short notes can start between two samples;
        // the last one that has started wins. The last note lasts to the end of the file.
        while (note + 1 < notes.size() && t >= notes[note + 1].first)
            ++note;
        // The cosine runs on the time since the start of the file, not since the note began, and
        // so does the decay. A later note therefore begins in mid-wave and at the loudness the
        // decay has reached by then.
        const double x = value[2] * std::exp(-value[3] * t) * std::cos(2.0 * M_PI * notes[note].second * t);
        // A negative decay makes the envelope grow, so the value can pass 1 even with an amplitude
        // inside its limits. Without the clamp it would not fit into 16 bits.
        const double clamped = x < -1 ? -1 : x > 1 ? 1 : x;
        // The scale is the same in both directions: 1 becomes 32767 and -1 becomes -32767. The
        // detour through uint16_t keeps the two's complement bits without sign extension.
        put(44 + size_t(i) * 2, uint16_t(int16_t(std::lrint(clamped * 32767.0))), 2);
    }
    return true;
}

// Files of the Data folder written as they are (resource files that assets
// point into by byte range): copied from beside the description, or made.
bool ReadDataFiles(const JsonNode* files, const std::string& folder, std::map<std::string, std::vector<uint8_t>>& out,
                   std::string& error)
{
    // Fills `out` with the bytes of each described file, keyed by name. On a failure the entries
    // read so far stay in the map, but the caller gives up on the whole description.
    if (!Expect(files, JsonNode::Kind::Array, "\"dataFiles\"", error))
        return false;
    if (files == nullptr)
        return true;
    for (const JsonNode& r : files->items)
    {
        if (!Expect(&r, JsonNode::Kind::Object, "a data file", error) ||
            !OnlyKeys(r, {"name", "file", "tone"}, "a data file", error))
            return false;
        const JsonNode* name = r.Find("name");
        if (name == nullptr)
            return error = At(r) + "a data file needs its \"name\"", false;
        if (!Expect(name, JsonNode::Kind::String, "\"name\"", error))
            return false;
        // A plain file name: it lands in the Data folder and nowhere else.
        const std::string& n = name->text;
        // Refuses both kinds of slash and a null character, which a JSON string can contain but a
        // path in the C interface would end at.
        if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
            n.find('\\') != std::string::npos || n.find('\0') != std::string::npos)
            return error = At(*name) + "a data file's \"name\" is a plain file name", false;
        if (out.count(n))
            return error = At(r) + "a second data file named \"" + n + "\"", false;
        const JsonNode* file = r.Find("file");
        const JsonNode* tone = r.Find("tone");
        if ((file == nullptr) == (tone == nullptr))
            return error = At(r) + "a data file is either a \"file\" or a \"tone\"", false;
        std::vector<uint8_t> bytes;
        if (file)
        {
            if (!Expect(file, JsonNode::Kind::String, "\"file\"", error))
                return false;
            // Joining with the description's folder leaves an absolute "file" as it is, because
            // the path operator replaces the left side then.
            const std::string full = (std::filesystem::path(folder) / file->text).string();
            std::string text;
            if (!ReadWholeFile(full, text))
                return error = At(*file) + "cannot read " + full, false;
            bytes.assign(text.begin(), text.end());
        }
        else if (!MakeToneWav(*tone, bytes, error))
            return false;
        out[n] = std::move(bytes);
    }
    return true;
}

// Looks among the global managers only, those below kManagerFirstLevel. The result is also the
// manager's place in "globalgamemanagers": its local id there is the index plus one, which is how
// callers of Find use it. -1 stands for a name that is not in the table.
int ManagerIndex(const std::string& className)
{
    for (int index = 0; index < kManagerFirstLevel; ++index)
        if (className == GetGameManagerClassName(index))
            return index;
    return -1;
}

// A scene's own managers: [{"class": a per-scene manager's class, "fields"}],
// each class at most once.
bool CheckSceneManagers(const JsonNode* managers, std::string& error)
{
    // Both cases leave through one return: a missing list gives true, and a list of the wrong
    // kind, which is not null, gives false with the error already set.
    if (!Expect(managers, JsonNode::Kind::Array, "\"managers\"", error) || managers == nullptr)
        return managers == nullptr;
    for (const JsonNode& m : managers->items)
    {
        if (!Expect(&m, JsonNode::Kind::Object, "a scene manager", error) ||
            !OnlyKeys(m, {"class", "fields"}, "a scene manager", error) ||
            !Expect(m.Find("class"), JsonNode::Kind::String, "\"class\"", error) ||
            !Expect(m.Find("fields"), JsonNode::Kind::Object, "\"fields\"", error))
            return false;
        const JsonNode* cls = m.Find("class");
        if (cls == nullptr)
            return error = At(m) + "a scene manager needs its \"class\"", false;
        bool known = false;
        // The per-scene managers are the second part of the table, from kManagerFirstLevel to the
        // end. A global manager's name is refused here, and ManagerIndex refuses these names in
        // turn.
        for (int index = kManagerFirstLevel; index < kManagerCount; ++index)
            known = known || cls->text == GetGameManagerClassName(index);
        if (!known)
            return error = At(*cls) + "\"" + cls->text + "\" is not a scene's manager", false;
        // Looks back at the entries before this one. They have passed the tests above, so their
        // "class" is known to exist.
        for (const JsonNode& other : managers->items)
            if (&other == &m)
                break;
            else if (other.Find("class")->text == cls->text)
                return error = At(m) + "a second \"" + cls->text + "\" in one scene", false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// 2. Building the content
struct SceneBuilder
{
    // Instances are made by listing the values in the order of these fields, in several functions
    // below. Moving, adding or removing a field means going through each of those places.
    DataBuilder& builder;
    // The file that Make, Components and Managers create objects in. For a scene this is its level
    // file; for prefabs and resources it is an assets file.
    DataFile& level;
    const Description& description;
    // Collects class names that could not be stored. It is a list for the caller's information,
    // and an entry in it does not fail the build.
    std::vector<std::string>& waiting;
    std::string& error;
    // Names need not be unique. When several objects share one, Resolve takes the last that was
    // made.
    std::vector<std::pair<std::string, GameObject*>> named;           // every game object of the scene, by name
    // Grows while Assets runs, so an asset's fields can name itself and the assets listed before
    // it, but not later ones.
    std::vector<std::pair<std::string, Object*>> assets;              // the scene's assets, by name
    // Lets FindAsset tell an asset that was skipped for lack of a class from a name that was never
    // described.
    std::vector<std::string> leftOut;                                 // described assets this program cannot make
    const std::vector<Shader*>* shaders = nullptr;                    // the bundle's shaders, found by their own name
    // The nodes belong to the description, which outlives the builder, so plain pointers are
    // enough. ApplyPendingFields empties the list.
    std::vector<std::pair<Object*, const JsonNode*>> pendingFields{}; // components and their described fields
    // Prefabs that fields name are made into the shared assets file of the
    // scene (or resource) that names them, once per file: the file and the
    // prefab's path give its root.
    std::map<std::pair<DataFile*, std::string>, GameObject*>* prefabsMade = nullptr;
    DataFile* prefabFile = nullptr;

    // Turns a described reference into an instance id. `referenceType` is the type of the field
    // that is being filled and limits what may be named. The forms are tried in a fixed order:
    // asset, script, shader, prefab, then game object. The asset, shader and prefab names are
    // looked up in this builder's own lists or in what it was given.
    bool Resolve(const JsonNode& v, const char* referenceType, InstanceID& out, std::string& why)
    {
        // Cuts the class out of "PPtr<...>". For "PPtr<Mesh>", ten characters, substr(5, 4) gives
        // "Mesh". Anything of six characters or fewer has no room for a class and leaves the
        // wanted name empty.
        std::string wanted = referenceType;
        wanted = wanted.size() > 6 ? wanted.substr(5, wanted.size() - 6) : std::string();
        // Script fields name engine classes with a leading "$" ("PPtr<$Mesh>").
        if (!wanted.empty() && wanted[0] == '$')
            wanted.erase(0, 1);
        std::string goName, component;
        if (v.kind == JsonNode::Kind::Object && v.Find("asset") && v.Find("asset")->kind == JsonNode::Kind::String)
        {
            const std::string& assetName = v.Find("asset")->text;
            for (const auto& [name, object] : assets)
                if (name == assetName)
                {
                    // Climbs the native type chain, so a field that wants a base class accepts an
                    // asset of a derived one. The first asset with the name decides: a wrong type
                    // is an error, and the search does not go on to another.
                    for (const TypeRecord* t = object->GetTypeRecord(); t; t = t->base)
                        if (wanted == t->className)
                            return out = object->GetInstanceID(), true;
                    return why = "asset \"" + assetName + "\" is no " + wanted, false;
                }
            return why = "this scene has no asset \"" + assetName + "\"", false;
        }
        if (v.kind == JsonNode::Kind::Object && v.Find("script") && v.Find("script")->kind == JsonNode::Kind::String)
        {
            // A script of the bundle's list (what a clip's curve on a script
            // field names as its class).
            const std::string& scriptName = v.Find("script")->text;
            // Checked before the lookup, so a script named in a field for something else gets a
            // message about the type and not about a missing script.
            if (wanted != "NovaScript")
                return why = "a {\"script\": name} reference stands for a script, not a " + wanted, false;
            if (NovaScript* script = FindScript(scriptName))
                return out = script->GetInstanceID(), true;
            return why = "the bundle has no script \"" + scriptName + "\"", false;
        }
        if (v.kind == JsonNode::Kind::Object && v.Find("shader") && v.Find("shader")->kind == JsonNode::Kind::String)
        {
            const std::string& shaderName = v.Find("shader")->text;
            if (wanted != "Shader")
                return why = "a {\"shader\": name} reference stands for a Shader, not a " + wanted, false;
            // Builders made without a shader list, as for resources, loop over an empty one and so
            // report the shader as missing. The comparison uses the name the shader carries
            // itself, not the path of its source.
            for (Shader* shader : shaders ? *shaders : std::vector<Shader*>())
                if (shaderName == shader->GetName())
                    return out = shader->GetInstanceID(), true;
            return why = "the bundle has no shader \"" + shaderName + "\"", false;
        }
        if (v.kind == JsonNode::Kind::Object && v.Find("prefab") && v.Find("prefab")->kind == JsonNode::Kind::String)
        {
            // Asking for a prefab can create it on the spot, with all its objects, components and
            // fields. A failure in there comes back through `why` and so becomes the error of the
            // field that named it.
            GameObject* root = nullptr;
            if (!Prefab(v.Find("prefab")->text, root, why))
                return false;
            // "component" replaces the class taken from the field's type. Without it, a field that
            // wants a component type gets the first fitting component on the prefab's root.
            if (const JsonNode* c = v.Find("component"); c && c->kind == JsonNode::Kind::String)
                wanted = c->text;
            if (wanted == "GameObject" || wanted == "Object")
                return out = root->GetInstanceID(), true;
            return ComponentOf(*root, "prefab \"" + v.Find("prefab")->text + "\"", wanted, out, why);
        }
        // A bare string is the short form for a game object, with the component class taken from
        // the field's type.
        if (v.kind == JsonNode::Kind::String)
            goName = v.text;
        else if (v.kind == JsonNode::Kind::Object && v.Find("gameObject") &&
                 v.Find("gameObject")->kind == JsonNode::Kind::String)
        {
            goName = v.Find("gameObject")->text;
            if (const JsonNode* c = v.Find("component"); c && c->kind == JsonNode::Kind::String)
                wanted = c->text;
        }
        else
            return why = "a reference is a game object's name, {\"gameObject\": name, \"component\": class}, "
                         "{\"asset\": name}, {\"prefab\": path}, {\"shader\": name} or {\"script\": name}",
                   false;
        GameObject* go = nullptr;
        // The loop does not stop at a match, which is what makes the last object of that name win.
        for (const auto& [name, object] : named)
            if (name == goName)
                go = object;
        if (go == nullptr)
            return why = "this scene has no game object \"" + goName + "\"", false;
        if (wanted == "GameObject" || wanted == "Object")
            return out = go->GetInstanceID(), true;
        return ComponentOf(*go, "\"" + goName + "\"", wanted, out, why);
    }

    // Searches the object itself and not its children, and takes the first match in component
    // order. For each component the native type chain is tried first and then, for a behaviour,
    // its script classes. `what` is just the wording for the message.
    static bool ComponentOf(GameObject& go, const std::string& what, const std::string& wanted, InstanceID& out,
                            std::string& why)
    {
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
        {
            Orvex::Component* c = go.GetComponentAtIndex(i);
            for (const TypeRecord* t = c->GetTypeRecord(); t; t = t->base)
                if (wanted == t->className)
                    return out = c->GetInstanceID(), true;
            // A behaviour answers to its script's class (and the classes it derives from).
            if (auto* behaviour = dynamic_object_cast<NovaBehaviour>(c); behaviour && ScriptClassIs(*behaviour, wanted))
                return out = c->GetInstanceID(), true;
        }
        return why = what + " has no " + wanted, false;
    }

    // The root of the described prefab at `path`, made into this builder's
    // prefab file the first time a field of that file names it. The root is
    // known before the prefab's own fields are stored, so prefabs may name
    // each other (and themselves).
    bool Prefab(const std::string& path, GameObject*& root, std::string& why)
    {
        const JsonNode* entry = nullptr;
        for (const JsonNode* p : description.prefabs)
            if (p->Find("path")->text == path)
                entry = p;
        if (entry == nullptr)
            return why = "the description has no prefab \"" + path + "\"", false;
        if (prefabsMade == nullptr || prefabFile == nullptr)
            return why = "prefab \"" + path + "\" cannot be stored here", false;
        // The file is part of the key. A prefab named from two scenes is therefore made twice,
        // once in each scene's shared assets, while two fields within one file share a single
        // copy.
        const auto key = std::make_pair(prefabFile, path);
        if (auto it = prefabsMade->find(key); it != prefabsMade->end())
            return root = it->second, true;
        // The nested builder writes into its own string, because the caller expects the reason in
        // `why` and adds the place of the naming field to it.
        std::string prefabError;
        // The nested builder gets copies of the assets known so far and the same shaders, so the
        // prefab's fields can use them. Its list of game objects starts empty: names inside a
        // prefab resolve among the prefab's own objects and not in the scene around it.
        SceneBuilder prefab{builder, *prefabFile, description, waiting, prefabError, {},
                            assets,  leftOut,     shaders,     {},      prefabsMade, prefabFile};
        std::vector<std::pair<const JsonNode*, GameObject*>> made;
        if (!prefab.Make(*entry->Find("gameObject"), nullptr, made))
            return why = prefabError, false;
        // Make appends an object before its children, so the front entry is the root. Entering it
        // in the map before components and fields are handled ends the recursion when prefab A
        // names B and B names A: the second request for A finds this entry.
        root = made.front().second;
        (*prefabsMade)[key] = root;
        for (const auto& [node, go] : made)
            if (!prefab.Components(*node, *go))
                return why = prefabError, false;
        // All components of the prefab exist by now, so its fields can name any of them.
        if (!prefab.ApplyPendingFields())
            return why = prefabError, false;
        ActivateWithoutScripts(made);
        return true;
    }

    // A described tag: a built-in one or one of TagManager's "tags".
    bool Tag(GameObject& go, const JsonNode& tag)
    {
        // The manager is read from the file being built, where it already carries the described
        // tags: WriteBundle adds the global managers and applies their overrides before the scenes
        // are made.
        const int index = ManagerIndex("TagManager");
        DataFile* managers = builder.FindFile("globalgamemanagers");
        auto* tags =
            index < 0 || managers == nullptr ? nullptr : dynamic_object_cast<TagManager>(managers->Find(index + 1));
        if (tags == nullptr)
            return error = At(tag) + "no TagManager to name the tag \"" + tag.text + "\"", false;
        // A negative id means that the manager does not know the name. The test comes before the
        // conversion to 16 bits, which would turn it into a large valid-looking tag.
        const int32_t id = tags->StringToTag(tag.text.c_str());
        if (id < 0)
            return error = At(tag) + "\"" + tag.text + "\" is not one of TagManager's \"tags\"", false;
        go.SetTag(uint16_t(id));
        return true;
    }

    // Applies described fields to an object, with Resolve answering the references among them. A
    // null node means nothing was described and succeeds, so callers pass the result of Find
    // directly.
    bool Fields(Object& object, const JsonNode* fields)
    {
        if (fields == nullptr)
            return true;
        return ApplyStoredFields(
            object, *fields,
            [this](const JsonNode& v, const char* type, InstanceID& out, std::string& why)
            { return Resolve(v, type, out, why); },
            error);
    }

    // The rect's placement over the defaults (centred anchors and pivot, 100 x 100).
    static void Place(UI::RectTransform& rt, const JsonNode& rect)
    {
        // Starting from the defaults makes each key optional: a rect that gives just "sizeDelta"
        // keeps the centred anchors and pivot.
        rt.Reset();
        // Calls the setter for a key that is present. The two numbers are read without a test,
        // which CheckGameObject has made possible.
        auto pair = [&](const char* key, void (UI::RectTransform::*set)(const Vector2f&))
        {
            if (const JsonNode* v = rect.Find(key))
                (rt.*set)(Vector2f(float(v->items[0].number), float(v->items[1].number)));
        };
        // The order is fixed here and does not follow the text. Anchors, pivot and size are in
        // place before the anchored position, which is measured from them, and the placement is
        // worked out once at the end.
        pair("anchorMin", &UI::RectTransform::SetAnchorMin);
        pair("anchorMax", &UI::RectTransform::SetAnchorMax);
        pair("pivot", &UI::RectTransform::SetPivot);
        pair("sizeDelta", &UI::RectTransform::SetSizeDelta);
        pair("anchoredPosition", &UI::RectTransform::SetAnchoredPosition);
        rt.UpdatePlacement();
    }

    // Game objects and their transforms first, so references between them resolve.
    bool Make(const JsonNode& node, Transform* parent, std::vector<std::pair<const JsonNode*, GameObject*>>& made)
    {
        // Creates one object with its transform and then its children, depth first, so `made`
        // lists parents before their children and begins with the root. Components other than the
        // transform are left to a second pass.
        GameObject* go = level.Create<GameObject>();
        // A "rect" makes the transform a rect transform (a UI element).
        const JsonNode* rect = node.Find("rect");
        Transform* transform = rect ? level.Create<UI::RectTransform>() : level.Create<Transform>();
        if (go == nullptr || transform == nullptr)
            return error = At(node) + "cannot create the game object", false;
        go->SetName(node.Find("name")->text.c_str());
        // The transform is attached before anything else, so it is the first component of the
        // object.
        go->AddComponentInternal(transform);
        // "position" is the position under the parent; a rect places itself
        // first, so that a position given beside it wins.
        if (parent)
            transform->SetParent(parent, kWorldPositionStays);
        // The cast holds because the same `rect` decided above which class was created.
        if (rect)
            Place(*static_cast<UI::RectTransform*>(transform), *rect);
        if (const JsonNode* p = node.Find("position"))
            transform->SetLocalPosition(
                Vector3f(float(p->items[0].number), float(p->items[1].number), float(p->items[2].number)));
        if (const JsonNode* r = node.Find("rotation"))
            transform->SetLocalRotation(Quaternionf(float(r->items[0].number), float(r->items[1].number),
                                                    float(r->items[2].number), float(r->items[3].number)));
        // "scale" is the local scale (a world-space canvas counts in hundredths
        // of a unit); without one a child keeps its parent's scale.
        if (const JsonNode* sc = node.Find("scale"))
            transform->SetLocalScale(
                Vector3f(float(sc->items[0].number), float(sc->items[1].number), float(sc->items[2].number)));
        else if (parent)
            transform->SetLocalScale(Vector3f(1, 1, 1));
        if (const JsonNode* layer = node.Find("layer"))
            go->SetLayer(int(layer->integer));
        // An unknown tag fails the whole build; it is not put on the waiting list, since the tags
        // are part of the description itself.
        if (const JsonNode* tag = node.Find("tag"); tag && !Tag(*go, *tag))
            return false;
        // `named` serves references by name, `made` keeps the node beside its object for the later
        // passes, which read "components" and "active" from it.
        named.emplace_back(node.Find("name")->text, go);
        made.emplace_back(&node, go);
        if (const JsonNode* children = node.Find("children"))
            for (const JsonNode& child : children->items)
                if (!Make(child, transform, made))
                    return false;
        return true;
    }

    // Adds the described components to one object and queues their fields; nothing is filled in
    // here. Classes or scripts this program cannot store are noted in `waiting` and skipped, while
    // a name that is no component class at all is an error.
    bool Components(const JsonNode& node, GameObject& go)
    {
        const JsonNode* components = node.Find("components");
        if (components == nullptr)
            return true;
        for (const JsonNode& c : components->items)
        {
            Object* object = nullptr;
            if (const JsonNode* cls = c.Find("class"))
            {
                const TypeRecord* type = TypeRegistry::FindByName(cls->text.c_str(), false);
                // Transform and the classes derived from it are refused, because Make has already
                // given the object the one transform it may have.
                if (type == nullptr || !type->IsDerivedFrom(&Orvex::Component::s_TypeRecord) ||
                    type->IsDerivedFrom(&Transform::s_TypeRecord))
                    return error = At(*cls) + "\"" + cls->text + "\" is not a component class this program knows",
                           false;
                // The class is known but cannot be written, so the component is left out and the
                // object keeps its other components. A field that names the missing component will
                // fail in Resolve.
                if (!ClassHasStoredForm(type))
                {
                    waiting.push_back(cls->text);
                    continue;
                }
                object = level.Create(type);
                if (object == nullptr)
                    return error = At(*cls) + "cannot create \"" + cls->text + "\"", false;
                go.AddComponentInternal(static_cast<Orvex::Component*>(object));
            }
            else
            {
                const std::string& name = c.Find("script")->text;
                NovaScript* script = FindScript(name);
                const TypeRecord* behaviourType = TypeRegistry::FindByName("NovaBehaviour", false);
                if (script == nullptr || behaviourType == nullptr || !ClassHasStoredForm(behaviourType))
                {
                    // A program without the scripting bridge's classes (or
                    // without script assets) leaves the behaviour out.
                    waiting.push_back(script ? "NovaBehaviour" : "NovaScript");
                    continue;
                }
                auto* behaviour = static_cast<NovaBehaviour*>(level.Create("NovaBehaviour"));
                if (script == nullptr || behaviour == nullptr)
                    return error = At(c) + "cannot create the behaviour of script \"" + name + "\"", false;
                // The behaviour joins its object first and gets its script second. From SetScript
                // on it may have an instance, which the next test looks for.
                go.AddComponentInternal(behaviour);
                behaviour->SetScript(script->GetInstanceID());
                if (behaviour->GetInstance() == nullptr)
                {
                    // Without the script's class linked in, the behaviour
                    // keeps its script reference and no fields.
                    waiting.push_back(script->GetScriptFullClassName().c_str());
                    continue;
                }
                object = behaviour;
            }
            // Components without an instance never reach this line, so their fields are dropped
            // together with the queue entry.
            if (const JsonNode* fields = c.Find("fields"))
                pendingFields.emplace_back(object, fields);
        }
        return true;
    }

    // The scene's own managers, stored in its level file where loading finds
    // them by class; their fields wait with the components'.
    bool Managers(const JsonNode* list)
    {
        // CheckSceneManagers has already confirmed that the classes belong to a scene and occur
        // once, so what is left to decide is whether this program can store them.
        if (list == nullptr)
            return true;
        for (const JsonNode& m : list->items)
        {
            const JsonNode* cls = m.Find("class");
            const TypeRecord* type = TypeRegistry::FindByName(cls->text.c_str(), false);
            if (type == nullptr || !ClassHasStoredForm(type))
            {
                waiting.push_back(cls->text);
                continue;
            }
            Object* manager = level.Create(type);
            if (manager == nullptr)
                return error = At(*cls) + "cannot create \"" + cls->text + "\"", false;
            if (const JsonNode* fields = m.Find("fields"))
                pendingFields.emplace_back(manager, fields);
        }
        return true;
    }

    // Fields are stored once every component of the scene exists, so that a
    // field may name a component of any object, a later one included.
    bool ApplyPendingFields()
    {
        // Filling a field may build a prefab, but that work happens in a nested builder with a
        // queue of its own. This list therefore does not change while the loop runs over it.
        for (const auto& [object, fields] : pendingFields)
            if (!Fields(*object, fields))
                return false;
        pendingFields.clear();
        return true;
    }

    // A texture from a picture of the art generator: drawn, written as PNG
    // and decoded back, as the game's own image files would be, into RGBA32.
    // A cube map takes the picture on each of its six faces.
    bool TextureFromArt(Texture2D& texture, const JsonNode& art)
    {
        artgen::Picture picture;
        std::vector<uint8_t> png;
        if (!artgen::DrawPicture(art.text, picture) || !artgen::EncodePicturePNG(picture, png))
            return error = At(art) + "cannot draw \"" + art.text + "\"", false;
        // The number of images also goes to InitTexture, so the storage for all six faces exists
        // before the first is decoded.
        const int32_t images = dynamic_object_cast<Cubemap>(&texture) ? 6 : 1;
        ImageDecoder* decoder = CreateImageDecoder(png.data(), png.size());
        // `ok` is carried through the steps instead of returning early, so that the decoder is
        // released in one place. Once it is false the later steps are skipped by short-circuit.
        bool ok = decoder && !decoder->Failed() &&
                  texture.InitTexture(decoder->GetWidth(), decoder->GetHeight(), kTexFormatRGBA32, kTextureInitNoFill,
                                      images, 1);
        ImageReference first;
        ok = ok && texture.GetImageReference(first, 0, 0) &&
             decoder->Decode(first.GetImageData(), first.GetRowBytes(), true, kTexFormatRGBA32);
        // The picture is decoded once, into image 0, and copied to the others. The copy is one
        // block of row bytes times height, so it requires equal row sizes. For a plain texture the
        // loop does not run.
        for (int32_t image = 1; ok && image < images; ++image)
        {
            ImageReference pixels;
            ok = texture.GetImageReference(pixels, image, 0) && pixels.GetRowBytes() == first.GetRowBytes();
            if (ok)
                std::memcpy(pixels.GetImageData(), first.GetImageData(),
                            size_t(first.GetRowBytes()) * size_t(decoder->GetHeight()));
        }
        // Released before the result is looked at, so the failing path does not leak it. The PNG
        // bytes it was created on are still alive at this point.
        DestroyImageDecoder(decoder);
        if (!ok)
            return error = At(art) + "cannot decode the picture \"" + art.text + "\"", false;
        return true;
    }

    // An audio clip over a whole data file of the description, a WAV or an
    // Ogg Vorbis stream: its byte range, format, channels, rate and length
    // are read from the file's own headers, so a clip made again by the
    // generators never carries stale numbers.
    bool ClipFields(const JsonNode& clip, JsonNode& out)
    {
        // Builds the clip's stored fields as a JSON node, which the caller then applies like
        // fields written by hand. The format is recognised from the first bytes of the data and
        // not from the file name.
        const auto found = description.dataFiles.find(clip.text);
        if (found == description.dataFiles.end())
            return error = At(clip) + "\"clip\" names no data file: \"" + clip.text + "\"", false;
        const std::vector<uint8_t>& b = found->second;
        // Both readers put the bytes together lowest first and do not check the range; the
        // conditions before each use do that.
        auto u16 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; };
        auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        // An Ogg stream keeps the default of 16 bits, since its header is not asked for a sample
        // size. The three zeros mark what has not been found and are tested together at the end.
        uint32_t channels = 0, rate = 0, bits = 16, compression = 0;
        uint64_t frames = 0;
        // 44 bytes is the smallest file with a RIFF header, a 16-byte format chunk and the head of
        // a data chunk: 12 + 8 + 16 + 8.
        if (b.size() >= 44 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0)
        {
            // Chunks after the RIFF header: "fmt " gives the shape, "data" the samples.
            for (size_t at = 12; at + 8 <= b.size();)
            {
                // A chunk is a four-letter tag, a 32-bit size and the content, so the content
                // begins at `at + 8`.
                const uint32_t size = u32(at + 4);
                if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= b.size())
                {
                    // In the format chunk the channel count lies 2 bytes into the content, the
                    // rate 4 and the bits per sample 14, which gives the offsets 10, 12 and 22
                    // from the chunk's start.
                    channels = u16(at + 10);
                    rate = u32(at + 12);
                    bits = u16(at + 22);
                }
                else if (std::memcmp(b.data() + at, "data", 4) == 0 && channels > 0 && bits >= 8)
                    frames = std::min<uint64_t>(size, b.size() - at - 8) / (channels * (bits / 8));
                // A chunk that claims more than the file holds ends the walk. A data chunk like
                // that has still been counted above, limited to the bytes really present: 200
                // bytes of mono 16-bit samples give 200 / (1 * 2) = 100 frames.
                if (size > b.size() - at - 8)
                    break;
                // Chunks are padded to an even length and the padding is not part of their size. A
                // chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
                at += 8 + size + (size & 1);
            }
        }
        else if (b.size() >= 58 && std::memcmp(b.data(), "OggS", 4) == 0)
        {
            // The first page holds only the identification packet; the last
            // page's granule position is the stream's length in frames.
            const size_t packet = 27 + size_t(b[26]);
            if (packet + 16 <= b.size() && b[packet] == 1 && std::memcmp(b.data() + packet + 1, "vorbis", 6) == 0)
            {
                // The identification packet is a type byte, "vorbis" and a 4-byte version, 11
                // bytes in all, followed by one byte of channels and 4 bytes of rate. The
                // condition above covers the 16 bytes this reads.
                channels = b[packet + 11];
                rate = u32(packet + 12);
            }
            // Searches backwards for the last page. The decrement happens in the condition, so the
            // first position tried is size - 27, the last one where a whole page header still
            // fits; the reads at 6 to 13 stay inside the file.
            for (size_t at = b.size() - 27 + 1; at-- > 0;)
                if (std::memcmp(b.data() + at, "OggS", 4) == 0)
                {
                    // The granule position is a 64-bit number 6 bytes into the page header, read
                    // here as two halves with the low one first.
                    frames = uint64_t(u32(at + 6)) | uint64_t(u32(at + 10)) << 32;
                    break;
                }
            compression = 1;
        }
        // One test for all failures: an unknown format, a header without a usable shape and a
        // stream without samples leave at least one of the three at zero.
        if (channels == 0 || rate == 0 || frames == 0)
            return error = At(clip) + "\"" + clip.text + "\" is neither a PCM WAV nor an Ogg Vorbis stream", false;
        std::ostringstream json;
        // The clip covers its file from offset 0 to the full size, headers included. The length is
        // in seconds: 22050 frames at a rate of 44100 give 0.5.
        json << "{\"m_LoadType\": 0, \"m_Channels\": " << channels << ", \"m_Frequency\": " << rate
             << ", \"m_BitsPerSample\": " << bits << ", \"m_Length\": " << double(frames) / double(rate)
             << ", \"m_CompressionFormat\": " << compression << ", \"m_Resource\": {\"m_Source\": \"" << clip.text
             << "\", \"m_Offset\": 0, \"m_Size\": " << b.size() << "}}";
        std::string why;
        if (!ParseJsonText(json.str(), out, why))
            return error = At(clip) + why, false;
        return true;
    }

    // The scene's assets go into its shared assets file, before its game
    // objects, so components can refer to them.
    bool Assets(const JsonNode* list, DataFile& file)
    {
        // Makes the assets in the order of the list. Each one is created, named, entered in
        // `assets`, filled and finished before the next begins, so a reference can go back in the
        // list but not forward. What "art", "clip" or "fontFile" may be combined with was settled
        // by CheckAssets.
        if (list == nullptr)
            return true;
        for (const JsonNode& a : list->items)
        {
            if (const JsonNode* script = a.Find("script"))
            {
                if (!MakeScriptAsset(a, *script, file))
                    return false;
                continue;
            }
            const JsonNode* cls = a.Find("class");
            const TypeRecord* type = TypeRegistry::FindByName(cls->text.c_str(), false);
            // These classes have places of their own: components and game objects come from
            // "gameObjects", managers from "managers".
            if (type == nullptr || type->IsDerivedFrom(&Orvex::Component::s_TypeRecord) ||
                type->IsDerivedFrom(&GameObject::s_TypeRecord) || type->IsDerivedFrom(&GameManager::s_TypeRecord))
                return error = At(*cls) + "\"" + cls->text + "\" is not an asset class this program knows", false;
            // The asset is skipped without an entry in `leftOut`, so a later asset that names it
            // is told that it does not exist.
            if (!ClassHasStoredForm(type))
            {
                waiting.push_back(cls->text);
                continue;
            }
            Object* object = file.Create(type);
            if (object == nullptr)
                return error = At(*cls) + "cannot create \"" + cls->text + "\"", false;
            object->SetName(a.Find("name")->text.c_str());
            // Entered before its fields are applied, which lets an asset refer to itself.
            assets.emplace_back(a.Find("name")->text, object);
            // The cast is covered by CheckAssets, which accepts "art" for the two texture classes
            // only.
            if (const JsonNode* art = a.Find("art"))
                if (!TextureFromArt(*static_cast<Texture2D*>(object), *art))
                    return false;
            if (const JsonNode* clip = a.Find("clip"))
            {
                // The values read from the data file go in first. The asset's own "fields" are
                // applied after them and can override single ones.
                JsonNode fields;
                if (!ClipFields(*clip, fields) || !Fields(*object, &fields))
                    return false;
            }
            // Fields come first, then the animation and the sprite step, each of which gets the
            // object in its described state. Both are called for assets of all classes and receive
            // a finder for the assets made so far.
            if (!Fields(*object, a.Find("fields")) || !FinishAnimationAsset(*object, a, FindAsset(), error) ||
                !FinishSpriteAsset(*object, a, FindAsset(), error))
                return false;
            if (const JsonNode* shape = a.Find("shape"); shape && !Shape(*object, *shape))
                return false;
            if (const JsonNode* probes = a.Find("probes"))
            {
                // CheckAssets compared the class by its text; the cast asks the object itself and
                // gives null if this program's class is a different one.
                auto* lightProbes = dynamic_object_cast<LightProbes>(object);
                if (lightProbes == nullptr)
                    return error = At(*probes) + "\"probes\" needs the light probes class", false;
                if (!FillLightProbes(*lightProbes, *probes, error))
                    return false;
            }
            if (const JsonNode* graph = a.Find("graph"))
            {
                auto* package = dynamic_object_cast<SubstanceArchive>(object);
                if (package == nullptr)
                    return error = At(*graph) + "\"graph\" needs the procedural package class", false;
                if (!FillProceduralGraph(*package, *graph, error))
                    return false;
            }
            // Runs after the fields, because the metrics are measured at the font size and that
            // may come from the description.
            if (const JsonNode* fontFile = a.Find("fontFile");
                fontFile && !FontFromFile(*static_cast<TextRendering::Font*>(object), *fontFile))
                return false;
        }
        return true;
    }

    // A dynamic font that embeds an installed font file: its bytes, its family
    // name and its metrics at the font's size, as an importer would store them.
    bool FontFromFile(TextRendering::Font& font, const JsonNode& file)
    {
        // The environment variable replaces the default folder as a whole. The two folders are not
        // searched one after the other.
        const char* dir = std::getenv("ORVEX_FONT_DIR");
        const std::string path =
            std::string(dir != nullptr ? dir : "/usr/share/fonts/truetype/dejavu") + "/" + file.text;
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened and an empty one look the same here, and both are reported
        // as unreadable.
        if (bytes.empty())
            return error = At(file) + "cannot read the font file \"" + path + "\"", false;
        TextRendering::FontImpl& impl = font.GetImpl();
        impl.m_FontData.assign(reinterpret_cast<const uint8_t*>(bytes.data()),
                               reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
        impl.m_ConvertCase = TextRendering::kConvertCaseDynamic;
        // The size has to be positive before the metrics are asked for below, so a font without a
        // described size is measured at 16.
        if (impl.m_FontSize <= 0)
            impl.m_FontSize = 16;
        TextRendering::InitializeFontEngine();
        // The face is opened on the font's own copy of the bytes, so `m_FontData` must not be
        // changed or moved until CloseFace.
        FT_Face face = TextRendering::OpenFaceFromMemory(impl.m_FontData.data(), impl.m_FontData.size(), 0);
        if (face == nullptr)
            return error = At(file) + "\"" + path + "\" is not a font file", false;
        float ascent = 0.f, lineSpacing = 0.f;
        TextRendering::GetFaceMetrics(face, impl.m_FontSize, ascent, lineSpacing);
        impl.m_Ascent = ascent;
        impl.m_Descent = TextRendering::GetFaceDescent(face, impl.m_FontSize);
        impl.m_LineSpacing = lineSpacing;
        // The described names are replaced by the one family name found in the file itself. It is
        // copied into the list before the face that supplies it is closed.
        impl.m_FontNames.clear();
        impl.m_FontNames.push_back(CoreString(TextRendering::GetFaceFamilyName(face), kMemFont));
        TextRendering::CloseFace(face);
        // Its texture starts as the cleared one-byte texture the font renders into.
        if (Texture2D* texture = font.ResolveTexture2D(); texture != nullptr && texture->GetDataWidth() == 0)
        {
            ImageReference pixels;
            if (!texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1) || !texture->GetImageReference(pixels, 0, 0))
                return error = At(file) + "cannot make the font's texture", false;
            // Cleared row by row through GetRowPtr, so the rows may lie further apart than their
            // width. One byte per pixel makes the width the number of bytes to clear.
            for (int32_t row = 0; row < pixels.GetHeight(); ++row)
                std::memset(pixels.GetRowPtr(row), 0, size_t(pixels.GetWidth()));
        }
        return true;
    }

    // A mesh made in code from a shape description (MeshShapes.h).
    bool Shape(Object& object, const JsonNode& shape)
    {
        // Reads the shape's keys into a MeshShapeDesc and leaves the geometry to BuildMeshShape.
        // It is also used for the built-in meshes, so it tests the object's class itself instead
        // of relying on the asset check.
        Mesh* mesh = dynamic_object_cast<Mesh>(&object);
        if (mesh == nullptr)
            return error = At(shape) + "only a Mesh takes a \"shape\"", false;
        MeshShapeDesc desc;
        // The keys can come in any order, and those not given keep the defaults of MeshShapeDesc.
        // A known key with a value of the wrong kind matches no branch and ends in the same
        // message as an unknown key.
        for (const JsonMember& member : shape.members)
        {
            const std::string& key = member.first;
            const JsonNode& field = member.second;
            if (key == "kind" && field.kind == JsonNode::Kind::String)
                desc.kind = field.text;
            else if (key == "size" && field.kind == JsonNode::Kind::Number)
                desc.size = static_cast<float>(field.number);
            else if (key == "segments" && field.kind == JsonNode::Kind::Number)
                desc.segments = static_cast<int>(field.number);
            else if (key == "compression" && field.kind == JsonNode::Kind::Number)
                desc.compression = static_cast<int>(field.number);
            else if (key == "lightmapUVs" && field.kind == JsonNode::Kind::Bool)
                desc.lightmapUVs = field.boolean;
            else if (key == "color" && field.kind == JsonNode::Kind::Array && field.items.size() == 4)
            {
                // Values outside the range are pulled to its ends and fractions are cut off: 300
                // becomes 255, -5 becomes 0 and 127.9 becomes 127.
                for (int i = 0; i < 4; ++i)
                    desc.color[i] = static_cast<uint8_t>(std::clamp(field.items[i].number, 0.0, 255.0));
            }
            else
                return error = At(field) + "a mesh shape has \"kind\", \"size\", \"segments\", "
                                           "\"compression\", \"lightmapUVs\" and \"color\" (4 numbers)",
                       false;
        }
        std::string why;
        if (!BuildMeshShape(*mesh, desc, why))
            return error = At(shape) + why, false;
        return true;
    }

    // A script's data stored on its own, without a game object (state
    // machine behaviours, for one).
    bool MakeScriptAsset(const JsonNode& a, const JsonNode& scriptName, DataFile& file)
    {
        // The counterpart of the script branch in Components, with two differences: the behaviour
        // gets a name of its own and no game object, and its fields are applied at once instead of
        // being queued.
        NovaScript* script = FindScript(scriptName.text);
        const TypeRecord* behaviourType = TypeRegistry::FindByName("NovaBehaviour", false);
        if (script == nullptr || behaviourType == nullptr || !ClassHasStoredForm(behaviourType))
        {
            waiting.push_back(script ? "NovaBehaviour" : "NovaScript");
            // Noted as left out, so that an animation asset which names this one can be built
            // without it.
            leftOut.push_back(a.Find("name")->text);
            return true;
        }
        auto* behaviour = static_cast<NovaBehaviour*>(file.Create(behaviourType));
        if (behaviour == nullptr)
            return error = At(a) + "cannot create the script asset \"" + a.Find("name")->text + "\"", false;
        behaviour->SetName(a.Find("name")->text.c_str());
        behaviour->SetScript(script->GetInstanceID());
        // Entered before the instance is tested. Other assets can then refer to the behaviour even
        // if its script class is not linked in.
        assets.emplace_back(a.Find("name")->text, behaviour);
        if (behaviour->GetInstance() == nullptr)
        {
            // Kept with its script reference and no fields.
            waiting.push_back(script->GetScriptFullClassName().c_str());
            return true;
        }
        return Fields(*behaviour, a.Find("fields"));
    }

    // The returned function has three answers: true with an object, true with null for an asset
    // that was left out, and false for a name that is not known. It keeps a pointer to this
    // builder, so it must not be used after the builder is gone.
    AnimationAssetFinder FindAsset()
    {
        return [this](const std::string& name, Object*& out)
        {
            out = nullptr;
            for (const auto& [n, object] : assets)
                if (n == name)
                    return out = object, true;
            for (const std::string& n : leftOut)
                if (n == name)
                    return true;
            return false;
        };
    }

    // Looks for scripts among the global managers' assets, where MakeScripts has put them; before
    // that has run it finds none. The local variable hides the member of the same name.
    NovaScript* FindScript(const std::string& name)
    {
        DataFile* assets = builder.FindFile("globalgamemanagers.assets");
        // The range goes one past the object count, so a single unused id does not hide the last
        // object. With ids 2 to 4 in use the count is 3 and the loop still reaches 4.
        for (int64_t id = 1; assets && id <= int64_t(assets->GetObjectCount()) + 1; ++id)
            if (auto* s = dynamic_object_cast<NovaScript>(assets->Find(id)); s && name == s->GetName())
                return s;
        return nullptr;
    }
};

// Creates one script object for each described script, ahead of everything that could refer to
// one. Without the script class, its stored form or the manager, the step is skipped with a note,
// and the behaviours are then left out one by one in Components.
bool MakeScripts(DataBuilder& builder, const Description& d, std::vector<std::string>& waiting, std::string& error)
{
    if (d.scripts.empty())
        return true;
    const TypeRecord* scriptType = TypeRegistry::FindByName("NovaScript", false);
    NovaManager* manager = GetNovaManagerIfLoaded();
    if (scriptType == nullptr || !ClassHasStoredForm(scriptType) || manager == nullptr)
    {
        waiting.push_back("NovaScript");
        return true;
    }
    // Opening the assemblies lets each script find its class, so behaviours
    // get instances whose fields can be described. Their constructors run
    // (the field initialisers are part of the stored form) and reach the
    // engine through internal calls, which must be there as in the player.
    RegisterEngineInternalCalls();
    manager->AwakeAfterLoad(kAwakeDefault);
    DataFile& assets = *builder.FindFile("globalgamemanagers.assets");
    for (const ScriptAsset& s : d.scripts)
    {
        auto* script = static_cast<NovaScript*>(assets.Create(scriptType));
        if (script == nullptr)
            return error = "line " + std::to_string(s.line) + ": cannot create script \"" + s.name + "\"", false;
        script->SetName(s.name.c_str());
        // The order is class, namespace, assembly, which differs from the order in ScriptAsset.
        // ResolveClass needs these names, so it comes last.
        script->Init(CoreString(), CoreString(s.className.c_str()), CoreString(s.nameSpace.c_str()),
                     CoreString(s.assembly.c_str()), false);
        script->ResolveClass();
    }
    return true;
}

// The engine's own pictures (its splash logo) into its resource file at their
// local ids: drawn by the art generator, written as PNG and decoded back into
// RGBA32 as the game's own image files are.
bool MakeBuiltinTextures(DataBuilder& builder, const Description& d, std::string& error)
{
    // The counterpart of SceneBuilder::TextureFromArt for the resource file, where objects are
    // created at the ids the description gives. The file exists because ReadBundleDescription
    // lists it as an extra file as soon as one built-in picture is described.
    for (const JsonNode* entry : d.builtinTextures)
    {
        DataFile* file = builder.FindFile(kBuiltinResourcesFileName);
        Texture2D* texture = file ? file->Create<Texture2D>(entry->Find("builtin")->integer) : nullptr;
        artgen::Picture picture;
        std::vector<uint8_t> png;
        if (!texture || !artgen::DrawPicture(entry->Find("art")->text, picture) ||
            !artgen::EncodePicturePNG(picture, png))
            return error = At(*entry) + "cannot store the builtin texture", false;
        texture->SetName(entry->Find("name")->text.c_str());
        ImageDecoder* decoder = CreateImageDecoder(png.data(), png.size());
        bool ok =
            decoder && !decoder->Failed() &&
            texture->InitTexture(decoder->GetWidth(), decoder->GetHeight(), kTexFormatRGBA32, kTextureInitNoFill, 1, 1);
        ImageReference pixels;
        // The same chain as for the scenes' textures: a failure skips the remaining steps, and the
        // decoder is released before the result is tested.
        ok = ok && texture->GetImageReference(pixels, 0, 0) &&
             decoder->Decode(pixels.GetImageData(), pixels.GetRowBytes(), true, kTexFormatRGBA32);
        DestroyImageDecoder(decoder);
        if (!ok)
            return error = At(*entry) + "cannot decode the builtin texture's picture", false;
        // The sprite takes the texture's name and covers it completely: a picture of 128 by 64
        // gives the rectangle 0, 0, 128, 64. It needs the texture's final size and so is made
        // after the decoding.
        if (const JsonNode* spriteId = entry->Find("sprite"))
        {
            Sprite* sprite = file->Create<Sprite>(spriteId->integer);
            if (!sprite)
                return error = At(*spriteId) + "cannot store the builtin sprite", false;
            sprite->SetName(entry->Find("name")->text.c_str());
            sprite->Initialize(texture, Rectf(0, 0, float(texture->GetDataWidth()), float(texture->GetDataHeight())),
                               Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100.0f, -1.0f, nullptr, nullptr);
        }
    }
    return true;
}

// The engine's own meshes into its resource file at their local ids, each
// made from its shape description under its name.
bool MakeBuiltinMeshes(DataBuilder& builder, const Description& d, std::vector<std::string>& waiting,
                       std::string& error)
{
    for (const JsonNode* entry : d.builtinMeshes)
    {
        DataFile* file = builder.FindFile(kBuiltinResourcesFileName);
        Mesh* mesh = file ? file->Create<Mesh>(entry->Find("builtin")->integer) : nullptr;
        if (mesh == nullptr)
            return error = At(*entry) + "cannot store the builtin mesh", false;
        mesh->SetName(entry->Find("name")->text.c_str());
        // This builder exists just to lend its Shape method and to pass errors on. Its lists stay
        // empty, and the fields not named here take their defaults.
        SceneBuilder meshes{builder, *file, d, waiting, error, {}, {}, {}};
        if (!meshes.Shape(*mesh, *entry->Find("shape")))
            return false;
    }
    return true;
}

// The engine's own fonts into its resource file: the font at its local id,
// its empty dynamic texture at another, both under the font's name.
bool MakeBuiltinFonts(DataBuilder& builder, const Description& d, std::vector<std::string>& waiting, std::string& error)
{
    for (const JsonNode* entry : d.builtinFonts)
    {
        DataFile* file = builder.FindFile(kBuiltinResourcesFileName);
        Texture2D* texture = file ? file->Create<Texture2D>(entry->Find("texture")->integer) : nullptr;
        auto* font = file ? file->Create<TextRendering::Font>(entry->Find("builtin")->integer) : nullptr;
        if (texture == nullptr || font == nullptr)
            return error = At(*entry) + "cannot store the builtin font", false;
        texture->SetName(entry->Find("name")->text.c_str());
        font->SetName(entry->Find("name")->text.c_str());
        // The link must be set before FontFromFile, which reaches the texture through the font and
        // prepares its pixels.
        font->m_Texture = PPtr<Texture>(texture);
        SceneBuilder fonts{builder, *file, d, waiting, error, {}, {}, {}};
        if (!fonts.FontFromFile(*font, *entry->Find("fontFile")))
            return false;
    }
    return true;
}

// The engine's own script objects (its default GUI skin) into its resource
// file: the script at its local id, then the object with its fields set from
// the description. A reference in the fields names another object of the
// resource file as {"builtin": local id}.
bool MakeBuiltinScriptObjects(DataBuilder& builder, const Description& d, std::vector<std::string>& waiting,
                              std::string& error)
{
    // Returns before the managers are asked for anything, so a description without such objects
    // does not start the script side here.
    if (d.builtinScriptObjects.empty())
        return true;
    const TypeRecord* scriptType = TypeRegistry::FindByName("NovaScript", false);
    const TypeRecord* behaviourType = TypeRegistry::FindByName("NovaBehaviour", false);
    NovaManager* manager = GetNovaManagerIfLoaded();
    DataFile* file = builder.FindFile(kBuiltinResourcesFileName);
    // If one of the requirements is missing, the whole group is skipped with a single note instead
    // of failing the build.
    if (scriptType == nullptr || behaviourType == nullptr || !ClassHasStoredForm(scriptType) ||
        !ClassHasStoredForm(behaviourType) || manager == nullptr || file == nullptr)
    {
        waiting.push_back("NovaBehaviour");
        return true;
    }
    // As for the scripts: the objects' constructors reach the engine.
    RegisterEngineInternalCalls();
    manager->AwakeAfterLoad(kAwakeDefault);
    const DescribedReferenceResolver resolve =
        [file](const JsonNode& value, const char*, InstanceID& out, std::string& why)
    {
        // The id has to be a whole number inside an object. Find sees what has been made so far,
        // so an entry can refer to built-in objects made earlier, to itself and to those before it
        // in the list, but not to later ones. Describe calls this function after the other
        // built-in makers for that reason.
        const JsonNode* id = value.kind == JsonNode::Kind::Object ? value.Find("builtin") : nullptr;
        Object* target = id && id->integral ? file->Find(id->integer) : nullptr;
        if (target == nullptr)
            return why = "a reference here names a built-in object by {\"builtin\": local id}", false;
        out = target->GetInstanceID();
        return true;
    };
    for (const JsonNode* entry : d.builtinScriptObjects)
    {
        const JsonNode& s = *entry->Find("script");
        // The script and its object are created at ids of their own in the same file. Create is
        // given an explicit id here, unlike in the scenes, where the file chooses.
        auto* script = static_cast<NovaScript*>(file->Create(scriptType, s.Find("builtin")->integer));
        auto* object = static_cast<NovaBehaviour*>(file->Create(behaviourType, entry->Find("builtin")->integer));
        if (script == nullptr || object == nullptr)
            return error = At(*entry) + "cannot store the builtin script object", false;
        script->SetName(s.Find("class")->text.c_str());
        script->Init(CoreString(), CoreString(s.Find("class")->text.c_str()),
                     CoreString(s.Find("namespace")->text.c_str()), CoreString(s.Find("assembly")->text.c_str()),
                     false);
        script->ResolveClass();
        object->SetName(entry->Find("name")->text.c_str());
        object->SetScript(script->GetInstanceID());
        if (object->GetInstance() == nullptr)
        {
            // Kept with its script reference and no fields.
            waiting.push_back(script->GetScriptFullClassName().c_str());
            continue;
        }
        // The inner reason is kept apart so that the message can name the object before it.
        std::string why;
        if (!ApplyStoredFields(*object, *entry->Find("fields"), resolve, why))
            return error = At(*entry) + "\"" + entry->Find("name")->text + "\": " + why, false;
    }
    return true;
}

// Shaders from their sources: builtin ones into the engine's resource file
// at their local ids, the others with the global managers' assets.
bool MakeShaders(DataBuilder& builder, const Description& d, std::vector<Shader*>& madeShaders, std::string& error)
{
    // `madeShaders` collects both kinds in the order of the description. Describe passes the list
    // on to the scenes, whose materials and other fields find shaders in it by name.
    for (const JsonNode* shader : d.shaders)
    {
        const JsonNode* builtin = shader->Find("builtin");
        DataFile* file = builder.FindFile(builtin ? kBuiltinResourcesFileName : "globalgamemanagers.assets");
        const std::string source = (std::filesystem::path(d.folder) / shader->Find("source")->text).string();
        std::string why;
        // Id 0 stands for an ordinary shader without a fixed place, which is why the description
        // accepts only positive ids for built-in ones. The source path is relative to the
        // description's folder.
        Shader* made = file ? MakeShaderAsset(*file, source, builtin ? builtin->integer : 0, why) : nullptr;
        if (made == nullptr)
            return error = At(*shader) + (why.empty() ? "cannot store the shader" : why), false;
        // The others are found by name through the name map.
        DataFile* managers = builder.FindFile("globalgamemanagers");
        if (ScriptMapper* mapper =
                managers ? dynamic_object_cast<ScriptMapper>(managers->Find(kManagerScriptMapper + 1)) : nullptr;
            mapper && !builtin)
            mapper->AddShader(*made);
        // The list is complete before the dependencies are linked after the loop, so a shader can
        // depend on one that is described later.
        madeShaders.push_back(made);
    }
    LinkShaderDependencies(madeShaders);
    return true;
}

// Prefabs of the Resources index: kept with the first scene's shared assets,
// which load with it, and listed by lower-case path in ResourceManager's
// "m_Container", sorted by path as the manager keeps it.
bool MakeResources(DataBuilder& builder, const Description& d, std::vector<std::string>& waiting, std::string& error,
                   std::map<std::pair<DataFile*, std::string>, GameObject*>& prefabsMade)
{
    // Runs last in Describe and uses the prefabs made so far. A prefab that both the first scene
    // and a resource name is stored once, because both builders use the same file and the same
    // map.
    if (d.resources.empty())
        return true;
    const int index = ManagerIndex("ResourceManager");
    DataFile* managers = builder.FindFile("globalgamemanagers");
    Object* manager = index < 0 || managers == nullptr ? nullptr : managers->Find(index + 1);
    DataFile* assets = builder.FindFile("sharedassets0.assets");
    if (manager == nullptr || assets == nullptr)
    {
        waiting.push_back("ResourceManager");
        return true;
    }
    std::vector<std::pair<std::string, InstanceID>> roots; // lower-case path, prefab root
    for (const JsonNode* resource : d.resources)
    {
        // The builder starts without assets and with no shader list, so a resource's fields can
        // name its own objects, scripts and prefabs, but not a scene's assets or the bundle's
        // shaders.
        SceneBuilder prefab{builder, *assets, d, waiting, error, {}, {}, {}, nullptr, {}, &prefabsMade, assets};
        std::vector<std::pair<const JsonNode*, GameObject*>> made;
        if (!prefab.Make(*resource->Find("gameObject"), nullptr, made))
            return false;
        for (const auto& [node, go] : made)
            if (!prefab.Components(*node, *go))
                return false;
        if (!prefab.ApplyPendingFields())
            return false;
        ActivateWithoutScripts(made);
        std::string path = resource->Find("path")->text;
        // Lowers the letters A to Z and leaves other bytes alone, so the result does not depend on
        // the locale: "UI/Menu" becomes "ui/menu".
        std::transform(path.begin(), path.end(), path.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        roots.emplace_back(path, made.front().second->GetInstanceID());
    }
    // Sorted after lowering, since that is the form that gets stored. Equal paths keep the order
    // of the description.
    std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each entry is [path, root]; the root is written as its position in
    // `roots`, which the resolver below turns into the prefab's id.
    JsonNode fields, container;
    fields.kind = JsonNode::Kind::Object;
    container.kind = JsonNode::Kind::Array;
    // These nodes come from no text, so they borrow the line of the first resource for error
    // messages.
    fields.line = container.line = d.resources.front()->line;
    for (size_t i = 0; i < roots.size(); ++i)
    {
        // Sets the nodes up as the parser would have. With the sorted roots "a" and "b" the
        // container becomes [["a", 0], ["b", 1]], and the resolver below turns the 1 into the id
        // of b's root.
        JsonNode entry, path, root;
        entry.kind = JsonNode::Kind::Array;
        path.kind = JsonNode::Kind::String;
        path.text = roots[i].first;
        root.kind = JsonNode::Kind::Number;
        root.integral = true;
        root.integer = int64_t(i);
        root.number = double(i);
        root.text = std::to_string(i);
        entry.line = path.line = root.line = container.line;
        entry.items = {path, root};
        container.items.push_back(entry);
    }
    fields.members.push_back(JsonMember{"m_Container", container});
    return ApplyStoredFields(
        *manager, fields,
        [&roots](const JsonNode& v, const char*, InstanceID& out, std::string& why)
        {
            // The range is tested before the value is used as an index; negative numbers are
            // caught first, because the comparison with the size is unsigned.
            if (v.kind != JsonNode::Kind::Number || !v.integral || v.integer < 0 || uint64_t(v.integer) >= roots.size())
                return why = "not a described resource", false;
            out = roots[size_t(v.integer)].second;
            return true;
        },
        error);
}

// Gives write access to a member, which Find does not. The pointer refers into the node's member
// list and is no longer valid once something is added to or removed from that list.
JsonNode* MutableMember(JsonNode& node, const char* key)
{
    for (JsonMember& member : node.members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

// A description may start from another one beside it ("extends": "FILE"):
// a test bundle is the game's bundle with a few scripts and scenes more.
namespace
{
// Marks every value read from the base description with its file, so that
// an error in it names that file and its line.
void MarkFile(JsonNode& node, const std::string& file)
{
    // A node that already names a file keeps it. The children are visited in either case, so the
    // whole tree is covered.
    if (node.file.empty())
        node.file = file;
    for (JsonNode& item : node.items)
        MarkFile(item, file);
    for (JsonMember& m : node.members)
        MarkFile(m.second, file);
}

// The extension's value joined into the base's: objects key by key, lists
// one after the other (the extension's scenes first, since the first scene
// is the one a launch meets; everything else after the base's), any other
// value replaced.
void MergeInto(JsonNode& base, JsonNode&& extra, const std::string& key)
{
    if (base.kind == JsonNode::Kind::Object && extra.kind == JsonNode::Kind::Object)
    {
        // A key found in both goes down one level, with its own name as the new `key`; a key that
        // is new to the base is moved over as it is. Keys of the base that the extension does not
        // mention stay unchanged.
        for (JsonMember& m : extra.members)
        {
            JsonNode* target = nullptr;
            for (JsonMember& b : base.members)
                if (b.first == m.first)
                    target = &b.second;
            if (target)
                MergeInto(*target, std::move(m.second), m.first);
            else
                base.members.push_back(std::move(m));
        }
        return;
    }
    if (base.kind == JsonNode::Kind::Array && extra.kind == JsonNode::Kind::Array)
    {
        // With base scenes A and B and an extension scene C the result is C, A, B, while scripts
        // s1 and s2 would join as s1, s2. The extension's own order is kept in both cases.
        auto at = key == "scenes" ? base.items.begin() : base.items.end();
        base.items.insert(at, std::make_move_iterator(extra.items.begin()), std::make_move_iterator(extra.items.end()));
        return;
    }
    // Also reached when the kinds differ, for example a list over an object: the extension's value
    // then wins completely.
    base = std::move(extra);
}
} // namespace

// Replaces `root` by the base description with this one merged into it, or leaves it alone when
// there is no "extends". It works on the raw tree, before the keys are checked, so mistakes in
// either file are found by the same checks afterwards.
bool ApplyBaseDescription(JsonNode& root, const std::string& path, std::string& why)
{
    const JsonNode* extends = root.kind == JsonNode::Kind::Object ? root.Find("extends") : nullptr;
    if (extends == nullptr)
        return true;
    // Without a slash the name stays in the description's folder.
    if (extends->kind != JsonNode::Kind::String || extends->text.empty() ||
        extends->text.find('/') != std::string::npos)
        return why = SourceAt(*extends) + "\"extends\" names a description file beside this one", false;
    // A copy, because `extends` points into `root`, which is moved away further down.
    const std::string name = extends->text;
    const std::string basePath = (std::filesystem::path(path).parent_path() / name).string();
    std::string text;
    if (!ReadWholeFile(basePath, text))
        return why = SourceAt(*extends) + "cannot read " + basePath, false;
    JsonNode base;
    std::string inner;
    if (!ParseJsonText(text, base, inner))
        return why = name + ": " + inner, false;
    if (base.kind != JsonNode::Kind::Object)
        return why = name + ": the description is an object", false;
    // Refusing a second level also rules out two descriptions that extend each other.
    if (base.Find("extends") != nullptr)
        return why = SourceAt(*extends) + name + " extends another description; one level only", false;
    // Done before the merge, so the mark reaches the values of the base and not those of the
    // extension.
    MarkFile(base, name);
    JsonNode extra = std::move(root);
    // The key has done its work and must go, since it is not among the keys the caller accepts for
    // a description.
    std::erase_if(extra.members, [](const JsonMember& m) { return m.first == "extends"; });
    MergeInto(base, std::move(extra), "");
    root = std::move(base);
    return true;
}

// The includes of the description's own scenes, resources and prefabs (a
// scene of a file of its own expands its includes when it is read).
bool ExpandDescriptionIncludes(JsonNode& root, const std::string& folder, std::string& why)
{
    // Values of the wrong kind are passed over here and in the loops below; the checks that follow
    // in ReadBundleDescription report them with a proper message. Only a failed include is an
    // error.
    if (root.kind != JsonNode::Kind::Object)
        return true;
    if (JsonNode* scenes = MutableMember(root, "scenes"); scenes && scenes->kind == JsonNode::Kind::Array)
        for (JsonNode& scene : scenes->items)
        {
            // Read before the scene is checked, so neither the scene nor its objects can be taken
            // for an object yet. A scene given as {"file": ...} has no "gameObjects" at this point
            // and is skipped.
            if (JsonNode* objects =
                    scene.kind == JsonNode::Kind::Object ? MutableMember(scene, "gameObjects") : nullptr;
                objects && !ExpandGameObjectIncludes(*objects, folder, why))
                return false;
            if (JsonNode* assets = scene.kind == JsonNode::Kind::Object ? MutableMember(scene, "assets") : nullptr;
                assets && !ExpandAssetIncludes(*assets, folder, why))
                return false;
        }
    for (const char* key : {"resources", "prefabs"})
        if (JsonNode* list = MutableMember(root, key); list && !ExpandPrefabIncludes(*list, folder, why))
            return false;
    return true;
}

// Prefabs that fields name by path: checked as resources are, each path once.
bool ReadPrefabs(const JsonNode* prefabs, Description& d, std::string& why)
{
    // Fills `d.prefabs` and needs the scripts to be read already, since the prefabs' components
    // are checked against them. Nothing is built: a prefab that no field names is checked and then
    // stored nowhere.
    if (!Expect(prefabs, JsonNode::Kind::Array, "\"prefabs\"", why))
        return false;
    if (prefabs == nullptr)
        return true;
    for (const JsonNode& prefab : prefabs->items)
    {
        if (!Expect(&prefab, JsonNode::Kind::Object, "a prefab", why) ||
            !OnlyKeys(prefab, {"path", "gameObject"}, "a prefab", why))
            return false;
        const JsonNode* prefabPath = prefab.Find("path");
        const JsonNode* gameObject = prefab.Find("gameObject");
        if (prefabPath == nullptr || gameObject == nullptr)
            return why = At(prefab) + "a prefab needs its \"path\" and its \"gameObject\"", false;
        if (!Expect(prefabPath, JsonNode::Kind::String, "\"path\"", why))
            return false;
        if (prefabPath->text.empty())
            return why = At(*prefabPath) + "a prefab's \"path\" is empty", false;
        // Paths are compared exactly, with upper and lower case kept apart, as Prefab does when it
        // looks one up. Resource paths, in contrast, are lowered.
        for (const JsonNode* other : d.prefabs)
            if (other->Find("path")->text == prefabPath->text)
                return why = At(*prefabPath) + "a second prefab at \"" + prefabPath->text + "\"", false;
        if (!CheckGameObject(*gameObject, d, why, 0))
            return false;
        // Points into the description's tree, which is not changed any more from here on.
        d.prefabs.push_back(&prefab);
    }
    return true;
}

// Builds the content once WriteBundle has put the managers in place. The order is preload tables,
// scripts, shaders and built-in objects, scenes, references of the managers, resources; each step
// can refer to what the earlier ones made.
bool Describe(const std::shared_ptr<Description>& d, DataBuilder& builder, std::vector<std::string>& waiting,
              std::string& error)
{
    // Text meshes in the scenes make their meshes when they wake.
    DataBuilder::afterObjectsDestroyed = &TextRenderingPrivate::TextMesh::DestroyPendingMeshes;
    // The overrides have run before this call, so a mistake in a manager's fields is known by now
    // and ends the build before the scenes are made.
    if (!d->managerError.empty())
        return error = d->managerError, false;
    // Local id 1 of each assets file is its preload table.
    const TypeRecord* preload = TypeRegistry::FindByName("PreloadData", false);
    // Without the class the tables are left out and the build goes on. The tables are created
    // before anything else goes into the assets files, because their id must still be free.
    const bool hasPreload = preload && ClassHasStoredForm(preload);
    if (!hasPreload)
        waiting.push_back("PreloadData");
    for (size_t i = 0; i <= d->scenes.size(); ++i)
    {
        // Index 0 is the managers' assets file and index i the shared assets of scene i - 1. Two
        // scenes therefore give three tables, and no scenes still give one.
        const std::string path =
            i == 0 ? "globalgamemanagers.assets" : "sharedassets" + std::to_string(i - 1) + ".assets";
        if (hasPreload && builder.FindFile(path)->Create(preload, 1) == nullptr)
            return error = "cannot create the preload table of " + path, false;
    }
    // Without these two classes no scene can be stored at all, so the build succeeds with the
    // managers alone.
    if (!ClassHasStoredForm(&GameObject::s_TypeRecord) || !ClassHasStoredForm(&Transform::s_TypeRecord))
    {
        waiting.push_back("GameObject");
        return true;
    }
    // Scripts come first: FindScript looks them up by name as soon as components or script assets
    // are made.
    if (!MakeScripts(builder, *d, waiting, error))
        return false;
    std::vector<Shader*> shaders;
    if (!MakeShaders(builder, *d, shaders, error) || !MakeBuiltinTextures(builder, *d, error) ||
        !MakeBuiltinFonts(builder, *d, waiting, error) || !MakeBuiltinMeshes(builder, *d, waiting, error) ||
        !MakeBuiltinScriptObjects(builder, *d, waiting, error))
        return false;
    // One map for all scenes, the managers and the resources. Its key holds the file, so the
    // scenes do not share prefabs with each other, but later steps on the same file find what is
    // already there.
    std::map<std::pair<DataFile*, std::string>, GameObject*> prefabsMade;
    for (size_t i = 0; i < d->scenes.size(); ++i)
    {
        DataFile* sharedAssets = builder.FindFile("sharedassets" + std::to_string(i) + ".assets");
        // Objects go into the level file, while prefabs that the scene's fields name go into its
        // shared assets file.
        SceneBuilder scene{builder,      *builder.FindFile("level" + std::to_string(i)),
                           *d,           waiting,
                           error,        {},
                           {},           {},
                           &shaders,     {},
                           &prefabsMade, sharedAssets};
        std::vector<std::pair<const JsonNode*, GameObject*>> made;
        // Assets come before the objects. Resolve can then find them whenever a component's field
        // is filled.
        if (!scene.Assets(d->scenes[i]->Find("assets"),
                          *builder.FindFile("sharedassets" + std::to_string(i) + ".assets")))
            return false;
        if (const JsonNode* roots = d->scenes[i]->Find("gameObjects"))
            for (const JsonNode& root : roots->items)
                if (!scene.Make(root, nullptr, made))
                    return false;
        // A pass of its own after all objects of the scene exist. It attaches components to the
        // objects; their fields still wait for ApplyPendingFields.
        for (const auto& [node, go] : made)
            if (!scene.Components(*node, *go))
                return false;
        // The managers' fields join the same queue, so they too can name objects and components of
        // the scene.
        if (!scene.Managers(d->scenes[i]->Find("managers")))
            return false;
        if (!scene.ApplyPendingFields())
            return false;
        // The GI precompute reads the scene as it now stands.
        if (const JsonNode* gi = d->scenes[i]->Find("realtimeGI"))
        {
            // The step runs after the fields are applied and before the objects are activated.
            // Files it produces go to the builder's loose files, which WriteBundle writes beside
            // the others.
            const JsonNode* path = d->scenes[i]->Find("path");
            if (!PrecomputeSceneGI(*gi, path ? path->text : std::string(), made,
                                   *builder.FindFile("level" + std::to_string(i)), builder.looseFiles, error))
                return false;
        }
        // Scene objects are stored active unless told otherwise; the builder
        // makes them inactive like any new object.
        ActivateWithoutScripts(made);
    }
    // The global managers' references: prefabs they name are made into the
    // managers' own assets file.
    DataFile* managers = builder.FindFile("globalgamemanagers");
    DataFile* managerAssets = builder.FindFile("globalgamemanagers.assets");
    // Second application of these fields. The override has applied them once already with empty
    // references; now the same fields are resolved for real.
    for (const auto& [index, fields] : d->managerReferences)
    {
        Object* manager = managers ? managers->Find(index + 1) : nullptr;
        if (manager == nullptr)
            return error = At(fields) + "\"" + GetGameManagerClassName(index) + "\" was not written", false;
        // This scope knows shaders, scripts and prefabs, but no game objects and no scene assets,
        // so a manager cannot refer into a scene.
        SceneBuilder scope{builder, *managerAssets, *d, waiting,      error,        {}, {},
                           {},      &shaders,       {}, &prefabsMade, managerAssets};
        if (!scope.Fields(*manager, &fields))
            return false;
    }
    // The overrides add their entries again if the same description is written a second time;
    // without this the list would then hold them twice.
    d->managerReferences.clear();
    return MakeResources(builder, *d, waiting, error, prefabsMade);
}
} // namespace

// Reads and checks the description, then leaves callbacks in `out` that do the building later.
// What can be checked without objects is checked here, with the line of the mistake. `out` may be
// partly filled when false is returned.
bool ReadBundleDescription(const std::string& path, BundleDescription& out, std::string& error)
{
    LinkParticleDescriptions();
    LinkLightDescriptions();
    // Shared because the callbacks in `out` outlive this function. They hold the tree, and with it
    // the nodes that the pointer lists refer to.
    auto d = std::make_shared<Description>();
    std::string text;
    if (!ReadWholeFile(path, text))
        return error = "cannot read the bundle description " + path, false;
    // Puts the description's path in front of the reason and gives back false, so each check can
    // end in a single return.
    auto fail = [&](const std::string& why)
    {
        error = path + ": " + why;
        return false;
    };
    std::string why;
    // The base is merged in first, so the sprite sheets of both descriptions are expanded
    // together. The chain stops at the first failure with its reason in `why`.
    if (!ParseJsonText(text, d->root, why) || !ApplyBaseDescription(d->root, path, why) ||
        !ExpandSpriteSheets(d->root, why))
        return fail(why);
    const JsonNode& root = d->root;
    if (!Expect(&root, JsonNode::Kind::Object, "the description", why) ||
        !OnlyKeys(root,
                  {"infoPlist", "bootConfig", "typeTrees", "managers", "scripts", "scenes", "resources", "prefabs",
                   "dataFiles", "shaders", "builtinTextures", "builtinFonts", "builtinMeshes", "builtinScriptObjects"},
                  "the description", why))
        return fail(why);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // This changes `d->root` while `root` refers to the same node, which is fine as long as no
    // pointers into it have been stored. The first ones are stored when the scenes are read.
    if (!ExpandDescriptionIncludes(d->root, folder, why))
        return fail(why);
    // Both files are required, and their whole content is kept as text in `out`; WriteBundle
    // writes it unchanged.
    for (const auto& [key, target] :
         {std::pair<const char*, std::string*>{"infoPlist", &out.infoPlist}, {"bootConfig", &out.bootConfig}})
    {
        const JsonNode* file = root.Find(key);
        if (file == nullptr)
            return fail(At(root) + "the description names no \"" + key + "\" file");
        if (!Expect(file, JsonNode::Kind::String, key, why))
            return fail(why);
        // Relative to the description's folder; an absolute path stands as it is.
        const std::string full = (std::filesystem::path(folder) / file->text).string();
        if (!ReadWholeFile(full, *target))
            return fail(At(*file) + "cannot read " + full);
    }
    out.rawFiles.clear();
    if (!ReadDataFiles(root.Find("dataFiles"), folder, out.rawFiles, why))
        return fail(why);
    // A copy for the clips: CheckAssets looks up their names below, and ClipFields reads the
    // headers while building.
    d->dataFiles = out.rawFiles;
    if (const JsonNode* trees = root.Find("typeTrees"))
    {
        if (!Expect(trees, JsonNode::Kind::Bool, "\"typeTrees\"", why))
            return fail(why);
        out.typeTrees = trees->boolean;
    }

    // Read before the scenes, resources and prefabs, whose components are checked against this
    // list.
    if (const JsonNode* scripts = root.Find("scripts"))
    {
        if (!Expect(scripts, JsonNode::Kind::Array, "\"scripts\"", why))
            return fail(why);
        for (const JsonNode& s : scripts->items)
        {
            if (!Expect(&s, JsonNode::Kind::Object, "a script", why) ||
                !OnlyKeys(s, {"name", "assembly", "namespace", "class"}, "a script", why))
                return fail(why);
            ScriptAsset asset;
            asset.line = s.line;
            // Pairs each key with the string it fills, so that one loop body does the checks for
            // all four.
            for (const auto& [key, target] : {std::pair<const char*, std::string*>{"name", &asset.name},
                                              {"assembly", &asset.assembly},
                                              {"namespace", &asset.nameSpace},
                                              {"class", &asset.className}})
            {
                const JsonNode* v = s.Find(key);
                // "namespace" is the one key that may be missing; it then stays empty.
                if (v == nullptr && std::string(key) != "namespace")
                    return fail(At(s) + "a script needs its \"" + key + "\"");
                if (!Expect(v, JsonNode::Kind::String, key, why))
                    return fail(why);
                if (v)
                    *target = v->text;
            }
            // Behaviours and references pick scripts by this name, so it has to be unique even if
            // the classes differ.
            for (const ScriptAsset& other : d->scripts)
                if (other.name == asset.name)
                    return fail(At(s) + "a second script named \"" + asset.name + "\"");
            d->scripts.push_back(asset);
        }
    }

    const JsonNode* scenes = root.Find("scenes");
    if (!Expect(scenes, JsonNode::Kind::Array, "\"scenes\"", why))
        return fail(why);
    if (scenes)
        for (const JsonNode& entry : scenes->items)
        {
            // A scene shared by several bundles lives in a file of its own,
            // named relative to the description: {"file": "scenes/x.json"}.
            const JsonNode* sceneNode = &entry;
            // An entry with "file" stands for the whole scene and may hold nothing else. The other
            // keys have to be in the named file.
            if (entry.kind == JsonNode::Kind::Object && entry.Find("file") != nullptr)
            {
                const JsonNode* file = entry.Find("file");
                if (!OnlyKeys(entry, {"file"}, "a scene file entry", why) ||
                    !Expect(file, JsonNode::Kind::String, "\"file\"", why))
                    return fail(why);
                const std::string full = (std::filesystem::path(folder) / file->text).string();
                std::string sceneText;
                if (!ReadWholeFile(full, sceneText))
                    return fail(At(*file) + "cannot read the scene file " + full);
                // The node is added empty and parsed in place. Its address goes into `d->scenes`
                // below, and adding to the end of a deque does not move the elements already in
                // it.
                d->sceneFiles.emplace_back();
                if (!ParseJsonText(sceneText, d->sceneFiles.back(), why))
                    return fail(full + ": " + why);
                // Included assets first, so that the sheets they name are expanded too.
                if (JsonNode* assets = MutableMember(d->sceneFiles.back(), "assets");
                    assets && !ExpandAssetIncludes(*assets, folder, why))
                    return fail(why);
                // The scene file gets the same treatment as the main description did, since it was
                // not part of the tree when that was expanded.
                if (!ExpandSpriteSheets(d->sceneFiles.back(), why))
                    return fail(full + ": " + why);
                // Includes in a scene file are looked up from the main description's folder and
                // not from the folder of the scene file.
                if (JsonNode* objects = MutableMember(d->sceneFiles.back(), "gameObjects");
                    objects && !ExpandGameObjectIncludes(*objects, folder, why))
                    return fail(why);
                sceneNode = &d->sceneFiles.back();
            }
            const JsonNode& scene = *sceneNode;
            if (!Expect(&scene, JsonNode::Kind::Object, "a scene", why) ||
                !OnlyKeys(scene, {"path", "assets", "gameObjects", "managers", "realtimeGI"}, "a scene", why))
                return fail(why);
            // The managers, the game objects and the assets are checked one after another, and the
            // scene is added only after all three have passed.
            if (!CheckSceneManagers(scene.Find("managers"), why))
                return fail(why);
            const JsonNode* scenePath = scene.Find("path");
            if (scenePath == nullptr)
                return fail(At(scene) + "a scene needs its \"path\"");
            const JsonNode* gameObjects = scene.Find("gameObjects");
            if (!Expect(scenePath, JsonNode::Kind::String, "\"path\"", why) ||
                !Expect(gameObjects, JsonNode::Kind::Array, "\"gameObjects\"", why))
                return fail(why);
            if (gameObjects)
                for (const JsonNode& go : gameObjects->items)
                    if (!CheckGameObject(go, *d, why, 0))
                        return fail(why);
            if (!CheckAssets(scene.Find("assets"), *d, why))
                return fail(why);
            // `scene` is a reference to the node in the tree or in the deque, so its address stays
            // valid after the loop.
            d->scenes.push_back(&scene);
        }

    d->folder = folder;
    bool builtinShaders = false;
    if (const JsonNode* shaders = root.Find("shaders"))
    {
        if (!Expect(shaders, JsonNode::Kind::Array, "\"shaders\"", why))
            return fail(why);
        for (const JsonNode& shader : shaders->items)
        {
            if (!Expect(&shader, JsonNode::Kind::Object, "a shader", why) ||
                !OnlyKeys(shader, {"source", "builtin"}, "a shader", why) ||
                !Expect(shader.Find("source"), JsonNode::Kind::String, "\"source\"", why) ||
                !Expect(shader.Find("builtin"), JsonNode::Kind::Number, "\"builtin\"", why))
                return fail(why);
            if (shader.Find("source") == nullptr)
                return fail(At(shader) + "a shader needs its \"source\"");
            // Zero is refused along with negative numbers, because MakeShaders uses it for shaders
            // without a fixed id.
            if (const JsonNode* id = shader.Find("builtin"); id && (!id->integral || id->integer <= 0))
                return fail(At(*id) + "a builtin shader's \"builtin\" is its positive local id");
            // Remembered for the end of the function, where it helps to decide whether the
            // resource file is needed.
            builtinShaders = builtinShaders || shader.Find("builtin") != nullptr;
            d->shaders.push_back(&shader);
        }
    }

    if (const JsonNode* textures = root.Find("builtinTextures"))
    {
        if (!Expect(textures, JsonNode::Kind::Array, "\"builtinTextures\"", why))
            return fail(why);
        for (const JsonNode& texture : textures->items)
        {
            if (!Expect(&texture, JsonNode::Kind::Object, "a builtin texture", why) ||
                !OnlyKeys(texture, {"name", "art", "builtin", "sprite"}, "a builtin texture", why) ||
                !Expect(texture.Find("name"), JsonNode::Kind::String, "\"name\"", why) ||
                !Expect(texture.Find("art"), JsonNode::Kind::String, "\"art\"", why) ||
                !Expect(texture.Find("builtin"), JsonNode::Kind::Number, "\"builtin\"", why))
                return fail(why);
            const JsonNode* id = texture.Find("builtin");
            // Expect lets missing entries pass, so the required ones are tested here together.
            if (!texture.Find("name") || !texture.Find("art") || !id || !id->integral || id->integer <= 0)
                return fail(At(texture) + "a builtin texture needs its \"name\", \"art\" and positive \"builtin\" id");
            const JsonNode* sprite = texture.Find("sprite");
            // The sprite is stored in the same file as its texture and so needs a different id.
            // Ids are compared within the entry only, not between entries.
            if (sprite && (sprite->kind != JsonNode::Kind::Number || !sprite->integral || sprite->integer <= 0 ||
                           sprite->integer == id->integer))
                return fail(At(*sprite) + "a builtin texture's \"sprite\" is a positive local id of its own");
            // A trial drawing, as for the scenes' textures; the picture is drawn again by
            // MakeBuiltinTextures.
            artgen::Picture picture;
            if (!artgen::DrawPicture(texture.Find("art")->text, picture))
                return fail(At(*texture.Find("art")) + "the art generator draws no picture named \"" +
                            texture.Find("art")->text + "\"");
            d->builtinTextures.push_back(&texture);
        }
    }

    if (const JsonNode* fonts = root.Find("builtinFonts"))
    {
        if (!Expect(fonts, JsonNode::Kind::Array, "\"builtinFonts\"", why))
            return fail(why);
        for (const JsonNode& font : fonts->items)
        {
            if (!Expect(&font, JsonNode::Kind::Object, "a builtin font", why) ||
                !OnlyKeys(font, {"name", "fontFile", "builtin", "texture"}, "a builtin font", why) ||
                !Expect(font.Find("name"), JsonNode::Kind::String, "\"name\"", why) ||
                !Expect(font.Find("fontFile"), JsonNode::Kind::String, "\"fontFile\"", why) ||
                !Expect(font.Find("builtin"), JsonNode::Kind::Number, "\"builtin\"", why) ||
                !Expect(font.Find("texture"), JsonNode::Kind::Number, "\"texture\"", why))
                return fail(why);
            // Font and texture are two objects of one file, hence two ids that must differ.
            const JsonNode* id = font.Find("builtin");
            const JsonNode* textureID = font.Find("texture");
            if (!font.Find("name") || !font.Find("fontFile") || !id || !textureID || !id->integral ||
                id->integer <= 0 || !textureID->integral || textureID->integer <= 0 ||
                textureID->integer == id->integer)
                return fail(At(font) + "a builtin font needs its \"name\", \"fontFile\" and two distinct positive "
                                       "ids, \"builtin\" and \"texture\"");
            d->builtinFonts.push_back(&font);
        }
    }

    if (const JsonNode* meshes = root.Find("builtinMeshes"))
    {
        if (!Expect(meshes, JsonNode::Kind::Array, "\"builtinMeshes\"", why))
            return fail(why);
        for (const JsonNode& mesh : meshes->items)
        {
            if (!Expect(&mesh, JsonNode::Kind::Object, "a builtin mesh", why) ||
                !OnlyKeys(mesh, {"name", "shape", "builtin"}, "a builtin mesh", why) ||
                !Expect(mesh.Find("name"), JsonNode::Kind::String, "\"name\"", why) ||
                !Expect(mesh.Find("shape"), JsonNode::Kind::Object, "\"shape\"", why) ||
                !Expect(mesh.Find("builtin"), JsonNode::Kind::Number, "\"builtin\"", why))
                return fail(why);
            const JsonNode* id = mesh.Find("builtin");
            // The content of the shape is not looked at here. SceneBuilder::Shape checks its keys
            // when the mesh is made.
            if (!mesh.Find("name") || !mesh.Find("shape") || !id || !id->integral || id->integer <= 0)
                return fail(At(mesh) + "a builtin mesh needs its \"name\", \"shape\" and positive \"builtin\" id");
            d->builtinMeshes.push_back(&mesh);
        }
    }

    if (const JsonNode* objects = root.Find("builtinScriptObjects"))
    {
        if (!Expect(objects, JsonNode::Kind::Array, "\"builtinScriptObjects\"", why))
            return fail(why);
        for (const JsonNode& object : objects->items)
        {
            const JsonNode* script = object.Find("script");
            if (!Expect(&object, JsonNode::Kind::Object, "a builtin script object", why) ||
                !OnlyKeys(object, {"name", "builtin", "script", "fields"}, "a builtin script object", why) ||
                !Expect(object.Find("name"), JsonNode::Kind::String, "\"name\"", why) ||
                !Expect(object.Find("builtin"), JsonNode::Kind::Number, "\"builtin\"", why) ||
                !Expect(script, JsonNode::Kind::Object, "\"script\"", why) ||
                !Expect(object.Find("fields"), JsonNode::Kind::Object, "\"fields\"", why))
                return fail(why);
            // Gathers whether all the required parts are there, so that one message below can name
            // them all. The ids are judged separately, since they also need a positive whole
            // value.
            bool complete = object.Find("name") && object.Find("fields") && script;
            if (script)
            {
                if (!OnlyKeys(*script, {"builtin", "assembly", "namespace", "class"}, "a builtin script", why))
                    return fail(why);
                // Here "namespace" has to be present, unlike in the "scripts" list, though it may
                // be an empty string. MakeBuiltinScriptObjects reads the three texts without a
                // test.
                for (const char* key : {"assembly", "namespace", "class"})
                    if (!Expect(script->Find(key), JsonNode::Kind::String, key, why))
                        return fail(why);
                    else
                        complete = complete && script->Find(key);
                if (!Expect(script->Find("builtin"), JsonNode::Kind::Number, "\"builtin\"", why))
                    return fail(why);
            }
            const JsonNode* id = object.Find("builtin");
            const JsonNode* scriptID = script ? script->Find("builtin") : nullptr;
            if (!complete || !id || !scriptID || !id->integral || id->integer <= 0 || !scriptID->integral ||
                scriptID->integer <= 0 || scriptID->integer == id->integer)
                return fail(At(object) + "a builtin script object needs its \"name\", \"fields\", a \"script\" "
                                         "with \"assembly\", \"namespace\" and \"class\", and two distinct "
                                         "positive ids, its own \"builtin\" and the script's");
            d->builtinScriptObjects.push_back(&object);
        }
        // The skin's style fields are known and stored through the GUI
        // module: it starts before the scripts load.
        if (!d->builtinScriptObjects.empty() && !IsIMGUIModuleInitialized())
        {
            // The check before it keeps the module from being started twice when several
            // descriptions are read in one program.
            InitializeIMGUIModule();
            RegisterIMGUIInternalCalls();
        }
    }

    if (const JsonNode* resources = root.Find("resources"))
    {
        if (!Expect(resources, JsonNode::Kind::Array, "\"resources\"", why))
            return fail(why);
        // They are stored with the first scene's shared assets.
        if (!resources->items.empty() && d->scenes.empty())
            return fail(At(*resources) + "resources need a scene to be stored with");
        for (const JsonNode& resource : resources->items)
        {
            if (!Expect(&resource, JsonNode::Kind::Object, "a resource", why) ||
                !OnlyKeys(resource, {"path", "gameObject"}, "a resource", why))
                return fail(why);
            const JsonNode* resourcePath = resource.Find("path");
            const JsonNode* gameObject = resource.Find("gameObject");
            if (resourcePath == nullptr || gameObject == nullptr)
                return fail(At(resource) + "a resource needs its \"path\" and its \"gameObject\"");
            if (!Expect(resourcePath, JsonNode::Kind::String, "\"path\"", why))
                return fail(why);
            if (resourcePath->text.empty())
                return fail(At(*resourcePath) + "a resource's \"path\" is empty");
            if (!CheckGameObject(*gameObject, *d, why, 0))
                return fail(why);
            // Unlike prefabs, resources may repeat a path here. The stable sort in MakeResources
            // then keeps them in the order described.
            d->resources.push_back(&resource);
        }
    }

    // Prefabs are checked after the scenes that use them. A field that names an unknown prefab is
    // noticed later, when Prefab looks for it.
    if (!ReadPrefabs(root.Find("prefabs"), *d, why))
        return fail(why);

    // The build's scene list comes from the scenes; the managers' own fields
    // are applied over their defaults.
    std::vector<std::pair<int, const JsonNode*>> managerFields;
    // Collects the fields by manager index first. The loop further down then goes through the
    // table in its own order, whatever the order in the text.
    if (const JsonNode* managers = root.Find("managers"))
    {
        if (!Expect(managers, JsonNode::Kind::Object, "\"managers\"", why))
            return fail(why);
        for (const auto& [name, fields] : managers->members)
        {
            const int index = ManagerIndex(name);
            if (index < 0)
                return fail(At(fields) + "\"" + name + "\" is not a global manager");
            // A manager of the table whose class this program does not have
            // would be left out of the file without a word.
            const TypeRecord* type = TypeRegistry::FindByName(name.c_str(), false);
            // Two different mistakes get two messages: a name that is not in the table, and one
            // that is but has no class here that can be written.
            if (type == nullptr || !ClassHasStoredForm(type))
                return fail(At(fields) + "\"" + name + "\" is not a manager this program can write");
            if (!Expect(&fields, JsonNode::Kind::Object, name.c_str(), why))
                return fail(why);
            managerFields.emplace_back(index, &fields);
        }
    }
    const int buildIndex = ManagerIndex("BuildSettings");
    const int playerSettingsIndex = ManagerIndex("PlayerSettings");
    const int graphicsIndex = ManagerIndex("GraphicsSettings");
    out.managerOverrides.clear();
    out.mobileMTRenderingBaked = false;
    // Makes one override for each global manager that has something to set. The build settings and
    // the graphics settings are handled even if the description does not mention them, because
    // values are added to both below.
    for (int index = 0; index < kManagerFirstLevel; ++index)
    {
        const JsonNode* fields = nullptr;
        for (const auto& [i, f] : managerFields)
            if (i == index)
                fields = f;
        if (fields == nullptr && index != buildIndex && index != graphicsIndex)
            continue;
        // A copy of the described fields, since entries are removed and added below and the
        // description's tree has to stay as it is. The line falls back to that of the whole
        // description.
        JsonNode given;
        given.kind = JsonNode::Kind::Object;
        given.line = fields ? fields->line : root.line;
        if (fields)
            given.members = fields->members;
        if (index == playerSettingsIndex)
        {
            // Not a field of the written record: the byte after
            // "m_MTRendering" is set once the record is written.
            for (size_t m = 0; m < given.members.size(); ++m)
            {
                if (given.members[m].first != "mobileMTRenderingBaked")
                    continue;
                const JsonNode& value = given.members[m].second;
                if (value.kind != JsonNode::Kind::Bool)
                    return fail(At(value) + "\"mobileMTRenderingBaked\" must be true or false");
                out.mobileMTRenderingBaked = value.boolean;
                // Taken out because the field would be unknown to the manager's record. The loop
                // ends right after, so the shifted positions are not used.
                given.members.erase(given.members.begin() + long(m));
                break;
            }
        }
        if (index == graphicsIndex)
        {
            // A project's graphics tiers render forward unless told: a camera
            // left at the tiers' path would otherwise draw vertex-lit, where
            // spot and point lights reach a lit object only at its vertices.
            for (const char* tier : {"m_TierSettings_Tier1", "m_TierSettings_Tier2", "m_TierSettings_Tier3"})
            {
                // Looked up again for each tier: adding a missing record can move the members,
                // which would make an older pointer invalid.
                JsonNode* record = nullptr;
                for (JsonMember& m : given.members)
                    if (m.first == tier)
                        record = &m.second;
                if (record == nullptr)
                {
                    JsonNode empty;
                    empty.kind = JsonNode::Kind::Object;
                    empty.line = given.line;
                    given.members.push_back(JsonMember{tier, empty});
                    record = &given.members.back().second;
                }
                // A path given in the description stays as it is. A record of the wrong kind is
                // left alone too, so that applying the fields can report it.
                if (record->kind != JsonNode::Kind::Object || record->Find("renderingPath"))
                    continue;
                // The node is filled in as if it had been parsed from "1", with the number, the
                // whole number and the text agreeing.
                JsonNode forward;
                forward.kind = JsonNode::Kind::Number;
                forward.line = record->line;
                forward.number = 1;
                forward.integral = true;
                forward.integer = 1;
                forward.text = "1";
                record->members.push_back(JsonMember{"renderingPath", forward});
            }
        }
        if (index == buildIndex)
        {
            // The build's scene list is the described scenes, and the data's
            // version the engine's unless told: both in one read, since the
            // manager refuses data of no known version.
            if (const JsonNode* list = given.Find("scenes"))
                return fail(At(*list) + "the build's scene list comes from the description's \"scenes\"");
            // The paths are copied in the order of `d->scenes`, so a scene's place in this list
            // matches the number of its level file.
            JsonNode names;
            names.kind = JsonNode::Kind::Array;
            names.line = scenes ? scenes->line : root.line;
            for (const JsonNode* scene : d->scenes)
                names.items.push_back(*scene->Find("path"));
            given.members.push_back(JsonMember{"scenes", names});
            // A described version is kept; the engine's own is filled in only if there is none.
            if (given.Find("m_Version") == nullptr)
            {
                JsonNode version;
                version.kind = JsonNode::Kind::String;
                version.line = given.line;
                version.text = kSerializedFileEngineVersion;
                given.members.push_back(JsonMember{"m_Version", version});
            }
        }
        // The callback owns what it needs: a share of the description and its own copy of the
        // fields and the path. It can therefore run long after this function has returned, and
        // more than once.
        out.managerOverrides[index] = [d, given, path, index](Object& manager)
        {
            // References wait for the objects they name: none now, and the
            // fields are applied again when the scenes and prefabs are made.
            bool references = false;
            // Answers each reference with an empty id and remembers that there was one. It cannot
            // fail, so a wrong name shows up only in the second application, in Describe.
            auto later = [&references](const JsonNode&, const char*, InstanceID& id, std::string&)
            {
                references = true;
                id = 0;
                return true;
            };
            std::string why;
            // Only the first failure is kept. The path is already part of this text, which the
            // describe callback at the end takes into account.
            if (!ApplyStoredFields(manager, given, later, why) && d->managerError.empty())
                d->managerError = path + ": " + why;
            // Managers without references are finished at this point. The others are queued with
            // all their fields, not just the references.
            if (references)
                d->managerReferences.emplace_back(index, given);
        };
    }

    out.extraFiles.clear();
    // Starts at 1, because the files of the first scene are among the fixed ones in
    // kBundleDataFiles. Three scenes add "level1", "sharedassets1.assets", "level2" and
    // "sharedassets2.assets".
    for (size_t i = 1; i < d->scenes.size(); ++i)
    {
        out.extraFiles.push_back("level" + std::to_string(i));
        out.extraFiles.push_back("sharedassets" + std::to_string(i) + ".assets");
    }
    // The engine's own resources: the player maps its builtin resource file here.
    if (builtinShaders || !d->builtinTextures.empty() || !d->builtinFonts.empty() || !d->builtinMeshes.empty() ||
        !d->builtinScriptObjects.empty())
        out.extraFiles.push_back(kBuiltinResourcesFileName);
    out.describe = [d, path](DataBuilder& builder, std::vector<std::string>& waiting, std::string& e)
    {
        if (Describe(d, builder, waiting, e))
            return true;
        // The path goes in front only if the text does not begin with it already, as a failure
        // recorded by a manager override does.
        if (e.compare(0, path.size(), path) != 0)
            e = path + ": " + e;
        return false;
    };
    return true;
}

// ---------------------------------------------------------------------------
// 3. Writing whole bundles
bool ReplaceBundle(const std::string& bundleDir, const BundleDescription& description, std::string& error,
                   std::vector<std::string>* waiting)
{
    namespace fs = std::filesystem;
    // Writes the new bundle beside the old one and swaps the two by renaming, so a failed write
    // leaves the old bundle in place. Errors of the removals and of creating the parent folder go
    // into `ec` and are not reported by themselves.
    std::error_code ec;
    std::string target = bundleDir;
    // With a trailing slash the parent would come out as the bundle folder itself: "out/game/" has
    // to become "out/game" for the parent to be "out". The size test keeps a lone "/".
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    const fs::path parent = fs::path(target).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);
    // The folder is a sibling of the target, which keeps both on one file system in the usual
    // case; rename does not work across two.
    std::string partial = target + ".partial-XXXXXX";
    if (mkdtemp(partial.data()) == nullptr)
        return error = "cannot make a folder beside " + target, false;
    if (!WriteBundle(partial, description, error, waiting))
    {
        // The unfinished folder is removed, and the target has not been touched yet.
        fs::remove_all(partial, ec);
        return false;
    }
    // Swap the finished bundle in; the old one goes only after.
    std::string old;
    if (fs::exists(target, ec))
    {
        // A fresh name to move it to: made as a folder, then freed for the rename.
        old = target + ".old-XXXXXX";
        // mkdtemp supplies a name that nobody else uses; the empty folder is removed again so that
        // the name is free to move to.
        const bool named = mkdtemp(old.data()) != nullptr && fs::remove(old, ec);
        if (!named || rename(target.c_str(), old.c_str()) != 0)
        {
            fs::remove_all(partial, ec);
            return error = "cannot move the old bundle at " + target + " aside", false;
        }
    }
    // Between the two renames there is briefly no bundle at the target. If this second one fails,
    // the old bundle is moved back under its name before the new one is thrown away.
    if (rename(partial.c_str(), target.c_str()) != 0)
    {
        if (!old.empty())
            rename(old.c_str(), target.c_str());
        fs::remove_all(partial, ec);
        return error = "cannot put the bundle in place at " + target, false;
    }
    // `old` is empty when there was nothing to replace. A failure to delete the old bundle does
    // not fail the call, since the new one is already in place.
    if (!old.empty())
        fs::remove_all(old, ec);
    return true;
}
