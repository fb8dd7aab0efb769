/*
 * Provides the scene tests with object classes, bundle content and the fixture around each test.
 * RegisterSceneTestClasses fills the type registry once per process; SetUp then creates the
 * managers and builds a temporary bundle through DescribeSceneTestBundle, and TearDown removes it
 * all again, with the loading queue first and the bundle last. The test classes report what the
 * engine does with them through statics, which are shared between tests and partly written on the
 * loading thread. RunFramesUntilDone stands in for the player's main loop by updating the queue
 * until an operation has finished.
 */
#include "tests/loading/SceneTestSupport.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "engine/camera/CameraModule.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/textures/TexturesModule.h"

#include "Runtime/Nova/NovaManager.h"
#include "engine/animation/animator/Animator.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/loading/AssetBundleManager.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/PreloadData.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/shaders/materials/Material.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(SceneTestAsset, "SceneTestAsset", "", 990, false, false)
ORVEX_DEFINE_OBJECT_CLASS(SceneTestHolder, "SceneTestHolder", "", 991, false, false)
ORVEX_DEFINE_OBJECT_CLASS(SceneTestTexture, "SceneTestTexture", "", 992, false, false)

std::atomic<PreloadManagerOperation*> SceneTestAsset::s_Observed{nullptr};
// Not guarded by a lock: the loading thread appends to it, so a test reads it only when no load is
// running.
std::vector<float> SceneTestAsset::s_Progress;
std::vector<int> SceneTestHolder::s_LevelsLoaded;

// Together these let a test stop a read half-way. Transfer sets s_ReadHeld when it begins to wait
// and goes on once s_HoldReads is cleared.
std::atomic<bool> SceneTestAsset::s_HoldReads{false};
std::atomic<bool> SceneTestAsset::s_ReadHeld{false};

template <class TransferFunction> void SceneTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref");
    // Writing the bundle runs through the same function and must not stop, so the wait is compiled
    // in for reading transfers only.
    if constexpr (TransferFunction::kIsReading)
        if (s_HoldReads.load())
        {
            s_ReadHeld = true;
            while (s_HoldReads.load())
                ThreadSleep(0.0005);
        }
}
ORVEX_IMPLEMENT_TRANSFERS(SceneTestAsset)

void SceneTestAsset::AwakeFromLoadOnLoadingThread()
{
    // Runs on the loading thread while the load is under way. With no operation set, no sample is
    // taken.
    if (PreloadManagerOperation* op = s_Observed.load(std::memory_order_acquire))
        s_Progress.push_back(op->GetProgress());
}

template <class TransferFunction> void SceneTestHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Asset, "m_Asset");
}
ORVEX_IMPLEMENT_TRANSFERS(SceneTestHolder)

namespace
{
// Adds an entry for each holder that receives the message, so a list of just {1} means one live
// holder was told of level 1, once.
void OnLevelWasLoaded(void*, int32_t, MessageData& data)
{
    SceneTestHolder::s_LevelsLoaded.push_back(data.GetData<int32_t>());
}
} // namespace

