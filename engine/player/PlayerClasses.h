#pragma once
// Registers the player core's classes (the settings, resource, time, input and
// initialise-on-load managers, and the scripting bridge's)
// with the type registry. Start-up does this itself; tools that write the
// managers call it after registering the object system's classes. A second
// call changes nothing.
void RegisterPlayerClasses();
