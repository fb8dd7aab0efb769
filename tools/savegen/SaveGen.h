#pragma once
// savegen: slot files from a JSON description, written through the game's
// own SaveSlot (temporary file, backup, rename), so a test can start from
// any story step, chapter, money, name or companion:
//
//   {"slots": [{"slot": 1, "slotLabel": "Ada", "money": 120, "storyStep": 3,
//               "valueB": 2, "valueD": 1, "valueE": 0}]}
//
// Every slot starts from a new record; the fields given replace its values
// (the ints money, storyStep, valueA to valueE, the text slotLabel), and
// three table fields change single entries of the record's tables by their
// stored names:
//
//   "rows": {"state4": {"0": [1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0]}},
//   "ints": {"counts1002": {"17": 5}, "intsB": {"1": 2}},
//   "entries": [["12", "Blade", ...], ...]      (the loose entry rows)
//
// and "achievementFlags": [40, 41] sets the record's achievement flags (131
// of them, all clear otherwise) of the ids listed.
//
// A row's cells are strings or whole numbers (stored as decimal text). The
// slot files land in the container folder the host answers for the game's
// group. The same description always gives the same bytes.

#include <string>

namespace savegen
{
// False, with "line N: reason" in `error`, when the description is not
// valid: not JSON, an unknown field, a value of the wrong kind, a slot
// outside 0 to 2 or given twice, or a slot that could not be written.
bool WriteSlots(const std::string& description, std::string& error);
} // namespace savegen
