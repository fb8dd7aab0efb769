#include <gtest/gtest.h>

#include "engine/loading/AssetBundleManager.h"
#include "engine/loading/PreloadData.h"
#include "engine/loading/UnusedAssetCollector.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/loading/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

// An asset class with its own type record but never registered (no class id),
// as the engine's own code-only classes are: its objects sit in the id map
// without a runtime type index.
class UnindexedTestAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(UnindexedTestAsset, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    UnindexedTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    PPtr<Object> m_Ref;
};

ORVEX_DEFINE_OBJECT_CLASS(UnindexedTestAsset, "UnindexedTestAsset", "", -1, false, false)

template <class TransferFunction> void UnindexedTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Ref);
}
ORVEX_IMPLEMENT_TRANSFERS(UnindexedTestAsset)

namespace
{
class AssetBundleTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        for (AssetBundle* b : m_Registered)
            GetAssetBundleManager()->UnregisterBundle(b);
        SceneFixture::TearDown();
    }
    AssetBundle& Register(AssetBundle& bundle)
    {
        EXPECT_TRUE(GetAssetBundleManager()->RegisterBundle(&bundle));
        m_Registered.push_back(&bundle);
        return bundle;
    }
    std::vector<AssetBundle*> m_Registered;
};

std::vector<InstanceID> ToVector(const dynamic_array<InstanceID>& ids)
{
    return {ids.begin(), ids.end()};
}

TEST_F(AssetBundleTest, EmptyRegistryAnswersNothingAndOrdersThePreloadList)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    PersistentManager& pm = GetPersistentManager();
    std::string shared = DataPath() + "/sharedassets0.assets";
    InstanceID gem = pm.InstanceIDForPathAndLocalID(shared.c_str(), 4);
    InstanceID sword = pm.InstanceIDForPathAndLocalID(shared.c_str(), 2);
    InstanceID level = pm.InstanceIDForPathAndLocalID((DataPath() + "/level1").c_str(), 1);
    dynamic_array<InstanceID> ids;
    for (InstanceID id : {level, gem, sword, gem, level})
        ids.push_back(id);
    manager.CollectPreloadDependencies(nullptr, {CoreString("missing")}, ids);
    // Shared-assets objects were named first, so their file sorts first; then by position.
    EXPECT_EQ(ToVector(ids), (std::vector<InstanceID>{sword, gem, level}));
    dynamic_array<InstanceID> kept;
    manager.CollectReferencedInstanceIDs(kept);
    EXPECT_TRUE(kept.empty());
    CoreString path, file;
    EXPECT_FALSE(manager.FindSceneInBundles("Field", path, file));
    EXPECT_EQ(manager.FindBundleByName("anything"), nullptr);
}

TEST_F(AssetBundleTest, QueriesOverRegisteredBundles)
{
    AssetBundle base, scenes, other;
    base.name = "base";
    base.preloadTable.push_back(-100); // -100 needs -102, which needs -104 (in "other", through base's dependencies)
    base.preloadTable.push_back(-102);
    base.preloadIndex[-100] = {0, 2};
    base.dependencies = {CoreString("other")};
    base.keepsObjectsAlive = true;
    base.keptAlive[0].push_back(-300);
    base.keptAlive[1].push_back(-200);
    base.keptAlive[1].push_back(-300);
    other.name = "other";
    other.preloadTable.push_back(-104);
    other.preloadTable.push_back(-100);
    other.preloadIndex[-102] = {0, 2};
    other.preloadIndex[-104] = {0, 99}; // a range past the table is cut to it
    scenes.name = "scenes";
    scenes.scenePaths = {CoreString("Assets/Levels/Cave.orvex")};
    scenes.archiveFlag = true;
    scenes.archiveFiles = {CoreString("CAB-1234")};
    Register(scenes);
    Register(base);
    Register(other);
    AssetBundleManager& manager = *GetAssetBundleManager();
    EXPECT_FALSE(manager.RegisterBundle(&other)) << "names are unique";
    EXPECT_EQ(manager.FindBundleByName("base"), &base);
    EXPECT_EQ(manager.FindBundleByName("Base"), nullptr);

    dynamic_array<InstanceID> ids;
    ids.push_back(-100);
    manager.CollectPreloadDependencies(nullptr, {CoreString("base")}, ids);
    EXPECT_EQ(ToVector(ids), (std::vector<InstanceID>{-104, -102, -100}));

    // A live object stays in the list but is not expanded.
    GameObject* live = CreateGameObject("Live", "Transform", nullptr);
    AssetBundle liveBundle;
    liveBundle.name = "live";
    liveBundle.preloadTable.push_back(-400);
    liveBundle.preloadIndex[live->GetInstanceID()] = {0, 1};
    Register(liveBundle);
    dynamic_array<InstanceID> withLive;
    withLive.push_back(live->GetInstanceID());
    manager.CollectPreloadDependencies(&liveBundle, {}, withLive);
    EXPECT_EQ(ToVector(withLive), (std::vector<InstanceID>{live->GetInstanceID()}));

    dynamic_array<InstanceID> kept;
    manager.CollectReferencedInstanceIDs(kept);
    EXPECT_EQ(ToVector(kept), (std::vector<InstanceID>{-300, -200}));

    struct SceneCase
    {
        const char* query;
        bool found;
    };
    for (const SceneCase& c :
         {SceneCase{"Cave", true}, SceneCase{"cAVE", true}, SceneCase{"Assets/Levels/Cave.orvex", true},
          SceneCase{"Levels/Cave", true}, SceneCase{"Levels/cave", false}, SceneCase{"Grotto", false}})
    {
        SCOPED_TRACE(c.query);
        CoreString path, file;
        ASSERT_EQ(manager.FindSceneInBundles(c.query, path, file), c.found);
        if (!c.found)
            continue;
        EXPECT_STREQ(path.c_str(), "Assets/Levels/Cave.orvex");
        std::string expectedName = std::string(c.query).substr(std::string(c.query).rfind('/') + 1);
        if (expectedName.find('.') != std::string::npos)
            expectedName = expectedName.substr(0, expectedName.find('.'));
        EXPECT_EQ(std::string(file.c_str()), "archive:/CAB-1234/BuildPlayer-" + expectedName);
    }
}

