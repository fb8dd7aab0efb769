// Plug-in effects (see AudioPluginEffects.h).
#include "Modules/Audio/Public/AudioPluginEffects.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// One plug-in effect in the form the kit needs, built by BuildEffect and shared by its list entry
// and the units made from it. The vectors back raw pointers handed to the kit, so they must not be
// resized once BuildEffect has returned.
struct AudioPluginEffect
{
    // The template InstantiatePluginEffect copies for a new unit; the copy gets the unit's state
    // as user data, while this one stays without.
    AudioKit::DSPDescription description;
    AudioPluginEffectDefinition definition;
    std::vector<AudioPluginParameterDefinition> parameters;
    std::vector<AudioKit::DSPParameterDesc> kitParameters;
    std::vector<std::string> descriptions; // private copies the kit descriptions point into
    // One for the owning AudioPluginEffectRef and one per unit made from the definition;
    // DropReference deletes the effect when it reaches 0.
    int32_t references;
};

namespace
{
// A function-local static is built on the first call, so a source may register during static
// initialization, whatever the order of the object files.
std::vector<AudioPluginEffectSource>& Sources()
{
    static std::vector<AudioPluginEffectSource> s_Sources;
    return s_Sources;
}
std::vector<AudioPluginEffectRef*>& List()
{
    static std::vector<AudioPluginEffectRef*> s_List;
    return s_List;
}
// The last configured names that led to an effect. ResolvedName compares the current setting with
// them to skip a list refresh.
std::string s_ResolvedSpatializer;
std::string s_ResolvedDecoder;

// Spatializer data: the listener and source matrices (identity), then what the source fills in.
constexpr size_t kSpatializerFloats = 152 / sizeof(float);

void AddReference(AudioPluginEffect* effect)
{
    ++effect->references;
}

// Deletes the effect with its last reference, so the pointer must not be used after this call
// unless the caller holds another reference.
void DropReference(AudioPluginEffect* effect)
{
    if (--effect->references > 0)
        return;
    DeleteWithLabel(effect, kMemAudio);
}

// Gets the unit's state back from the kit's user data. A null state, a missing instance or a
// failed query gives null, which the callbacks below answer with result 36. KitRelease clears the
// user data, so a unit already released ends up here too.
AudioPluginEffectState* StateOf(AudioKit::DSPState* state)
{
    void* user = nullptr;
    if (!state || !state->instance || state->instance->getUserData(&user) != AudioKit::kOK)
        return nullptr;
    return static_cast<AudioPluginEffectState*>(user);
}

// Plug-ins return 0 for success. Other values become kit result 80, so the plug-in's own code does
// not reach the kit's caller.
AudioKit::Result Mapped(int32_t pluginResult)
{
    return pluginResult == 0 ? AudioKit::kOK : AudioKit::Result(80);
}

const AudioPluginEffectDefinition& DefinitionOf(AudioPluginEffectState* s)
{
    return s->effect->definition;
}

// Copies the host's clock and format into the state before the plug-in runs. Of the flags, just
// the low two bits come from the host: with flags 9 and host flags 2 the result is (9 & ~3) | 2 =
// 10, so the side-chain bit 8 survives.
void RefreshFromHost(AudioPluginEffectState* s)
{
    const AudioPluginHostState& host = GetAudioPluginHostState();
    // The main thread sets other bits (a muted mixer group's) at any time.
    uint32_t flags = __atomic_load_n(&s->flags, __ATOMIC_RELAXED);
    // A failed exchange reloads flags with the current value, and the next round merges the host
    // bits into that. A plain store could wipe out a bit the main thread set between the load and
    // the store.
    while (!__atomic_compare_exchange_n(&s->flags, &flags, (flags & ~3u) | (host.flags & 3u), true, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED))
    {
    }
    s->currentDSPTick = host.dspTick;
    s->sampleRate = host.sampleRate;
    s->dspBufferLength = host.dspBufferLength;
}

// Makes a block of 152 / 4 = 38 floats laid out as AudioSpatializerData. The zero fill leaves the
// distance attenuation callback null until somebody sets it.
float* NewSpatializerData()
{
    auto* data = static_cast<float*>(
        AllocateWithLabel(kSpatializerFloats * sizeof(float), 16, kMemAudio, 0, __FILE__, __LINE__));
    std::memset(data, 0, kSpatializerFloats * sizeof(float));
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 4; ++i)
            data[m * 16 + i * 5] = 1.0f;
    return data;
}

