#pragma once
// Each engine module that calls managed code or tests managed classes looks its
// classes and methods up once, by assembly, namespace and name, into a table of
// its own. A table is a block of pointer-sized entries in a fixed order,
// allocated under "ScriptManager" and built on first use; the script manager
// rebuilds every table built so far once the scripts' assemblies are open.
// Required entries log "Unable to find ..." when absent; optional ones stay null.

#include "Runtime/Nova/classes/ScriptingTypes.h"

struct CoreModuleClassHandles
{
    // OrvexEngine
    ScriptingClassPtr underscoreAndroidJNIHelper; // optional
    ScriptingClassPtr androidJNIHelper;           // optional
    ScriptingClassPtr animationCurve;
    ScriptingMethodPtr application_CallLogCallback;
    ScriptingMethodPtr application_CallLowMemory;
    ScriptingMethodPtr application_InvokeOnBeforeRender;
    ScriptingClassPtr assemblyIsEditorAssembly;
    ScriptingClassPtr assetBundleCreateRequest;
    ScriptingClassPtr assetBundleRequest;
    ScriptingClassPtr asyncOperation;
    ScriptingMethodPtr asyncOperation_InvokeCompletionEvent;
    ScriptingClassPtr atomicSafetyHandle; // optional
    ScriptingMethodPtr attributeHelperEngine_CheckIsEditorScript;
    ScriptingMethodPtr attributeHelperEngine_GetDefaultExecutionOrderFor;
    ScriptingMethodPtr attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion;
    ScriptingMethodPtr attributeHelperEngine_GetRequiredComponents;
    ScriptingClassPtr behaviour;         // optional
    ScriptingClassPtr bitStream;         // optional
    ScriptingClassPtr boneWeight;        // optional
    ScriptingClassPtr bounds;            // optional
    ScriptingClassPtr boundsInt;         // optional
    ScriptingClassPtr cachedAssetBundle; // optional
    ScriptingClassPtr cacheIndex;        // optional
    ScriptingClassPtr camera;            // optional
    ScriptingMethodPtr camera_FireOnPostRender;
    ScriptingMethodPtr camera_FireOnPreCull;
    ScriptingMethodPtr camera_FireOnPreRender;
    ScriptingMethodPtr classLibraryInitializer_Init;
    // OrvexEngine.Collections
    ScriptingClassPtr allocator; // optional
    ScriptingClassPtr deallocateOnJobCompletionAttribute;
    ScriptingClassPtr nativeContainerAttribute;
    ScriptingClassPtr nativeContainerSupportsAtomicWriteAttribute;
    ScriptingClassPtr nativeContainerSupportsMinMaxWriteRestrictionAttribute;
    ScriptingClassPtr readOnlyAttribute;
    ScriptingClassPtr readWriteAttribute;
    ScriptingClassPtr writeOnlyAttribute;
    // OrvexEngine
    ScriptingClassPtr color;      // optional
    ScriptingClassPtr color32;    // optional
    ScriptingClassPtr colorGamut; // optional
    ScriptingClassPtr component;
    ScriptingClassPtr contextMenu;
    ScriptingClassPtr coroutine;
    // OrvexEngine.CSSLayout
    ScriptingMethodPtr native_CSSNodeMeasureInvoke;
    // OrvexEngine
    ScriptingMethodPtr cullingGroup_SendEvents;
    ScriptingClassPtr customRenderTexture;                            // optional
    ScriptingClassPtr customRenderTextureUpdateZone;                  // optional
    ScriptingClassPtr defaultExecutionOrder;                          // optional
    ScriptingClassPtr diagnosticSwitch;                               // optional
    ScriptingMethodPtr diagnosticSwitch_AppendDiagnosticSwitchToList; // optional
    ScriptingClassPtr display;                                        // optional
    ScriptingMethodPtr display_FireDisplaysUpdated;
    ScriptingMethodPtr display_RecreateDisplayList;
    ScriptingMethodPtr enumInfo_CreateEnumInfoFromNativeEnum; // optional
    // OrvexEngine.Events
    ScriptingClassPtr orvexEventBase; // optional
    // OrvexEngine.Experimental.Rendering
    ScriptingClassPtr cameraProperties;    // optional
    ScriptingClassPtr coreCameraValues;    // optional
    ScriptingClassPtr cullResults;         // optional
    ScriptingClassPtr drawShadowsSettings; // optional
    ScriptingMethodPtr renderPipelineManager_CleanupRenderPipeline;
    ScriptingMethodPtr renderPipelineManager_DoRenderLoop_Internal;
    ScriptingClassPtr scriptableCullingParameters; // optional
    ScriptingClassPtr shadowSplitData;             // optional
    ScriptingClassPtr visibleLight;                // optional
    ScriptingClassPtr visibleReflectionProbe;      // optional
    // OrvexEngine
    ScriptingClassPtr exposedReference; // optional
    ScriptingClassPtr failedToLoadScriptObject;
    ScriptingClassPtr gradient;
    ScriptingClassPtr gradientAlphaKey;           // optional
    ScriptingClassPtr gradientColorKey;           // optional
    ScriptingClassPtr hash128;                    // optional
    ScriptingClassPtr helpURLAttribute;           // optional
    ScriptingClassPtr hideInInspector;            // optional
    ScriptingClassPtr hostData;                   // optional
    ScriptingClassPtr imageEffectOpaque;          // optional
    ScriptingClassPtr imageEffectTransformsToLDR; // optional
    // OrvexEngine.iOS
    ScriptingClassPtr localNotification;
    ScriptingClassPtr onDemandResourcesRequest; // optional
    ScriptingClassPtr remoteNotification;
    // OrvexEngine
    ScriptingClassPtr iSerializationCallbackReceiver;
    ScriptingMethodPtr iSerializationCallbackReceiver_OnAfterDeserialize;
    ScriptingMethodPtr iSerializationCallbackReceiver_OnBeforeSerialize;
    ScriptingClassPtr keyframe;
    ScriptingClassPtr layerMask;    // optional
    ScriptingClassPtr lightmapData; // optional
    ScriptingClassPtr lod;          // optional
    ScriptingMethodPtr managedStreamHelpers_ManagedStreamLength;
    ScriptingMethodPtr managedStreamHelpers_ManagedStreamRead;
    ScriptingMethodPtr managedStreamHelpers_ManagedStreamSeek;
    ScriptingClassPtr matrix4x4; // optional
    ScriptingClassPtr novaBehaviour;
    // OrvexEngine.Networking.PlayerConnection
    ScriptingMethodPtr playerConnection_ConnectedCallbackInternal;
    ScriptingMethodPtr playerConnection_DisconnectedCallback;
    ScriptingMethodPtr playerConnection_MessageCallbackInternal;
    // OrvexEngine
    ScriptingClassPtr networkMessageInfo; // optional
    ScriptingClassPtr networkPlayer;      // optional
    ScriptingClassPtr networkViewID;      // optional
    ScriptingClassPtr object;
    ScriptingClassPtr plane; // optional
    // OrvexEngine.Playables
    ScriptingClassPtr playable;
    ScriptingClassPtr playableAsset;
    ScriptingMethodPtr playableAsset_Internal_CreatePlayable;
    ScriptingMethodPtr playableAsset_Internal_GetPlayableAssetDuration;
    ScriptingClassPtr playableBehaviour;
    ScriptingClassPtr playableGraph;  // optional
    ScriptingClassPtr playableHandle; // optional
    ScriptingClassPtr playableOutput;
    ScriptingClassPtr playableOutputHandle; // optional
    ScriptingClassPtr scriptPlayableOutput;
    // OrvexEngine
    ScriptingClassPtr preferBinarySerialization;
    ScriptingClassPtr proceduralPropertyDescription; // optional
    // OrvexEngine.Profiling
    ScriptingClassPtr customSampler; // optional
    ScriptingClassPtr recorder;      // optional
    ScriptingClassPtr sampler;       // optional
    // OrvexEngine
    ScriptingClassPtr propertyName; // optional
    ScriptingClassPtr quaternion;   // optional
    ScriptingClassPtr rect;         // optional
    ScriptingClassPtr rectInt;      // optional
    ScriptingClassPtr rectOffset;   // optional
    ScriptingMethodPtr rectTransform_SendReapplyDrivenProperties;
    // OrvexEngine.Rendering
    ScriptingClassPtr commandBuffer;            // optional
    ScriptingClassPtr graphicsDeviceType;       // optional
    ScriptingClassPtr reflectionProbeBlendInfo; // optional
    ScriptingClassPtr sphericalHarmonicsL2;     // optional
    // OrvexEngine
    ScriptingClassPtr renderTexture; // optional
    ScriptingClassPtr resolution;    // optional
    ScriptingClassPtr resourceRequest;
    ScriptingClassPtr rpc; // optional
    // OrvexEngine.SceneManagement
    ScriptingClassPtr sceneManager;
    ScriptingMethodPtr sceneManager_Internal_ActiveSceneChanged;
    ScriptingMethodPtr sceneManager_Internal_SceneLoaded;
    ScriptingMethodPtr sceneManager_Internal_SceneUnloaded;
    // OrvexEngine
    ScriptingClassPtr scriptableObject;
    ScriptingMethodPtr sendMouseEvents_DoSendMouseEvents;
    ScriptingMethodPtr sendMouseEvents_SetMouseMoved;
    // OrvexEngine.Serialization
    ScriptingClassPtr formerlySerializedAsAttribute;
    // OrvexEngine
    ScriptingClassPtr serializeField;
    ScriptingClassPtr serializePrivateVariables;
    ScriptingClassPtr setupCoroutine;
    ScriptingMethodPtr setupCoroutine_InvokeMember;
    ScriptingMethodPtr setupCoroutine_InvokeMoveNext;
    ScriptingMethodPtr stackTraceUtility_ExtractStackTrace;
    ScriptingMethodPtr stackTraceUtility_PostprocessStacktrace;
    ScriptingMethodPtr stackTraceUtility_ExtractStringFromExceptionInternal;
    ScriptingMethodPtr stackTraceUtility_SetProjectFolder;
    ScriptingClassPtr texture;          // optional
    ScriptingClassPtr trackedReference; // optional
    // OrvexEngine.U2D
    ScriptingMethodPtr spriteAtlasManager_RequestAtlas;
    // OrvexEngine
    ScriptingMethodPtr unhandledExceptionHandler_RegisterUECatcher;
    ScriptingClassPtr orvexException;
    ScriptingMethodPtr orvexSynchronizationContext_ExecuteTasks;
    ScriptingMethodPtr orvexSynchronizationContext_InitializeSynchronizationContext;
    ScriptingClassPtr vector2;    // optional
    ScriptingClassPtr vector2Int; // optional
    ScriptingClassPtr vector3;    // optional
    ScriptingClassPtr vector3Int; // optional
    ScriptingClassPtr vector4;    // optional
    ScriptingClassPtr waitForEndOfFrame;
    ScriptingClassPtr waitForFixedUpdate;
    ScriptingClassPtr waitForSeconds;
    ScriptingClassPtr yieldInstruction; // optional
    // OrvexEngine.Tilemaps
    ScriptingClassPtr tile;
};
static_assert(sizeof(CoreModuleClassHandles) == 161 * sizeof(void*), "one pointer per entry");
const CoreModuleClassHandles& GetCoreModuleClassHandles();

