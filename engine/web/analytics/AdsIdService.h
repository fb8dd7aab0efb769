#pragma once
// The advertising-identifier service: listeners ask for the device's
// advertising identifier and its tracking flag; the service reads them from
// the platform at most every two minutes and answers every waiting listener.
#include "engine/core/strings/CoreString.h"

#include <vector>

namespace OrvexEngine
{
namespace Connect
{
class AdsIdService;

class IAdsIdListener
{
public:
    virtual ~IAdsIdListener() = default;
    virtual void OnAdsIdReceived(AdsIdService& service, const CoreString& adsId, bool trackingEnabled,
                                 const CoreString& error) = 0;
};

class AdsIdService
{
public:
    // Seconds of the engine clock a read identifier is kept.
    static constexpr double kCacheSeconds = 120.0;

    // Adds the listener; reads the identifier when the kept one is too old
    // (or none was read), then answers and forgets every waiting listener.
    // Answers whether the request is still waiting.
    bool Request(IAdsIdListener* listener);
    // Forgets the kept identifier (the next request reads it again).
    void Invalidate() { m_ReadAt = -1.0; }

private:
    std::vector<IAdsIdListener*> m_Waiting;
    CoreString m_AdsId;
    bool m_TrackingEnabled = false;
    double m_ReadAt = -1.0;
};

AdsIdService& GetAdsIdService();
} // namespace Connect
} // namespace OrvexEngine
