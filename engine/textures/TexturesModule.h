#pragma once
// The texture module's registration: its stored classes join the native
// class list, and the builtin textures are made once the graphics are up.
void RegisterTextureClasses();
void RegisterTexturesModule();