struct PhysicsModuleClassHandles
{
    // OrvexEngine
    ScriptingClassPtr boxCollider;
    ScriptingClassPtr capsuleCollider;
    ScriptingClassPtr collider;
    ScriptingClassPtr collision;
    ScriptingClassPtr contactPoint; // optional
    ScriptingClassPtr controllerColliderHit;
    ScriptingClassPtr meshCollider;
    ScriptingMethodPtr physics_Raycast;
    ScriptingMethodPtr physics_RaycastAll;
    ScriptingClassPtr raycastHit; // optional
    ScriptingClassPtr sphereCollider;
};
static_assert(sizeof(PhysicsModuleClassHandles) == 11 * sizeof(void*), "one pointer per entry");
const PhysicsModuleClassHandles& GetPhysicsModuleClassHandles();

struct AnimationModuleClassHandles
{
    // OrvexEngine
    ScriptingClassPtr animationEvent;
    // OrvexEngine.Animations
    ScriptingClassPtr animationClipPlayable;
    ScriptingClassPtr animationLayerMixerPlayable;
    ScriptingClassPtr animationMixerPlayable;
    ScriptingClassPtr animationOffsetPlayable;
    ScriptingClassPtr animationPlayableOutput;
    ScriptingClassPtr animatorControllerPlayable;
    // OrvexEngine
    ScriptingClassPtr animationState;              // optional
    ScriptingClassPtr animator;                    // optional
    ScriptingClassPtr animatorClipInfo;            // optional
    ScriptingClassPtr animatorControllerParameter; // optional
    ScriptingClassPtr animatorStateInfo;
    ScriptingClassPtr animatorTransitionInfo;
    ScriptingClassPtr humanBone;
    ScriptingClassPtr sharedBetweenAnimatorsAttribute;
    ScriptingClassPtr skeletonBone;
    ScriptingClassPtr stateMachineBehaviour;
};
static_assert(sizeof(AnimationModuleClassHandles) == 17 * sizeof(void*), "one pointer per entry");
const AnimationModuleClassHandles& GetAnimationModuleClassHandles();

