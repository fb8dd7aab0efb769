#pragma once
// Starts the shader module inside the player: its classes, the builtin
// resources and the name map it finds shaders through, the pass context and
// the error shader at graphics start-up, the per-frame reset of unsupported
// shaders, and their clean-up once every object is gone.
void RegisterShaderModuleWithPlayer();
