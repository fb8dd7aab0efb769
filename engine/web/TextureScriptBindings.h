#pragma once
// The native side of the script calls that WWW's texture rests on: creating a
// script texture, reading its size, and loading PNG or JPEG bytes into it or
// encoding it as PNG. Registered with the other internal calls at start-up.
void RegisterTextureScriptInternalCalls();
