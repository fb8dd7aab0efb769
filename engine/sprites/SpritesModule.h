#pragma once
// Starting the sprites module: linking it registers the sprite and atlas
// classes with the object system; the atlas manager is made by the start-up
// initialisation pass and fills its frame step itself.
void RegisterSpritesModule();
