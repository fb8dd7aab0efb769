#pragma once
// A bundle described in text: the JSON description that datagen reads (the
// format is documented in the README, section "Bundle descriptions"). It
// names the text files copied into the bundle, the global managers' stored
// fields, the script assets, and the scenes of the build in order (scene i
// becomes "level<i>" with "sharedassets<i>.assets"; their paths are the
// build settings' scene list), each a tree of game objects with positions
// and components whose stored fields it sets by name.
#include <string>
#include <vector>

#include "tools/datagen/Bundle.h"

// Reads the description at `path` (its text files are found beside it).
// False with "FILE: line N: reason" when it is malformed; the content is
// checked again, against the classes, when the bundle is written.
bool ReadBundleDescription(const std::string& path, BundleDescription& out, std::string& error);

// Writes the bundle into a fresh folder beside `bundleDir` and puts it in
// place only once every file is written, so a failure leaves whatever was
// at `bundleDir` untouched and no half-written bundle anywhere.
bool ReplaceBundle(const std::string& bundleDir, const BundleDescription& description, std::string& error,
                   std::vector<std::string>* waiting = nullptr);
