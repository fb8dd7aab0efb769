/*
 * Defines how the service settings are reset, read and written. The outer object holds one record
 * per service and also lists them as base pointers in services, which lets ownership, reset and
 * cleanup run in a loop. Transfer can't use that list, because it is a template and so not
 * virtual; it names each record by its concrete type instead.
 */
#include "engine/web/analytics/OrvexConnectSettings.h"

#include "engine/objects/ClassIDs.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/TransferMacros.h"

ORVEX_DEFINE_OBJECT_CLASS(OrvexConnectSettings, "OrvexConnectSettings", "", kClassID_OrvexConnectSettings, false, false)

template <class T> void CrashReportingSettings::Transfer(T& transfer)
{
    // The base class has no Transfer of its own, so each record has to pass the inherited
    // m_Enabled itself.
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

void OrvexPurchasingSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
}

template <class T> void OrvexPurchasingSettings::Transfer(T& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

// Start-up initialization defaults to on, but the service itself to off. The two test URLs keep
// their values.
void OrvexAnalyticsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
}

template <class T> void OrvexAnalyticsSettings::Transfer(T& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // Closes the run of bools before the strings follow; the order of these calls is the order in
    // which the fields are visited.
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

void OrvexAdsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_GameId.clear();
}

template <class T> void OrvexAdsSettings::Transfer(T& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_GameId, "m_GameId");
}

template <class T> void PerformanceReportingSettings::Transfer(T& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

// The pointers refer to members of this very object, so a bytewise copy would still point at the
// source's records. A new record needs a place in this list, a larger array and its own line in
// Transfer.
OrvexConnectSettings::OrvexConnectSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), services{&crashReporting, &purchasing, &analytics, &ads, &performanceReporting}
{
    for (BaseConnectSettings* s : services)
        s->SetOwner(this);
}

OrvexConnectSettings::~OrvexConnectSettings()
{
    // Runs in the destructor body, while the records still exist; they are destroyed after it.
    for (BaseConnectSettings* s : services)
        s->Cleanup();
}

void OrvexConnectSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* s : services)
        s->Reset();
}

template <class TransferFunction> void OrvexConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    // Carried as stored, without a range check. A value of 3 survives here, and
    // GetEffectiveTestInitMode reports it as 0.
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    transfer.Transfer(crashReporting, "CrashReportingSettings");
    transfer.Transfer(purchasing, "OrvexPurchasingSettings");
    transfer.Transfer(analytics, "OrvexAnalyticsSettings");
    transfer.Transfer(ads, "OrvexAdsSettings");
    transfer.Transfer(performanceReporting, "PerformanceReportingSettings");
}
// The Transfer bodies above are visible in this file alone, so their instantiations have to come
// from here.
ORVEX_IMPLEMENT_TRANSFERS(OrvexConnectSettings)

OrvexConnectSettings* GetOrvexConnectSettingsPtr()
{
    return static_cast<OrvexConnectSettings*>(GetGameManagerByIndex(kManagerOrvexConnectSettings));
}
