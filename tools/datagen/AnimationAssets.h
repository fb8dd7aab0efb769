#pragma once
// What a description adds to animation assets beyond their stored fields: a
// clip's keyframed curves are compiled into the runtime constant the sampler
// reads, and a controller's layers, state machines, states, transitions and
// parameters, described by name, are built into its blob.
#include <functional>
#include <string>

#include "engine/objects/Object.h"
#include "tools/datagen/JsonText.h"

// The asset's own entries a description may give besides "class", "name" and
// "fields" ("loopTime" for clips, "controller" for controllers).
bool IsAnimationAssetEntry(const std::string& key);

// Answers whether the scene describes an asset of that name (before the one
// being finished) and sets `out` to it; `out` stays null for a described
// asset that this program left out (a script asset without its class).
using AnimationAssetFinder = std::function<bool(const std::string& name, Object*& out)>;

// Called once the asset's fields are applied (a controller's clip list among
// them); `findAsset` answers the scene's assets described so far by name (a
// state's behaviours). Other classes pass untouched. False with "line N: reason".
bool FinishAnimationAsset(Object& asset, const JsonNode& description, const AnimationAssetFinder& findAsset,
                          std::string& error);
