#pragma once
// Hands the camera module the player's screen, clock and displays, and
// registers its classes.
void RegisterCameraModuleWithPlayer();
