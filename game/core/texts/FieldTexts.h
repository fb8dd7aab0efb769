#pragma once
// The field's literal texts, shared with the field scene's data.

namespace FieldTexts
{
// Drop targets of the work slots, the dispatch slots, and the workers.
inline constexpr const char* kTagDropTarget = "DropTarget";
inline constexpr const char* kTagWorkSlot4 = "WorkSlot4";
inline constexpr const char* kTagFieldCharacter = "FieldCharacter";
} // namespace FieldTexts
