#pragma once
// Small mixers described in a line each: a group tree where group g's volume
// is parameter 2g and its pitch parameter 2g + 1, snapshots of group
// volumes, and effects appended afterwards.
#include "Modules/Audio/Public/mixer/AudioMixerState.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace mixertest
{
struct GroupSpec
{
    const char* name;
    int32_t parent;
};

// The curve's own half-gain point: 2^(dB x 0.05 x 3.322996) = 2^-1.
constexpr float kHalfGainDB = -6.01866f;

inline void AddGroups(MixerConstantData& c, std::initializer_list<GroupSpec> groups)
{
    for (const GroupSpec& g : groups)
    {
        const int32_t index = int32_t(c.groups.size());
        MixerGroupConstant group{};
        group.parent = g.parent;
        group.volumeParameter = 2 * index;
        group.pitchParameter = 2 * index + 1;
        group.id[0] = 0x1000u + uint32_t(index);
        group.id[3] = 0xABCDu;
        group.nameOffset = uint32_t(c.groupNames.size());
        c.groupNames.insert(c.groupNames.end(), g.name, g.name + std::strlen(g.name) + 1);
        c.groups.push_back(group);
    }
    c.parameterCount = 2 * int32_t(c.groups.size());
}

// One snapshot: each group's volume in dB (pitches 1), then extra parameters.
inline void AddSnapshot(MixerConstantData& c, std::initializer_list<float> volumes, int32_t transitionType = 0,
                        std::initializer_list<float> extra = {})
{
    MixerSnapshotConstant s{};
    s.transitionType = transitionType;
    c.snapshots.push_back(s);
    for (float v : volumes)
    {
        c.snapshotValues.push_back(v);
        c.snapshotValues.push_back(1.0f);
    }
    for (float v : extra)
        c.snapshotValues.push_back(v);
}

// A new parameter (index returned); every snapshot must then give its value.
inline int32_t AddParameter(MixerConstantData& c)
{
    return c.parameterCount++;
}

inline int32_t AddEffect(MixerConstantData& c, int32_t kind, int32_t group, int32_t mixLevel = -1,
                         int32_t sendTarget = -1)
{
    MixerEffectConstant e{};
    e.kind = kind;
    e.group = group;
    e.sendTarget = sendTarget;
    e.mixLevelParameter = mixLevel;
    e.secondLevel = -1;
    c.effects.push_back(e);
    return int32_t(c.effects.size()) - 1;
}
} // namespace mixertest
