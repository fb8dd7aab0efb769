// Names of the built-in memory labels and the run-time label registry.
#include "engine/core/memory/MemoryLabel.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Indexed by label number; the order is the enum's.
const char* const kBuiltinLabelNames[kMemLabelBuiltinCount] = {
    "Default",
    "TempAlloc",
    "TempJobAlloc",
    "TempOverflow",
    "NewDelete",
    "Thread",
    "STL",
    "MallocFree",
    "Permanent",
    "Manager",
    "GfxDevice",
    "GfxThread",
    "Texture",
    "Particles",
    "Shader",
    "Material",
    "Substance",
    "Animation",
    "Director",
    "Audio",
    "AudioData",
    "FMOD",
    "FMODStream",
    "FMODSample",
    "FMODExtraDSP",
    "Physics",
    "SceneManager",
    "SceneLoad",
    "Input",
    "Video",
    "VertexData",
    "Mesh",
    "Renderer",
    "Sprites",
    "SpriteAtlas",
    "Font",
    "Utility",
    "Physics2D",
    "Serialization",
    "EditorGui",
    "PoolAlloc",
    "UTF16String",
    "Shadow",
    "WebRequest",
    "CloudService",
    "GI",
    "Terrain",
    "Culling",
    "Nova",
    "Geometry",
    "Wind",
    "BaseObject",
    "Resource",
    "HashMap",
    "GarbageCollector",
    "File",
    "AssetReference",
    "Network",
    "Camera",
    "Light",
    "Canvas",
    "TextRendering",
    "UI",
    "GUI",
    "Playables",
    "JobScheduler",
    "BackgroundJobs",
    "Profiler",
    "String",
    "Log",
    "DynamicArray",
    "Math",
    "Curves",
    "Gradient",
    "Polygon",
    "Tessellation",
    "Platform",
    "TypeTree",
    "ScriptManager",
    "RenderTexture",
    "GfxBuffer",
    "ShaderCompiler",
    "AnimationClip",
    "Animator",
    "AudioClip",
    "AudioMixer",
    "Collider2D",
    "Rigidbody2D",
    "PhysicsQuery",
    "Json",
    "Analytics",
    "Preferences",
    "GameCenter",
    "Shell",
    "LazyScriptCache",
    "ScriptingNativeRuntime",
    "Coroutine",
    "DelayedCall",
    "ManagedAttributeManager",
    "Transform",
    "GameObject",
    "TagManager",
    "TypeRegistry",
    "Messages",
    "Archive",
    "Preload",
    "AsyncRead",
    "Compression",
    "Settings",
    "Time",
    "Quality",
    "Screen",
    "Touch",
    "Sensors",
    "Keyboard",
    "Display",
    "Metal",
    "GLES",
    "GpuProgram",
    "PropertySheet",
    "Image",
    "DynamicVBO",
    "RenderLoop",
    "RenderQueue",
    "CommandBuffer",
    "LightProbes",
    "ReflectionProbes",
    "Lightmaps",
    "ParticleModules",
    "ParticleRenderer",
    "Trails",
    "AudioSource",
    "SoundDecoder",
    "Contacts",
    "NetworkView",
    "RPC",
    "MasterServer",
    "AssetBundle",
    "StreamingAssets",
    "SplashScreen",
    "NativePlugin",
    "Secure",
    "Debug",
};

// Run-time labels keep their copied names here; readers never take the lock.
std::atomic<const char*> s_RuntimeNames[kMaxMemoryLabels - kMemLabelBuiltinCount];
// Number of published entries in s_RuntimeNames. It grows only under RegistryLock, and a slot
// below it has its name stored already, so readers can go by this count alone.
std::atomic<int32_t> s_RuntimeCount{0};

// Function-local, so the mutex is ready even when a static initialiser of another source file
// creates a label.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

// Built-in labels index the constant table directly; higher numbers are shifted down into the
// run-time table. Takes no lock, which matters because an out-of-memory report raised inside
// CreateMemoryLabel comes back here while the registry lock is held.
const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelBuiltinCount)
        return kBuiltinLabelNames[label];
    int32_t index = label - kMemLabelBuiltinCount;
    // With two labels registered, kMemLabelBuiltinCount + 1 gives index 1 and passes, + 2 gives
    // index 2 and ends as "Unknown". A negative label gives a negative index and ends there too.
    // The acquire load pairs with the release store of the count, so the name in the slot is
    // visible.
    if (index >= 0 && index < s_RuntimeCount.load(std::memory_order_acquire))
        return s_RuntimeNames[index].load(std::memory_order_acquire);
    return "Unknown";
}

// Copies the name, so the caller's string may go away afterwards. Names are not compared:
// registering the same one twice uses two slots and yields two labels.
MemoryLabel CreateMemoryLabel(const char* name)
{
    if (name == nullptr)
        name = "";
    std::lock_guard<std::mutex> guard(RegistryLock());
    // Relaxed is enough here, since the count changes only under the lock just taken.
    int32_t index = s_RuntimeCount.load(std::memory_order_relaxed);
    if (index >= kMaxMemoryLabels - kMemLabelBuiltinCount)
    {
        ErrorString("Too many memory labels; the allocation is attributed to \"Default\"");
        return kMemDefault;
    }
    size_t length = std::strlen(name);
    char* copy =
        static_cast<char*>(AllocateWithLabel(length + 1, kDefaultMemoryAlignment, kMemManager, 0, __FILE__, __LINE__));
    // The count has not moved yet, so the slot stays free for the next call. The failure itself
    // was already reported, because options 0 was passed.
    if (copy == nullptr)
        return kMemDefault;
    std::memcpy(copy, name, length + 1);
    // The name goes in before the count is raised. In the other order a reader could accept the
    // index and fetch a null name.
    s_RuntimeNames[index].store(copy, std::memory_order_release);
    s_RuntimeCount.store(index + 1, std::memory_order_release);
    // The inverse of the subtraction in GetMemoryLabelName: the first run-time label equals
    // kMemLabelBuiltinCount.
    return static_cast<MemoryLabel>(kMemLabelBuiltinCount + index);
}
