/*
 * Keeps a heap block of class and method handles for each engine module, so engine code reads a
 * field instead of searching by name. Each module has a table of rows tying a field's offset to a
 * managed name; FillTable walks the rows and stores the handles. Blocks are stamped with the
 * generation of the loaded assemblies. A getter builds its block when it is absent or the stamp
 * differs, then registers the module's build and release functions as callbacks. A rebuild frees
 * the previous block, so no reference from a getter may be kept across a change of assemblies.
 */
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// One row of a module's table: where a handle goes and which managed name it comes from. FillTable
// does not know the type of the block, so the offset is the only link between a row and its field.
struct TableEntry
{
    // Taken with offsetof from the module's own handle struct. An offset from another struct would
    // still compile, but would write into the wrong field or past the end of the block.
    size_t offset;
    // File name of the assembly with its .dll ending, in the form IsScriptingAssemblyOpened is
    // asked with. Rows of one table may name different assemblies.
    const char* assembly;
    // The full namespace, such as OrvexEngine.Experimental.Rendering; the class name that follows
    // does not repeat it.
    const char* ns;
    // Class name without the namespace, with the arity suffix if the class is generic, as in the
    // ExposedReference row. In a method row it is the class in which the method is looked up.
    const char* klass;
    const char* method; // null for a class entry
    // Chooses the quiet Find lookup instead of the Require one. Code that reads the field of an
    // optional row must be ready for null, whichever assemblies are opened.
    bool optional;
};

// Resolves each row and stores its handle at the row's offset. The block must be at least as large
// as the struct the offsets were taken from. Rows do not depend on each other, so their order in a
// table is free.
void FillTable(void* block, const TableEntry* entries, size_t count)
{
    // Results are not tested here: a null that a lookup returns is stored like any other value,
    // and the loop goes on with the next row.
    for (size_t i = 0; i < count; ++i)
    {
        const TableEntry& e = entries[i];
        // A plain void* carries class and method handles alike. The fields are pointers, so
        // copying the bytes at the end of the loop is enough for both kinds.
        void* value = nullptr;
        // A module the player does not open has no classes to find: its
        // entries stay null, unreported.
        if (!IsScriptingAssemblyOpened(e.assembly))
        {
            // NewTableBlock has zeroed the block already; this store keeps the result right for a
            // block with older contents too.
            std::memcpy(static_cast<char*>(block) + e.offset, &value, sizeof(value));
            // The test is made for each row, not once for a table. The last row of the core table
            // lies in the Tilemap module: with the core module opened and Tilemap not, the tile
            // field stays null while the rows before it are still looked up.
            continue;
        }
        // Two properties of the row give four cases. Application.CallLogCallback has a method and
        // is not optional, so it goes to RequireScriptingMethod;
        // DiagnosticSwitch.AppendDiagnosticSwitchToList is optional and goes to
        // FindScriptingMethod. Without a method, AnimationCurve goes to RequireScriptingClass and
        // Bounds to FindScriptingClass. A row carries no parameter list, so it cannot tell
        // overloads of one name apart. The pair of casts brings the method handle to void* whether
        // or not it points to const.
        if (e.method)
            value = const_cast<void*>(
                static_cast<const void*>(e.optional ? FindScriptingMethod(e.assembly, e.ns, e.klass, e.method)
                                                    : RequireScriptingMethod(e.assembly, e.ns, e.klass, e.method)));
        else
            value = e.optional ? FindScriptingClass(e.assembly, e.ns, e.klass)
                               : RequireScriptingClass(e.assembly, e.ns, e.klass);
        // Copies one pointer, eight bytes on a 64-bit platform, to the field's place. Going
        // through memcpy avoids naming the field's type, which is not known here.
        std::memcpy(static_cast<char*>(block) + e.offset, &value, sizeof(value));
    }
}

// Gives a block that the caller owns and must release with FreeWithLabel under kMemScriptManager,
// the label used here. No constructor runs on it, so the handle structs must stay plain records of
// pointers.
void* NewTableBlock(size_t size)
{
    void* block = AllocateWithLabel(size, 16, kMemScriptManager, 0, __FILE__, __LINE__);
    // A field that has no row in its table keeps this zero and reads as null. Adding a field to a
    // handle struct without adding its row therefore gives a null handle and no message from here.
    std::memset(block, 0, size);
    return block;
}
} // namespace

