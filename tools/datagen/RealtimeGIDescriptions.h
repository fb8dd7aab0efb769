#pragma once
// Real-time GI in bundle descriptions: a scene's "realtimeGI" entry
//   {"systems": [{"name": "Room", "renderers": [{"gameObject": "Wall", "texels": [4, 4]}, ...]}, ...],
//    "probeSet": true}
// runs the GI precompute (tools/datagen/GIPrecompute.h) over the scene once
// its objects exist. Each system's renderers sit side by side in its output
// (each its "texels" wide and high), the systems side by side in one atlas
// (the smallest power of two that holds them). The precompute's files go to
// the scene's GI folder (<scene folder>/GI/<scene name>/<2 hex>/<32 hex>.<ext>,
// beside the level files), its mapping into the scene's LightmapSettings,
// and every listed renderer gets real-time lightmap index 0 and its
// scale-offset in the atlas. With "probeSet", the light probes the
// LightmapSettings name get one probe set over all their probes, gathering
// from the first system's points.
//
// Renderers in a system need a MeshFilter whose mesh has real-time lightmap
// coordinates (its third texture-coordinate set); every mesh renderer of the
// scene occludes.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/datagen/JsonText.h"

class DataFile;
class GameObject;

// False with the reason (and the line) on a malformed entry, a missing game
// object, a renderer without lightmap coordinates or a scene without
// LightmapSettings. `files` receives the GI files, by path under "Data".
bool PrecomputeSceneGI(const JsonNode& description, const std::string& scenePath,
                       const std::vector<std::pair<const JsonNode*, GameObject*>>& objects, DataFile& level,
                       std::map<std::string, std::vector<uint8_t>>& files, std::string& error);
