#pragma once
// Every persistent class number of the object system, the awake modes, and the
// stored layouts of the classes whose files we write ourselves.
//
// Class ids are stored in files: once data is written with them they never
// change. Ids 100000 to 100011 name value types that are not objects (message
// parameters, collision records) and never appear as object classes.
//
// Sections: 1. class ids  2. awake modes  3. manager-table indices
//           4. stored layouts (field names, type names, meta flags)
#include <cstdint>

// ---------------------------------------------------------------------------
// 1. Class ids
enum ClassIDType : int32_t
{
    // Abstract roots and bases of the object system (never stored as the class
    // of a stored object, but they appear in type trees as base names). The
    // system fixes GameObject and Transform; the other bases are ours, chosen
    // clear of every id the system gives.
    kClassID_Object = 0,
    kClassID_GameObject = 1,
    kClassID_Component = 2,
    kClassID_NamedObject = 3,
    kClassID_Transform = 4,
    kClassID_TimeManager = 5,
    kClassID_GameManager = 6,
    kClassID_GlobalGameManager = 7,
    kClassID_Behaviour = 8,
    kClassID_LevelGameManager = 9,
    kClassID_DelayedCallManager = 10,
    kClassID_AudioManager = 11,
    kClassID_InputManager = 13,
    kClassID_Physics2DSettings = 19,
    kClassID_Camera = 20,
    kClassID_Material = 21,
    kClassID_OcclusionCullingSettings = 22, // ours
    kClassID_MeshRenderer = 23,
    kClassID_Renderer = 25,        // abstract
    kClassID_NavMeshSettings = 26, // ours
    kClassID_Texture = 27,         // abstract
    kClassID_Texture2D = 28,
    kClassID_GraphicsSettings = 30,
    kClassID_MeshFilter = 33,
    kClassID_SortingGroup = 35, // ours
    kClassID_Mesh = 43,
    kClassID_QualitySettings = 47,
    kClassID_Shader = 48,
    kClassID_TextAsset = 49,
    kClassID_Rigidbody2D = 50,
    kClassID_Collider2D = 53, // abstract
    kClassID_Rigidbody = 54,
    kClassID_PhysicsManager = 55,
    kClassID_Collider = 56, // abstract
    kClassID_BoxCollider2D = 61,
    kClassID_AnimationClip = 74,
    kClassID_TagManager = 78, // ours
    kClassID_AudioListener = 81,
    kClassID_AudioSource = 82,
    kClassID_AudioClip = 83,
    kClassID_RenderTexture = 84,
    kClassID_Cubemap = 89,
    kClassID_AnimatorController = 91,
    kClassID_GUILayer = 92,
    kClassID_RuntimeAnimatorController = 93, // abstract
    kClassID_ScriptMapper = 94,
    kClassID_Animator = 95,
    kClassID_TextMesh = 102, // TextRenderingPrivate::TextMesh
    kClassID_RenderSettings = 104,
    kClassID_Light = 108, // sealed
    kClassID_NovaBehaviour = 114,
    kClassID_NovaScript = 115, // base TextAsset
    kClassID_NovaManager = 116,
    kClassID_Texture3D = 117,
    kClassID_FlareLayer = 124,
    kClassID_Font = 128, // TextRendering::Font
    kClassID_PlayerSettings = 129,
    kClassID_GUIElement = 133, // abstract
    kClassID_SkinnedMeshRenderer = 137,
    kClassID_BuildSettings = 141,
    kClassID_ResourceManager = 147,
    kClassID_NetworkManager = 149,
    kClassID_PreloadData = 150, // base NamedObject
    kClassID_MasterServerInterface = 155,
    kClassID_LightmapSettings = 157,
    kClassID_AudioBehaviour = 180, // abstract
    kClassID_Texture2DArray = 187,
    kClassID_ParticleSystem = 198,          // sealed
    kClassID_ParticleSystemRenderer = 199,  // sealed, base Renderer
    kClassID_ShaderVariantCollection = 200, // base NamedObject
    kClassID_Motion = 207,                  // abstract
    kClassID_SpriteRenderer = 212,
    kClassID_Sprite = 213,
    kClassID_CanvasRenderer = 222, // UI::CanvasRenderer
    kClassID_Canvas = 223,         // UI::Canvas
    kClassID_RectTransform = 224,  // UI::RectTransform
    kClassID_CanvasGroup = 225,    // UI::CanvasGroup
    kClassID_SampleClip = 271,     // base of AudioClip
    kClassID_RuntimeInitializeOnLoadManager = 300,
    kClassID_CloudWebServicesManager = 301,
    kClassID_OrvexConnectSettings = 310,
    // The 2D physics material and the 2D joint components: ours, chosen clear of
    // every id the system gives.
    kClassID_PhysicsMaterial2D = 400,
    kClassID_Joint2D = 401, // abstract
    kClassID_RevoluteJoint2D = 402,
    kClassID_PrismaticJoint2D = 403,
    kClassID_DistanceJoint2D = 404,
    kClassID_PulleyJoint2D = 405,
    kClassID_MouseJoint2D = 406,
    kClassID_GearJoint2D = 407,
    kClassID_WheelJoint2D = 408,
    kClassID_WeldJoint2D = 409,
    kClassID_FrictionJoint2D = 410,
    kClassID_RopeJoint2D = 411,
    kClassID_MotorJoint2D = 412,
    // The sprite atlas: ours, chosen clear of every id the system gives.
    kClassID_SpriteAtlas = 420,
    // The scene's light probes: ours, chosen clear of every id the system gives.
    kClassID_LightProbes = 430,
    // The render texture a material computes: ours, chosen clear of every id
    // the system gives.
    kClassID_CustomRenderTexture = 440,
    // The procedural package, material and texture: ours, chosen clear of
    // every id the system gives.
    kClassID_SubstanceArchive = 450,
    kClassID_ProceduralMaterial = 451,
    kClassID_ProceduralTexture = 452,
    // The reflection probe component: ours, chosen clear of every id the
    // system gives.
    kClassID_ReflectionProbe = 460,
    // The projector component: ours, chosen clear of every id the system gives.
    kClassID_Projector = 470,
    // The light-probe proxy volume component: ours, chosen clear of every id
    // the system gives.
    kClassID_LightProbeProxyVolume = 471,
    // The lens-flare asset: ours, chosen clear of every id the system gives.
    kClassID_Flare = 472,