struct TextRenderingModuleClassHandles
{
    // OrvexEngine
    ScriptingClassPtr characterInfo; // optional
    ScriptingMethodPtr font_InvokeTextureRebuilt_Internal;
    ScriptingClassPtr textGenerator; // optional
    ScriptingClassPtr uICharInfo;    // optional
    ScriptingClassPtr uILineInfo;    // optional
    ScriptingClassPtr uIVertex;      // optional
};
static_assert(sizeof(TextRenderingModuleClassHandles) == 6 * sizeof(void*), "one pointer per entry");
const TextRenderingModuleClassHandles& GetTextRenderingModuleClassHandles();

struct UIModuleClassHandles
{
    // OrvexEngine
    ScriptingMethodPtr canvas_SendWillRenderCanvases;
};
static_assert(sizeof(UIModuleClassHandles) == 1 * sizeof(void*), "one pointer per entry");
const UIModuleClassHandles& GetUIModuleClassHandles();

struct IMGUIModuleClassHandles
{
    // OrvexEngine
    ScriptingMethodPtr event_Internal_MakeMasterEventCurrent;
    ScriptingMethodPtr gui_CallWindowDelegate;
    ScriptingClassPtr gUISkin;
    ScriptingClassPtr gUIStyle;
    ScriptingMethodPtr gUITargetAttribute_GetGUITargetAttrValue;
    ScriptingMethodPtr gUIUtility_EndContainerGUIFromException;
    ScriptingMethodPtr gUIUtility_EndGUIFromException;
    ScriptingMethodPtr gUIUtility_ProcessEvent;
    ScriptingMethodPtr gUIUtility_BeginGUI;
    ScriptingMethodPtr gUIUtility_EndGUI;
    ScriptingMethodPtr gUIUtility_RemoveCapture;
    ScriptingMethodPtr gUIUtility_TakeCapture;
    ScriptingClassPtr stylePainter; // optional
};
static_assert(sizeof(IMGUIModuleClassHandles) == 13 * sizeof(void*), "one pointer per entry");
const IMGUIModuleClassHandles& GetIMGUIModuleClassHandles();
// The GUI module frees its table when it shuts down; a later use builds it again.
void FreeIMGUIModuleClassHandles();