// Runs when the kit creates the unit. The spatializer block has to exist before the plug-in's
// create callback, which may already read it through the state.
AudioKit::Result KitCreate(AudioKit::DSPState* state)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    RefreshFromHost(s);
    // A lent block (non-null, not owned) is kept as it is. A block the unit made earlier is
    // replaced, so a repeated create starts again from identity matrices.
    if ((DefinitionOf(s).flags & kAudioPluginSpatializer) && (s->ownsSpatializerData || !s->spatializerData))
    {
        if (s->spatializerData)
            FreeWithLabel(s->spatializerData, kMemAudio);
        s->spatializerData = NewSpatializerData();
        s->ownsSpatializerData = true;
    }
    s->dsp = state->instance;
    return DefinitionOf(s).create ? Mapped(DefinitionOf(s).create(s)) : AudioKit::kOK;
}

// Ends the unit and frees what InstantiatePluginEffect and KitCreate set up. The plug-in's release
// callback comes first because it still needs the state, its spatializer block and the effect's
// definition; the state itself goes last.
AudioKit::Result KitRelease(AudioKit::DSPState* state)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    // From here on StateOf finds no state for this unit, so a later callback cannot reach the
    // memory freed below.
    state->instance->setUserData(nullptr);
    int32_t r = DefinitionOf(s).release ? DefinitionOf(s).release(s) : 0;
    // A lent block belongs to the caller of InstantiatePluginEffect and is left alone.
    if (s->spatializerData && s->ownsSpatializerData)
        FreeWithLabel(s->spatializerData, kMemAudio);
    DropReference(s->effect);
    FreeWithLabel(s, kMemAudio);
    return Mapped(r);
}

// A callback the plug-in leaves null counts as success, here and in the position and parameter
// callbacks below.
AudioKit::Result KitReset(AudioKit::DSPState* state)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    return DefinitionOf(s).reset ? Mapped(DefinitionOf(s).reset(s)) : AudioKit::kOK;
}

AudioKit::Result KitSetPosition(AudioKit::DSPState* state, unsigned int position)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    return DefinitionOf(s).setPosition ? Mapped(DefinitionOf(s).setPosition(s, position)) : AudioKit::kOK;
}

AudioKit::Result KitSetParameter(AudioKit::DSPState* state, int index, float value)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    return DefinitionOf(s).setFloatParameter ? Mapped(DefinitionOf(s).setFloatParameter(s, index, value))
                                             : AudioKit::kOK;
}

AudioKit::Result KitGetParameter(AudioKit::DSPState* state, int index, float* value, char* valueText)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    return DefinitionOf(s).getFloatParameter ? Mapped(DefinitionOf(s).getFloatParameter(s, index, value, valueText))
                                             : AudioKit::kOK;
}

// Processes one block and makes sure that side-chain input is heard once. The buffer is zeroed
// after a block that follows directly on the last one, and before processing in other cases.
AudioKit::Result KitRead(AudioKit::DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                         int outChannels)
{
    AudioPluginEffectState* s = StateOf(state);
    if (!s)
        return AudioKit::Result(36);
    RefreshFromHost(s);
    const bool sideChain = (s->flags & 8u) && s->sideChainBuffer;
    const size_t sideChainFloats = size_t(length) * size_t(std::max(0, inChannels));
    // A second call for the same block must not see the side chain again.
    const bool clearBefore = sideChain && s->currentDSPTick - s->previousDSPTick != length;
    if (clearBefore)
        std::memset(s->sideChainBuffer, 0, sideChainFloats * sizeof(float));
    int32_t r = DefinitionOf(s).process ? DefinitionOf(s).process(s, in, out, length, inChannels, outChannels) : 0;
    if (sideChain && !clearBefore)
        std::memset(s->sideChainBuffer, 0, sideChainFloats * sizeof(float));
    s->previousDSPTick = s->currentDSPTick;
    return Mapped(r);
}

