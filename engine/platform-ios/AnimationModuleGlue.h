#pragma once
// Starts the animation module inside the player: its classes, its start-up
// and shut-down, and the services its director reads of the player (the time
// manager's clocks, the play-mode and rendering conditions, the device state).
void RegisterAnimationModuleWithPlayer();

struct DirectorHostServices;
// Points the director's audio clock at the registered audio module: its DSP
// clock, output sample rate and buffer length (0 while there is none).
void ConnectDirectorClockToAudio(DirectorHostServices& host);