TEST(AssetBundleNamingTest, ArchiveFoldersAndPathPrefixes)
{
    struct Folder
    {
        const char* file;
        const char* folder;
    };
    for (const Folder& c : {Folder{"CustomAssetBundle-1", "CustomAssetBundle-1/"}, Folder{"CAB-ab", "CAB-ab/"},
                            Folder{"BuildPlayer-Cave.sharedAssets", "BuildPlayer-Cave/"}, Folder{"level1", ""}})
        EXPECT_STREQ(GetArchiveFolderForFile(c.file).c_str(), c.folder) << c.file;
    struct Prefix
    {
        const char* text;
        const char* prefix;
        bool begins;
    };
    for (const Prefix& c : {Prefix{"Assets/x", "assets", true}, Prefix{"Assets", "ASSETS", true},
                            Prefix{"AssetsMore/x", "Assets", false}, Prefix{"AssetsMore/x", "Assets", false},
                            Prefix{"Assets/x", "assets/", true}, Prefix{"Ass", "Assets", false}, Prefix{"x", "", true}})
        EXPECT_EQ(PathBeginsWithNoCase(c.text, c.prefix), c.begins) << c.text << " / " << c.prefix;
    EXPECT_STREQ(NormalizeScenePath("Levels/Cave").c_str(), "Assets/Levels/Cave.orvex");
    EXPECT_STREQ(NormalizeScenePath("assets/Cave.ORVEX").c_str(), "assets/Cave.ORVEX");
}

