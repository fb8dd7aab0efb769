/*
 * Answers requests for the advertising identifier synchronously, reading the platform sources
 * again only when the kept values are too old, were invalidated or were never read.
 */
#include "engine/web/analytics/AdsIdService.h"

#include "engine/core/time/EngineClock.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"

namespace OrvexEngine
{
namespace Connect
{
bool AdsIdService::Request(IAdsIdListener* listener)
{
    if (listener)
        m_Waiting.push_back(listener);
    const double now = ReadEngineClock();
    // Strictly greater: values read at 100 still serve at 220. A negative m_ReadAt means nothing
    // is kept.
    if (m_ReadAt < 0.0 || now - m_ReadAt > kCacheSeconds)
    {
        const DeviceDescriptionSources& sources = GetDeviceDescriptionSources();
        m_AdsId = sources.advertisingIdentifier ? sources.advertisingIdentifier() : CoreString();
        m_TrackingEnabled = sources.advertisingTrackingEnabled && sources.advertisingTrackingEnabled();
        m_ReadAt = now;
    }
    // A listener may ask again from its answer: answer the ones waiting now.
    std::vector<IAdsIdListener*> waiting;
    // Emptying the list first keeps a nested Request from altering the vector being looped over.
    waiting.swap(m_Waiting);
    const CoreString noError;
    for (IAdsIdListener* l : waiting)
        l->OnAdsIdReceived(*this, m_AdsId, m_TrackingEnabled, noError);
    return !m_Waiting.empty();
}

AdsIdService& GetAdsIdService()
{
    static AdsIdService s_Service;
    return s_Service;
}
} // namespace Connect
} // namespace OrvexEngine
