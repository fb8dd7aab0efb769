#pragma once
// Sprite sheets in bundle descriptions: the generated art's sheets (a PNG and
// a JSON frame list per sheet, written by `artgen --sheets` into the folder
// that ORVEX_ART_DIR names) become a texture and one sprite per frame, and a
// list names many frames in one line. Both forms are rewritten into the
// description's plain forms right after a file is read:
//
// - in a scene's "assets": {"sheet": "icons", "pixelsPerUnit": 1, "meshType": 0,
//   "frames": ["item/"]} is the Texture2D "icons" and the Sprites "icons:FRAME"
//   for each frame, each with its rectangle, pivot and nine-slice border;
//   with "frames" (name prefixes) only the frames whose names start with one
//   of them, and the texture holds only those, packed anew;
// - in any list: {"sheetFrames": "icons:item/{0-1129}"} (or a list of such
//   patterns) stands for the references {"asset": "icons:item/0"} to
//   {"asset": "icons:item/1129"}; a pattern holds at most one {A-B} range.
//
// Generated sound files are named the same way: a "dataFiles" entry
// {"name": "title.ogg", "generated": "sound/title.ogg"} copies that file of
// the art folder.
#include <string>

#include "tools/datagen/JsonText.h"

// False with "line N: reason".
bool ExpandSpriteSheets(JsonNode& root, std::string& error);
