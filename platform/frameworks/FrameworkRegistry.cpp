/*
 * Tracks which frameworks from a fixed table count as present and which of those are loaded, and
 * answers class lookups from that. A path is turned into a name, the name is loaded if present,
 * and its classes can be found until it is unloaded or leaves the present set. The table never
 * changes and needs no lock; the two sets share one mutex. Loaded names are always a subset of
 * present ones, which each function that changes either set preserves.
 */
#include "platform/frameworks/FrameworkRegistry.h"

#include "platform/core/HostConfig.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace plat::frameworks
{
namespace
{
struct Known
{
    const char* name;
    std::vector<std::string> classes;
};

const std::vector<Known>& Table()
{
    static const std::vector<Known> table = {
        {"Metal",
         {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
          "MTLComputePipelineDescriptor", "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor",
          "MTLRenderPassAttachmentDescriptor", "MTLRenderPassColorAttachmentDescriptor",
          "MTLRenderPassDepthAttachmentDescriptor", "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor",
          "MTLVertexDescriptor", "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor",
          "MTLTextureDescriptor", "MTLCompileOptions"}},
        {"QuartzCore", {"CAMetalLayer"}},
        {"GameController", {"GCController"}},
        {"AVKit", {"AVPlayerViewController"}},
        {"GameKit",
         {"GKLocalPlayer", "GKPlayer", "GKAchievement", "GKAchievementDescription", "GKScore", "GKLeaderboard",
          "GKGameCenterViewController"}},
        {"AdSupport", {"ASIdentifierManager"}},
    };
    return table;
}

// Matches the exact name, case included, and gives null for an unknown one. Callers use it to keep
// names outside the table out of the present set. The pointer stays valid because the table is
// never modified.
const Known* Find(const std::string& name)
{
    for (const Known& k : Table())
        if (name == k.name)
            return &k;
    return nullptr;
}

struct State
{
    std::mutex mutex;
    bool initialised = false;
    std::set<std::string> present;
    std::set<std::string> loaded;
};

State& S()
{
    static State s;
    return s;
}

// Lazily takes the host configuration's list the first time anyone asks.
void EnsureInitialised(State& s)
{
    // The caller must already hold s.mutex; locking it here again would deadlock. Configured names
    // missing from the table are dropped silently.
    if (s.initialised)
        return;
    s.initialised = true;
    for (const std::string& n : HostConfig::Current().frameworks)
        if (Find(n))
            s.present.insert(n);
}

// These are arrays, not pointers, because FrameworkForPath() takes their lengths with sizeof.
const char kPrefix[] = "/System/Library/Frameworks/";
const char kSuffix[] = ".framework";
} // namespace

const std::vector<std::string>& KnownFrameworks()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> v;
        for (const Known& k : Table())
            v.push_back(k.name);
        return v;
    }();
    return names;
}

void SetPresent(const std::vector<std::string>& names)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Stops a later call from adding the host configuration's list to this one. Loaded frameworks
    // are forgotten too, even those named again.
    s.initialised = true;
    s.present.clear();
    s.loaded.clear();
    for (const std::string& n : names)
        if (Find(n))
            s.present.insert(n);
}

// Edits the present set from a comma-separated list, all or nothing: one unknown name returns
// false and leaves the set as it was. With Metal and AVKit present, "+GameKit,-AVKit" gives
// GameKit and Metal. Order matters: "+GameKit,Metal" leaves only Metal, because the bare name
// clears what came before, while "Metal,+GameKit" keeps both. Spaces are not trimmed, so " Metal"
// is unknown.
bool ApplyList(const std::string& list)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureInitialised(s);
    std::set<std::string> next = s.present;
    bool replaced = false;
    size_t start = 0;
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // After the last item start goes past the end, which stops the loop. A trailing comma or
        // an empty list yields just an empty item, which is skipped.
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (item.empty())
            continue;
        char op = item[0];
        if (op == '+' || op == '-')
            item.erase(0, 1);
        if (!Find(item))
            return false;
        if (op == '+')
            next.insert(item);
        else if (op == '-')
            next.erase(item);
        else
        {
            // A bare name means "exactly these": the first one clears the set.
            if (!replaced)
                next.clear();
            replaced = true;
            next.insert(item);
        }
    }
    s.present = std::move(next);
    // A framework that is no longer present must not stay loaded, or its classes would still be
    // found.
    for (auto it = s.loaded.begin(); it != s.loaded.end();)
        it = s.present.count(*it) ? std::next(it) : s.loaded.erase(it);
    return true;
}

bool IsPresent(const std::string& name)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureInitialised(s);
    return s.present.count(name) != 0;
}

std::vector<std::string> Present()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureInitialised(s);
    return std::vector<std::string>(s.present.begin(), s.present.end());
}

std::string BundlePath(const std::string& name)
{
    return std::string(kPrefix) + name + kSuffix;
}

// Gives the framework name for a bundle path, or an empty string if the path has another shape or
// the name is unknown. It does not check presence; Load() does.
std::string FrameworkForPath(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t prefix = sizeof(kPrefix) - 1, suffix = sizeof(kSuffix) - 1;
    // The length test comes first so that the subtractions cannot wrap and the name has at least
    // one character. For "/System/Library/Frameworks/Metal.framework", 42 characters less 27 and
    // 10 leaves the 5 of "Metal".
    if (p.size() <= prefix + suffix || p.compare(0, prefix, kPrefix) != 0 ||
        p.compare(p.size() - suffix, suffix, kSuffix) != 0)
        return {};
    std::string name = p.substr(prefix, p.size() - prefix - suffix);
    return Find(name) ? name : std::string();
}

// Loads are not counted: after two Load() calls a single Unload() is enough to unload the
// framework.
bool Load(const std::string& name)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    EnsureInitialised(s);
    if (!s.present.count(name))
        return false;
    s.loaded.insert(name);
    return true;
}

void Unload(const std::string& name)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded.erase(name);
}

bool IsLoaded(const std::string& name)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // No initialisation is needed, since nothing can be loaded before Load() has done it.
    return s.loaded.count(name) != 0;
}

bool ClassAvailable(const std::string& className)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const std::string& f : s.loaded)
    {
        const Known* k = Find(f);
        if (k && std::find(k->classes.begin(), k->classes.end(), className) != k->classes.end())
            return true;
    }
    return false;
}

// Returns null while the class's framework is not loaded. The objects are never freed, so a
// pointer obtained earlier survives Unload(), and loading again gives the same address.
const ClassObject* ClassNamed(const std::string& className)
{
    // One object per class for the life of the process, made on first sight.
    static const std::map<std::string, ClassObject> objects = []
    {
        std::map<std::string, ClassObject> m;
        for (const Known& k : Table())
            for (const std::string& c : k.classes)
                m.emplace(c, ClassObject{c, k.name});
        return m;
    }();
    auto it = objects.find(className);
    // IsLoaded() takes the state mutex itself, so this function must not be called with it held.
    if (it == objects.end() || !IsLoaded(it->second.framework))
        return nullptr;
    return &it->second;
}
} // namespace plat::frameworks
