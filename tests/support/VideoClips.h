#pragma once
// The test clips, encoded once per test process into a temporary folder by
// the project's clip encoder, and helpers to run the main queue and the
// virtual clock while a movie plays.
#include "platform/corevideo/PixelBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct VideoClips
{
    std::string dir;
    std::string bars;     // 128x64, 10 fps, 20 frames (2 s), no audio
    std::string tone;     // the bars with a stereo tone: 440 Hz left, 880 Hz right
    std::string embedded; // the tone clip stored inside a larger file
    uint64_t embeddedOffset = 0;
    uint64_t embeddedSize = 0;
    std::string audioOnly; // the tone without a picture
    std::string corrupt;   // the bars clip with its middle overwritten
    std::string garbage;   // bytes that are no movie at all
    std::string missing;   // a path that does not exist
};
const VideoClips& TestVideoClips();

// Headless time: a virtual clock installed for the process, moved by hand.
void UseVirtualVideoClock();
void AdvanceVideoClock(double seconds);

// Drains the main queue until `done` answers true or `realSeconds` of real
// time passed; answers `done()`.
bool PumpMainQueueUntil(const std::function<bool()>& done, double realSeconds = 20);

// The frame number a bars frame shows (its first column's grey), -1 when the
// grey is not a frame's.
int BarsFrameIndex(const plat::cv::PixelBuffer& frame);
// BGRA of the pixel at the centre of column c (0..3) of a bars frame.
void BarsColumnColour(const plat::cv::PixelBuffer& frame, int column, uint8_t bgra[4]);
