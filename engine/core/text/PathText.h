#pragma once
// Path helpers that work on the text only ('/' separated); nothing here
// touches the file system.
#include "engine/core/strings/CoreString.h"

// a and b with exactly one '/' between them (slashes at a's end and b's start
// collapse into one); an empty side gives the other.
CoreString JoinPath(const CoreString& a, const CoreString& b);
// a, the separator only when both a and b are non-empty, then b.
CoreString JoinNonEmpty(const CoreString& a, const CoreString& separator, const CoreString& b);
// path + "." + extension; an empty extension gives the path.
CoreString AddPathExtension(const CoreString& path, const CoreString& extension);
// The text after the last '/'; the whole path when there is none.
CoreString LastPathComponent(const CoreString& path);
// The path without its last component: "/" for a path directly under the root,
// empty when there is no '/'.
CoreString ParentDirectory(const CoreString& path);
// The text after the last '.' of the last component; empty when none.
CoreString PathExtension(const CoreString& path);
// The path without the text from its last '.', when that '.' follows the last '/'.
CoreString StripPathExtension(const CoreString& path);
// The text after the first '/'; empty when there is none.
CoreString SkipFirstPathComponent(const CoreString& path);
// The path begins with the prefix (ASCII case-insensitive) at a component
// boundary: the prefix is empty, as long as the path, followed by '/' in the
// path, or itself ends with '/'.
bool PathBeginsWithNoCase(const CoreString& path, const CoreString& prefix);