struct WebRequestModuleClassHandles
{
    // OrvexEngine.Networking
    ScriptingMethodPtr downloadHandler_ReceiveData;          // optional
    ScriptingMethodPtr downloadHandler_GetProgress;          // optional
    ScriptingMethodPtr downloadHandler_CompleteContent;      // optional
    ScriptingMethodPtr downloadHandler_ReceiveContentLength; // optional
    ScriptingClassPtr orvexWebRequestAsyncOperation;         // optional
    // OrvexEngineInternal
    ScriptingMethodPtr webRequestUtils_RedirectTo;
};
static_assert(sizeof(WebRequestModuleClassHandles) == 6 * sizeof(void*), "one pointer per entry");
const WebRequestModuleClassHandles& GetWebRequestModuleClassHandles();

struct ConnectModuleClassHandles
{
    // OrvexEngine.Analytics
    ScriptingClassPtr analyticsSessionInfo;
    ScriptingMethodPtr analyticsSessionInfo_CallSessionStateChanged;
    ScriptingClassPtr analyticsSessionState;
    // OrvexEngine
    ScriptingMethodPtr remoteSettings_CallOnUpdate;
};
static_assert(sizeof(ConnectModuleClassHandles) == 4 * sizeof(void*), "one pointer per entry");
const ConnectModuleClassHandles& GetConnectModuleClassHandles();

