/*
 * Declares the contract between scripts and the render loop: an asset creates pipelines, a
 * pipeline renders cameras, and RenderPipelineManager decides when each is called. A
 * RenderLoopContext carries the native loop's address into Render. The rest are small independent
 * types: a record over a native address, attributes that only hold data, a text formatter, and two
 * classes that pass engine notifications on to script delegates.
 */
#pragma once
// The managed end of the script-defined render pipeline, which the native
// render loop calls by name, and the small core members beside it.

#include <cstdint>

#include "System/Exception.h"
#include "System/Type.h"
#include "zaltro/array.h"
#include "zaltro/delegate.h"
#include "zaltro/object.h"

namespace OrvexEngine::Experimental::Rendering
{
// Wraps a borrowed address. Copying the struct copies only the address, and nothing here frees it.
struct RenderLoopContext
{
    ZALTRO_DECLARE(RenderLoopContext)
    intptr_t m_Ptr;
    void ctor(intptr_t ptr) { m_Ptr = ptr; }
};

// The manager asks get_disposed before reusing a pipeline; once it answers true, the pipeline is
// dropped and the asset is asked for a new one.
class IRenderPipeline
{
    ZALTRO_DECLARE(IRenderPipeline)
    virtual bool get_disposed() = 0;
    virtual void Render(RenderLoopContext context, Ref<zaltro::Array<Ref<System::Object>>> cameras) = 0;
};

// CreatePipeline can be called more than once on the same asset, after a disposal or a cleanup.
// DestroyCreatedInstances is called when the manager moves to another asset or cleans up.
class IRenderPipelineAsset
{
    ZALTRO_DECLARE(IRenderPipelineAsset)
    virtual void DestroyCreatedInstances() = 0;
    virtual Ref<IRenderPipeline> CreatePipeline() = 0;
};

// All members are static; the current asset and pipeline are kept in the source file, so there is
// one pair for the whole process.
class RenderPipelineManager final : public System::Object
{
    ZALTRO_DECLARE(RenderPipelineManager)
    static Ref<IRenderPipeline> get_currentPipeline();
    static void set_currentPipeline(Ref<IRenderPipeline> pipeline);
    static void CleanupRenderPipeline();
    static void DoRenderLoop_Internal(Ref<IRenderPipelineAsset> asset, Ref<zaltro::Array<Ref<System::Object>>> cameras,
                                      intptr_t loopPtr);
    static void EnsurePipeline(Ref<IRenderPipelineAsset> asset);
};
} // namespace OrvexEngine::Experimental::Rendering

namespace OrvexEngine
{
// A record over a native address rather than an engine object.
class TrackedReference : public System::Object
{
    ZALTRO_DECLARE(TrackedReference)
    intptr_t m_Ptr;
    static bool Equal(TrackedReference* x, TrackedReference* y);
    bool Equals(System::Object* other) override;
    // Keeps the low 32 bits of the address: 0x100000010 hashes to 16, and so does 0x10. Records
    // with equal addresses therefore hash alike, as Equals requires, while different addresses may
    // collide.
    int32_t GetHashCode() override { return static_cast<int32_t>(static_cast<uint32_t>(m_Ptr)); }
};

class InspectorSpaceAttribute final : public System::Attribute
{
    ZALTRO_DECLARE(InspectorSpaceAttribute)
    float height;
    // Without an argument the height is 8.
    void ctor() { height = 8.0f; }
    void ctor(float h) { height = h; }
};

class InspectorTextAreaAttribute final : public System::Attribute
{
    ZALTRO_DECLARE(InspectorTextAreaAttribute)
    int32_t minLines;
    int32_t maxLines;
    void ctor(int32_t minimum, int32_t maximum)
    {
        minLines = minimum;
        maxLines = maximum;
    }
};

class InspectorTooltipAttribute final : public System::Attribute
{
    ZALTRO_DECLARE(InspectorTooltipAttribute)
    Ref<System::String> tooltip;
    void ctor(Ref<System::String> text) { tooltip = text; }
    // Lets C++ code pass a literal, which is read as UTF-8; the other overload keeps the managed
    // string it is given.
    void ctor(const char* text) { tooltip = System::String::FromUtf8(text); }
};

// Has no data; being attached is all it can tell.
class EngineMarkerAttribute final : public System::Attribute
{
    ZALTRO_DECLARE(EngineMarkerAttribute)
    void ctor() {}
};

class TextFormatter final : public System::Object
{
    ZALTRO_DECLARE(TextFormatter)
    static Ref<System::String> Format(Ref<System::String> format, Ref<zaltro::Array<Ref<System::Object>>> args);
};
} // namespace OrvexEngine

namespace OrvexEngine::Analytics
{
// The values are written out because the registration in the source file repeats them as numbers,
// and the type is fixed at 32 bits.
enum class AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};
ZALTRO_DECLARE_ENUM(AnalyticsSessionState)

class AnalyticsSessionInfo final : public System::Object
{
    ZALTRO_DECLARE(AnalyticsSessionInfo)
    class SessionStateChanged final : public zaltro::DelegateOf<void(AnalyticsSessionState, int64_t, int64_t, bool)>
    {
        ZALTRO_DECLARE(SessionStateChanged)
    };
    // The delegate's parameters follow the order of CallSessionStateChanged: state, session id,
    // elapsed time, and whether the session changed.
    static void add_sessionStateChanged(Ref<SessionStateChanged> handler);
    static void remove_sessionStateChanged(Ref<SessionStateChanged> handler);
    static void CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime,
                                        bool sessionChanged);
};
} // namespace OrvexEngine::Analytics

namespace OrvexEngine
{
class RemoteSettings final : public System::Object
{
    ZALTRO_DECLARE(RemoteSettings)
    class UpdatedEventHandler final : public zaltro::DelegateOf<void()>
    {
        ZALTRO_DECLARE(UpdatedEventHandler)
    };
    static void add_Updated(Ref<UpdatedEventHandler> handler);
    static void CallOnUpdate();

    // The values of the remote configuration's "prefs" section (defaults for
    // absent keys and other kinds); defined beside the web module's classes.
    static void remove_Updated(Ref<UpdatedEventHandler> handler);
    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue);
    static float GetFloat(Ref<System::String> key, float defaultValue);
    static bool GetBool(Ref<System::String> key, bool defaultValue);
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue);
    // Tells a missing key from a stored value that equals the default: GetInt("k", 5) gives 5 both
    // when "k" is absent and when it holds 5.
    static bool HasKey(Ref<System::String> key);
    static int32_t GetCount();
};
} // namespace OrvexEngine
