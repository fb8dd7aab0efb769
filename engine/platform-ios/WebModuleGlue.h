#pragma once
// Starts the web-request system and the analytics modules inside the player:
// the web-request manager's start-up, shut-down and frame step, and the
// session service and connect client with the player facts and preferences
// they read. The online-service manager classes stay unregistered until the
// data carries them (a registered manager class must be in the data), so the
// client finds no connect settings and posts nothing.
void RegisterWebModuleWithPlayer();

// The device description's getters over the shell, the bundle, the build
// settings, the screen and the graphics capabilities (part of the above;
// alone for tests).
void InstallDeviceDescriptionSources();

// The service folders of the online services and of the connect client: the
// Documents folder, else the Caches folder (part of the above; alone for
// tests).
void InstallServiceFolders();

// The player facts the connect client reads: project id, product and build
// GUIDs, device id, app version, debug flag, persistent-data folder (part of
// the above; alone for tests).
void InstallConnectEnvironment();
