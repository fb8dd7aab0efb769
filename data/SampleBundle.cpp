#include "data/SampleBundle.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"

namespace
{
bool ReadText(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The scenes: "level0", a camera rig and a party whose members hang under
// it; "level1", a script-free field with a second camera and a few props,
// loaded by path (there is no build list yet).
struct SceneNode
{
    const char* name;
    int parent; // index into the table, -1 for a root
    float x, y;
};
const SceneNode kScene[] = {
    {"Main Camera", -1, 0.0f, 0.0f}, {"World", -1, 0.0f, 0.0f},     {"Party", 1, 2.0f, 1.0f},
    {"Hero", 2, 0.0f, 0.0f},         {"Companion", 2, -1.5f, 0.0f},
};
const SceneNode kFieldScene[] = {
    {"Field Camera", -1, 0.0f, 0.0f}, {"Field", -1, 0.0f, 0.0f}, {"Signpost", 1, 3.0f, -1.0f},
    {"Well", 1, -2.0f, 2.0f},         {"Bucket", 3, 0.0f, 0.5f},
};

// A class the sample uses that has no stored form in this build is left out
// and named, so the bundle stays readable while the engine grows.
bool Usable(const TypeRecord* type, const char* name, std::vector<std::string>& waiting)
{
    if (type && ClassHasStoredForm(type))
        return true;
    waiting.push_back(name);
    return false;
}

bool DescribeScene(DataFile& level, const SceneNode* nodes, size_t count, std::string& error);
bool DescribeSceneScripts(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error);
bool DescribeSceneAudio(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error);

// The chime the hero plays when level0 starts: a short decaying two-note
// tone, mono 16-bit PCM at 48 kHz, stored as a WAV resource file that the
// clip points into.
constexpr const char* kChimeResource = "sharedassets0.resource";
constexpr int kChimeRate = 48000;
constexpr int kChimeFrames = kChimeRate / 2;

std::vector<uint8_t> ChimeWav()
{
    std::vector<uint8_t> v(44 + size_t(kChimeFrames) * 2);
    auto put32 = [&](size_t at, uint32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v[at + size_t(i)] = uint8_t(x >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t x)
    {
        v[at] = uint8_t(x);
        v[at + 1] = uint8_t(x >> 8);
    };
    std::memcpy(&v[0], "RIFF", 4);
    put32(4, uint32_t(v.size() - 8));
    std::memcpy(&v[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kChimeRate);
    put32(28, kChimeRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&v[36], "data", 4);
    put32(40, uint32_t(kChimeFrames * 2));
    for (int i = 0; i < kChimeFrames; ++i)
    {
        double t = double(i) / kChimeRate;
        double note = t < 0.15 ? 659.25 : 880.0;
        // Starts at full strength on its first sample, so its start is easy to find.
        double x = 0.5 * std::exp(-4.0 * t) * std::cos(2.0 * M_PI * note * t);
        put16(44 + size_t(i) * 2, uint16_t(int16_t(std::lrint(x * 32767.0))));
    }
    return v;
}

// The scripts' assemblies: the engine (under its facade name and its core
// module) and the tests' scripts, whose tracer stands on level0's hero.
const char* const kAssemblies[] = {"OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll"};
constexpr const char* kTracerAssembly = "Assembly-Tests.dll";
constexpr const char* kTracerNamespace = "SampleScripts";
constexpr const char* kTracerClass = "SampleTracer";

bool DescribeContent(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error)
{
    // Local id 1 of each assets file is its preload table.
    const TypeRecord* preload = TypeRegistry::FindByName("PreloadData", false);
    if (Usable(preload, "PreloadData", waiting))
        for (const char* path : {"globalgamemanagers.assets", "sharedassets0.assets", "sharedassets1.assets"})
            if (builder.FindFile(path)->Create(preload, 1) == nullptr)
            {
                error = std::string("cannot create the preload table of ") + path;
                return false;
            }

    bool gameObjects = Usable(&GameObject::s_TypeRecord, "GameObject", waiting);
    bool transforms = Usable(&Transform::s_TypeRecord, "Transform", waiting);
    if (!gameObjects || !transforms)
        return true;
    return DescribeScene(*builder.FindFile("level0"), kScene, std::size(kScene), error) &&
           DescribeScene(*builder.FindFile("level1"), kFieldScene, std::size(kFieldScene), error) &&
           DescribeSceneScripts(builder, waiting, error) && DescribeSceneAudio(builder, waiting, error);
}

// The chime clip with the shared assets, a listener on level0's camera and a
// source that plays the chime when the hero wakes.
bool DescribeSceneAudio(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error)
{
    const TypeRecord* clipType = TypeRegistry::FindByName("AudioClip", false);
    const TypeRecord* sourceType = TypeRegistry::FindByName("AudioSource", false);
    const TypeRecord* listenerType = TypeRegistry::FindByName("AudioListener", false);
    if (!Usable(clipType, "AudioClip", waiting) || !Usable(sourceType, "AudioSource", waiting) ||
        !Usable(listenerType, "AudioListener", waiting))
        return true;
    auto* clip = static_cast<AudioClip*>(builder.FindFile("sharedassets0.assets")->Create(clipType));
    DataFile& level = *builder.FindFile("level0");
    auto* source = static_cast<AudioSource*>(level.Create(sourceType));
    auto* listener = static_cast<AudioListener*>(level.Create(listenerType));
    GameObject* hero = nullptr;
    GameObject* camera = nullptr;
    for (int64_t id = 1; id <= static_cast<int64_t>(level.GetObjectCount()); ++id)
        if (GameObject* go = dynamic_object_cast<GameObject>(level.Find(id)))
        {
            if (std::string(go->GetName()) == "Hero")
                hero = go;
            if (std::string(go->GetName()) == "Main Camera")
                camera = go;
        }
    if (!clip || !source || !listener || !hero || !camera)
    {
        error = "cannot place the chime on level0";
        return false;
    }
    clip->SetName("Chime");
    clip->m_Channels = 1;
    clip->m_Frequency = kChimeRate;
    clip->m_BitsPerSample = 16;
    clip->m_Length = float(kChimeFrames) / kChimeRate;
    clip->m_LoadType = 0;
    clip->m_Resource.m_Source = kChimeResource;
    clip->m_Resource.m_Offset = 0;
    clip->m_Resource.m_Size = ChimeWav().size();
    camera->AddComponentInternal(listener);
    hero->AddComponentInternal(source);
    // A 2D source, heard the same wherever the hero stands.
    source->m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 0;
    source->m_AudioClip = PPtr<AudioClip>(clip->GetInstanceID());
    source->m_PlayOnAwake = true;
    return true;
}

// The tracer's script asset goes with the managers' assets; its behaviour,
// with the stored label "sample", on the hero of level0.
bool DescribeSceneScripts(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error)
{
    const TypeRecord* scriptType = TypeRegistry::FindByName("NovaScript", false);
    const TypeRecord* behaviourType = TypeRegistry::FindByName("NovaBehaviour", false);
    NovaManager* manager = GetNovaManagerIfLoaded();
    if (!Usable(scriptType, "NovaScript", waiting) || !Usable(behaviourType, "NovaBehaviour", waiting) ||
        manager == nullptr)
        return true;
    // Opening the assemblies lets the script resolve its class, so the
    // behaviour has an instance whose fields are written with it.
    manager->AwakeAfterLoad(kAwakeDefault);
    auto* script = static_cast<NovaScript*>(builder.FindFile("globalgamemanagers.assets")->Create(scriptType));
    if (script == nullptr)
    {
        error = "cannot create the tracer's script asset";
        return false;
    }
    script->SetName(kTracerClass);
    script->Init(CoreString(), CoreString(kTracerClass), CoreString(kTracerNamespace), CoreString(kTracerAssembly),
                 false);
    script->ResolveClass();

    DataFile& level = *builder.FindFile("level0");
    GameObject* hero = nullptr;
    for (int64_t id = 1; id <= static_cast<int64_t>(level.GetObjectCount()) && hero == nullptr; ++id)
        if (GameObject* go = dynamic_object_cast<GameObject>(level.Find(id));
            go && std::string(go->GetName()) == "Hero")
            hero = go;
    auto* behaviour = static_cast<NovaBehaviour*>(level.Create(behaviourType));
    if (hero == nullptr || behaviour == nullptr)
    {
        error = "cannot place the tracer on level0's hero";
        return false;
    }
    hero->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingFieldPtr label = instance ? ScriptingClassGetField(ScriptingObjectGetClass(instance), "label") : nullptr;
    if (label == nullptr)
    {
        // Without the tests' scripts linked in, the behaviour keeps its script
        // reference and no fields.
        waiting.push_back(kTracerClass);
        return true;
    }
    *reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(label)) =
        ScriptingStringNew("sample");
    return true;
}

bool DescribeScene(DataFile& level, const SceneNode* nodes, size_t count, std::string& error)
{
    std::vector<Transform*> made;
    for (size_t i = 0; i < count; ++i)
    {
        const SceneNode& node = nodes[i];
        GameObject* go = level.Create<GameObject>();
        Transform* transform = level.Create<Transform>();
        if (go == nullptr || transform == nullptr)
        {
            error = std::string("cannot create ") + node.name;
            return false;
        }
        go->SetName(node.name);
        go->AddComponentInternal(transform);
        transform->SetLocalPosition(Vector3f(node.x, node.y, 0.0f));
        if (node.parent >= 0)
            transform->SetParent(made[static_cast<size_t>(node.parent)], kWorldPositionStays);
        // Scene objects are stored active; the builder makes them inactive like any new object.
        go->SetActive(true);
        made.push_back(transform);
    }
    return true;
}
} // namespace

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error)
{
    if (!ReadText(dataSourceDir + "/Info.plist", out.infoPlist) ||
        !ReadText(dataSourceDir + "/boot.config", out.bootConfig))
    {
        error = "cannot read the text sources in " + dataSourceDir;
        return false;
    }
    out.describe = DescribeContent;
    out.managerOverrides[kManagerBuildSettings] = [](Object& manager)
    {
        BuildSettings& build = static_cast<BuildSettings&>(manager);
        build.scenes = {core::string("Assets/Scenes/Main.orvex"), core::string("Assets/Scenes/Field.orvex")};
        build.m_Version = "7.3.0f1";
        // Metal first, then the two OpenGL ES levels.
        build.m_GraphicsAPIs = {16, 11, 8};
    };
    out.managerOverrides[kManagerPlayerSettings] = [](Object& manager)
    {
        PlayerSettings& player = static_cast<PlayerSettings&>(manager);
        player.companyName = "Orvex Sample";
        player.productName = "Orvex RPG";
        // The game shows its own title; the engine splash sequence stays off.
        player.m_SplashScreen.m_ShowOrvexSplashScreen = false;
    };
    out.managerOverrides[kManagerNovaManager] = [](Object& manager)
    {
        std::vector<CoreString> names;
        for (const char* name : kAssemblies)
            names.push_back(CoreString(name));
        static_cast<NovaManager&>(manager).SetAssemblies(
            names, dynamic_array<int32_t>(std::size(kAssemblies), 0, kMemDynamicArray));
    };
    out.extraFiles = {"level1", "sharedassets1.assets"};
    out.rawFiles[kChimeResource] = ChimeWav();
    return true;
}
