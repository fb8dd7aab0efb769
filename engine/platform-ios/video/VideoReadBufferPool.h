#pragma once
// The read buffers of the video file-range loader: 128 KiB blocks handed to
// the media framework without copying and given back when it lets go. Free
// buffers wait in a pool, newest reused first; a background timer ages the
// idle ones once a second and frees them, sooner when many are idle.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kVideoReadBufferSize = 0x20000;

void* AcquireVideoReadBuffer();
void ReleaseVideoReadBuffer(void* buffer);
// One tick of the trim timer (the timer calls it; callable directly).
void TrimVideoReadBufferPool();

// Inspection: the ages of the idle buffers in pool order, and the number of
// timer ticks so far (0 while no timer ran).
std::vector<int32_t> VideoReadBufferPoolAges();
bool VideoReadBufferPoolTimerRunning();
uint64_t VideoReadBufferPoolTimerTicks();
// Frees every idle buffer and stops the timer.
void ClearVideoReadBufferPool();
