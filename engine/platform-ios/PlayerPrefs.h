#pragma once
// Player preferences: a thin layer over the application's standard user
// defaults. Nothing is cached here; every call goes to the store, which is
// written to disk on Sync (pause, resume, shut-down).
#include "engine/core/strings/CoreString.h"

#include <cstdint>

class PlayerPrefs
{
public:
    static bool SetInt(const CoreString& key, int32_t value);
    static bool SetFloat(const CoreString& key, float value);
    static bool SetString(const CoreString& key, const CoreString& value);
    // A stored value of another kind reads as absent: the default comes back.
    static int32_t GetInt(const CoreString& key, int32_t defaultValue = 0);
    static float GetFloat(const CoreString& key, float defaultValue = 0.0f);
    static CoreString GetString(const CoreString& key, const CoreString& defaultValue = CoreString());
    static bool HasKey(const CoreString& key);
    static void DeleteKey(const CoreString& key);
    static void Sync();
};

// The store key: every "@" becomes "_". Keys and texts that are not UTF-8
// are stored as the empty text.
CoreString PlayerPrefsKey(const CoreString& key);

// The scripts' PlayerPrefs calls.
void RegisterPlayerPrefsInternalCalls();

// For the pause path: PlayerPrefs::Sync.
inline void SyncPlayerPrefs()
{
    PlayerPrefs::Sync();
}
