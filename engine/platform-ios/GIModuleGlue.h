#pragma once
// Hands lighting the player's current quality level (its pixel-light count
// and its shadow values) and registers the lighting classes.
void RegisterGIModuleWithPlayer();