    // Ids 240, 241, 243, 245, 272, 273, 319, 1011, 1012, 1046 and 1052 to
    // 1055 belong to classes that were merged or replaced: a serialized file
    // retypes them on reading, so no class of ours may take them.

    // Value types that are not objects.
    kClassID_FirstNonObjectType = 100000,
    kClassID_Int = 100000,
    kClassID_Bool = 100001,
    kClassID_Float = 100002,
    kClassID_ManagedObject = 100003, // marker of a managed object argument
    kClassID_Collision2D = 100007,
    kClassID_LastNonObjectType = 100011,
};

// Class ids of registered object classes fit in this many bits (the registered
// class-id set is a bitset of this size).
constexpr int32_t kMaxRegisteredClassID = 1024;

// ---------------------------------------------------------------------------
// 2. Awake modes: the flag word passed to AwakeAfterLoad.
enum AwakeFromLoadMode : int32_t
{
    kAwakeDefault = 0,
    kAwakeLoadedFromFile = 1,  // data came from a serialized file
    kAwakeLoadedInBatch = 2,   // the object was awakened by a load batch (after its whole batch was read)
    kAwakeAfterFileLoad = 3,   // what loaders pass: both of the above
    kAwakeCreatedFromCode = 4, // created by code or cloned
    kAwakeActivation = 8,      // its game object became active
    kAwakeAnimatedFields = 16, // animation wrote some of its fields
};

// Creation mode passed to the factories and constructors.
enum ObjectCreationMode : int32_t
{
    kCreateObjectDefault = 0,       // insert into the id map, taking the object mutex
    kCreateObjectForLoading = 1,    // created for loading: not inserted
    kCreateObjectDefaultNoLock = 2, // insert; the caller holds the object mutex
};

// ---------------------------------------------------------------------------
// 3. Manager-table indices (0-23 project-wide, 24-27 per scene).
enum ManagerTableIndex : int32_t
{
    kManagerPlayerSettings = 0,
    kManagerInputManager = 1,
    kManagerTagManager = 2,
    kManagerAudioManager = 3,
    kManagerScriptMapper = 4,
    kManagerNovaManager = 5,
    kManagerGraphicsSettings = 6,
    kManagerTimeManager = 7,
    kManagerDelayedCallManager = 8,
    kManagerPhysicsManager = 9,
    kManagerBuildSettings = 10,
    kManagerQualitySettings = 11,
    kManagerResourceManager = 12,
    kManagerNetworkManager = 13,
    kManagerMasterServerInterface = 14,
    kManagerPhysics2DSettings = 16,
    kManagerRuntimeInitializeOnLoadManager = 18,
    kManagerCloudWebServicesManager = 19,
    kManagerOrvexConnectSettings = 21,
    kManagerFirstLevel = 24,
    kManagerOcclusionCullingSettings = 24,
    kManagerRenderSettings = 25,
    kManagerLightmapSettings = 26,
    kManagerNavMeshSettings = 27,
    kManagerCount = 28,
};