void RegisterSceneTestClasses()
{
    // Each fixture set-up calls this, but the registry lasts as long as the process, so calls
    // after the first do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterLoadingClasses();
    // The sample bundle's level0 holds audio objects.
    RegisterAudioClasses();
    // ... and a camera drawing into a render texture.
    RegisterTextureClasses();
    RegisterAllNativeClasses();
    // The sample bundle's first scene holds 2D bodies and colliders, and a camera.
    Physics2DSettings::RegisterModule();
    RegisterCameraModule();
    // ... and a material among its assets.
    RegisterMaterialClassAndNames();
    // The sample bundle's first scene also holds an animated beacon.
    RegisterAnimationClasses();
    // ... and the UI font.
    TextRendering::RegisterFontClass();
    // ... and an overlay canvas with canvas renderers and a canvas group.
    UI::RegisterCanvasClasses();
    // The sample bundle's description sets the player and build settings and
    // the script manager's assemblies, and the bundle writer refuses a
    // manager whose class it does not have.
    if (TypeRegistry::FindByClassID(PlayerSettings::s_TypeRecord.classID) == nullptr)
        TypeRegistry::RegisterType({&PlayerSettings::s_TypeRecord});
    if (TypeRegistry::FindByClassID(BuildSettings::s_TypeRecord.classID) == nullptr)
        TypeRegistry::RegisterType({&BuildSettings::s_TypeRecord});
    if (TypeRegistry::FindByClassID(NovaManager::s_TypeRecord.classID) == nullptr)
        TypeRegistry::RegisterType({&NovaManager::s_TypeRecord});
    TypeRegistry::RegisterType({&SceneTestAsset::s_TypeRecord});
    TypeRegistry::RegisterType({&SceneTestHolder::s_TypeRecord});
    // The sample bundle's first scene and the fixture hold textures.
    TypeRegistry::RegisterType({&Texture::s_TypeRecord});
    TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
    TypeRegistry::RegisterType({&SceneTestTexture::s_TypeRecord});
    // Comes after the last RegisterType above, because the indices are worked out from the types
    // registered by then.
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::RegisterMessageCallback(&SceneTestHolder::s_TypeRecord, kLevelWasLoaded, &OnLevelWasLoaded,
                                               nullptr, &kTypeRecordInt);
    // Built last, so that the tables include the callback registered just before.
    MessageDispatcher::BuildHandlerTables();
}

namespace
{
// Makes a GameObject with a transform in the given file. A null parent makes it a root of that
// scene. The transform is attached before it is parented, and the object is activated when it is
// complete.
GameObject* AddNode(DataFile& file, const char* name, Transform* parent)
{
    GameObject* go = file.Create<GameObject>();
    Transform* transform = file.Create<Transform>();
    go->SetName(name);
    go->AddComponentInternal(transform);
    if (parent)
        transform->SetParent(parent, kWorldPositionStays);
    go->SetActive(true);
    return go;
}

SceneTestAsset* AddAsset(DataFile& file, const char* name)
{
    SceneTestAsset* asset = file.Create<SceneTestAsset>();
    asset->SetName(name);
    return asset;
}
} // namespace

// The order of creation matters: tests address objects of sharedassets0.assets by local id, with
// the preload data at 1 and Sword at 2. An object put in between would shift those ids.
bool DescribeSceneTestBundle(DataBuilder& builder, std::vector<std::string>&, std::string& error)
{
    DataFile& shared0 = *builder.FindFile("sharedassets0.assets");
    PreloadData* preload = shared0.Create<PreloadData>(1);
    SceneTestAsset* sword = AddAsset(shared0, "Sword");
    SceneTestAsset* shield = AddAsset(shared0, "Shield");
    SceneTestAsset* gem = AddAsset(shared0, "Gem");
    // Neither referenced nor in the preload table. They give a load more objects to read, so
    // progress has enough steps to be checked.
    for (int i = 0; i < 8; ++i)
        AddAsset(shared0, "Filler");
    // Gem is reached only through Sword and is left out of the preload table, so its survival
    // depends on references being followed.
    sword->m_Ref = PPtr<Object>(gem);
    preload->m_Assets.push_back(PPtr<Object>(sword));
    // Shield is listed here but no object refers to it, which makes it the asset that is swept
    // once this scene is gone.
    preload->m_Assets.push_back(PPtr<Object>(shield));

    DataFile& level0 = *builder.FindFile("level0");
    AddNode(level0, "Camera", nullptr);
    GameObject* world = AddNode(level0, "World", nullptr);
    GameObject* hero = AddNode(level0, "Hero", world->GetTransformPtr());
    SceneTestHolder* holder = level0.Create<SceneTestHolder>();
    hero->AddComponentInternal(holder);
    // A reference from the level file into the shared assets file; it is what keeps Sword alive
    // when Hero is kept.
    holder->m_Asset = PPtr<Object>(sword);

    DataFile& level1 = *builder.FindFile("level1");
    GameObject* field = AddNode(level1, "Field", nullptr);
    AddNode(level1, "Signpost", field->GetTransformPtr());
    builder.FindFile("sharedassets1.assets")->Create<PreloadData>(1);
    // No object in the two scenes refers to this file's contents, so a scene load doesn't need
    // them.
    DataFile& textures = *builder.FindFile("textures.assets");
    textures.Create<SceneTestTexture>()->SetName("Ivy");
    textures.Create<SceneTestTexture>()->SetName("Moss");
    AddAsset(textures, "Rock");
    if (builder.FindFile("level0")->GetObjectCount() == 0)
    {
        error = "the scene was not created";
        return false;
    }
    return true;
}

