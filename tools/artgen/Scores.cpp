// The game's scores, written for this game (sequencer format: Sound.h).
#include "tools/artgen/Sound.h"

namespace artgen
{
// Gives every caller the same table of scores, built on the first call. An entry holds a name, a
// flag and the score's text, and these have to agree with each other. The name is repeated after
// the '#' that opens the text. Entries flagged true have a "loop" line naming a pattern from their
// "song" line and have no "tail"; entries flagged false have a "tail" line and no "loop". When
// adding or switching an entry, change the flag and the closing lines together.
const std::vector<Score>& GameScores()
{
    // The texts are raw strings, so line breaks, the two-space indent of the voice rows and the
    // '#' in notes such as f#3 reach the reader exactly as typed, and a text ends at the first
    // closing parenthesis followed by a double quote. Within a pattern, all rows have the same
    // number of cells, counting notes, '-' and '.' alike: each bar between '|' marks in the looped
    // tunes has 16, and both rows of "achievement" have 12. Keep rows equal when editing, and
    // declare a voice before giving it a row, as "victory" does by having neither a drum voice nor
    // a drum row.
    static const std::vector<Score> scores = {
        {"title", true, R"(# title
rate 32000
tempo 100
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 .
  keys: c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4
end
pattern a
  lead: c5 - g5 . c5 g5 - . c5 - g5 . c5 - - . | a4 - e5 . a4 e5 - . a4 - e5 . a4 - - . | f4 - c5 . f4 c5 - . f4 - c5 . f4 - - . | g4 - d5 . g4 d5 - . g4 - d5 . g4 - - .
  bass: c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 .
  keys: c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: c5 . f4 a4 f5 - a4 . c5 . f4 a4 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - . | e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - .
  bass: f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 .
  keys: f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"newgame", true, R"(# newgame
rate 32000
tempo 84
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 . | bb2 . bb2 . f3 . bb2 . bb2 . bb3 . f3 . bb2 .
  keys: d4 f4 a4 f4 d5 a4 f4 a4 d4 f4 a4 f4 d5 a4 f4 a4 | bb3 d4 f4 d4 bb4 f4 d4 f4 bb3 d4 f4 d4 bb4 f4 d4 f4
end
pattern a
  lead: d5 - f5 . a5 f5 - . d5 - f5 . a5 - - . | bb4 - d5 . f5 d5 - . bb4 - d5 . f5 - - . | f4 - a4 . c5 a4 - . f4 - a4 . c5 - - . | c5 - e5 . g5 e5 - . c5 - e5 . g5 - - .
  bass: d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 . | bb2 . bb2 . f3 . bb2 . bb2 . bb3 . f3 . bb2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 .
  keys: d4 f4 a4 f4 d5 a4 f4 a4 d4 f4 a4 f4 d5 a4 f4 a4 | bb3 d4 f4 d4 bb4 f4 d4 f4 bb3 d4 f4 d4 bb4 f4 d4 f4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: f5 . bb4 d5 bb5 - d5 . f5 . bb4 d5 - - - . | g5 . c5 e5 c6 - e5 . g5 . c5 e5 - - - . | a5 . d5 f5 d6 - f5 . a5 . d5 f5 - - - . | e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - .
  bass: bb2 . bb2 . f3 . bb2 . bb2 . bb3 . f3 . bb2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 .
  keys: bb3 d4 f4 d4 bb4 f4 d4 f4 bb3 d4 f4 d4 bb4 f4 d4 f4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | d4 f4 a4 f4 d5 a4 f4 a4 d4 f4 a4 f4 d5 a4 f4 a4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"opening", true, R"(# opening
rate 32000
tempo 72
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4
end
pattern a
  lead: e5 . a4 c5 e5 - e5 . e5 . a4 c5 - - - . | c5 . f4 a4 c5 - c5 . c5 . f4 a4 - - - . | g5 . c5 e5 g5 - g5 . g5 . c5 e5 - - - . | d5 . g4 b4 d5 - d5 . d5 . g4 b4 - - - .
  bass: a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: c5 . f4 a4 f5 - a4 . c5 . f4 a4 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - . | e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - . | e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - .
  bass: f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 .
  keys: f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"field", true, R"(# field
rate 32000
tempo 112
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 .
  keys: g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4
end
pattern a
  lead: g4 - d5 . d5 b4 - . g4 - d5 . d5 - - . | c5 - g5 . g5 e5 - . c5 - g5 . g5 - - . | a4 - e5 . e5 c5 - . a4 - e5 . e5 - - . | d5 - a5 . a5 f5 - . d5 - a5 . a5 - - .
  bass: g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 .
  keys: g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | d4 f4 a4 f4 d5 a4 f4 a4 d4 f4 a4 f4 d5 a4 f4 a4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: c5 . f4 a4 f5 - a4 . c5 . f4 a4 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - . | g5 . c5 e5 c6 - e5 . g5 . c5 e5 - - - . | g5 . c5 e5 c6 - e5 . g5 . c5 e5 - - - .
  bass: f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 .
  keys: f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"story", true, R"(# story
rate 32000
tempo 76
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | d2 . d2 . a2 . d2 . d2 . d3 . a2 . d2 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | d3 f#3 a3 f#3 d4 a3 f#3 a3 d3 f#3 a3 f#3 d4 a3 f#3 a3
end
pattern a
  lead: e5 . a4 c5 a4 - e5 . e5 . a4 c5 - - - . | a4 . d4 f#4 d4 - a4 . a4 . d4 f#4 - - - . | c5 . f4 a4 f4 - c5 . c5 . f4 a4 - - - . | b4 . e4 ab4 e4 - b4 . b4 . e4 ab4 - - - .
  bass: a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | d2 . d2 . a2 . d2 . d2 . d3 . a2 . d2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | e2 . e2 . b2 . e2 . e2 . e3 . b2 . e2 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | d3 f#3 a3 f#3 d4 a3 f#3 a3 d3 f#3 a3 f#3 d4 a3 f#3 a3 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | e3 ab3 b3 ab3 e4 b3 ab3 b3 e3 ab3 b3 ab3 e4 b3 ab3 b3
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: c5 . f4 a4 f5 - a4 . c5 . f4 a4 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - . | e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - .
  bass: f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | a2 . a2 . e3 . a2 . a2 . a3 . e3 . a2 . | g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 .
  keys: f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"battle", true, R"(# battle
rate 32000
tempo 144
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 . | f2 f2 . f2 f3 . f2 f2 . f2 c3 . f2 . f3 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4
end
pattern a
  lead: a4 . e5 a5 c6 - e5 . a4 . e5 a5 - - - . | f4 . c5 f5 a5 - c5 . f4 . c5 f5 - - - . | g4 . d5 g5 b5 - d5 . g4 . d5 g5 - - - . | a4 . e5 a5 c6 - e5 . a4 . e5 a5 - - - .
  bass: a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 . | f2 f2 . f2 f3 . f2 f2 . f2 c3 . f2 . f3 . | g2 g2 . g2 g3 . g2 g2 . g2 d3 . g2 . g3 . | a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: a5 . d5 f5 d6 - f5 . a5 . d5 f5 - - - . | e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - . | d5 . g4 b4 g5 - b4 . d5 . g4 b4 - - - . | eb5 . ab4 c5 ab5 - c5 . eb5 . ab4 c5 - - - .
  bass: d3 d3 . d3 d4 . d3 d3 . d3 a3 . d3 . d4 . | a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 . | g2 g2 . g2 g3 . g2 g2 . g2 d3 . g2 . g3 . | ab2 ab2 . ab2 ab3 . ab2 ab2 . ab2 eb3 . ab2 . ab3 .
  keys: d4 f4 a4 f4 d5 a4 f4 a4 d4 f4 a4 f4 d5 a4 f4 a4 | a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | ab3 c4 eb4 c4 ab4 eb4 c4 eb4 ab3 c4 eb4 c4 ab4 eb4 c4 eb4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"battle_special1", true, R"(# battle_special1
rate 32000
tempo 156
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: e3 e3 . e3 e4 . e3 e3 . e3 b3 . e3 . e4 . | c3 c3 . c3 c4 . c3 c3 . c3 g3 . c3 . c4 .
  keys: e4 g4 b4 g4 e5 b4 g4 b4 e4 g4 b4 g4 e5 b4 g4 b4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4
end
pattern a
  lead: e6 . g5 e5 g5 - e6 . e6 . g5 e5 - - - . | c6 . e5 c5 e5 - c6 . c6 . e5 c5 - - - . | d6 . f#5 d5 f#5 - d6 . d6 . f#5 d5 - - - . | e6 . g5 e5 g5 - e6 . e6 . g5 e5 - - - .
  bass: e3 e3 . e3 e4 . e3 e3 . e3 b3 . e3 . e4 . | c3 c3 . c3 c4 . c3 c3 . c3 g3 . c3 . c4 . | d3 d3 . d3 d4 . d3 d3 . d3 a3 . d3 . d4 . | e3 e3 . e3 e4 . e3 e3 . e3 b3 . e3 . e4 .
  keys: e4 g4 b4 g4 e5 b4 g4 b4 e4 g4 b4 g4 e5 b4 g4 b4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | d4 f#4 a4 f#4 d5 a4 f#4 a4 d4 f#4 a4 f#4 d5 a4 f#4 a4 | e4 g4 b4 g4 e5 b4 g4 b4 e4 g4 b4 g4 e5 b4 g4 b4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: e5 . a4 c5 a5 - c5 . e5 . a4 c5 - - - . | g5 . c5 e5 c6 - e5 . g5 . c5 e5 - - - . | a5 . d5 f#5 d6 - f#5 . a5 . d5 f#5 - - - . | bb5 . eb5 g5 eb6 - g5 . bb5 . eb5 g5 - - - .
  bass: a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 . | c3 c3 . c3 c4 . c3 c3 . c3 g3 . c3 . c4 . | d3 d3 . d3 d4 . d3 d3 . d3 a3 . d3 . d4 . | eb3 eb3 . eb3 eb4 . eb3 eb3 . eb3 bb3 . eb3 . eb4 .
  keys: a3 c4 e4 c4 a4 e4 c4 e4 a3 c4 e4 c4 a4 e4 c4 e4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | d4 f#4 a4 f#4 d5 a4 f#4 a4 d4 f#4 a4 f#4 d5 a4 f#4 a4 | eb4 g4 bb4 g4 eb5 bb4 g4 bb4 eb4 g4 bb4 g4 eb5 bb4 g4 bb4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"battle_special2", true, R"(# battle_special2
rate 32000
tempo 168
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: c#3 c#3 . c#3 c#4 . c#3 c#3 . c#3 ab3 . c#3 . c#4 . | a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 .
  keys: c#4 e4 ab4 e4 c#5 ab4 e4 ab4 c#4 e4 ab4 e4 c#5 ab4 e4 ab4 | a3 c#4 e4 c#4 a4 e4 c#4 e4 a3 c#4 e4 c#4 a4 e4 c#4 e4
end
pattern a
  lead: c#5 . e5 e6 ab5 - e5 . c#5 . e5 e6 - - - . | a4 . c#5 c#6 e5 - c#5 . a4 . c#5 c#6 - - - . | b4 . eb5 eb6 f#5 - eb5 . b4 . eb5 eb6 - - - . | c#5 . e5 e6 ab5 - e5 . c#5 . e5 e6 - - - .
  bass: c#3 c#3 . c#3 c#4 . c#3 c#3 . c#3 ab3 . c#3 . c#4 . | a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 . | b2 b2 . b2 b3 . b2 b2 . b2 f#3 . b2 . b3 . | c#3 c#3 . c#3 c#4 . c#3 c#3 . c#3 ab3 . c#3 . c#4 .
  keys: c#4 e4 ab4 e4 c#5 ab4 e4 ab4 c#4 e4 ab4 e4 c#5 ab4 e4 ab4 | a3 c#4 e4 c#4 a4 e4 c#4 e4 a3 c#4 e4 c#4 a4 e4 c#4 e4 | b3 eb4 f#4 eb4 b4 f#4 eb4 f#4 b3 eb4 f#4 eb4 b4 f#4 eb4 f#4 | c#4 e4 ab4 e4 c#5 ab4 e4 ab4 c#4 e4 ab4 e4 c#5 ab4 e4 ab4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: eb5 . ab4 b4 ab5 - b4 . eb5 . ab4 b4 - - - . | e5 . a4 c#5 a5 - c#5 . e5 . a4 c#5 - - - . | f#5 . b4 eb5 b5 - eb5 . f#5 . b4 eb5 - - - . | g5 . c5 e5 c6 - e5 . g5 . c5 e5 - - - .
  bass: ab2 ab2 . ab2 ab3 . ab2 ab2 . ab2 eb3 . ab2 . ab3 . | a2 a2 . a2 a3 . a2 a2 . a2 e3 . a2 . a3 . | b2 b2 . b2 b3 . b2 b2 . b2 f#3 . b2 . b3 . | c3 c3 . c3 c4 . c3 c3 . c3 g3 . c3 . c4 .
  keys: ab3 b3 eb4 b3 ab4 eb4 b3 eb4 ab3 b3 eb4 b3 ab4 eb4 b3 eb4 | a3 c#4 e4 c#4 a4 e4 c#4 e4 a3 c#4 e4 c#4 a4 e4 c#4 e4 | b3 eb4 f#4 eb4 b4 f#4 eb4 f#4 b3 eb4 f#4 eb4 b4 f#4 eb4 f#4 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        // The battle view at rest: a calm tune in G and a brighter one in B flat.
        {"panel_idle_a", true, R"(# panel_idle_a
rate 32000
tempo 96
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | e2 . e2 . b2 . e2 . e2 . e3 . b2 . e2 .
  keys: g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | e3 g3 b3 g3 e4 b3 g3 b3 e3 g3 b3 g3 e4 b3 g3 b3
end
pattern a
  lead: b4 - d5 . g5 d5 - . b4 - d5 . g5 - - . | g4 - b4 . e5 b4 - . g4 - b4 . e5 - - . | e4 - g4 . c5 g4 - . e4 - g4 . c5 - - . | f#4 - a4 . d5 a4 - . f#4 - a4 . d5 - - .
  bass: g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | e2 . e2 . b2 . e2 . e2 . e3 . b2 . e2 . | c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 .
  keys: g3 b3 d4 b3 g4 d4 b3 d4 g3 b3 d4 b3 g4 d4 b3 d4 | e3 g3 b3 g3 e4 b3 g3 b3 e3 g3 b3 g3 e4 b3 g3 b3 | c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | d4 f#4 a4 f#4 d5 a4 f#4 a4 d4 f#4 a4 f#4 d5 a4 f#4 a4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: c5 . e4 g4 e5 - g4 . c5 . e4 g4 - - - . | d5 . f#4 a4 f#5 - a4 . d5 . f#4 a4 - - - . | b4 . d4 f#4 d5 - f#4 . b4 . d4 f#4 - - - . | a4 . d4 f#4 d5 - f#4 . a4 . d4 f#4 - - - .
  bass: c3 . c3 . g3 . c3 . c3 . c4 . g3 . c3 . | d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 . | b2 . b2 . f#3 . b2 . b2 . b3 . f#3 . b2 . | d3 . d3 . a3 . d3 . d3 . d4 . a3 . d3 .
  keys: c4 e4 g4 e4 c5 g4 e4 g4 c4 e4 g4 e4 c5 g4 e4 g4 | d4 f#4 a4 f#4 d5 a4 f#4 a4 d4 f#4 a4 f#4 d5 a4 f#4 a4 | b3 d4 f#4 d4 b4 f#4 d4 f#4 b3 d4 f#4 d4 b4 f#4 d4 f#4 | d4 f#4 a4 f#4 d5 a4 f#4 a4 d4 f#4 a4 f#4 d5 a4 f#4 a4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"panel_idle_b", true, R"(# panel_idle_b
rate 32000
tempo 120
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
voice drum noise volume=0.18 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern intro
  bass: bb2 . bb2 . f3 . bb2 . bb2 . bb3 . f3 . bb2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 .
  keys: bb3 d4 f4 d4 bb4 f4 d4 f4 bb3 d4 f4 d4 bb4 f4 d4 f4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4
end
pattern a
  lead: d5 . f5 bb5 f5 - d5 . d5 . f5 bb5 - - - . | c5 . f5 a5 f5 - c5 . c5 . f5 a5 - - - . | bb4 . eb5 g5 eb5 - bb4 . bb4 . eb5 g5 - - - . | c5 . f5 a5 f5 - c5 . c5 . f5 a5 - - - .
  bass: bb2 . bb2 . f3 . bb2 . bb2 . bb3 . f3 . bb2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | eb2 . eb2 . bb2 . eb2 . eb2 . eb3 . bb2 . eb2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 .
  keys: bb3 d4 f4 d4 bb4 f4 d4 f4 bb3 d4 f4 d4 bb4 f4 d4 f4 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | eb3 g3 bb3 g3 eb4 bb3 g3 bb3 eb3 g3 bb3 g3 eb4 bb3 g3 bb3 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
pattern b
  lead: g5 . d5 bb4 d5 - g5 . g5 . d5 bb4 - - - . | eb5 . bb4 g4 bb4 - eb5 . eb5 . bb4 g4 - - - . | f5 . c5 a4 c5 - f5 . f5 . c5 a4 - - - . | d5 . bb4 f4 bb4 - d5 . d5 . bb4 f4 - - - .
  bass: g2 . g2 . d3 . g2 . g2 . g3 . d3 . g2 . | eb2 . eb2 . bb2 . eb2 . eb2 . eb3 . bb2 . eb2 . | f2 . f2 . c3 . f2 . f2 . f3 . c3 . f2 . | bb2 . bb2 . f3 . bb2 . bb2 . bb3 . f3 . bb2 .
  keys: g3 bb3 d4 bb3 g4 d4 bb3 d4 g3 bb3 d4 bb3 g4 d4 bb3 d4 | eb3 g3 bb3 g3 eb4 bb3 g3 bb3 eb3 g3 bb3 g3 eb4 bb3 g3 bb3 | f3 a3 c4 a3 f4 c4 a3 c4 f3 a3 c4 a3 f4 c4 a3 c4 | bb3 d4 f4 d4 bb4 f4 d4 f4 bb3 d4 f4 d4 bb4 f4 d4 f4
  drum: c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 . | c7 . . . c5 . c7 . c7 . . . c5 . c7 .
end
song intro a b
loop a
)"},
        {"victory", false, R"(# victory
rate 32000
tempo 132
steps 4
voice lead pulse duty=0.25 volume=0.35 attack=0.005 decay=0.12 sustain=0.6 release=0.06
voice bass triangle volume=0.5 attack=0.004 decay=0.08 sustain=0.8 release=0.04
voice keys pluck volume=0.3 attack=0.001 decay=0.4 sustain=0.2 release=0.1
pattern fanfare
  lead: c5 . e5 . g5 . c6 - - - g5 . c6 - - - | d6 - e6 - - - - - . . . . . . . .
  bass: c3 . c3 . g2 . c3 - - - g2 . c3 - - - | g2 - c3 - - - - - . . . . . . . .
  keys: e4 g4 c5 g4 e4 g4 c5 g4 e4 g4 c5 g4 f4 a4 c5 a4 | g4 b4 d5 b4 c5 - - - . . . . . . . .
end
song fanfare
tail 0.6
)"},
        {"click", false, R"(# click
rate 32000
tempo 240
steps 4
voice k square volume=0.5 attack=0.001 decay=0.03 sustain=0 release=0.01
pattern p
  k: c6 .
end
song p
tail 0.05
)"},
        {"confirm", false, R"(# confirm
rate 32000
tempo 240
steps 4
voice k pulse duty=0.25 volume=0.5 attack=0.001 decay=0.08 sustain=0.3 release=0.04
pattern p
  k: e5 a5 - .
end
song p
tail 0.1
)"},
        {"cancel", false, R"(# cancel
rate 32000
tempo 240
steps 4
voice k pulse duty=0.5 volume=0.5 attack=0.001 decay=0.08 sustain=0.3 release=0.04
pattern p
  k: a4 e4 - .
end
song p
tail 0.1
)"},
        {"hit", false, R"(# hit
rate 32000
tempo 240
steps 4
voice n noise volume=0.6 attack=0.001 decay=0.12 sustain=0 release=0.03
voice t triangle volume=0.6 attack=0.001 decay=0.1 sustain=0 release=0.03
pattern p
  n: c5 . . .
  t: c3 g2 . .
end
song p
tail 0.1
)"},
        {"cast", false, R"(# cast
rate 32000
tempo 240
steps 4
voice b bell volume=0.5 attack=0.002 decay=0.5 sustain=0 release=0.2
pattern p
  b: c5 g5 c6 e6 - - - .
end
song p
tail 0.4
)"},
        {"block", false, R"(# block
rate 32000
tempo 240
steps 4
voice s square volume=0.4 attack=0.001 decay=0.06 sustain=0 release=0.02
voice n noise volume=0.3 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern p
  s: c4 c4 . .
  n: c7 . . .
end
song p
tail 0.1
)"},
        {"gather_mine", false, R"(# gather_mine
rate 32000
tempo 240
steps 4
voice b bell volume=0.4 attack=0.001 decay=0.25 sustain=0 release=0.1
voice n noise volume=0.4 attack=0.001 decay=0.05 sustain=0 release=0.02
pattern p
  b: g6 . . .
  n: c7 . . .
end
song p
tail 0.2
)"},
        {"gather_chop", false, R"(# gather_chop
rate 32000
tempo 240
steps 4
voice t triangle volume=0.6 attack=0.001 decay=0.08 sustain=0 release=0.02
voice n noise volume=0.4 attack=0.001 decay=0.06 sustain=0 release=0.02
pattern p
  t: g3 d3 . .
  n: c6 . . .
end
song p
tail 0.1
)"},
        {"gather_pick", false, R"(# gather_pick
rate 32000
tempo 240
steps 4
voice p pluck volume=0.6 attack=0.001 decay=0.3 sustain=0 release=0.1
pattern p
  p: e4 b4 . .
end
song p
tail 0.2
)"},
        {"hazard", false, R"(# hazard
rate 32000
tempo 240
steps 4
voice s saw volume=0.4 attack=0.001 decay=0.3 sustain=0.4 release=0.1
voice n noise volume=0.3 attack=0.001 decay=0.3 sustain=0 release=0.1
pattern p
  s: c3 b2 bb2 a2 - - . .
  n: c4 . . . . . . .
end
song p
tail 0.2
)"},
        {"coin", false, R"(# coin
rate 32000
tempo 240
steps 4
voice s square volume=0.4 attack=0.001 decay=0.05 sustain=0.5 release=0.05
pattern p
  s: b5 e6 - - . .
end
song p
tail 0.1
)"},
        {"levelup", false, R"(# levelup
rate 32000
tempo 240
steps 4
voice p pulse duty=0.25 volume=0.45 attack=0.001 decay=0.05 sustain=0.6 release=0.05
pattern p
  p: c5 e5 g5 c6 e6 g6 - - - .
end
song p
tail 0.2
)"},
        {"achievement", false, R"(# achievement
rate 32000
tempo 240
steps 4
voice b bell volume=0.45 attack=0.002 decay=0.8 sustain=0 release=0.3
voice c bell volume=0.3 attack=0.002 decay=0.8 sustain=0 release=0.3
pattern p
  b: c6 . e6 . g6 - - - - - - .
  c: . . . . c5 - - - - - - .
end
song p
tail 0.6
)"},
        {"keysequence", false, R"(# keysequence
rate 32000
tempo 240
steps 4
voice t triangle volume=0.5 attack=0.001 decay=0.05 sustain=0.6 release=0.03
pattern p
  t: c5 d5 e5 f5 g5 a5 b5 c6 - - .
end
song p
tail 0.1
)"},
        {"blip", false, R"(# blip
rate 32000
tempo 240
steps 4
voice s square volume=0.3 attack=0.001 decay=0.02 sustain=0 release=0.01
pattern p
  s: a5
end
song p
tail 0.02
)"},
        {"pop", false, R"(# pop
rate 32000
tempo 240
steps 4
voice s sine volume=0.6 attack=0.001 decay=0.06 sustain=0 release=0.02
pattern p
  s: c6 g6 .
end
song p
tail 0.05
)"},
        {"thud", false, R"(# thud
rate 32000
tempo 240
steps 4
voice t triangle volume=0.7 attack=0.001 decay=0.12 sustain=0 release=0.03
voice n noise volume=0.3 attack=0.001 decay=0.06 sustain=0 release=0.02
pattern p
  t: c2 . .
  n: c3 . .
end
song p
tail 0.1
)"},
        {"jobdone", false, R"(# jobdone
rate 32000
tempo 240
steps 4
voice b bell volume=0.5 attack=0.002 decay=0.6 sustain=0 release=0.2
pattern p
  b: g5 . c6 - - - .
end
song p
tail 0.4
)"},
        {"great", false, R"(# great
rate 32000
tempo 240
steps 4
voice p pulse duty=0.25 volume=0.45 attack=0.001 decay=0.05 sustain=0.6 release=0.05
voice b bell volume=0.3 attack=0.002 decay=0.6 sustain=0 release=0.2
pattern p
  p: c5 e5 g5 c6 e6 - - .
  b: . . . . c6 - - .
end
song p
tail 0.3
)"},
        {"poor", false, R"(# poor
rate 32000
tempo 240
steps 4
voice t triangle volume=0.5 attack=0.002 decay=0.1 sustain=0.5 release=0.08
pattern p
  t: e4 - c4 - - .
end
song p
tail 0.15
)"},
        {"work_clink", false, R"(# work_clink
rate 32000
tempo 240
steps 4
voice b bell volume=0.45 attack=0.001 decay=0.2 sustain=0 release=0.08
voice s square volume=0.2 attack=0.001 decay=0.03 sustain=0 release=0.01
pattern p
  b: e6 . .
  s: e5 . .
end
song p
tail 0.15
)"},
        {"work_swish", false, R"(# work_swish
rate 32000
tempo 240
steps 4
voice n noise volume=0.4 attack=0.03 decay=0.15 sustain=0 release=0.05
pattern p
  n: c8 - - .
end
song p
tail 0.1
)"},
        {"work_sparkle", false, R"(# work_sparkle
rate 32000
tempo 240
steps 4
voice b bell volume=0.4 attack=0.001 decay=0.3 sustain=0 release=0.1
pattern p
  b: e6 g6 b6 e7 . .
end
song p
tail 0.3
)"},
        {"voice_a", false, R"(# voice_a
rate 32000
tempo 240
steps 4
voice p pulse duty=0.125 volume=0.4 attack=0.005 decay=0.04 sustain=0.5 release=0.03
pattern p
  p: c5 e5 d5 . g5 e5 .
end
song p
tail 0.05
)"},
        {"voice_b", false, R"(# voice_b
rate 32000
tempo 240
steps 4
voice t triangle volume=0.55 attack=0.005 decay=0.04 sustain=0.6 release=0.03
pattern p
  t: g4 a4 f4 . e4 g4 .
end
song p
tail 0.05
)"},
        {"opening_a", false, R"(# opening_a
rate 32000
tempo 240
steps 4
voice b bell volume=0.45 attack=0.002 decay=1.2 sustain=0 release=0.4
voice c bell volume=0.35 attack=0.002 decay=1.2 sustain=0 release=0.4
pattern p
  b: c5 - - - - - - - .
  c: g4 - - - - - - - .
end
song p
tail 0.8
)"},
        {"opening_b", false, R"(# opening_b
rate 32000
tempo 240
steps 4
voice n noise volume=0.3 attack=0.002 decay=0.6 sustain=0 release=0.2
voice s sine volume=0.4 attack=0.2 decay=0.5 sustain=0 release=0.2
pattern p
  n: c6 - - - - - - .
  s: a4 - - - - - - .
end
song p
tail 0.5
)"},
    };
    // Handed out by const reference, so a call copies none of the texts. As the vector is static
    // and never changes, pointers and references to its scores stay valid until static objects are
    // destroyed at exit.
    return scores;
}
} // namespace artgen