// Turns a plug-in's definition into a kit description, with the Kit functions above as its
// callbacks. The effect comes back with 0 references, so the caller must add the first one.
AudioPluginEffect* BuildEffect(const AudioPluginEffectDefinition& definition)
{
    auto* effect = NewWithLabel(AudioPluginEffect, kMemAudio);
    effect->definition = definition;
    // Cuts the name to at most 31 characters and a terminator, since the lookups compare it as a C
    // string.
    effect->definition.name[sizeof(effect->definition.name) - 1] = 0;
    AudioKit::DSPDescription& d = effect->description;
    d = AudioKit::DSPDescription{};
    std::memcpy(d.name, effect->definition.name, sizeof(d.name));
    d.name[sizeof(d.name) - 1] = 0;
    d.create = &KitCreate;
    d.release = &KitRelease;
    d.reset = &KitReset;
    d.read = &KitRead;
    d.setposition = &KitSetPosition;
    d.setparameter = &KitSetParameter;
    d.getparameter = &KitGetParameter;
    // A count the kit refuses (or one without its array) gives an effect without parameters.
    const uint32_t count = definition.parameters && definition.parameterCount <= 1024 ? definition.parameterCount : 0;
    effect->parameters.assign(definition.parameters, definition.parameters + count);
    // Both vectors get their final size before the loop takes pointers into them. Growing them
    // inside the loop could move the strings and leave earlier description pointers dangling.
    effect->descriptions.resize(count);
    effect->kitParameters.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AudioPluginParameterDefinition& p = effect->parameters[i];
        AudioKit::DSPParameterDesc& k = effect->kitParameters[i];
        k.min = p.min;
        k.max = p.max;
        k.defaultval = p.defaultValue;
        std::memcpy(k.name, p.name, sizeof(k.name));
        k.name[sizeof(k.name) - 1] = 0;
        std::memcpy(k.label, p.unit, sizeof(k.label));
        k.label[sizeof(k.label) - 1] = 0;
        effect->descriptions[i] = p.description ? p.description : "";
        k.description = effect->descriptions[i].c_str();
    }
    d.numparameters = int(count);
    d.paramdesc = count ? effect->kitParameters.data() : nullptr;
    // Keeps the stored definition in step with the kit: a refused count reads as 0 here as well.
    effect->definition.parameterCount = count;
    effect->references = 0;
    return effect;
}

// Drops the entry's reference and deletes the entry. The effect itself lives on while units still
// hold references to it.
void ReleaseEntry(AudioPluginEffectRef* ref)
{
    if (ref->effect)
        DropReference(ref->effect);
    DeleteWithLabel(ref, kMemAudio);
}

bool Enabled()
{
    AudioManager* m = GetAudioManagerPtr();
    return m && !m->m_DisableAudio;
}

// Finds an effect by exact name that also shares a flag bit with the mask. It refreshes the list
// first, so a lookup calls the registered sources; an empty name returns before that.
AudioPluginEffectRef* FindNamed(const std::string& name, uint64_t mask)
{
    if (name.empty())
        return nullptr;
    AudioPluginEffectRef** entries = nullptr;
    const int32_t count = RefreshPluginEffects(&entries);
    for (int32_t i = 0; i < count; ++i)
        if ((entries[i]->effect->definition.flags & mask) && name == entries[i]->effect->definition.name)
            return entries[i];
    return nullptr;
}

// Answers from the cache when the setting is the last one that resolved, otherwise runs the lookup
// and remembers a success. The returned pointer leads into the cache or the effect's definition,
// so callers should copy a name they want to keep.
const char* ResolvedName(const CoreString& setting, std::string& cache, AudioPluginEffectRef* (*find)())
{
    const std::string wanted = setting.c_str();
    if (!wanted.empty() && wanted == cache)
        return cache.c_str();
    if (AudioPluginEffectRef* found = find())
    {
        cache = wanted;
        return found->effect->definition.name;
    }
    return "";
}
} // namespace