TEST_F(AssetBundleTest, UnusedAssetsAreThoseNoRootReaches)
{
    auto make = [](const char* name)
    {
        SceneTestAsset* a = CreateObjectFromCode<SceneTestAsset>();
        a->SetName(name);
        return a;
    };
    SceneTestAsset* used = make("used");                // held by a scene object
    SceneTestAsset* chained = make("chained");          // reached through "used"
    SceneTestAsset* unused = make("unused");            // nothing holds it
    SceneTestAsset* protectedAsset = make("protected"); // marked "don't unload"
    SceneTestAsset* bundled = make("bundled");          // kept alive by a bundle
    SceneTestAsset* listed = make("listed");            // only a preload table lists it
    SceneTestAsset* prefabbed = make("prefabbed");      // held by a loaded prefab's component
    used->m_Ref = PPtr<Object>(chained);
    protectedAsset->SetHideFlags(kDontUnloadUnusedAsset);
    GameObject* go = CreateGameObject("Holder", "Transform", "SceneTestHolder", nullptr);
    go->QueryComponent<SceneTestHolder>()->m_Asset = PPtr<Object>(used);
    // A prefab's objects are stored ones, not the scene's: no scene holds it,
    // yet game objects and components are never unloaded, so what they
    // refer to must stay loaded for the clones made of it later.
    GameObject* prefab = CreateGameObject("Prefab", "Transform", "SceneTestHolder", nullptr);
    prefab->QueryComponent<SceneTestHolder>()->m_Asset = PPtr<Object>(prefabbed);
    auto setStored = [prefab](bool stored)
    {
        prefab->SetIsPersistent(stored);
        for (size_t i = 0; i < prefab->GetComponentCount(); ++i)
            prefab->GetComponentAtIndex(i)->SetIsPersistent(stored);
    };
    setStored(true);
    PreloadData* table = CreateObjectFromCode<PreloadData>();
    table->m_Assets.push_back(PPtr<Object>(listed));
    AssetBundle bundle;
    bundle.name = "keeper";
    bundle.keepsObjectsAlive = true;
    bundle.keptAlive[0].push_back(bundled->GetInstanceID());
    Register(bundle);

    struct Expect
    {
        InstanceID id;
        const char* name;
        bool survives;
    };
    const Expect expectations[] = {
        {used->GetInstanceID(), "used", true},
        {chained->GetInstanceID(), "chained", true},
        {unused->GetInstanceID(), "unused", false},
        {protectedAsset->GetInstanceID(), "protected", true},
        {bundled->GetInstanceID(), "bundled", true},
        {listed->GetInstanceID(), "listed", false},
        {table->GetInstanceID(), "preload table", false},
        {prefabbed->GetInstanceID(), "prefabbed", true},
        {prefab->GetInstanceID(), "prefab", true},
    };
    EXPECT_EQ(UnloadUnusedAssetsImmediate(0), 3);
    for (const Expect& e : expectations)
        EXPECT_EQ(InstanceIDToLoadedObject(e.id) != nullptr, e.survives) << e.name;
    EXPECT_NE(InstanceIDToLoadedObject(go->GetInstanceID()), nullptr);
    setStored(false);
}

// The scan reads only what is in memory: a reference to a stored asset that
// is not loaded is not followed, so a collection neither loads nor creates
// objects. Objects of a class with no runtime type index (code-only classes
// that are never registered) are live objects like any other: counted,
// scanned and freed by the same rules.
TEST_F(AssetBundleTest, CollectionLoadsNothingAndCoversUnindexedClasses)
{
    PersistentManager& pm = GetPersistentManager();
    std::string shared = DataPath() + "/sharedassets0.assets";
    InstanceID sword = pm.InstanceIDForPathAndLocalID(shared.c_str(), 2);
    InstanceID shield = pm.InstanceIDForPathAndLocalID(shared.c_str(), 3);
    ASSERT_NE(sword, 0);
    ASSERT_NE(shield, 0);
    ASSERT_EQ(InstanceIDToLoadedObject(sword), nullptr);
    ASSERT_EQ(InstanceIDToLoadedObject(shield), nullptr);

    // holder (scene) -> Sword, not loaded
    // keeper (unindexed, "don't unload") -> kept -> Shield, not loaded
    // stray (unindexed, nothing reaches it) -> kept
    GameObject* go = CreateGameObject("Holder", "Transform", "SceneTestHolder", nullptr);
    go->QueryComponent<SceneTestHolder>()->m_Asset = PPtr<Object>(sword);
    UnindexedTestAsset* keeper = CreateObjectFromCode<UnindexedTestAsset>();
    UnindexedTestAsset* stray = CreateObjectFromCode<UnindexedTestAsset>();
    SceneTestAsset* kept = CreateObjectFromCode<SceneTestAsset>();
    keeper->SetHideFlags(kDontUnloadUnusedAsset);
    keeper->m_Ref = PPtr<Object>(kept);
    stray->m_Ref = PPtr<Object>(kept);
    kept->m_Ref = PPtr<Object>(shield);
    struct Expect
    {
        InstanceID id;
        const char* name;
        bool survives;
    };
    const Expect expectations[] = {
        {keeper->GetInstanceID(), "keeper", true},
        {kept->GetInstanceID(), "kept", true},
        {stray->GetInstanceID(), "stray", false},
        {sword, "Sword", false},
        {shield, "Shield", false},
    };
    size_t before = GetInstanceIDMap().LiveCount();

    LogCapture log;
    EXPECT_EQ(UnloadUnusedAssetsImmediate(0), 1);
    EXPECT_EQ(log.Take().find("UnloadUnusedAssets incorrect"), std::string::npos) << log.Take();
    EXPECT_EQ(GetInstanceIDMap().LiveCount(), before - 1);
    for (const Expect& e : expectations)
        EXPECT_EQ(InstanceIDToLoadedObject(e.id) != nullptr, e.survives) << e.name;
    // The fixture's clean-up finds objects by type, which these are outside of.
    for (const Expect& e : expectations)
        if (Object* o = InstanceIDToLoadedObject(e.id); o && o->GetTypeRecord() == &UnindexedTestAsset::s_TypeRecord)
            Object::DestroyObject(o);
}
} // namespace
