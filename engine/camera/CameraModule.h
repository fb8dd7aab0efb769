#pragma once
// The camera module's start-up: its classes, the camera manager, the frame
// services that visit the cameras each frame, and the renderers' view of the
// current camera. Safe to call more than once.
void RegisterCameraModule();
// Creates the camera manager and installs the frame services (engine start).
void StartCameraModule();
// Clears the frame services and destroys the manager (engine shut-down).
void StopCameraModule();