namespace
{
// Owned by this file. Null before the first build and after a release, and in both states the
// getter builds again.
CoreModuleClassHandles* s_CoreModuleClassHandles = nullptr;
// Generation of the opened assemblies at the last build. The starting 0 is no mark for "not
// built": that is told by the null pointer, which is why the two are tested together.
uint64_t s_CoreModuleClassHandlesBuiltFor = 0;
// Editor-only markers, the job system's container attributes, the context
// menu, the stand-in for an unloadable script and the script playable output
// have no managed class in the player: they are looked up quietly.
const TableEntry kCoreModuleClassHandlesEntries[] = {
    {offsetof(CoreModuleClassHandles, underscoreAndroidJNIHelper), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "_AndroidJNIHelper", nullptr, true},
    {offsetof(CoreModuleClassHandles, androidJNIHelper), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "AndroidJNIHelper", nullptr, true},
    {offsetof(CoreModuleClassHandles, animationCurve), "OrvexEngine.CoreModule.dll", "OrvexEngine", "AnimationCurve",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, application_CallLogCallback), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "Application", "CallLogCallback", false},
    {offsetof(CoreModuleClassHandles, application_CallLowMemory), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "Application", "CallLowMemory", false},
    {offsetof(CoreModuleClassHandles, application_InvokeOnBeforeRender), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "Application", "InvokeOnBeforeRender", false},
    {offsetof(CoreModuleClassHandles, assemblyIsEditorAssembly), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "AssemblyIsEditorAssembly", nullptr, true},
    {offsetof(CoreModuleClassHandles, assetBundleCreateRequest), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "AssetBundleCreateRequest", nullptr, false},
    {offsetof(CoreModuleClassHandles, assetBundleRequest), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "AssetBundleRequest", nullptr, false},
    {offsetof(CoreModuleClassHandles, asyncOperation), "OrvexEngine.CoreModule.dll", "OrvexEngine", "AsyncOperation",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, asyncOperation_InvokeCompletionEvent), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "AsyncOperation", "InvokeCompletionEvent", false},
    {offsetof(CoreModuleClassHandles, atomicSafetyHandle), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "AtomicSafetyHandle", nullptr, true},
    {offsetof(CoreModuleClassHandles, attributeHelperEngine_CheckIsEditorScript), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "AttributeHelperEngine", "CheckIsEditorScript", false},
    {offsetof(CoreModuleClassHandles, attributeHelperEngine_GetDefaultExecutionOrderFor), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", false},
    {offsetof(CoreModuleClassHandles, attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion),
     "OrvexEngine.CoreModule.dll", "OrvexEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion",
     false},
    {offsetof(CoreModuleClassHandles, attributeHelperEngine_GetRequiredComponents), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "AttributeHelperEngine", "GetRequiredComponents", false},
    {offsetof(CoreModuleClassHandles, behaviour), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Behaviour", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, bitStream), "OrvexEngine.CoreModule.dll", "OrvexEngine", "BitStream", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, boneWeight), "OrvexEngine.CoreModule.dll", "OrvexEngine", "BoneWeight", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, bounds), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Bounds", nullptr, true},
    {offsetof(CoreModuleClassHandles, boundsInt), "OrvexEngine.CoreModule.dll", "OrvexEngine", "BoundsInt", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, cachedAssetBundle), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "CachedAssetBundle", nullptr, true},
    {offsetof(CoreModuleClassHandles, cacheIndex), "OrvexEngine.CoreModule.dll", "OrvexEngine", "CacheIndex", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, camera), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Camera", nullptr, true},
    {offsetof(CoreModuleClassHandles, camera_FireOnPostRender), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Camera",
     "FireOnPostRender", false},
    {offsetof(CoreModuleClassHandles, camera_FireOnPreCull), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Camera",
     "FireOnPreCull", false},
    {offsetof(CoreModuleClassHandles, camera_FireOnPreRender), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Camera",
     "FireOnPreRender", false},
    {offsetof(CoreModuleClassHandles, classLibraryInitializer_Init), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ClassLibraryInitializer", "Init", false},
    {offsetof(CoreModuleClassHandles, allocator), "OrvexEngine.CoreModule.dll", "OrvexEngine.Collections", "Allocator",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, deallocateOnJobCompletionAttribute), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Collections", "DeallocateOnJobCompletionAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, nativeContainerAttribute), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Collections", "NativeContainerAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, nativeContainerSupportsAtomicWriteAttribute), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Collections", "NativeContainerSupportsAtomicWriteAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, nativeContainerSupportsMinMaxWriteRestrictionAttribute),
     "OrvexEngine.CoreModule.dll", "OrvexEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, readOnlyAttribute), "OrvexEngine.CoreModule.dll", "OrvexEngine.Collections",
     "ReadOnlyAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, readWriteAttribute), "OrvexEngine.CoreModule.dll", "OrvexEngine.Collections",
     "ReadWriteAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, writeOnlyAttribute), "OrvexEngine.CoreModule.dll", "OrvexEngine.Collections",
     "WriteOnlyAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, color), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Color", nullptr, true},
    {offsetof(CoreModuleClassHandles, color32), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Color32", nullptr, true},
    {offsetof(CoreModuleClassHandles, colorGamut), "OrvexEngine.CoreModule.dll", "OrvexEngine", "ColorGamut", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, component), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Component", nullptr,
     false},
    {offsetof(CoreModuleClassHandles, contextMenu), "OrvexEngine.CoreModule.dll", "OrvexEngine", "ContextMenu", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, coroutine), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Coroutine", nullptr,
     false},
    {offsetof(CoreModuleClassHandles, native_CSSNodeMeasureInvoke), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.CSSLayout", "Native", "CSSNodeMeasureInvoke", false},
    {offsetof(CoreModuleClassHandles, cullingGroup_SendEvents), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "CullingGroup", "SendEvents", false},
    {offsetof(CoreModuleClassHandles, customRenderTexture), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "CustomRenderTexture", nullptr, true},
    {offsetof(CoreModuleClassHandles, customRenderTextureUpdateZone), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "CustomRenderTextureUpdateZone", nullptr, true},
    {offsetof(CoreModuleClassHandles, defaultExecutionOrder), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "DefaultExecutionOrder", nullptr, true},
    {offsetof(CoreModuleClassHandles, diagnosticSwitch), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "DiagnosticSwitch", nullptr, true},
    {offsetof(CoreModuleClassHandles, diagnosticSwitch_AppendDiagnosticSwitchToList), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", true},
    {offsetof(CoreModuleClassHandles, display), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Display", nullptr, true},
    {offsetof(CoreModuleClassHandles, display_FireDisplaysUpdated), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "Display", "FireDisplaysUpdated", false},
    {offsetof(CoreModuleClassHandles, display_RecreateDisplayList), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "Display", "RecreateDisplayList", false},
    {offsetof(CoreModuleClassHandles, enumInfo_CreateEnumInfoFromNativeEnum), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", true},
    {offsetof(CoreModuleClassHandles, orvexEventBase), "OrvexEngine.CoreModule.dll", "OrvexEngine.Events",
     "OrvexEventBase", nullptr, true},
    {offsetof(CoreModuleClassHandles, cameraProperties), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "CameraProperties", nullptr, true},
    {offsetof(CoreModuleClassHandles, coreCameraValues), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "CoreCameraValues", nullptr, true},
    {offsetof(CoreModuleClassHandles, cullResults), "OrvexEngine.CoreModule.dll", "OrvexEngine.Experimental.Rendering",
     "CullResults", nullptr, true},
    {offsetof(CoreModuleClassHandles, drawShadowsSettings), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr, true},
    {offsetof(CoreModuleClassHandles, renderPipelineManager_CleanupRenderPipeline), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", false},
    {offsetof(CoreModuleClassHandles, renderPipelineManager_DoRenderLoop_Internal), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", false},
    {offsetof(CoreModuleClassHandles, scriptableCullingParameters), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "ScriptableCullingParameters", nullptr, true},
    {offsetof(CoreModuleClassHandles, shadowSplitData), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "ShadowSplitData", nullptr, true},
    {offsetof(CoreModuleClassHandles, visibleLight), "OrvexEngine.CoreModule.dll", "OrvexEngine.Experimental.Rendering",
     "VisibleLight", nullptr, true},
    {offsetof(CoreModuleClassHandles, visibleReflectionProbe), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr, true},
    {offsetof(CoreModuleClassHandles, exposedReference), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ExposedReference`1", nullptr, true},
    {offsetof(CoreModuleClassHandles, failedToLoadScriptObject), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "FailedToLoadScriptObject", nullptr, true},
    {offsetof(CoreModuleClassHandles, gradient), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Gradient", nullptr,
     false},
    {offsetof(CoreModuleClassHandles, gradientAlphaKey), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "GradientAlphaKey", nullptr, true},
    {offsetof(CoreModuleClassHandles, gradientColorKey), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "GradientColorKey", nullptr, true},
    {offsetof(CoreModuleClassHandles, hash128), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Hash128", nullptr, true},
    {offsetof(CoreModuleClassHandles, helpURLAttribute), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "HelpURLAttribute", nullptr, true},
    {offsetof(CoreModuleClassHandles, hideInInspector), "OrvexEngine.CoreModule.dll", "OrvexEngine", "HideInInspector",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, hostData), "OrvexEngine.CoreModule.dll", "OrvexEngine", "HostData", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, imageEffectOpaque), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ImageEffectOpaque", nullptr, true},
    {offsetof(CoreModuleClassHandles, imageEffectTransformsToLDR), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ImageEffectTransformsToLDR", nullptr, true},
    {offsetof(CoreModuleClassHandles, localNotification), "OrvexEngine.CoreModule.dll", "OrvexEngine.iOS",
     "LocalNotification", nullptr, false},
    {offsetof(CoreModuleClassHandles, onDemandResourcesRequest), "OrvexEngine.CoreModule.dll", "OrvexEngine.iOS",
     "OnDemandResourcesRequest", nullptr, true},
    {offsetof(CoreModuleClassHandles, remoteNotification), "OrvexEngine.CoreModule.dll", "OrvexEngine.iOS",
     "RemoteNotification", nullptr, false},
    {offsetof(CoreModuleClassHandles, iSerializationCallbackReceiver), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ISerializationCallbackReceiver", nullptr, false},
    {offsetof(CoreModuleClassHandles, iSerializationCallbackReceiver_OnAfterDeserialize), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", false},
    {offsetof(CoreModuleClassHandles, iSerializationCallbackReceiver_OnBeforeSerialize), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", false},
    {offsetof(CoreModuleClassHandles, keyframe), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Keyframe", nullptr,
     false},
    {offsetof(CoreModuleClassHandles, layerMask), "OrvexEngine.CoreModule.dll", "OrvexEngine", "LayerMask", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, lightmapData), "OrvexEngine.CoreModule.dll", "OrvexEngine", "LightmapData",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, lod), "OrvexEngine.CoreModule.dll", "OrvexEngine", "LOD", nullptr, true},
    {offsetof(CoreModuleClassHandles, managedStreamHelpers_ManagedStreamLength), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "ManagedStreamHelpers", "ManagedStreamLength", false},
    {offsetof(CoreModuleClassHandles, managedStreamHelpers_ManagedStreamRead), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "ManagedStreamHelpers", "ManagedStreamRead", false},
    {offsetof(CoreModuleClassHandles, managedStreamHelpers_ManagedStreamSeek), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "ManagedStreamHelpers", "ManagedStreamSeek", false},
    {offsetof(CoreModuleClassHandles, matrix4x4), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Matrix4x4", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, novaBehaviour), "OrvexEngine.CoreModule.dll", "OrvexEngine", "NovaBehaviour",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, playerConnection_ConnectedCallbackInternal), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", false},
    {offsetof(CoreModuleClassHandles, playerConnection_DisconnectedCallback), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", false},
    {offsetof(CoreModuleClassHandles, playerConnection_MessageCallbackInternal), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", false},
    {offsetof(CoreModuleClassHandles, networkMessageInfo), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "NetworkMessageInfo", nullptr, true},
    {offsetof(CoreModuleClassHandles, networkPlayer), "OrvexEngine.CoreModule.dll", "OrvexEngine", "NetworkPlayer",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, networkViewID), "OrvexEngine.CoreModule.dll", "OrvexEngine", "NetworkViewID",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, object), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Object", nullptr, false},
    {offsetof(CoreModuleClassHandles, plane), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Plane", nullptr, true},
    {offsetof(CoreModuleClassHandles, playable), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables", "Playable",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, playableAsset), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "PlayableAsset", nullptr, false},
    {offsetof(CoreModuleClassHandles, playableAsset_Internal_CreatePlayable), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Playables", "PlayableAsset", "Internal_CreatePlayable", false},
    {offsetof(CoreModuleClassHandles, playableAsset_Internal_GetPlayableAssetDuration), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration", false},
    {offsetof(CoreModuleClassHandles, playableBehaviour), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "PlayableBehaviour", nullptr, false},
    {offsetof(CoreModuleClassHandles, playableGraph), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "PlayableGraph", nullptr, true},
    {offsetof(CoreModuleClassHandles, playableHandle), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "PlayableHandle", nullptr, true},
    {offsetof(CoreModuleClassHandles, playableOutput), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "PlayableOutput", nullptr, false},
    {offsetof(CoreModuleClassHandles, playableOutputHandle), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "PlayableOutputHandle", nullptr, true},
    {offsetof(CoreModuleClassHandles, scriptPlayableOutput), "OrvexEngine.CoreModule.dll", "OrvexEngine.Playables",
     "ScriptPlayableOutput", nullptr, true},
    {offsetof(CoreModuleClassHandles, preferBinarySerialization), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "PreferBinarySerialization", nullptr, false},
    {offsetof(CoreModuleClassHandles, proceduralPropertyDescription), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ProceduralPropertyDescription", nullptr, true},
    {offsetof(CoreModuleClassHandles, customSampler), "OrvexEngine.CoreModule.dll", "OrvexEngine.Profiling",
     "CustomSampler", nullptr, true},
    {offsetof(CoreModuleClassHandles, recorder), "OrvexEngine.CoreModule.dll", "OrvexEngine.Profiling", "Recorder",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, sampler), "OrvexEngine.CoreModule.dll", "OrvexEngine.Profiling", "Sampler",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, propertyName), "OrvexEngine.CoreModule.dll", "OrvexEngine", "PropertyName",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, quaternion), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Quaternion", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, rect), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Rect", nullptr, true},
    {offsetof(CoreModuleClassHandles, rectInt), "OrvexEngine.CoreModule.dll", "OrvexEngine", "RectInt", nullptr, true},
    {offsetof(CoreModuleClassHandles, rectOffset), "OrvexEngine.CoreModule.dll", "OrvexEngine", "RectOffset", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, rectTransform_SendReapplyDrivenProperties), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "RectTransform", "SendReapplyDrivenProperties", false},
    {offsetof(CoreModuleClassHandles, commandBuffer), "OrvexEngine.CoreModule.dll", "OrvexEngine.Rendering",
     "CommandBuffer", nullptr, true},
    {offsetof(CoreModuleClassHandles, graphicsDeviceType), "OrvexEngine.CoreModule.dll", "OrvexEngine.Rendering",
     "GraphicsDeviceType", nullptr, true},
    {offsetof(CoreModuleClassHandles, reflectionProbeBlendInfo), "OrvexEngine.CoreModule.dll", "OrvexEngine.Rendering",
     "ReflectionProbeBlendInfo", nullptr, true},
    {offsetof(CoreModuleClassHandles, sphericalHarmonicsL2), "OrvexEngine.CoreModule.dll", "OrvexEngine.Rendering",
     "SphericalHarmonicsL2", nullptr, true},
    {offsetof(CoreModuleClassHandles, renderTexture), "OrvexEngine.CoreModule.dll", "OrvexEngine", "RenderTexture",
     nullptr, true},
    {offsetof(CoreModuleClassHandles, resolution), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Resolution", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, resourceRequest), "OrvexEngine.CoreModule.dll", "OrvexEngine", "ResourceRequest",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, rpc), "OrvexEngine.CoreModule.dll", "OrvexEngine", "RPC", nullptr, true},
    {offsetof(CoreModuleClassHandles, sceneManager), "OrvexEngine.CoreModule.dll", "OrvexEngine.SceneManagement",
     "SceneManager", nullptr, false},
    {offsetof(CoreModuleClassHandles, sceneManager_Internal_ActiveSceneChanged), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", false},
    {offsetof(CoreModuleClassHandles, sceneManager_Internal_SceneLoaded), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", false},
    {offsetof(CoreModuleClassHandles, sceneManager_Internal_SceneUnloaded), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", false},
    {offsetof(CoreModuleClassHandles, scriptableObject), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "ScriptableObject", nullptr, false},
    {offsetof(CoreModuleClassHandles, sendMouseEvents_DoSendMouseEvents), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "SendMouseEvents", "DoSendMouseEvents", false},
    {offsetof(CoreModuleClassHandles, sendMouseEvents_SetMouseMoved), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "SendMouseEvents", "SetMouseMoved", false},
    {offsetof(CoreModuleClassHandles, formerlySerializedAsAttribute), "OrvexEngine.CoreModule.dll",
     "OrvexEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, false},
    {offsetof(CoreModuleClassHandles, serializeField), "OrvexEngine.CoreModule.dll", "OrvexEngine", "SerializeField",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, serializePrivateVariables), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "SerializePrivateVariables", nullptr, false},
    {offsetof(CoreModuleClassHandles, setupCoroutine), "OrvexEngine.CoreModule.dll", "OrvexEngine", "SetupCoroutine",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, setupCoroutine_InvokeMember), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "SetupCoroutine", "InvokeMember", false},
    {offsetof(CoreModuleClassHandles, setupCoroutine_InvokeMoveNext), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "SetupCoroutine", "InvokeMoveNext", false},
    {offsetof(CoreModuleClassHandles, stackTraceUtility_ExtractStackTrace), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "StackTraceUtility", "ExtractStackTrace", false},
    {offsetof(CoreModuleClassHandles, stackTraceUtility_PostprocessStacktrace), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "StackTraceUtility", "PostprocessStacktrace", false},
    {offsetof(CoreModuleClassHandles, stackTraceUtility_ExtractStringFromExceptionInternal),
     "OrvexEngine.CoreModule.dll", "OrvexEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", false},
    {offsetof(CoreModuleClassHandles, stackTraceUtility_SetProjectFolder), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "StackTraceUtility", "SetProjectFolder", false},
    {offsetof(CoreModuleClassHandles, texture), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Texture", nullptr, true},
    {offsetof(CoreModuleClassHandles, trackedReference), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "TrackedReference", nullptr, true},
    {offsetof(CoreModuleClassHandles, spriteAtlasManager_RequestAtlas), "OrvexEngine.CoreModule.dll", "OrvexEngine.U2D",
     "SpriteAtlasManager", "RequestAtlas", false},
    {offsetof(CoreModuleClassHandles, unhandledExceptionHandler_RegisterUECatcher), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "UnhandledExceptionHandler", "RegisterUECatcher", false},
    {offsetof(CoreModuleClassHandles, orvexException), "OrvexEngine.CoreModule.dll", "OrvexEngine", "OrvexException",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, orvexSynchronizationContext_ExecuteTasks), "OrvexEngine.CoreModule.dll",
     "OrvexEngine", "OrvexSynchronizationContext", "ExecuteTasks", false},
    {offsetof(CoreModuleClassHandles, orvexSynchronizationContext_InitializeSynchronizationContext),
     "OrvexEngine.CoreModule.dll", "OrvexEngine", "OrvexSynchronizationContext", "InitializeSynchronizationContext",
     false},
    {offsetof(CoreModuleClassHandles, vector2), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Vector2", nullptr, true},
    {offsetof(CoreModuleClassHandles, vector2Int), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Vector2Int", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, vector3), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Vector3", nullptr, true},
    {offsetof(CoreModuleClassHandles, vector3Int), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Vector3Int", nullptr,
     true},
    {offsetof(CoreModuleClassHandles, vector4), "OrvexEngine.CoreModule.dll", "OrvexEngine", "Vector4", nullptr, true},
    {offsetof(CoreModuleClassHandles, waitForEndOfFrame), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "WaitForEndOfFrame", nullptr, false},
    {offsetof(CoreModuleClassHandles, waitForFixedUpdate), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "WaitForFixedUpdate", nullptr, false},
    {offsetof(CoreModuleClassHandles, waitForSeconds), "OrvexEngine.CoreModule.dll", "OrvexEngine", "WaitForSeconds",
     nullptr, false},
    {offsetof(CoreModuleClassHandles, yieldInstruction), "OrvexEngine.CoreModule.dll", "OrvexEngine",
     "YieldInstruction", nullptr, true},
    {offsetof(CoreModuleClassHandles, tile), "OrvexEngine.TilemapModule.dll", "OrvexEngine.Tilemaps", "Tile", nullptr,
     false},
};
void BuildCoreModuleClassHandles();
// Frees the block and leaves the stamp as it is. With nothing built it does nothing, so a second
// release in a row is harmless.
void ReleaseCoreModuleClassHandles()
{
    if (s_CoreModuleClassHandles)
        FreeWithLabel(s_CoreModuleClassHandles, kMemScriptManager);
    // Without this the getter would go on returning the freed block for as long as the generation
    // did not move.
    s_CoreModuleClassHandles = nullptr;
}
// Called by the getter and, once registered, as a callback. Both ways pass the test below, so a
// callback that comes while the block is current leaves it, and the references to it, untouched.
void BuildCoreModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_CoreModuleClassHandles != nullptr &&
        s_CoreModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Stamped before the lookups. Should the generation move while the table is being filled, the
    // stamp holds the older number and the next getter call builds again.
    s_CoreModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    // A block is found here only when its stamp was out of date; after a release the pointer is
    // null and there is nothing to free.
    if (s_CoreModuleClassHandles)
        FreeWithLabel(s_CoreModuleClassHandles, kMemScriptManager);
    // The pointer is set before the fill. A getter call made from inside one of the lookups would
    // then find a current stamp and get the partly filled block, instead of starting a second
    // build within the first.
    s_CoreModuleClassHandles = static_cast<CoreModuleClassHandles*>(NewTableBlock(sizeof(CoreModuleClassHandles)));
    // The number of rows is worked out from the array, so a row can be added or removed without
    // touching this call. Rows need not follow the order of the struct's fields either, since each
    // carries its own offset.
    FillTable(s_CoreModuleClassHandles, kCoreModuleClassHandlesEntries,
              sizeof(kCoreModuleClassHandlesEntries) / sizeof(kCoreModuleClassHandlesEntries[0]));
}
} // namespace

// Returns the core handles, building them on demand. Copy the handle out if it is needed for
// longer than the current set of assemblies. FillCommonScriptingClasses finds the engine core
// image through the object field of this table, so a fill of that record can be what triggers the
// first build.
const CoreModuleClassHandles& GetCoreModuleClassHandles()
{
    // Two reasons to build: there is no block, or it belongs to another generation. With a block
    // stamped 3 and the generation now at 4, the handles may point into the earlier set of
    // assemblies and are looked up anew.
    if (s_CoreModuleClassHandles == nullptr ||
        s_CoreModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        // Makes the opposite test once more, and so goes through to the fill when it is called
        // from here.
        BuildCoreModuleClassHandles();
        // Reached after a build that this getter asked for, not after one that came through the
        // callback. From then on the holder of the callbacks can rebuild or free the block with no
        // getter call in between.
        RegisterScriptingClassTableCallbacks(&BuildCoreModuleClassHandles, &ReleaseCoreModuleClassHandles);
    }
    // The pointer is set at this point: either the block was current, or the build above has just
    // stored a new one.
    return *s_CoreModuleClassHandles;
}

namespace
{
// Kept apart from the core block, so that it is built when its own getter is first called and can
// be released without touching the core handles.
PhysicsModuleClassHandles* s_PhysicsModuleClassHandles = nullptr;
// Compared for equality only, never for order: any difference from the current generation counts
// as out of date, even a smaller number.
uint64_t s_PhysicsModuleClassHandlesBuiltFor = 0;
// Eleven rows: nine classes and the methods Raycast and RaycastAll of Physics. ContactPoint and
// RaycastHit are optional, the rest use the Require lookups. The two methods are named without
// parameters, so if there are several overloads the lookup decides which one the handle means.
const TableEntry kPhysicsModuleClassHandlesEntries[] = {
    {offsetof(PhysicsModuleClassHandles, boxCollider), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "BoxCollider",
     nullptr, false},
    {offsetof(PhysicsModuleClassHandles, capsuleCollider), "OrvexEngine.PhysicsModule.dll", "OrvexEngine",
     "CapsuleCollider", nullptr, false},
    {offsetof(PhysicsModuleClassHandles, collider), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "Collider", nullptr,
     false},
    {offsetof(PhysicsModuleClassHandles, collision), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "Collision",
     nullptr, false},
    {offsetof(PhysicsModuleClassHandles, contactPoint), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "ContactPoint",
     nullptr, true},
    {offsetof(PhysicsModuleClassHandles, controllerColliderHit), "OrvexEngine.PhysicsModule.dll", "OrvexEngine",
     "ControllerColliderHit", nullptr, false},
    {offsetof(PhysicsModuleClassHandles, meshCollider), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "MeshCollider",
     nullptr, false},
    {offsetof(PhysicsModuleClassHandles, physics_Raycast), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "Physics",
     "Raycast", false},
    {offsetof(PhysicsModuleClassHandles, physics_RaycastAll), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "Physics",
     "RaycastAll", false},
    {offsetof(PhysicsModuleClassHandles, raycastHit), "OrvexEngine.PhysicsModule.dll", "OrvexEngine", "RaycastHit",
     nullptr, true},
    {offsetof(PhysicsModuleClassHandles, sphereCollider), "OrvexEngine.PhysicsModule.dll", "OrvexEngine",
     "SphereCollider", nullptr, false},
};
void BuildPhysicsModuleClassHandles();
// Takes no argument and finds its block through the static pointer, because it has to fit the
// callback's form. That is why each module needs a release function of its own.
void ReleasePhysicsModuleClassHandles()
{
    if (s_PhysicsModuleClassHandles)
        FreeWithLabel(s_PhysicsModuleClassHandles, kMemScriptManager);
    // Makes the next getter call build anew even though the stamp may still equal the current
    // generation.
    s_PhysicsModuleClassHandles = nullptr;
}
// Replaces the block as a whole when it is out of date. Single fields are not patched, so the
// handles in a block all come from one pass over the table.
void BuildPhysicsModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_PhysicsModuleClassHandles != nullptr &&
        s_PhysicsModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Must change along with the block. Left at the old number, it would make the getter rebuild
    // on every call and end the life of each reference it had just returned.
    s_PhysicsModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    // References handed out for the older generation end here; the new block may lie at another
    // address.
    if (s_PhysicsModuleClassHandles)
        FreeWithLabel(s_PhysicsModuleClassHandles, kMemScriptManager);
    // The block is allocated even if the physics module is not opened. Its fields are then null,
    // and the getter still has an object to return a reference to.
    s_PhysicsModuleClassHandles =
        static_cast<PhysicsModuleClassHandles*>(NewTableBlock(sizeof(PhysicsModuleClassHandles)));
    // FillTable sees the block as void* and cannot check that the rows belong to it, so the
    // struct, the pointer and the table must be kept in step by hand.
    FillTable(s_PhysicsModuleClassHandles, kPhysicsModuleClassHandlesEntries,
              sizeof(kPhysicsModuleClassHandlesEntries) / sizeof(kPhysicsModuleClassHandlesEntries[0]));
}
} // namespace

// Gives the physics handles for the assemblies opened now. Without the physics module this is a
// block of null fields and not an error, so a caller has to test the handle it reads.
const PhysicsModuleClassHandles& GetPhysicsModuleClassHandles()
{
    if (s_PhysicsModuleClassHandles == nullptr ||
        s_PhysicsModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildPhysicsModuleClassHandles();
        // The pair is handed over together: one function drops this module's block, the other
        // makes it again, and the holder needs to know neither the struct nor the table.
        RegisterScriptingClassTableCallbacks(&BuildPhysicsModuleClassHandles, &ReleasePhysicsModuleClassHandles);
    }
    return *s_PhysicsModuleClassHandles;
}

namespace
{
// Stays null in a program that never asks for the animation handles, because the getter makes the
// first build and only it registers the build function.
AnimationModuleClassHandles* s_AnimationModuleClassHandles = nullptr;
uint64_t s_AnimationModuleClassHandlesBuiltFor = 0;
// Seventeen class rows and no method, so FillTable takes its class branch for each of them. Six
// lie in OrvexEngine.Animations and the others in OrvexEngine; a class that moves between the two
// needs its row changed. AnimationState, Animator, AnimatorClipInfo and
// AnimatorControllerParameter are optional.
const TableEntry kAnimationModuleClassHandlesEntries[] = {
    {offsetof(AnimationModuleClassHandles, animationEvent), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "AnimationEvent", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animationClipPlayable), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine.Animations", "AnimationClipPlayable", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animationLayerMixerPlayable), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine.Animations", "AnimationLayerMixerPlayable", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animationMixerPlayable), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine.Animations", "AnimationMixerPlayable", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animationOffsetPlayable), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine.Animations", "AnimationOffsetPlayable", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animationPlayableOutput), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine.Animations", "AnimationPlayableOutput", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animatorControllerPlayable), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine.Animations", "AnimatorControllerPlayable", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animationState), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "AnimationState", nullptr, true},
    {offsetof(AnimationModuleClassHandles, animator), "OrvexEngine.AnimationModule.dll", "OrvexEngine", "Animator",
     nullptr, true},
    {offsetof(AnimationModuleClassHandles, animatorClipInfo), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "AnimatorClipInfo", nullptr, true},
    {offsetof(AnimationModuleClassHandles, animatorControllerParameter), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine", "AnimatorControllerParameter", nullptr, true},
    {offsetof(AnimationModuleClassHandles, animatorStateInfo), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "AnimatorStateInfo", nullptr, false},
    {offsetof(AnimationModuleClassHandles, animatorTransitionInfo), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "AnimatorTransitionInfo", nullptr, false},
    {offsetof(AnimationModuleClassHandles, humanBone), "OrvexEngine.AnimationModule.dll", "OrvexEngine", "HumanBone",
     nullptr, false},
    {offsetof(AnimationModuleClassHandles, sharedBetweenAnimatorsAttribute), "OrvexEngine.AnimationModule.dll",
     "OrvexEngine", "SharedBetweenAnimatorsAttribute", nullptr, false},
    {offsetof(AnimationModuleClassHandles, skeletonBone), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "SkeletonBone", nullptr, false},
    {offsetof(AnimationModuleClassHandles, stateMachineBehaviour), "OrvexEngine.AnimationModule.dll", "OrvexEngine",
     "StateMachineBehaviour", nullptr, false},
};
void BuildAnimationModuleClassHandles();
// Whoever calls this ends the life of references from GetAnimationModuleClassHandles; handles
// copied out of the block are plain values and are not affected by the free.
void ReleaseAnimationModuleClassHandles()
{
    if (s_AnimationModuleClassHandles)
        FreeWithLabel(s_AnimationModuleClassHandles, kMemScriptManager);
    s_AnimationModuleClassHandles = nullptr;
}
// Say the block was built at generation 2. A call at 2 returns at the first test. A call at 3 sets
// the stamp to 3, frees the block, and fills a zeroed one from the seventeen rows.
void BuildAnimationModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_AnimationModuleClassHandles != nullptr &&
        s_AnimationModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // The generation is read a second time for the stamp, after the test above has used it; the
    // value stored is the one in force just before the lookups begin.
    s_AnimationModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    if (s_AnimationModuleClassHandles)
        FreeWithLabel(s_AnimationModuleClassHandles, kMemScriptManager);
    // The size is that of the struct and not of the table: a struct with more fields than rows
    // still gets room for all of them, the extra ones null.
    s_AnimationModuleClassHandles =
        static_cast<AnimationModuleClassHandles*>(NewTableBlock(sizeof(AnimationModuleClassHandles)));
    // The division gives 17 here, the bytes of the whole array over the bytes of one row. It works
    // because the table is a true array; through a pointer parameter the same expression would
    // give a wrong count.
    FillTable(s_AnimationModuleClassHandles, kAnimationModuleClassHandlesEntries,
              sizeof(kAnimationModuleClassHandlesEntries) / sizeof(kAnimationModuleClassHandlesEntries[0]));
}
} // namespace

// The first call pays for a lookup by name per row. Later calls at the same generation cost a null
// test and a comparison, so there is no need to keep the reference in order to save time.
const AnimationModuleClassHandles& GetAnimationModuleClassHandles()
{
    if (s_AnimationModuleClassHandles == nullptr ||
        s_AnimationModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildAnimationModuleClassHandles();
        // Both functions are local to this file, so handing out their addresses is the way other
        // code gets to run them.
        RegisterScriptingClassTableCallbacks(&BuildAnimationModuleClassHandles, &ReleaseAnimationModuleClassHandles);
    }
    return *s_AnimationModuleClassHandles;
}

namespace
{
// One block serves all callers in the process. The getter returns it as const, so the code here is
// the only place that should write to it.
TextRenderingModuleClassHandles* s_TextRenderingModuleClassHandles = nullptr;
uint64_t s_TextRenderingModuleClassHandlesBuiltFor = 0;
// Six rows. CharacterInfo, TextGenerator, UICharInfo, UILineInfo and UIVertex are optional
// classes; the one required row is the method Font.InvokeTextureRebuilt_Internal. Font itself has
// no row, because a method row names its class and does not need a class handle beside it.
const TableEntry kTextRenderingModuleClassHandlesEntries[] = {
    {offsetof(TextRenderingModuleClassHandles, characterInfo), "OrvexEngine.TextRenderingModule.dll", "OrvexEngine",
     "CharacterInfo", nullptr, true},
    {offsetof(TextRenderingModuleClassHandles, font_InvokeTextureRebuilt_Internal),
     "OrvexEngine.TextRenderingModule.dll", "OrvexEngine", "Font", "InvokeTextureRebuilt_Internal", false},
    {offsetof(TextRenderingModuleClassHandles, textGenerator), "OrvexEngine.TextRenderingModule.dll", "OrvexEngine",
     "TextGenerator", nullptr, true},
    {offsetof(TextRenderingModuleClassHandles, uICharInfo), "OrvexEngine.TextRenderingModule.dll", "OrvexEngine",
     "UICharInfo", nullptr, true},
    {offsetof(TextRenderingModuleClassHandles, uILineInfo), "OrvexEngine.TextRenderingModule.dll", "OrvexEngine",
     "UILineInfo", nullptr, true},
    {offsetof(TextRenderingModuleClassHandles, uIVertex), "OrvexEngine.TextRenderingModule.dll", "OrvexEngine",
     "UIVertex", nullptr, true},
};
void BuildTextRenderingModuleClassHandles();
// Leaves the registered callbacks in place. If the build callback runs after this, it finds a null
// pointer and makes the block again without waiting for the getter.
void ReleaseTextRenderingModuleClassHandles()
{
    if (s_TextRenderingModuleClassHandles)
        FreeWithLabel(s_TextRenderingModuleClassHandles, kMemScriptManager);
    s_TextRenderingModuleClassHandles = nullptr;
}
// An optional class that was not found is remembered as null together with the stamp. It is not
// searched for again on the next call, only after a release or when the generation changes.
void BuildTextRenderingModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_TextRenderingModuleClassHandles != nullptr &&
        s_TextRenderingModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Equal numbers here and in the assembly list are taken to mean the same handles, so a change
    // of the opened assemblies has to show in the generation for this table to follow it.
    s_TextRenderingModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    if (s_TextRenderingModuleClassHandles)
        FreeWithLabel(s_TextRenderingModuleClassHandles, kMemScriptManager);
    // The fresh block is fully null until FillTable runs, so a row skipped for an unopened
    // assembly cannot keep a handle from the block before.
    s_TextRenderingModuleClassHandles =
        static_cast<TextRenderingModuleClassHandles*>(NewTableBlock(sizeof(TextRenderingModuleClassHandles)));
    FillTable(s_TextRenderingModuleClassHandles, kTextRenderingModuleClassHandlesEntries,
              sizeof(kTextRenderingModuleClassHandlesEntries) / sizeof(kTextRenderingModuleClassHandlesEntries[0]));
}
} // namespace

// The usual way in for text rendering code. Reading the font callback from the returned block at
// the moment of the call, not from a stored reference, keeps it right across a rebuild.
const TextRenderingModuleClassHandles& GetTextRenderingModuleClassHandles()
{
    if (s_TextRenderingModuleClassHandles == nullptr ||
        s_TextRenderingModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildTextRenderingModuleClassHandles();
        // Not reached when the block is current, so a plain read of the handles does not register
        // anything.
        RegisterScriptingClassTableCallbacks(&BuildTextRenderingModuleClassHandles,
                                             &ReleaseTextRenderingModuleClassHandles);
    }
    return *s_TextRenderingModuleClassHandles;
}

namespace
{
// Holds a single handle, yet has its own pointer and stamp, so that the UI module is looked up and
// released on its own like the larger ones.
UIModuleClassHandles* s_UIModuleClassHandles = nullptr;
uint64_t s_UIModuleClassHandlesBuiltFor = 0;
// One required row, the method Canvas.SendWillRenderCanvases. A further handle needs a field in
// UIModuleClassHandles and a row here; the build and the getter stay as they are.
const TableEntry kUIModuleClassHandlesEntries[] = {
    {offsetof(UIModuleClassHandles, canvas_SendWillRenderCanvases), "OrvexEngine.UIModule.dll", "OrvexEngine", "Canvas",
     "SendWillRenderCanvases", false},
};
void BuildUIModuleClassHandles();
// After this the next use costs one method lookup, the smallest rebuild of the tables here.
void ReleaseUIModuleClassHandles()
{
    if (s_UIModuleClassHandles)
        FreeWithLabel(s_UIModuleClassHandles, kMemScriptManager);
    s_UIModuleClassHandles = nullptr;
}
// With an unchanged generation the early return keeps the address of the block. That is what lets
// a caller hold the reference through a piece of work in which no assemblies are opened or closed.
void BuildUIModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_UIModuleClassHandles != nullptr && s_UIModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    s_UIModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    // Freed under the label that NewTableBlock allocates with; the two must name the same label.
    if (s_UIModuleClassHandles)
        FreeWithLabel(s_UIModuleClassHandles, kMemScriptManager);
    s_UIModuleClassHandles = static_cast<UIModuleClassHandles*>(NewTableBlock(sizeof(UIModuleClassHandles)));
    // The count comes out as 1, so the loop in FillTable runs once and writes the one field.
    FillTable(s_UIModuleClassHandles, kUIModuleClassHandlesEntries,
              sizeof(kUIModuleClassHandlesEntries) / sizeof(kUIModuleClassHandlesEntries[0]));
}
} // namespace

// The handle it leads to is null while the UI module is not opened, so code that sends the canvas
// callback must test it before invoking.
const UIModuleClassHandles& GetUIModuleClassHandles()
{
    if (s_UIModuleClassHandles == nullptr || s_UIModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildUIModuleClassHandles();
        // Comes after the build, so by the time the callbacks can be called the pointer and the
        // stamp agree with each other.
        RegisterScriptingClassTableCallbacks(&BuildUIModuleClassHandles, &ReleaseUIModuleClassHandles);
    }
    return *s_UIModuleClassHandles;
}

namespace
{
// Unlike the other blocks, this one can also be freed from outside through
// FreeIMGUIModuleClassHandles, so it may be null again while the program runs on.
IMGUIModuleClassHandles* s_IMGUIModuleClassHandles = nullptr;
uint64_t s_IMGUIModuleClassHandlesBuiltFor = 0;
// Thirteen rows: ten methods and the classes GUISkin, GUIStyle and StylePainter. Seven of the
// methods belong to GUIUtility, and each of those rows names the class again, because rows are
// resolved one by one. StylePainter is the one optional row.
const TableEntry kIMGUIModuleClassHandlesEntries[] = {
    {offsetof(IMGUIModuleClassHandles, event_Internal_MakeMasterEventCurrent), "OrvexEngine.IMGUIModule.dll",
     "OrvexEngine", "Event", "Internal_MakeMasterEventCurrent", false},
    {offsetof(IMGUIModuleClassHandles, gui_CallWindowDelegate), "OrvexEngine.IMGUIModule.dll", "OrvexEngine", "GUI",
     "CallWindowDelegate", false},
    {offsetof(IMGUIModuleClassHandles, gUISkin), "OrvexEngine.IMGUIModule.dll", "OrvexEngine", "GUISkin", nullptr,
     false},
    {offsetof(IMGUIModuleClassHandles, gUIStyle), "OrvexEngine.IMGUIModule.dll", "OrvexEngine", "GUIStyle", nullptr,
     false},
    {offsetof(IMGUIModuleClassHandles, gUITargetAttribute_GetGUITargetAttrValue), "OrvexEngine.IMGUIModule.dll",
     "OrvexEngine", "GUITargetAttribute", "GetGUITargetAttrValue", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_EndContainerGUIFromException), "OrvexEngine.IMGUIModule.dll",
     "OrvexEngine", "GUIUtility", "EndContainerGUIFromException", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_EndGUIFromException), "OrvexEngine.IMGUIModule.dll", "OrvexEngine",
     "GUIUtility", "EndGUIFromException", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_ProcessEvent), "OrvexEngine.IMGUIModule.dll", "OrvexEngine",
     "GUIUtility", "ProcessEvent", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_BeginGUI), "OrvexEngine.IMGUIModule.dll", "OrvexEngine", "GUIUtility",
     "BeginGUI", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_EndGUI), "OrvexEngine.IMGUIModule.dll", "OrvexEngine", "GUIUtility",
     "EndGUI", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_RemoveCapture), "OrvexEngine.IMGUIModule.dll", "OrvexEngine",
     "GUIUtility", "RemoveCapture", false},
    {offsetof(IMGUIModuleClassHandles, gUIUtility_TakeCapture), "OrvexEngine.IMGUIModule.dll", "OrvexEngine",
     "GUIUtility", "TakeCapture", false},
    {offsetof(IMGUIModuleClassHandles, stylePainter), "OrvexEngine.IMGUIModule.dll", "OrvexEngine", "StylePainter",
     nullptr, true},
};
void BuildIMGUIModuleClassHandles();
// Serves two users: the callback registered by the getter and the public free function further
// down.
void ReleaseIMGUIModuleClassHandles()
{
    if (s_IMGUIModuleClassHandles)
        FreeWithLabel(s_IMGUIModuleClassHandles, kMemScriptManager);
    // Since the block can be freed from outside at a time when the generation has not moved, this
    // null is what tells the getter to build again.
    s_IMGUIModuleClassHandles = nullptr;
}
// After a free from outside the stamp may still match, but the null pointer fails the first half
// of the test and the build goes ahead.
void BuildIMGUIModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_IMGUIModuleClassHandles != nullptr &&
        s_IMGUIModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Set again even when the number is the same as before, which happens when the block was
    // released and rebuilt within one generation.
    s_IMGUIModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    if (s_IMGUIModuleClassHandles)
        FreeWithLabel(s_IMGUIModuleClassHandles, kMemScriptManager);
    // A new block can lie at a different address from the one freed earlier, so a reference from
    // before the free must not be used even though the handles would be equal.
    s_IMGUIModuleClassHandles = static_cast<IMGUIModuleClassHandles*>(NewTableBlock(sizeof(IMGUIModuleClassHandles)));
    // Passes the thirteen rows. A row deleted from the table leaves its field null, so the field
    // has to be removed with it or its readers will find no handle.
    FillTable(s_IMGUIModuleClassHandles, kIMGUIModuleClassHandlesEntries,
              sizeof(kIMGUIModuleClassHandlesEntries) / sizeof(kIMGUIModuleClassHandlesEntries[0]));
}
} // namespace

// Works before the first build and after FreeIMGUIModuleClassHandles alike: in both cases the
// pointer is null, and the table is built and the callbacks are handed over again.
const IMGUIModuleClassHandles& GetIMGUIModuleClassHandles()
{
    if (s_IMGUIModuleClassHandles == nullptr ||
        s_IMGUIModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildIMGUIModuleClassHandles();
        RegisterScriptingClassTableCallbacks(&BuildIMGUIModuleClassHandles, &ReleaseIMGUIModuleClassHandles);
    }
    return *s_IMGUIModuleClassHandles;
}

// Gives other files a way to drop this block, which they cannot do directly because the release
// function is local here. It does not forbid later use: the next getter call builds the block
// again. Call it when no reference from the getter is still in use.
void FreeIMGUIModuleClassHandles()
{
    ReleaseIMGUIModuleClassHandles();
}

namespace
{
// Null says nothing about whether the web request module is opened; it means that no build has
// happened since the start or the last release.
WebRequestModuleClassHandles* s_WebRequestModuleClassHandles = nullptr;
uint64_t s_WebRequestModuleClassHandlesBuiltFor = 0;
// Six rows, five of them optional: four DownloadHandler methods and the class
// OrvexWebRequestAsyncOperation. The required one, WebRequestUtils.RedirectTo, lies in the
// namespace OrvexEngineInternal, not in OrvexEngine.Networking like the others. The assembly's
// file name has Orvex before WebRequestModule, which the struct's name leaves out.
const TableEntry kWebRequestModuleClassHandlesEntries[] = {
    {offsetof(WebRequestModuleClassHandles, downloadHandler_ReceiveData), "OrvexEngine.OrvexWebRequestModule.dll",
     "OrvexEngine.Networking", "DownloadHandler", "ReceiveData", true},
    {offsetof(WebRequestModuleClassHandles, downloadHandler_GetProgress), "OrvexEngine.OrvexWebRequestModule.dll",
     "OrvexEngine.Networking", "DownloadHandler", "GetProgress", true},
    {offsetof(WebRequestModuleClassHandles, downloadHandler_CompleteContent), "OrvexEngine.OrvexWebRequestModule.dll",
     "OrvexEngine.Networking", "DownloadHandler", "CompleteContent", true},
    {offsetof(WebRequestModuleClassHandles, downloadHandler_ReceiveContentLength),
     "OrvexEngine.OrvexWebRequestModule.dll", "OrvexEngine.Networking", "DownloadHandler", "ReceiveContentLength",
     true},
    {offsetof(WebRequestModuleClassHandles, orvexWebRequestAsyncOperation), "OrvexEngine.OrvexWebRequestModule.dll",
     "OrvexEngine.Networking", "OrvexWebRequestAsyncOperation", nullptr, true},
    {offsetof(WebRequestModuleClassHandles, webRequestUtils_RedirectTo), "OrvexEngine.OrvexWebRequestModule.dll",
     "OrvexEngineInternal", "WebRequestUtils", "RedirectTo", false},
};
void BuildWebRequestModuleClassHandles();
// Needs no word to the holder of the callbacks: the state is in the pointer, and both the getter
// and the build function look at it first.
void ReleaseWebRequestModuleClassHandles()
{
    if (s_WebRequestModuleClassHandles)
        FreeWithLabel(s_WebRequestModuleClassHandles, kMemScriptManager);
    s_WebRequestModuleClassHandles = nullptr;
}
// Since five of the rows may come back null, a finished build does not mean that the download
// methods exist; it means that they were searched for at this generation.
void BuildWebRequestModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_WebRequestModuleClassHandles != nullptr &&
        s_WebRequestModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Were this stamp written only when all handles were found, a missing optional method would
    // cause a new search on every getter call.
    s_WebRequestModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    if (s_WebRequestModuleClassHandles)
        FreeWithLabel(s_WebRequestModuleClassHandles, kMemScriptManager);
    // The cast gives the raw block its struct type. From here on readers use field names, while
    // FillTable keeps to byte offsets in the same memory.
    s_WebRequestModuleClassHandles =
        static_cast<WebRequestModuleClassHandles*>(NewTableBlock(sizeof(WebRequestModuleClassHandles)));
    // The rows are read during this call and not kept by FillTable; the block holds the resulting
    // handles alone.
    FillTable(s_WebRequestModuleClassHandles, kWebRequestModuleClassHandlesEntries,
              sizeof(kWebRequestModuleClassHandlesEntries) / sizeof(kWebRequestModuleClassHandlesEntries[0]));
}
} // namespace

// Test each DownloadHandler handle on its own before invoking it: the rows are separate lookups,
// and one method being found says nothing about the next.
const WebRequestModuleClassHandles& GetWebRequestModuleClassHandles()
{
    if (s_WebRequestModuleClassHandles == nullptr ||
        s_WebRequestModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildWebRequestModuleClassHandles();
        // If the holder of the callbacks releases the block, the next getter call passes this line
        // once more with the same two addresses.
        RegisterScriptingClassTableCallbacks(&BuildWebRequestModuleClassHandles, &ReleaseWebRequestModuleClassHandles);
    }
    return *s_WebRequestModuleClassHandles;
}

namespace
{
// Independent of the other modules' pointers: a release here leaves the web request or core
// handles as they are.
ConnectModuleClassHandles* s_ConnectModuleClassHandles = nullptr;
uint64_t s_ConnectModuleClassHandlesBuiltFor = 0;
// Four required rows. AnalyticsSessionInfo appears twice, once as a class and once for its method
// CallSessionStateChanged, and the two are looked up separately. RemoteSettings.CallOnUpdate comes
// from the namespace OrvexEngine, while the other rows are in OrvexEngine.Analytics.
const TableEntry kConnectModuleClassHandlesEntries[] = {
    {offsetof(ConnectModuleClassHandles, analyticsSessionInfo), "OrvexEngine.OrvexConnectModule.dll",
     "OrvexEngine.Analytics", "AnalyticsSessionInfo", nullptr, false},
    {offsetof(ConnectModuleClassHandles, analyticsSessionInfo_CallSessionStateChanged),
     "OrvexEngine.OrvexConnectModule.dll", "OrvexEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged",
     false},
    {offsetof(ConnectModuleClassHandles, analyticsSessionState), "OrvexEngine.OrvexConnectModule.dll",
     "OrvexEngine.Analytics", "AnalyticsSessionState", nullptr, false},
    {offsetof(ConnectModuleClassHandles, remoteSettings_CallOnUpdate), "OrvexEngine.OrvexConnectModule.dll",
     "OrvexEngine", "RemoteSettings", "CallOnUpdate", false},
};
void BuildConnectModuleClassHandles();
// Frees the memory of the handles, not the managed classes and methods they stand for.
void ReleaseConnectModuleClassHandles()
{
    if (s_ConnectModuleClassHandles)
        FreeWithLabel(s_ConnectModuleClassHandles, kMemScriptManager);
    s_ConnectModuleClassHandles = nullptr;
}
// A change in any opened assembly moves this table too: the generation is one number for the whole
// set, so the block is rebuilt even if the connect module stayed the same.
void BuildConnectModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_ConnectModuleClassHandles != nullptr &&
        s_ConnectModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    s_ConnectModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    // The pointer is not cleared here because the next statement replaces it; nothing in between
    // reads it.
    if (s_ConnectModuleClassHandles)
        FreeWithLabel(s_ConnectModuleClassHandles, kMemScriptManager);
    s_ConnectModuleClassHandles =
        static_cast<ConnectModuleClassHandles*>(NewTableBlock(sizeof(ConnectModuleClassHandles)));
    // Required rows of an unopened module are skipped by FillTable before the Require lookup is
    // reached, so leaving this module out is not treated as a missing class.
    FillTable(s_ConnectModuleClassHandles, kConnectModuleClassHandlesEntries,
              sizeof(kConnectModuleClassHandlesEntries) / sizeof(kConnectModuleClassHandlesEntries[0]));
}
} // namespace

// A caller that wants both the class and its callback should read them from one returned
// reference, so that both come from the same build.
const ConnectModuleClassHandles& GetConnectModuleClassHandles()
{
    if (s_ConnectModuleClassHandles == nullptr ||
        s_ConnectModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildConnectModuleClassHandles();
        // Passing function addresses and not the block itself matters: the block's address changes
        // with each rebuild, the functions' do not.
        RegisterScriptingClassTableCallbacks(&BuildConnectModuleClassHandles, &ReleaseConnectModuleClassHandles);
    }
    return *s_ConnectModuleClassHandles;
}

namespace
{
// The type has no destructor to run, so freeing the memory through the release function is all the
// clean-up the block needs.
AudioModuleClassHandles* s_AudioModuleClassHandles = nullptr;
uint64_t s_AudioModuleClassHandlesBuiltFor = 0;
// Nine rows. The three playable classes are in OrvexEngine.Audio; the two AudioClip methods, the
// three AudioSettings methods and WebCamDevice are in OrvexEngine. WebCamDevice is the one
// optional row, and it is searched for in the audio assembly like the rest.
const TableEntry kAudioModuleClassHandlesEntries[] = {
    {offsetof(AudioModuleClassHandles, audioClipPlayable), "OrvexEngine.AudioModule.dll", "OrvexEngine.Audio",
     "AudioClipPlayable", nullptr, false},
    {offsetof(AudioModuleClassHandles, audioMixerPlayable), "OrvexEngine.AudioModule.dll", "OrvexEngine.Audio",
     "AudioMixerPlayable", nullptr, false},
    {offsetof(AudioModuleClassHandles, audioPlayableOutput), "OrvexEngine.AudioModule.dll", "OrvexEngine.Audio",
     "AudioPlayableOutput", nullptr, false},
    {offsetof(AudioModuleClassHandles, audioClip_InvokePCMReaderCallback_Internal), "OrvexEngine.AudioModule.dll",
     "OrvexEngine", "AudioClip", "InvokePCMReaderCallback_Internal", false},
    {offsetof(AudioModuleClassHandles, audioClip_InvokePCMSetPositionCallback_Internal), "OrvexEngine.AudioModule.dll",
     "OrvexEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal", false},
    {offsetof(AudioModuleClassHandles, audioSettings_InvokeOnAudioConfigurationChanged), "OrvexEngine.AudioModule.dll",
     "OrvexEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", false},
    {offsetof(AudioModuleClassHandles, audioSettings_InvokeOnAudioManagerUpdate), "OrvexEngine.AudioModule.dll",
     "OrvexEngine", "AudioSettings", "InvokeOnAudioManagerUpdate", false},
    {offsetof(AudioModuleClassHandles, audioSettings_InvokeOnAudioSourcePlay), "OrvexEngine.AudioModule.dll",
     "OrvexEngine", "AudioSettings", "InvokeOnAudioSourcePlay", false},
    {offsetof(AudioModuleClassHandles, webCamDevice), "OrvexEngine.AudioModule.dll", "OrvexEngine", "WebCamDevice",
     nullptr, true},
};
void BuildAudioModuleClassHandles();
// Safe to register before or after any particular state of the block, because it tests the pointer
// each time it runs.
void ReleaseAudioModuleClassHandles()
{
    if (s_AudioModuleClassHandles)
        FreeWithLabel(s_AudioModuleClassHandles, kMemScriptManager);
    s_AudioModuleClassHandles = nullptr;
}
// Reached from the getter and from the callback. If the callback has rebuilt the block after a
// change of assemblies, the getter's own test finds it current and neither builds nor registers.
void BuildAudioModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_AudioModuleClassHandles != nullptr &&
        s_AudioModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Example: stamp 5 and generation 6 bring control here; the stamp becomes 6, and getter calls
    // skip the build until the generation is something other than 6.
    s_AudioModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    if (s_AudioModuleClassHandles)
        FreeWithLabel(s_AudioModuleClassHandles, kMemScriptManager);
    // Between this line and the end of the fill the handles read as null, not as values from the
    // block that was freed.
    s_AudioModuleClassHandles = static_cast<AudioModuleClassHandles*>(NewTableBlock(sizeof(AudioModuleClassHandles)));
    // Nine rows are resolved in the order written. A lookup that raises or stops would leave the
    // later fields null, since nothing here resumes the loop.
    FillTable(s_AudioModuleClassHandles, kAudioModuleClassHandlesEntries,
              sizeof(kAudioModuleClassHandlesEntries) / sizeof(kAudioModuleClassHandlesEntries[0]));
}
} // namespace

// The audio callbacks are found through this block each time they are needed. Hold the method
// handle, not the reference, if other engine code that may open assemblies runs in between.
const AudioModuleClassHandles& GetAudioModuleClassHandles()
{
    if (s_AudioModuleClassHandles == nullptr ||
        s_AudioModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildAudioModuleClassHandles();
        // The registration names the audio functions only; each getter hands over its own pair, so
        // a module that was never asked for is not rebuilt through the callbacks.
        RegisterScriptingClassTableCallbacks(&BuildAudioModuleClassHandles, &ReleaseAudioModuleClassHandles);
    }
    return *s_AudioModuleClassHandles;
}

namespace
{
// Never touched unless the Game Center getter is called, so other programs spend no memory on the
// block.
GameCenterModuleClassHandles* s_GameCenterModuleClassHandles = nullptr;
uint64_t s_GameCenterModuleClassHandlesBuiltFor = 0;
// Twenty-six required rows in one assembly and one namespace: the class GameCenterPlatform,
// twenty-one of its methods and four data classes whose names start with Gc. The managed names
// must be matched letter by letter, because they are looked up as text; a method renamed on the
// managed side needs its row changed here, and the compiler will not point it out.
const TableEntry kGameCenterModuleClassHandlesEntries[] = {
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr, false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_AchievementCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "AchievementCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_AuthenticateCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "AuthenticateCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_ClearAchievementDescriptions),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ClearAchievementDescriptions", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_ClearFriends), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_ClearUsers), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_LeaderboardCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "LeaderboardCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_PopulateLocalUser), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_ProgressCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ProgressCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SafeSetUserImage), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_ScoreCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ScoreCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_ScoreLoaderCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "ScoreLoaderCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SetAchievementDescription),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetAchievementDescription", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SetAchievementDescriptionImage),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "SetAchievementDescriptionImage", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SetFriendImage), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SetFriends), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SetUser), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_SetUserImage), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_TriggerAchievementDescriptionCallback),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerAchievementDescriptionCallback", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_TriggerFriendsCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerFriendsCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_TriggerResetAchievementCallback),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerResetAchievementCallback", false},
    {offsetof(GameCenterModuleClassHandles, gameCenterPlatform_TriggerUsersCallbackWrapper),
     "OrvexEngine.GameCenterModule.dll", "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
     "TriggerUsersCallbackWrapper", false},
    {offsetof(GameCenterModuleClassHandles, gcAchievementData), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr, false},
    {offsetof(GameCenterModuleClassHandles, gcAchievementDescriptionData), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr, false},
    {offsetof(GameCenterModuleClassHandles, gcScoreData), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr, false},
    {offsetof(GameCenterModuleClassHandles, gcUserProfileData), "OrvexEngine.GameCenterModule.dll",
     "OrvexEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr, false},
};
void BuildGameCenterModuleClassHandles();
// A callback that arrives after this must take its method handle through the getter again, since
// the block it would have read from is gone.
void ReleaseGameCenterModuleClassHandles()
{
    if (s_GameCenterModuleClassHandles)
        FreeWithLabel(s_GameCenterModuleClassHandles, kMemScriptManager);
    s_GameCenterModuleClassHandles = nullptr;
}
// Twenty-six lookups by name are repeated whenever the generation has changed, which is the cost
// the early return avoids for calls within one generation.
void BuildGameCenterModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_GameCenterModuleClassHandles != nullptr &&
        s_GameCenterModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    s_GameCenterModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    // Old and new block do not exist side by side: the older one goes first, so handles cannot be
    // compared across a rebuild unless they were copied out before.
    if (s_GameCenterModuleClassHandles)
        FreeWithLabel(s_GameCenterModuleClassHandles, kMemScriptManager);
    // Allocated in full even where the Game Center module is not opened; the block then consists
    // of nulls and still gets a current stamp, so the next call does not try again.
    s_GameCenterModuleClassHandles =
        static_cast<GameCenterModuleClassHandles*>(NewTableBlock(sizeof(GameCenterModuleClassHandles)));
    // The array size gives 26. A count written by hand that was too small would leave the last
    // fields null, here the Gc data classes, without any message.
    FillTable(s_GameCenterModuleClassHandles, kGameCenterModuleClassHandlesEntries,
              sizeof(kGameCenterModuleClassHandlesEntries) / sizeof(kGameCenterModuleClassHandlesEntries[0]));
}
} // namespace

// On a player without this module each handle is null. Test the handle before invoking it; the
// reference itself gives no sign that the module is absent.
const GameCenterModuleClassHandles& GetGameCenterModuleClassHandles()
{
    if (s_GameCenterModuleClassHandles == nullptr ||
        s_GameCenterModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildGameCenterModuleClassHandles();
        // Follows the build in the same branch, so there is no path on which the getter registers
        // the pair without having asked for a build first.
        RegisterScriptingClassTableCallbacks(&BuildGameCenterModuleClassHandles, &ReleaseGameCenterModuleClassHandles);
    }
    return *s_GameCenterModuleClassHandles;
}

namespace
{
// Separate from the block of the other physics module, with a table and a stamp of its own; a
// program can have either one, both or neither.
Physics2DModuleClassHandles* s_Physics2DModuleClassHandles = nullptr;
uint64_t s_Physics2DModuleClassHandlesBuiltFor = 0;
// Five rows. ContactPoint2D and RaycastHit2D are optional; Collision2D and the Physics2D methods
// Raycast and GetRayIntersectionAll are required. As in the table of the other physics module, a
// method is given by name alone.
const TableEntry kPhysics2DModuleClassHandlesEntries[] = {
    {offsetof(Physics2DModuleClassHandles, collision2D), "OrvexEngine.Physics2DModule.dll", "OrvexEngine",
     "Collision2D", nullptr, false},
    {offsetof(Physics2DModuleClassHandles, contactPoint2D), "OrvexEngine.Physics2DModule.dll", "OrvexEngine",
     "ContactPoint2D", nullptr, true},
    {offsetof(Physics2DModuleClassHandles, physics2D_Raycast), "OrvexEngine.Physics2DModule.dll", "OrvexEngine",
     "Physics2D", "Raycast", false},
    {offsetof(Physics2DModuleClassHandles, physics2D_GetRayIntersectionAll), "OrvexEngine.Physics2DModule.dll",
     "OrvexEngine", "Physics2D", "GetRayIntersectionAll", false},
    {offsetof(Physics2DModuleClassHandles, raycastHit2D), "OrvexEngine.Physics2DModule.dll", "OrvexEngine",
     "RaycastHit2D", nullptr, true},
};
void BuildPhysics2DModuleClassHandles();
// Affects the 2D handles alone, although the other physics module has classes with similar names;
// the two tables share no memory.
void ReleasePhysics2DModuleClassHandles()
{
    if (s_Physics2DModuleClassHandles)
        FreeWithLabel(s_Physics2DModuleClassHandles, kMemScriptManager);
    s_Physics2DModuleClassHandles = nullptr;
}
// If the 2D module is first opened after this table was built, the fields are null until the
// generation changes; the next call then fails the test below and finds the classes.
void BuildPhysics2DModuleClassHandles()
{
    // Built once for each set of opened assemblies: the same set finds the
    // same handles. The replaced block goes: entries are copied out, never
    // held across a rebuild.
    if (s_Physics2DModuleClassHandles != nullptr &&
        s_Physics2DModuleClassHandlesBuiltFor == GetLoadedScriptingAssembliesGeneration())
        return;
    // Holds the number for which the nulls in the block are true as well as the handles: a module
    // unopened at this generation counts as settled.
    s_Physics2DModuleClassHandlesBuiltFor = GetLoadedScriptingAssembliesGeneration();
    if (s_Physics2DModuleClassHandles)
        FreeWithLabel(s_Physics2DModuleClassHandles, kMemScriptManager);
    s_Physics2DModuleClassHandles =
        static_cast<Physics2DModuleClassHandles*>(NewTableBlock(sizeof(Physics2DModuleClassHandles)));
    // Fills five fields. Each store goes by offset, so the two optional nulls do not shift the
    // fields after them.
    FillTable(s_Physics2DModuleClassHandles, kPhysics2DModuleClassHandlesEntries,
              sizeof(kPhysics2DModuleClassHandlesEntries) / sizeof(kPhysics2DModuleClassHandlesEntries[0]));
}
} // namespace

// The collision and ray-cast handles may be null for two reasons, an unopened module or a lookup
// without result, and the block does not record which one it was.
const Physics2DModuleClassHandles& GetPhysics2DModuleClassHandles()
{
    // The null test comes first and settles the case of a released block; the generation is asked
    // for only when a block exists.
    if (s_Physics2DModuleClassHandles == nullptr ||
        s_Physics2DModuleClassHandlesBuiltFor != GetLoadedScriptingAssembliesGeneration())
    {
        BuildPhysics2DModuleClassHandles();
        RegisterScriptingClassTableCallbacks(&BuildPhysics2DModuleClassHandles, &ReleasePhysics2DModuleClassHandles);
    }
    // Returned by reference to const: callers read handles and leave the block's freeing to the
    // functions above.
    return *s_Physics2DModuleClassHandles;
}
