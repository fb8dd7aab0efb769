#pragma once
// A board of named values that a running application posts for its input
// script to wait on: a test's probe writes what it watches ("window 3" =
// "open"), and the script's "wait" lines hold the events after them until
// the board shows the value. Main thread and others alike (locked).
#include <string>

namespace plat
{
void SetBoardValue(const std::string& name, const std::string& value);
// The value posted last under `name`; false when none was.
bool BoardValue(const std::string& name, std::string* value);
// Forgets every value (between tests).
void ResetBoard();
} // namespace plat