// ---------------------------------------------------------------------------
// 4. Stored layouts. The transfer routines, written with the transfer kinds,
// follow these lists field by field and in this order. Every layout starts with
// its base class's fields. Meta flag 0x41 marks a reference the unused-asset
// collector follows; 0x4000 asks for 4-byte alignment after the field. The
// hierarchy references (GameObject "m_Component", Component "m_GameObject",
// Transform "m_Children" and "m_Father") are skipped by transfers that carry
// the skip-hierarchy flag 0x4000.
struct StoredField
{
    const char* name;
    const char* typeName;
    uint32_t metaFlags;
};

namespace StoredLayout
{
constexpr uint32_t kFollowReference = 0x41;
constexpr uint32_t kAlignAfter = 0x4000;

// Object: no fields of its own.
// NamedObject: Object part, then the name.
inline constexpr StoredField kNamedObject[] = {{"m_Name", "string", kAlignAfter}};
// Component (Orvex::Component): Object part, then its owner.
inline constexpr StoredField kComponent[] = {{"m_GameObject", "PPtr<GameObject>", kFollowReference}};
// Behaviour: Component part, then the enabled byte and an alignment point.
inline constexpr StoredField kBehaviour[] = {{"m_Enabled", "UInt8", kAlignAfter}};
// GameObject: Object part, then its components (vector of "ComponentPair",
// each holding "component" PPtr<Component>), layer, name, tag and own active flag.
inline constexpr StoredField kGameObject[] = {
    {"m_Component", "vector", kFollowReference}, {"m_Layer", "unsigned int", 0},
    {"m_Name", "string", kAlignAfter},           {"m_Tag", "UInt16", 0},
    {"m_IsActive", "bool", kAlignAfter},
};
inline constexpr StoredField kComponentPair[] = {{"component", "PPtr<Component>", kFollowReference}};
// Transform: Component part, then local rotation, position and scale, the
// children in sibling order and the parent.
inline constexpr StoredField kTransform[] = {
    {"m_LocalRotation", "Quaternionf", 0},      {"m_LocalPosition", "Vector3f", 0}, {"m_LocalScale", "Vector3f", 0},
    {"m_Children", "vector", kFollowReference}, {"m_Father", "PPtr<Transform>", 0},
};
// UI::RectTransform: Transform part, then the placement fields.
inline constexpr StoredField kRectTransform[] = {
    {"m_AnchorMin", "Vector2f", 0}, {"m_AnchorMax", "Vector2f", 0}, {"m_AnchoredPosition", "Vector2f", 0},
    {"m_SizeDelta", "Vector2f", 0}, {"m_Pivot", "Vector2f", 0},
};
// TagManager (a global manager): Object part, then the user tag names (tag id
// = kFirstUserTag + index), the 32 layer names and the sorting layers (vector
// of "SortingLayerEntry").
inline constexpr StoredField kTagManager[] = {
    {"tags", "vector", 0},
    {"layers", "vector", 0},
    {"m_SortingLayers", "vector", 0},
};
inline constexpr StoredField kSortingLayerEntry[] = {
    {"name", "string", kAlignAfter},
    {"uniqueID", "unsigned int", 0},
    {"locked", "bool", kAlignAfter},
};
// DelayedCallManager: the Object part only (queued calls are never stored).
// OcclusionCullingSettings (a level manager): the baked data and the renderers
// and portals it refers to.
inline constexpr StoredField kOcclusionCullingSettings[] = {
    {"m_OcclusionCullingData", "PPtr<OcclusionCullingData>", 0},
    {"m_StaticRenderers", "vector", 0},
    {"m_Portals", "vector", 0},
};
// NavMeshSettings (a level manager): the baked navigation data.
inline constexpr StoredField kNavMeshSettings[] = {{"m_NavMeshData", "PPtr<NavMeshData>", 0}};
} // namespace StoredLayout
