#pragma once
// The sample bundle, described in "SampleBundle.json" under `dataSourceDir`
// (the managers, two small scenes of game objects whose transforms form
// hierarchies, the tests' tracer script on the first scene's hero), read the
// way datagen reads any bundle description.
#include <string>

#include "tools/datagen/Bundle.h"

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error);
