#pragma once
// Starts the procedural material system for the player: its generated-texture
// cache lives in the current asset cache and its "$time" inputs follow the
// player's clock.
void InstallProceduralMaterialServices();
