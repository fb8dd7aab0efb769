#pragma once
// The first sample bundle: the managers, the two preload tables and a small
// scene of game objects whose transforms form a hierarchy. `dataSourceDir`
// holds the text sources ("Info.plist", "boot.config").
#include <string>

#include "tools/datagen/Bundle.h"

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error);
