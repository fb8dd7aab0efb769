#pragma once
// An engine version "major.minor.fix" + release letter + release number
// ("7.3.0f1"), as stored in serialized files and archives.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

struct EngineVersion
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t fix = 0;
    char type = 0; // 'a', 'b', 'f', 'p' or 'x'
    int32_t number = 0;

    // Reads "<major>.<minor>.<fix><letter><number>"; anything after the release
    // number (a space and a build hash) is ignored. Each number is 1 to 9
    // digits. false, leaving the version all zero, for any other text.
    bool Parse(const char* text);
    static bool TryParse(const char* text, EngineVersion& out) { return out.Parse(text); }

    CoreString ToString() const;

    // Compares major, minor, fix, letter, number in that order.
    bool operator<(const EngineVersion& o) const;
    bool operator==(const EngineVersion& o) const;
};

// The version of this engine.
constexpr const char* kEngineVersionText = "7.3.0f1";