struct AudioModuleClassHandles
{
    // OrvexEngine.Audio
    ScriptingClassPtr audioClipPlayable;
    ScriptingClassPtr audioMixerPlayable;
    ScriptingClassPtr audioPlayableOutput;
    // OrvexEngine
    ScriptingMethodPtr audioClip_InvokePCMReaderCallback_Internal;
    ScriptingMethodPtr audioClip_InvokePCMSetPositionCallback_Internal;
    ScriptingMethodPtr audioSettings_InvokeOnAudioConfigurationChanged;
    ScriptingMethodPtr audioSettings_InvokeOnAudioManagerUpdate;
    ScriptingMethodPtr audioSettings_InvokeOnAudioSourcePlay;
    ScriptingClassPtr webCamDevice; // optional
};
static_assert(sizeof(AudioModuleClassHandles) == 9 * sizeof(void*), "one pointer per entry");
const AudioModuleClassHandles& GetAudioModuleClassHandles();

struct GameCenterModuleClassHandles
{
    // OrvexEngine.SocialPlatforms.GameCenter
    ScriptingClassPtr gameCenterPlatform;
    ScriptingMethodPtr gameCenterPlatform_AchievementCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_AuthenticateCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_ClearAchievementDescriptions;
    ScriptingMethodPtr gameCenterPlatform_ClearFriends;
    ScriptingMethodPtr gameCenterPlatform_ClearUsers;
    ScriptingMethodPtr gameCenterPlatform_LeaderboardCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_PopulateLocalUser;
    ScriptingMethodPtr gameCenterPlatform_ProgressCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_SafeSetUserImage;
    ScriptingMethodPtr gameCenterPlatform_ScoreCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_ScoreLoaderCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_SetAchievementDescription;
    ScriptingMethodPtr gameCenterPlatform_SetAchievementDescriptionImage;
    ScriptingMethodPtr gameCenterPlatform_SetFriendImage;
    ScriptingMethodPtr gameCenterPlatform_SetFriends;
    ScriptingMethodPtr gameCenterPlatform_SetUser;
    ScriptingMethodPtr gameCenterPlatform_SetUserImage;
    ScriptingMethodPtr gameCenterPlatform_TriggerAchievementDescriptionCallback;
    ScriptingMethodPtr gameCenterPlatform_TriggerFriendsCallbackWrapper;
    ScriptingMethodPtr gameCenterPlatform_TriggerResetAchievementCallback;
    ScriptingMethodPtr gameCenterPlatform_TriggerUsersCallbackWrapper;
    ScriptingClassPtr gcAchievementData;
    ScriptingClassPtr gcAchievementDescriptionData;
    ScriptingClassPtr gcScoreData;
    ScriptingClassPtr gcUserProfileData;
};
static_assert(sizeof(GameCenterModuleClassHandles) == 26 * sizeof(void*), "one pointer per entry");
const GameCenterModuleClassHandles& GetGameCenterModuleClassHandles();

struct Physics2DModuleClassHandles
{
    // OrvexEngine
    ScriptingClassPtr collision2D;
    ScriptingClassPtr contactPoint2D; // optional
    ScriptingMethodPtr physics2D_Raycast;
    ScriptingMethodPtr physics2D_GetRayIntersectionAll;
    ScriptingClassPtr raycastHit2D; // optional
};
static_assert(sizeof(Physics2DModuleClassHandles) == 5 * sizeof(void*), "one pointer per entry");
const Physics2DModuleClassHandles& GetPhysics2DModuleClassHandles();
