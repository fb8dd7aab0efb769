/*
 * Keeps one process-wide record of facts for crash reports, filled by two engine event callbacks.
 * CopyRenderer stores the renderer name, and CopySession refreshes everything else together on
 * each session change. Readers get a const reference to the live record, so its contents can
 * change with a later event.
 */
#include "engine/platform-ios/CrashReportContext.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/Guid.h"
#include "engine/platform-ios/DeviceInfo.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/web/analytics/OrvexConnectService.h"

namespace
{
CrashReportContext& Context()
{
    static CrashReportContext s_Context;
    return s_Context;
}

void CopyRenderer()
{
    Context().renderer = GetGfxCaps().rendererString.c_str();
}

// The build as a report reader wants it: version, build identifier and kind.
std::string BuildText()
{
    // The text stays empty while the build settings are not loaded.
    const BuildSettings* build = GetBuildSettingsIfLoaded();
    if (build == nullptr)
        return std::string();
    return FormatString("%s %s %s", build->m_Version.c_str(), GuidToString(build->buildGUID).c_str(),
                        build->isDebugBuild ? "debug" : "release")
        .c_str();
}

void CopySession(int32_t state, uint64_t, uint64_t)
{
    CrashReportContext& c = Context();
    c.build = BuildText();
    c.sessionState = state;
    OrvexEngine::Connect::OrvexConnectService* service = OrvexEngine::Connect::GetConnectService();
    c.analyticsId = service ? service->GetUserId().c_str() : "";
    const char* device = EngineVendorIdentifier();
    // A null and an empty identifier both become "unknown".
    c.deviceId = device && *device ? device : "unknown";
}
} // namespace

const CrashReportContext& GetCrashReportContext()
{
    return Context();
}

void RegisterCrashReportContext()
{
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    // The Contains tests make registration repeatable: a second call adds no duplicate callback.
    if (!events.graphicsCapabilitiesKnown().Contains(&CopyRenderer))
        events.graphicsCapabilitiesKnown().Register(&CopyRenderer);
    if (!events.analyticsSessionStateChanged().Contains(&CopySession))
        events.analyticsSessionStateChanged().Register(&CopySession);
}

void UnregisterCrashReportContext()
{
    // Only the callbacks go; what was copied so far can still be read.
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.graphicsCapabilitiesKnown().Unregister(&CopyRenderer);
    events.analyticsSessionStateChanged().Unregister(&CopySession);
}
