#pragma once
// The sample bundle: the managers, the preload tables and two small scenes
// of game objects whose transforms form hierarchies ("level0" and the
// script-free "level1", each with its shared-assets file). `dataSourceDir`
// holds the text sources ("Info.plist", "boot.config").
#include <string>

#include "tools/datagen/Bundle.h"

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error);

// Adds the scripting API's exercise for the end-to-end tests: a script on
// level0's "World" and a "Crate" prefab listed under "props/crate" in the
// Resources index. Call from a `describe` after the sample's own.
bool DescribeApiExercise(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error);
