#pragma once
// Multi-voice generated tones in a description's "dataFiles":
//   {"name": "chime.wav", "tone": {"rate": 22050, "frames": 11025, "amplitude": 1, "voices": [
//     {"wave": "sine" | "square" | "triangle" | "noise" | "pulse" | "saw" | "pluck" | "bell",
//      "volume": 0.5, "attack": 0.005, "decay": 0.3, "duty": 0.5,
//      "notes": [[start seconds, hertz], [start, hertz, held seconds], ...]}]}}
// Each note rises over "attack" seconds and falls to silence over "decay"
// seconds (held notes stay at full level for their held time first); the
// voices are summed, scaled by "amplitude" and cut to full scale, into a mono
// 16-bit PCM WAV. The same description gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/JsonText.h"

// False with "line N: reason".
bool MakeVoicedToneWav(const JsonNode& tone, std::vector<uint8_t>& out, std::string& error);
