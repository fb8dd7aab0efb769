#pragma once
// The native side of the scripts' rendering calls: cameras, renderers,
// property blocks, shader property ids and meshes. Each call resolves its
// managed arguments to engine objects, checks what the managed side cannot,
// and forwards to the camera and mesh modules. Registered once before the
// managed runtime starts; calls never registered here (lights, culling
// groups, the GUI layer) raise the missing-method exception.

void RegisterCameraInternalCalls();
void RegisterRendererInternalCalls();
void RegisterMeshInternalCalls();
void RegisterTextureDefaultsInternalCalls();
void RegisterSpriteInternalCalls();
void RegisterCustomRenderTextureInternalCalls();
void RegisterCommandBufferInternalCalls();
// Compute buffers, compute shaders and the command-buffer members taking them.
void RegisterComputeInternalCalls();

// All of them.
void RegisterGraphicsInternalCalls();

// Points the player loop's mouse-message step at the scripts' mouse messages.
void RegisterMouseEventsStep();