void SceneFixture::SetUp()
{
    RegisterSceneTestClasses();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    CreatePersistentManager();
    CreateAssetBundleManager();
    CreateRuntimeSceneManager();
    SetBuildSceneList(&m_BuildList);
    // Statics keep their values from one test to the next, so both lists are emptied before
    // anything is loaded.
    SceneTestHolder::s_LevelsLoaded.clear();
    SceneTestAsset::s_Progress.clear();
    BundleDescription description;
    description.describe = &DescribeSceneTestBundle;
    description.extraFiles = {"level1", "sharedassets1.assets", "textures.assets"};
    std::string error;
    m_Bundle = MakeBundle(description, &error);
    ASSERT_NE(m_Bundle, nullptr) << error;
    // Makes the bundle's directory the current one, so levels and asset files can be opened by
    // their bare names.
    GetVirtualFileSystem().SetCurrentDirectory(m_Bundle->DataPath().c_str());
}

void SceneFixture::TearDown()
{
    // First of all, so that no load creates or reads objects while they are being destroyed below.
    DestroyPreloadOperationQueue();
    SceneTestAsset::s_Observed.store(nullptr);
    dynamic_array<Object*> gameObjects;
    Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, gameObjects, false);
    for (Object* o : gameObjects)
        if (InstanceIDToLoadedObject(o->GetInstanceID()))
            DestroyObjectWithChecks(o);
    // Collected again after the GameObjects are gone. Components are passed over because they
    // belong to a GameObject; assets and other objects are destroyed here.
    dynamic_array<Object*> live;
    Object::FindAllObjectsOfType(&Object::s_TypeRecord, live, false);
    for (Object* o : live)
        if (!o->Is<GameObject>() && !o->Is<Orvex::Component>())
            Object::DestroyObject(o);
    DestroyRuntimeSceneManager();
    DestroyAssetBundleManager();
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    GetVirtualFileSystem().SetCurrentDirectory("");
    DestroyVirtualFileSystem();
    // The list is a member of this fixture, which ends with the test, so the pointer to it must
    // not stay behind.
    SetBuildSceneList(nullptr);
    // Puts back empty hooks, so whatever a test has set doesn't carry over into the next one.
    SetSceneLoadHooks(SceneLoadHooks());
    SetPreloadModuleHooks(PreloadModuleHooks());
    for (int i = 24; i < 28; ++i)
        SetGameManager(i, nullptr);
    // The bundle goes last, after the managers that read from it.
    m_Bundle.reset();
}

// Gives up after the given number of frames and returns false, so a stuck load shows up as a
// failed check in the caller.
bool SceneFixture::RunFramesUntilDone(PreloadManagerOperation& operation, int frames)
{
    for (int i = 0; i < frames && !operation.IsDone(); ++i)
    {
        GetPreloadOperationQueue().UpdateOnMainThread();
        // Sleeps only while there is still something to wait for, giving the loading thread time
        // to work.
        if (!operation.IsDone())
            ThreadSleep(0.001);
    }
    return operation.IsDone();
}

std::vector<std::string> SceneFixture::RootNames(SceneRecord& scene)
{
    std::vector<std::string> names;
    // Follows the scene's linked list of roots, so the names come in root order. A root without a
    // GameObject shows as "?" and isn't dropped.
    for (Transform* t = scene.GetFirstRoot(); t; t = t->m_RootNext)
        names.push_back(t->GetGameObjectPtr() ? t->GetGameObjectPtr()->GetName() : "?");
    return names;
}

// Returns the first match or null. Where several objects share a name, the caller can't tell which
// of them it gets.
Object* SceneFixture::FindLiveByName(const TypeRecord* type, const char* name)
{
    dynamic_array<Object*> objects;
    Object::FindAllObjectsOfType(type, objects, true);
    for (Object* o : objects)
        if (std::string(o->GetName()) == name)
            return o;
    return nullptr;
}
