#pragma once
// The sample bundle: the managers, the preload tables and two small scenes
// of game objects whose transforms form hierarchies ("level0" and the
// script-free "level1", each with its shared-assets file). `dataSourceDir`
// holds the text sources ("Info.plist", "boot.config").
#include <string>

#include "tools/datagen/Bundle.h"

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error);
