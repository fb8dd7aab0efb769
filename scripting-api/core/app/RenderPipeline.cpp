/*
 * Keeps one render pipeline alive between frames and sends each native render call to it.
 * DoRenderLoop_Internal first lets EnsurePipeline match the two file-level statics to the asset it
 * was given, then wraps the native loop address and calls Render. The session and remote settings
 * events work more simply: a static delegate gathers handlers, and a Call method registered for
 * the engine invokes it. The registrations at the end tie the C++ members to their managed names,
 * images and attributes.
 */
#include "core/app/RenderPipeline.h"

#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine::Experimental::Rendering
{
namespace
{
// The asset that EnsurePipeline last accepted; it is what decides whether s_CurrentPipeline can be
// reused.
Ref<IRenderPipelineAsset> s_CurrentAsset;
Ref<IRenderPipeline> s_CurrentPipeline;
} // namespace

Ref<IRenderPipeline> RenderPipelineManager::get_currentPipeline()
{
    return s_CurrentPipeline;
}

// Replaces the pipeline but not s_CurrentAsset, so a later EnsurePipeline with the same asset
// keeps the pipeline set here until it reports itself disposed.
void RenderPipelineManager::set_currentPipeline(Ref<IRenderPipeline> pipeline)
{
    s_CurrentPipeline = pipeline;
}

void RenderPipelineManager::CleanupRenderPipeline()
{
    // The asset destroys what it created while both statics still refer to it and its pipeline.
    // With no asset, only the references are cleared.
    if (s_CurrentAsset.get())
        s_CurrentAsset->DestroyCreatedInstances();
    s_CurrentAsset = nullptr;
    s_CurrentPipeline = nullptr;
}

// Rendering with assets A, A, B creates a pipeline from A, reuses it, then cleans up A and creates
// one from B.
void RenderPipelineManager::EnsurePipeline(Ref<IRenderPipelineAsset> asset)
{
    if (zaltro::IdentityOf(asset.get()) != zaltro::IdentityOf(s_CurrentAsset.get()))
    {
        // Must come before the assignment below: CleanupRenderPipeline works on s_CurrentAsset, so
        // assigning first would destroy the new asset's instances and leave the old ones. It also
        // clears the old pipeline, which forces the creation further down.
        if (s_CurrentAsset.get())
            CleanupRenderPipeline();
        s_CurrentAsset = asset;
    }
    // Tested after the change of asset, so that passing null still tears down the previous
    // pipeline.
    if (asset.get() == nullptr)
        return;
    // A pipeline that was disposed while its asset stayed the same is simply created anew, without
    // a call to DestroyCreatedInstances.
    if (s_CurrentPipeline.get() && !s_CurrentPipeline->get_disposed())
        return;
    s_CurrentPipeline = asset->CreatePipeline();
}

void RenderPipelineManager::DoRenderLoop_Internal(Ref<IRenderPipelineAsset> asset,
                                                  Ref<zaltro::Array<Ref<System::Object>>> cameras, intptr_t loopPtr)
{
    EnsurePipeline(asset);
    // Reached with null when there is no asset or when CreatePipeline returned null; the call then
    // draws nothing.
    if (s_CurrentPipeline.get() == nullptr)
        return;
    // Built afresh for each call, since loopPtr is handed in each time and is not kept in a
    // static.
    RenderLoopContext context{};
    context.ctor(loopPtr);
    s_CurrentPipeline->Render(context, cameras);
}
} // namespace OrvexEngine::Experimental::Rendering

namespace OrvexEngine
{
// Static, so that either side may be null. A null reference and a record whose m_Ptr is 0 count as
// equal: null against 0 gives true, null against 0x10 gives false.
bool TrackedReference::Equal(TrackedReference* x, TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    // The case of two nulls has already returned, so x can be read here.
    if (y == nullptr)
        return x->m_Ptr == 0;
    if (x == nullptr)
        return y->m_Ptr == 0;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::Equals(System::Object* other)
{
    return Equal(this, zaltro::IsInst<TrackedReference>(Ref<System::Object>(other)).get());
}

Ref<System::String> TextFormatter::Format(Ref<System::String> format, Ref<zaltro::Array<Ref<System::Object>>> args)
{
    return System::String::Format(format, args);
}
} // namespace OrvexEngine

namespace OrvexEngine::Analytics
{
namespace
{
Ref<AnalyticsSessionInfo::SessionStateChanged> s_StateChanged;
} // namespace

void AnalyticsSessionInfo::add_sessionStateChanged(Ref<SessionStateChanged> handler)
{
    zaltro::EventAdd(s_StateChanged, handler);
}
void AnalyticsSessionInfo::remove_sessionStateChanged(Ref<SessionStateChanged> handler)
{
    zaltro::EventRemove(s_StateChanged, handler);
}
void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId,
                                                   int64_t sessionElapsedTime, bool sessionChanged)
{
    // The copy makes the tested delegate and the invoked one the same, even if a handler is
    // removed in between and s_StateChanged becomes null.
    if (Ref<SessionStateChanged> handler = s_StateChanged; handler.get())
        handler->Invoke(state, sessionId, sessionElapsedTime, sessionChanged);
}

// Repeats by hand the numbers of the C++ enum in the header; both lists must change together.
ZALTRO_ENUM(AnalyticsSessionState, "OrvexEngine.Analytics", "AnalyticsSessionState",
            "OrvexEngine.OrvexConnectModule.dll")
{
    c.Value("kSessionStopped", 0);
    c.Value("kSessionStarted", 1);
    c.Value("kSessionPaused", 2);
    c.Value("kSessionResumed", 3);
}
} // namespace OrvexEngine::Analytics

