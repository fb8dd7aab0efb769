#pragma once
// Classes, a build list and a bundle for the loading tests. The bundle is
// written by the data tools into a temporary folder:
//   level0 (build index 0, "Assets/Scenes/Title.orvex"): roots "Camera" and
//     "World"; "World" has the child "Hero", whose holder refers to "Sword".
//   sharedassets0.assets: 1 the preload table (Sword, Shield), 2 "Sword"
//     (refers to "Gem"), 3 "Shield", 4 "Gem", 5.. fillers.
//   level1 (build index 1, "Assets/Scenes/Field.orvex"): root "Field" with
//     the child "Signpost".
//   sharedassets1.assets: 1 an empty preload table.
//   textures.assets: 1 "Ivy" and 2 "Moss" (textures), 3 "Rock" (a plain asset).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/Component.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/textures/Texture2D.h"
#include "tools/datagen/Bundle.h"

class PreloadManagerOperation;

class SceneTestAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneTestAsset, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SceneTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Records the progress of the operation under observation right after
    // each asset is read (loading thread).
    void AwakeFromLoadOnLoadingThread() override;
    PPtr<Object> m_Ref;

    static std::atomic<PreloadManagerOperation*> s_Observed;
    static std::vector<float> s_Progress;
    // While set, a read of an asset waits in the middle of the read (after
    // its fields, before it counts as read) and raises s_ReadHeld.
    static std::atomic<bool> s_HoldReads;
    static std::atomic<bool> s_ReadHeld;
};

// A texture of the fixture: the texture module's own kind, so loads wait on
// it as they wait on every texture.
class SceneTestTexture : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneTestTexture, Texture2D)
public:
    using Texture2D::Texture2D;
};

class SceneTestHolder : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneTestHolder, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SceneTestHolder(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    PPtr<Object> m_Asset;
    // Build indices received through "OnLevelWasLoaded".
    static std::vector<int> s_LevelsLoaded;
};

void RegisterSceneTestClasses();

class TestBuildList : public BuildSceneList
{
public:
    std::vector<std::string> paths = {"Assets/Scenes/Title.orvex", "Assets/Scenes/Field.orvex"};
    int GetSceneCount() const override { return static_cast<int>(paths.size()); }
    CoreString GetScenePath(int index) const override { return CoreString(paths[static_cast<size_t>(index)].c_str()); }
};

// The engine services a load needs, the build list and the bundle above.
class SceneFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs player-loop loading steps until the operation is done (at most `frames`).
    bool RunFramesUntilDone(PreloadManagerOperation& operation, int frames = 2000);
    // Names of the root game objects of a scene, in root order.
    static std::vector<std::string> RootNames(SceneRecord& scene);
    static Object* FindLiveByName(const TypeRecord* type, const char* name);
    std::string DataPath() const { return m_Bundle->DataPath(); }

    TestBuildList m_BuildList;
    std::unique_ptr<TemporaryBundle> m_Bundle;
};

// The fixture bundle's content.
bool DescribeSceneTestBundle(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error);