void RegisterAudioPluginEffectSource(AudioPluginEffectSource source)
{
    Sources().push_back(source);
}

// Removes the source even if it was registered more than once. Its effects stay in the list until
// the next refresh finds them undelivered.
void UnregisterAudioPluginEffectSource(AudioPluginEffectSource source)
{
    auto& s = Sources();
    s.erase(std::remove(s.begin(), s.end(), source), s.end());
}

const AudioPluginEffectDefinition& GetEffectDefinition(const AudioPluginEffectRef& ref)
{
    return ref.effect->definition;
}

// A listed effect with two live units reads 3: one for the entry and two for the units.
int32_t GetEffectReferenceCount(const AudioPluginEffectRef& ref)
{
    return ref.effect->references;
}

// Brings the list in line with the sources by mark and sweep: clear the marks, mark or add what
// the sources deliver, then release what stayed unmarked. While audio is disabled the list is left
// untouched and merely reported as empty.
int32_t RefreshPluginEffects(AudioPluginEffectRef*** entries)
{
    if (entries)
        *entries = nullptr;
    if (!Enabled())
        return 0;
    std::vector<AudioPluginEffectRef*>& list = List();
    // With this capacity reserved, adding entries does not move the array behind the returned
    // pointer until the list outgrows 1024.
    if (list.capacity() < 1024)
        list.reserve(1024);
    for (AudioPluginEffectRef* ref : list)
        ref->seen = ref->pluginHandle != 0;
    for (AudioPluginEffectSource source : Sources())
    {
        AudioPluginEffectDefinition** definitions = nullptr;
        const int32_t count = source(&definitions);
        for (int32_t i = 0; definitions && i < count; ++i)
        {
            const AudioPluginEffectDefinition* definition = definitions[i];
            if (!definition)
                continue;
            const std::string name(definition->name, strnlen(definition->name, sizeof(definition->name)));
            auto found = std::find_if(list.begin(), list.end(),
                                      [&](AudioPluginEffectRef* r) { return name == r->effect->definition.name; });
            if (found != list.end())
            {
                (*found)->seen = true;
                continue;
            }
            auto* ref = NewWithLabel(AudioPluginEffectRef, kMemAudio);
            *ref = AudioPluginEffectRef{BuildEffect(*definition), false, true, 0};
            AddReference(ref->effect);
            if (ref->invalid)
                ReleaseEntry(ref);
            else
                list.push_back(ref);
        }
    }
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->seen)
        {
            ++i;
            continue;
        }
        ReleaseEntry(list[i]);
        // Fills the gap with the last entry and checks the same index again. If A is unmarked in
        // A, B, C, the list becomes C, B and C is tested next, so a sweep can change the order.
        list[i] = list.back();
        list.pop_back();
    }
    if (entries && !list.empty())
        *entries = list.data();
    return int32_t(list.size());
}

// Stops at capacity, so the result is the number of entries written to out, which can be lower
// than the number that match.
int32_t CollectPluginEffects(uint64_t mask, AudioPluginEffectRef** out, int32_t capacity)
{
    AudioPluginEffectRef** entries = nullptr;
    const int32_t count = RefreshPluginEffects(&entries);
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < capacity; ++i)
        if (entries[i]->effect->definition.flags & mask)
            out[n++] = entries[i];
    return n;
}

uint64_t GetPluginEffectFlags(const AudioPluginEffectState& state)
{
    return state.effect ? state.effect->definition.flags : 0;
}

AudioPluginEffectRef* FindSpatializerPlugin()
{
    AudioManager* m = GetAudioManagerPtr();
    return m ? FindNamed(m->m_SpatializerPlugin.c_str(), kAudioPluginSpatializer) : nullptr;
}

AudioPluginEffectRef* FindAmbisonicDecoderPlugin(uint64_t mask)
{
    AudioManager* m = GetAudioManagerPtr();
    return m ? FindNamed(m->m_AmbisonicDecoderPlugin.c_str(), mask) : nullptr;
}

