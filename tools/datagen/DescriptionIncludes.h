#pragma once
// Parts of a bundle description kept in files of their own: an item
// {"include": "scenes/field/hud.json"} of a game-object list (a scene's
// "gameObjects", any "children") stands for the game object or the array of
// game objects in that file; one of the "prefabs" list stands for the prefab
// entry or the array of entries there (a prefab group). Paths are relative to
// the description's folder. Included files may include others, up to a fixed
// depth, so a file that includes itself is refused instead of read forever.
// Every value read from an included file remembers that file, so an error
// found later names the file and its line.
#include <string>

struct JsonNode;

// Expands the includes of a game-object list in place, also inside the
// children of every game object it holds.
bool ExpandGameObjectIncludes(JsonNode& list, const std::string& folder, std::string& error);
// Expands the includes of a scene's "assets" list in place: an item
// {"include": "scenes/x/assets.json"} stands for the asset or the array of
// assets in that file.
bool ExpandAssetIncludes(JsonNode& list, const std::string& folder, std::string& error);
// Expands the includes of a prefab list in place, and of the game-object
// trees of its entries.
bool ExpandPrefabIncludes(JsonNode& list, const std::string& folder, std::string& error);
