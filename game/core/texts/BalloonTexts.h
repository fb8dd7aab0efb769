#pragma once
// The literal texts of the speech balloons, shared with the balloon prefab's
// scene data: the next-marker's and the tail's child names, the wrap point (a space: language
// 0 breaks lines only there), the line break, the two pieces that close a
// rich-text tag ("<" + slash + name + end), and the pattern a text is split
// by when it is completed at once.

namespace BalloonTexts
{
inline constexpr const char* kChildBalloonNext = "BalloonNext";
inline constexpr const char* kChildBalloonTail = "Balloon Tail";
inline constexpr const char* kTextWrapPoint = " ";
inline constexpr const char* kTextLineBreak = "\n";
inline constexpr const char* kTextTagSlash = "/";
inline constexpr const char* kTextTagEnd = ">";
inline constexpr const char* kPatternSubSep = "\\|";
} // namespace BalloonTexts
