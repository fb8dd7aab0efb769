#pragma once
// Test clips encoded by the project: colour bars with the frame number
// written as a grey level, optionally with a two-tone stereo track, in an
// MP4 file, optionally stored at an offset inside a larger file.
//
// Picture layout (four equal columns, left to right): grey level
// FrameGrey(i) for frame i, then pure red, green and blue.
#include <cstdint>
#include <string>

namespace videogen
{
struct ClipOptions
{
    int width = 128;
    int height = 64;
    int framesPerSecond = 10;
    int frames = 20;
    // Frames between key frames.
    int keyFrameInterval = 10;
    // A stereo tone: the left channel at toneHz, the right at 2 x toneHz.
    bool video = true; // false: the tone alone
    bool tone = false;
    int toneHz = 440;
    int sampleRate = 44100;
    // Bytes of filler written before and after the clip (0: a plain file).
    uint64_t prefixBytes = 0;
    uint64_t suffixBytes = 0;
};

// The grey level of frame i's first column: 16 + 10 i (frames 0..23).
int FrameGrey(int frame);

// Writes the clip; false with `error` set on failure. With filler, the clip
// starts at byte prefixBytes of the file.
bool WriteClip(const std::string& path, const ClipOptions& options, std::string* error);
} // namespace videogen
