#pragma once
// The native side of the scripts' text calls: text meshes' texts, fonts'
// material, size and characters, and text generators that own a native
// generator through their managed object. Registered before the managed
// runtime starts.
void RegisterTextInternalCalls();