namespace OrvexEngine
{
namespace
{
Ref<RemoteSettings::UpdatedEventHandler> s_Updated;
} // namespace
void RemoteSettings::add_Updated(Ref<UpdatedEventHandler> handler)
{
    zaltro::EventAdd(s_Updated, handler);
}
void RemoteSettings::remove_Updated(Ref<UpdatedEventHandler> handler)
{
    zaltro::EventRemove(s_Updated, handler);
}
// Passes no values, so a handler has to read the new settings through the getters of
// RemoteSettings.
void RemoteSettings::CallOnUpdate()
{
    if (Ref<UpdatedEventHandler> handler = s_Updated; handler.get())
        handler->Invoke();
}
} // namespace OrvexEngine

using namespace OrvexEngine;
using namespace OrvexEngine::Experimental::Rendering;
// A constexpr variable at file scope has internal linkage, so other source files can define the
// same name without a clash.
constexpr const char* kCoreImage = "OrvexEngine.CoreModule.dll";
constexpr const char* kConnectImage = "OrvexEngine.OrvexConnectModule.dll";
constexpr uint32_t kSealed = zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed;

ZALTRO_VALUE(RenderLoopContext, "OrvexEngine.Experimental.Rendering", "RenderLoopContext", kCoreImage,
             zaltro::TypeAttr::Public)
{
    c.Field("m_Ptr", &RenderLoopContext::m_Ptr).Private();
}
ZALTRO_INTERFACE(IRenderPipeline, "OrvexEngine.Experimental.Rendering", "IRenderPipeline", kCoreImage)
{
    c.Method<&IRenderPipeline::get_disposed>("get_disposed");
    c.Method<&IRenderPipeline::Render>("Render");
}
ZALTRO_INTERFACE(IRenderPipelineAsset, "OrvexEngine.Experimental.Rendering", "IRenderPipelineAsset", kCoreImage)
{
    c.Method<&IRenderPipelineAsset::DestroyCreatedInstances>("DestroyCreatedInstances");
    c.Method<&IRenderPipelineAsset::CreatePipeline>("CreatePipeline");
}
// Registers just the two methods meant to be found by name. The string is the lookup name, so
// renaming a C++ method leaves the callers working only while its string stays the same.
ZALTRO_CLASS_NAMED(RenderPipelineManager, "OrvexEngine.Experimental.Rendering", "RenderPipelineManager", kCoreImage,
                   kSealed)
{
    c.StaticMethod<&RenderPipelineManager::CleanupRenderPipeline>("CleanupRenderPipeline");
    c.StaticMethod<&RenderPipelineManager::DoRenderLoop_Internal>("DoRenderLoop_Internal");
}
// Registered without Sealed because the class is not final in C++; the marshaller works on its
// m_Ptr field.
ZALTRO_CLASS_NAMED(TrackedReference, "OrvexEngine", "TrackedReference", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("m_Ptr", &TrackedReference::m_Ptr).Private();
    c.Marshal(zaltro::NativePointerMarshal<TrackedReference, &TrackedReference::m_Ptr>());
}
ZALTRO_CLASS_NAMED(InspectorSpaceAttribute, "OrvexEngine", "InspectorSpaceAttribute", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
    c.Field("height", &InspectorSpaceAttribute::height);
}
ZALTRO_CLASS_NAMED(InspectorTextAreaAttribute, "OrvexEngine", "InspectorTextAreaAttribute", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
    c.Field("minLines", &InspectorTextAreaAttribute::minLines);
    c.Field("maxLines", &InspectorTextAreaAttribute::maxLines);
}
ZALTRO_CLASS_NAMED(InspectorTooltipAttribute, "OrvexEngine", "InspectorTooltipAttribute", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
    c.Field("tooltip", &InspectorTooltipAttribute::tooltip);
}
ZALTRO_CLASS_NAMED(EngineMarkerAttribute, "OrvexEngine", "EngineMarkerAttribute", kCoreImage, kSealed)
{
    c.Base<System::Attribute>();
}
ZALTRO_CLASS_NAMED(TextFormatter, "OrvexEngine", "TextFormatter", kCoreImage, kSealed) {}
ZALTRO_CLASS_NAMED(Analytics::AnalyticsSessionInfo, "OrvexEngine.Analytics", "AnalyticsSessionInfo", kConnectImage,
                   kSealed)
{
    c.StaticMethod<&Analytics::AnalyticsSessionInfo::CallSessionStateChanged>("CallSessionStateChanged");
}
// The namespace is empty because the type is nested: DeclaredIn supplies the enclosing class, and
// NestedPublic takes the place of Public.
ZALTRO_CLASS_NAMED(Analytics::AnalyticsSessionInfo::SessionStateChanged, "", "SessionStateChanged", kConnectImage,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<Analytics::AnalyticsSessionInfo>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(RemoteSettings, "OrvexEngine", "RemoteSettings", kConnectImage, kSealed)
{
    c.StaticMethod<&RemoteSettings::CallOnUpdate>("CallOnUpdate");
}
ZALTRO_CLASS_NAMED(RemoteSettings::UpdatedEventHandler, "", "UpdatedEventHandler", kConnectImage,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<RemoteSettings>();
    zaltro::RegisterDelegateClass(c);
}
