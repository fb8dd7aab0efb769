#pragma once
// Script fields renamed in code keep reading data stored under their old
// names: each serialized field's FormerlySerializedAs attributes become
// renames of the converting read. The read looks renames up under the type
// name of the stored node that holds the field, which is the name of the
// class being read, so a field declared in a base class is registered under
// every script class that inherits it.

// Registers the old names of every class of the loaded assemblies.
// Runs on the main thread before loading (the script manager's wake-up
// rebuilds the transfer caches), since the renames are read unlocked.
void RegisterFormerScriptFieldNames();
