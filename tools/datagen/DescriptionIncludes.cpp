/*
 * Replaces include items in parsed JSON lists by the contents of the files they name, working in
 * place on the node tree. The three public functions share one list expander and differ in what
 * they run on each resulting item: nothing for assets, a walk down "children" for game objects,
 * and the same walk starting at "gameObject" for prefab entries. They return false with the reason
 * in `error`; by then items may have been moved out of the list, so a caller must not go on using
 * it.
 */
#include "tools/datagen/DescriptionIncludes.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tools/datagen/JsonText.h"

namespace
{
// The description's own list is depth 0 and the items of a file it includes are depth 1, so a
// chain of 16 files passes and the 17th is refused.
constexpr int kMaxIncludeDepth = 16;

std::string Where(const JsonNode& node)
{
    return SourceAt(node);
}

JsonNode* FindMember(JsonNode& node, const char* key)
{
    for (JsonMember& member : node.members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

// Stamps the whole subtree, since a later error may concern any nested node. It runs before the
// file's own includes are expanded, so items from a deeper file get that file's name and keep it.
void MarkSource(JsonNode& node, const std::string& file)
{
    node.file = file;
    for (JsonNode& item : node.items)
        MarkSource(item, file);
    for (JsonMember& member : node.members)
        MarkSource(member.second, file);
}

// True when the item is {"include": ...}; a malformed one is an error.
bool IsInclude(const JsonNode& item, bool& malformed, std::string& error)
{
    malformed = false;
    if (item.kind != JsonNode::Kind::Object || item.Find("include") == nullptr)
        return false;
    const JsonNode* file = item.Find("include");
    // An object with an "include" key is never taken as an ordinary item: {"include": "a.json",
    // "name": "x"} is an error.
    if (item.members.size() != 1 || file->kind != JsonNode::Kind::String || file->text.empty())
    {
        // The result is still true for a malformed include, so the caller has to test this flag
        // before it reads the file name.
        malformed = true;
        error = Where(item) + "an include is {\"include\": \"file\"} and nothing else";
    }
    return true;
}

// Reads the included file: its items when it holds an array, else the one value.
bool ReadIncluded(const JsonNode& item, const std::string& folder, std::vector<JsonNode>& out, std::string& error)
{
    const std::string& name = item.Find("include")->text;
    // `folder` is passed down unchanged, so "b.json" named inside scenes/a.json is looked up
    // beside the description, not in scenes.
    const std::string full = (std::filesystem::path(folder) / name).string();
    std::ifstream in(full, std::ios::binary);
    if (!in)
        return error = Where(item) + "cannot read the included file " + full, false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JsonNode parsed;
    std::string why;
    // The nodes are not stamped with their file yet, so the name is put in front of the parser's
    // message here.
    if (!ParseJsonText(text, parsed, why))
        return error = name + ": " + why, false;
    MarkSource(parsed, name);
    // An empty array leaves `out` empty, and the include item then vanishes from the list.
    if (parsed.kind == JsonNode::Kind::Array)
        out = std::move(parsed.items);
    else
        out.push_back(std::move(parsed));
    return true;
}

// Replaces every include item of `list` by what its file holds, then runs
// `inner` on each resulting item.
bool ExpandList(JsonNode& list, const std::string& folder, std::string& error, int depth,
                const std::function<bool(JsonNode&)>& inner)
{
    if (list.kind != JsonNode::Kind::Array)
        return true; // the description's checks name the wrong kind
    if (depth > kMaxIncludeDepth)
        return error = Where(list) + "includes nest too deeply (does a file include itself?)", false;
    std::vector<JsonNode> expanded;
    for (JsonNode& item : list.items)
    {
        bool malformed = false;
        if (!IsInclude(item, malformed, error))
        {
            expanded.push_back(std::move(item));
            continue;
        }
        if (malformed)
            return false;
        std::vector<JsonNode> included;
        if (!ReadIncluded(item, folder, included, error))
            return false;
        // The included items may include again.
        JsonNode nested;
        nested.kind = JsonNode::Kind::Array;
        // The wrapper list borrows the place of the include item, so the error about too deep
        // nesting points at that item.
        nested.line = item.line;
        nested.file = item.file;
        nested.items = std::move(included);
        // Nothing is run on the items at this level: the outermost call runs `inner` once on each
        // item of the finished list, whatever depth it came from.
        if (!ExpandList(nested, folder, error, depth + 1, [](JsonNode&) { return true; }))
            return false;
        for (JsonNode& n : nested.items)
            expanded.push_back(std::move(n));
    }
    list.items = std::move(expanded);
    for (JsonNode& item : list.items)
        if (!inner(item))
            return false;
    return true;
}

bool ExpandTree(JsonNode& gameObject, const std::string& folder, std::string& error, int depth)
{
    if (gameObject.kind != JsonNode::Kind::Object)
        return true;
    // This also ends a file that includes itself through "children", because the include depth
    // starts again at 0 for each child list. Every such round adds one game-object level, and
    // level 101 is refused.
    if (depth > 100)
        return error = Where(gameObject) + "game objects nest too deeply", false;
    JsonNode* children = FindMember(gameObject, "children");
    if (children == nullptr)
        return true;
    return ExpandList(*children, folder, error, 0,
                      [&](JsonNode& child) { return ExpandTree(child, folder, error, depth + 1); });
}
} // namespace

bool ExpandGameObjectIncludes(JsonNode& list, const std::string& folder, std::string& error)
{
    return ExpandList(list, folder, error, 0, [&](JsonNode& go) { return ExpandTree(go, folder, error, 0); });
}

bool ExpandAssetIncludes(JsonNode& list, const std::string& folder, std::string& error)
{
    return ExpandList(list, folder, error, 0, [](JsonNode&) { return true; });
}

bool ExpandPrefabIncludes(JsonNode& list, const std::string& folder, std::string& error)
{
    return ExpandList(list, folder, error, 0,
                      [&](JsonNode& entry)
                      {
                          if (entry.kind != JsonNode::Kind::Object)
                              return true;
                          // Only the "children" below this object are expanded; an include written
                          // as the value of "gameObject" itself is left as it is.
                          JsonNode* go = FindMember(entry, "gameObject");
                          return go == nullptr || ExpandTree(*go, folder, error, 0);
                      });
}
