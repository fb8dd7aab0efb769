#pragma once
// The names of the character animations that EffectAnimator.Play takes, and
// the preference keys the effects read. Scene data uses the same texts.

namespace EffectNames
{
inline constexpr const char* kEffect[27] = {
    "walk_left",   "walk_right",  "walk_down",  "walk_up",     "pose",      "gesture_a", "gesture_b",
    "gesture_c",   "swing",       "swing_end",  "raise",       "raise_end", "special",   "special_back",
    "special_out", "idle_life",   "face_right", "step_right",  "idle_look", "face_down", "face_up",
    "face_left",   "face_right2", "extra_two",  "extra_three", "extra_one", "extra_four"};
inline constexpr int kEffectCount = 27;
} // namespace EffectNames
