/*
 * Checks the class id constants from ClassIDs.h against numbers typed in as literals. The
 * constants and the literals sit side by side in file-local constant tables, which both tests read
 * and neither changes, so the tests can run in any order. One test compares constant with literal
 * row by row. The other puts the numbers into a single set, where a failed insertion means that a
 * number is used twice. A class with no row in these tables is not checked at all.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/objects/ClassIDs.h"

// Class ids are stored data. The table below is the system's own numbering,
// written out by hand; the header must give every class exactly this number.
namespace
{
// One row of a table: the constant as the header defines it, next to the number typed by hand.
struct GivenID
{
    // Used only in failure messages. Nothing ties the string to the constant beside it, so a wrong
    // name would mislabel a failure without causing one.
    const char* name;
    // Brace initialization refuses narrowing, so a constant that does not fit in 32 signed bits
    // stops the build instead of being cut.
    int32_t header;
    // For kGivenIDs this is the expected value. The rows of kOurIDs hold 0 here and are judged by
    // `header` alone.
    int32_t given;
};

// A new row needs its last number written as a literal. Repeating the constant there would compare
// it with itself, and the check could not fail. Row order does not affect the result.
const GivenID kGivenIDs[] = {
    {"GameObject", kClassID_GameObject, 1},
    {"Transform", kClassID_Transform, 4},
    {"TimeManager", kClassID_TimeManager, 5},
    {"AudioManager", kClassID_AudioManager, 11},
    {"InputManager", kClassID_InputManager, 13},
    {"Physics2DSettings", kClassID_Physics2DSettings, 19},
    {"Camera", kClassID_Camera, 20},
    {"Material", kClassID_Material, 21},
    {"MeshRenderer", kClassID_MeshRenderer, 23},
    {"Renderer", kClassID_Renderer, 25},
    {"Texture", kClassID_Texture, 27},
    {"Texture2D", kClassID_Texture2D, 28},
    {"GraphicsSettings", kClassID_GraphicsSettings, 30},
    {"MeshFilter", kClassID_MeshFilter, 33},
    {"Mesh", kClassID_Mesh, 43},
    {"QualitySettings", kClassID_QualitySettings, 47},
    {"Shader", kClassID_Shader, 48},
    {"TextAsset", kClassID_TextAsset, 49},
    {"Rigidbody2D", kClassID_Rigidbody2D, 50},
    {"Collider2D", kClassID_Collider2D, 53},
    {"Rigidbody", kClassID_Rigidbody, 54},
    {"PhysicsManager", kClassID_PhysicsManager, 55},
    {"Collider", kClassID_Collider, 56},
    {"BoxCollider2D", kClassID_BoxCollider2D, 61},
    {"AnimationClip", kClassID_AnimationClip, 74},
    {"AudioListener", kClassID_AudioListener, 81},
    {"AudioSource", kClassID_AudioSource, 82},
    {"AudioClip", kClassID_AudioClip, 83},
    {"RenderTexture", kClassID_RenderTexture, 84},
    {"Cubemap", kClassID_Cubemap, 89},
    {"AnimatorController", kClassID_AnimatorController, 91},
    {"GUILayer", kClassID_GUILayer, 92},
    {"RuntimeAnimatorController", kClassID_RuntimeAnimatorController, 93},
    {"ScriptMapper", kClassID_ScriptMapper, 94},
    {"Animator", kClassID_Animator, 95},
    {"TextMesh", kClassID_TextMesh, 102},
    {"RenderSettings", kClassID_RenderSettings, 104},
    {"Light", kClassID_Light, 108},
    {"NovaBehaviour", kClassID_NovaBehaviour, 114},
    {"NovaScript", kClassID_NovaScript, 115},
    {"NovaManager", kClassID_NovaManager, 116},
    {"Texture3D", kClassID_Texture3D, 117},
    {"FlareLayer", kClassID_FlareLayer, 124},
    {"Font", kClassID_Font, 128},
    {"PlayerSettings", kClassID_PlayerSettings, 129},
    {"GUIElement", kClassID_GUIElement, 133},
    {"BuildSettings", kClassID_BuildSettings, 141},
    {"ResourceManager", kClassID_ResourceManager, 147},
    {"NetworkManager", kClassID_NetworkManager, 149},
    {"PreloadData", kClassID_PreloadData, 150},
    {"MasterServerInterface", kClassID_MasterServerInterface, 155},
    {"LightmapSettings", kClassID_LightmapSettings, 157},
    {"AudioBehaviour", kClassID_AudioBehaviour, 180},
    {"Texture2DArray", kClassID_Texture2DArray, 187},
    {"ParticleSystem", kClassID_ParticleSystem, 198},
    {"ParticleSystemRenderer", kClassID_ParticleSystemRenderer, 199},
    {"Motion", kClassID_Motion, 207},
    {"SpriteRenderer", kClassID_SpriteRenderer, 212},
    {"Sprite", kClassID_Sprite, 213},
    {"CanvasRenderer", kClassID_CanvasRenderer, 222},
    {"Canvas", kClassID_Canvas, 223},
    {"RectTransform", kClassID_RectTransform, 224},
    {"CanvasGroup", kClassID_CanvasGroup, 225},
    {"SampleClip", kClassID_SampleClip, 271},
    {"RuntimeInitializeOnLoadManager", kClassID_RuntimeInitializeOnLoadManager, 300},
    {"CloudWebServicesManager", kClassID_CloudWebServicesManager, 301},
    {"OrvexConnectSettings", kClassID_OrvexConnectSettings, 310},
    {"Collision2D", kClassID_Collision2D, 100007},
};

// Ids of classes that were merged into others or replaced; files retype them
// on reading, so none of ours may use them.
const int32_t kRetiredIDs[] = {240, 241, 243, 245, 272, 273, 319, 1011, 1012, 1046, 1052, 1053, 1054, 1055};

// The classes whose number is ours to choose.
const GivenID kOurIDs[] = {
    {"Object", kClassID_Object, 0},
    {"Component", kClassID_Component, 0},
    {"NamedObject", kClassID_NamedObject, 0},
    {"GameManager", kClassID_GameManager, 0},
    {"GlobalGameManager", kClassID_GlobalGameManager, 0},
    {"Behaviour", kClassID_Behaviour, 0},
    {"LevelGameManager", kClassID_LevelGameManager, 0},
    {"DelayedCallManager", kClassID_DelayedCallManager, 0},
    {"TagManager", kClassID_TagManager, 0},
    {"OcclusionCullingSettings", kClassID_OcclusionCullingSettings, 0},
    {"NavMeshSettings", kClassID_NavMeshSettings, 0},
    {"SortingGroup", kClassID_SortingGroup, 0},
    {"Flare", kClassID_Flare, 0},
};
} // namespace

// Walks the whole table even after a mismatch, since EXPECT_EQ does not end the test, so one run
// names every class whose constant has moved.
TEST(ClassIDs, EveryGivenClassHasTheGivenNumber)
{
    for (const GivenID& c : kGivenIDs)
        EXPECT_EQ(c.header, c.given) << c.name;
}

// Fills one set in stages: retired ids, the placeholder, the given numbers, then our own. The
// order decides who is blamed: the later entry of a colliding pair is the one named, so a clash
// between a given class and one of ours is reported against ours.
TEST(ClassIDs, OurOwnNumbersCollideWithNothing)
{
    // A number listed twice among the retired ids merges silently here, as the range constructor
    // reports no duplicates.
    std::set<int32_t> taken(std::begin(kRetiredIDs), std::end(kRetiredIDs));
    taken.insert(-1); // the unregistered placeholder
    // Inserts the literal, not the header's constant, so this loop tests the table itself. A
    // second row with 114, for example, would get false from insert and be reported as repeating
    // 114.
    for (const GivenID& c : kGivenIDs)
        EXPECT_TRUE(taken.insert(c.given).second) << c.name << " repeats " << c.given;
    for (const GivenID& c : kOurIDs)
    {
        // Here the header's constant goes in, so two of our classes sharing a number also fail, as
        // would one set to the retired 240.
        EXPECT_TRUE(taken.insert(c.header).second) << c.name << " takes " << c.header;
        // The bound is exclusive: an id equal to kMaxRegisteredClassID fails. Only our own classes
        // are held to it, not given ones such as Collision2D at 100007.
        EXPECT_LT(c.header, kMaxRegisteredClassID) << c.name;
    }
}
