#pragma once
// The workshop's literal texts, shared with the field scene's data.

namespace WorkshopTexts
{
// The tag of every work slot object.
inline constexpr const char* kTagWorkSlot = "WorkSlot";
} // namespace WorkshopTexts