const char* GetSpatializerPluginName()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m)
        return "";
    return ResolvedName(m->m_SpatializerPlugin, s_ResolvedSpatializer, &FindSpatializerPlugin);
}

const char* GetAmbisonicDecoderPluginName()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m)
        return "";
    return ResolvedName(m->m_AmbisonicDecoderPlugin, s_ResolvedDecoder,
                        [] { return FindAmbisonicDecoderPlugin(kAudioPluginAmbisonicDecoder); });
}

// Makes one unit of the effect in the given system, or returns null on failure. The unit's state
// travels to the Kit callbacks as user data and belongs to the unit until KitRelease frees it.
AudioKit::DSP* InstantiatePluginEffect(AudioPluginEffectRef& ref, AudioKit::System* system, void* effectData,
                                       float* sideChainBuffer, void* callerData, float** spatializerData,
                                       float* lentData)
{
    if (!system)
        return nullptr;
    AudioKit::DSP* dsp = nullptr;
    // An effect the kit loaded itself needs no state from here, so the data arguments go unused
    // and *spatializerData is not written.
    if (ref.pluginHandle != 0)
        return system->createDSPByPlugin(unsigned(ref.pluginHandle), &dsp) == AudioKit::kOK ? dsp : nullptr;
    auto* state = static_cast<AudioPluginEffectState*>(AllocateWithLabel(128, 16, kMemAudio, 0, __FILE__, __LINE__));
    std::memset(static_cast<void*>(state), 0, 128);
    static_assert(sizeof(AudioPluginEffectState) <= 128, "the state fits its 128 bytes");
    // Plug-ins are told 80 bytes, the part they may see; the engine's own links lie behind that.
    state->structSize = 80;
    state->sideChainBuffer = sideChainBuffer;
    state->effectData = effectData;
    state->callerData = callerData;
    state->hostState = &GetAudioPluginHostState();
    state->hostInterface = 66560;
    state->effect = ref.effect;
    // ownsSpatializerData is still false from the zero fill, which marks a non-null block as lent.
    state->spatializerData = lentData;
    if (ref.effect->definition.flags & kAudioPluginSideChain)
        state->flags |= 8u;
    AddReference(ref.effect);
    // The user data goes into a copy, because the effect's description is shared by its units. The
    // copy still points at the effect's parameter array, which the reference added above keeps
    // alive.
    AudioKit::DSPDescription description = ref.effect->description;
    description.userdata = state;
    if (system->createDSP(&description, &dsp) != AudioKit::kOK || !dsp)
    {
        // Undoes the steps above: a block KitCreate made, the effect reference, then the state. A
        // lent block stays with the caller.
        if (state->spatializerData && state->ownsSpatializerData)
            FreeWithLabel(state->spatializerData, kMemAudio);
        DropReference(ref.effect);
        FreeWithLabel(state, kMemAudio);
        return nullptr;
    }
    // Read after createDSP, since KitCreate may have put a new block into the state.
    if (spatializerData)
        *spatializerData = state->spatializerData;
    return dsp;
}

// The entry starts with one reference and is not in the list, so a refresh does not release it;
// the caller has to, through ReleasePluginEffectRef.
AudioPluginEffectRef* NewPluginEffectRef(const AudioPluginEffectDefinition& definition)
{
    auto* ref = NewWithLabel(AudioPluginEffectRef, kMemAudio);
    *ref = AudioPluginEffectRef{BuildEffect(definition), false, true, 0};
    AddReference(ref->effect);
    return ref;
}

// Meant for entries from NewPluginEffectRef. Releasing a listed entry here would leave its
// dangling pointer in the list.
void ReleasePluginEffectRef(AudioPluginEffectRef* ref)
{
    if (ref)
        ReleaseEntry(ref);
}

// Units still alive keep their effects through their own references. The sources stay registered,
// so a later refresh with audio enabled fills the list again.
void ClearPluginEffects()
{
    for (AudioPluginEffectRef* ref : List())
        ReleaseEntry(ref);
    List().clear();
    s_ResolvedSpatializer.clear();
    s_ResolvedDecoder.clear();
}
