#pragma once
// Avatar data stored under the skeleton's older field names reads into the
// avatar constant's current fields.
void RegisterAvatarConstantRenames();
