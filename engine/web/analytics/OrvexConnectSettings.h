#pragma once
// The project-wide settings of the engine's online services: the analytics
// client's test switches and endpoints, and one record per service. At run
// time the connect client reads only the test values and the ads record's
// switch; the other records are carried so the stored data stays complete.
#include <cstdint>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"

class OrvexConnectSettings;

class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(OrvexConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() { m_Enabled = false; }
    virtual void Cleanup() {}

    OrvexConnectSettings* m_Owner = nullptr;
    bool m_Enabled = false;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template <class T> void Transfer(T& transfer);
    CoreString m_EventUrl;
    CoreString m_NativeEventUrl;
};

class OrvexPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvexPurchasingSettings"; }
    template <class T> void Transfer(T& transfer);
    void Reset() override;
    bool m_TestMode = false;
};

class OrvexAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvexAnalyticsSettings"; }
    template <class T> void Transfer(T& transfer);
    void Reset() override;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    CoreString m_TestEventUrl;
    CoreString m_TestConfigUrl;
};

class OrvexAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvexAdsSettings"; }
    template <class T> void Transfer(T& transfer);
    void Reset() override;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    CoreString m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    template <class T> void Transfer(T& transfer);
};

class OrvexConnectSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OrvexConnectSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    OrvexConnectSettings(MemoryLabel label, ObjectCreationMode mode);
    ~OrvexConnectSettings() override;
    // Switches and test mode off, test folder flags 0 (test URLs stay), every record reset.
    void Reset() override;

    // The test folder flags as the client uses them: 1 or 2, anything else 0.
    int32_t GetEffectiveTestInitMode() const { return m_TestInitMode == 1 || m_TestInitMode == 2 ? m_TestInitMode : 0; }

    CrashReportingSettings crashReporting;
    OrvexPurchasingSettings purchasing;
    OrvexAnalyticsSettings analytics;
    OrvexAdsSettings ads;
    PerformanceReportingSettings performanceReporting;
    BaseConnectSettings* services[5];
    bool m_Enabled = false;
    bool m_TestMode = false;
    CoreString m_TestEventUrl;
    CoreString m_TestConfigUrl;
    int32_t m_TestInitMode = 0;
};

// The manager-table entry, null when absent.
OrvexConnectSettings* GetOrvexConnectSettingsPtr();
