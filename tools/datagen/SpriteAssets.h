#pragma once
// What a description adds to sprite assets: a sprite is cut from a texture
// described before it ("sprite": texture, rect, pivot, pixels per unit,
// border, mesh type, atlas tags, atlas key), and an atlas packs sprites
// described before it ("atlas": tag and sprite names).
#include <string>

#include "engine/objects/Object.h"
#include "tools/datagen/AnimationAssets.h"
#include "tools/datagen/JsonText.h"

bool IsSpriteAssetEntry(const std::string& key);

// Called once the asset's fields are applied; other classes pass untouched.
// False with "line N: reason".
bool FinishSpriteAsset(Object& asset, const JsonNode& description, const AnimationAssetFinder& findAsset,
                       std::string& error);
