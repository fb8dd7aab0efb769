#pragma once
// PlayerSettings (manager-table entry 0): the project's player options, chosen
// before the build and read by start-up, the platform glue, the screen
// manager, the graphics device and the splash sequence. Every stored field is
// carried, also those that only other platforms read, so that the record
// reads and writes back unchanged.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/text/Guid.h"
#include "engine/objects/GameManager.h"
#include "engine/player/settings/SettingsReferences.h"
#include "engine/transfer/TransferMacros.h"

struct SplashScreenLogo
{
    SpriteReference logo;
    float duration = 0.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The engine splash-screen sequence, stored inline in the player settings.
struct SplashScreenSettings
{
    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowOrvexSplashScreen = true;
    bool m_ShowOrvexSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    // 0 no zoom, 1 fixed zoom factors, 2 the stored zooms.
    int32_t m_SplashScreenAnimation = 1;
    int32_t m_SplashScreenLogoStyle = 1;
    int32_t m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    std::vector<SplashScreenLogo> m_SplashScreenLogos;
    TextureReference m_SplashScreenBackgroundLandscape;
    TextureReference m_SplashScreenBackgroundPortrait;
    TextureReference m_VirtualRealitySplashScreen;

    SplashScreenSettings() { Reset(); }
    void Reset();
    // The splash fields in their stored order (no node of their own).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Which screen aspect ratios the desktop player offers. Stored "4:3", "5:4",
// "16:10", "16:9", "Others".
struct AspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Per-device VR options; carried only.
struct VRDeviceNone
{
    static const char* GetTypeString() { return "DeviceNone"; }
    template <class TransferFunction> void Transfer(TransferFunction&) {}
};
struct VRCardboard
{
    int32_t depthFormat = 0;
    bool enableTransitionView = false;
    static const char* GetTypeString() { return "Google"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
struct VRDaydream
{
    int32_t depthFormat = 0;
    bool useSustainedPerformanceMode = false;
    bool enableVideoLayer = false;
    bool useProtectedVideoMemory = false;
    static const char* GetTypeString() { return "Google"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
struct VRHoloLens
{
    int32_t depthFormat = 1;
    static const char* GetTypeString() { return "HoloLens"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
struct VRSettings
{
    VRDeviceNone none;
    VRCardboard cardboard;
    VRDaydream daydream;
    VRHoloLens hololens;
    static const char* GetTypeString() { return "VRSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class PlayerSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    static constexpr int kStoredVersion = 13;
    static constexpr int kStackTraceCategories = 6;

    // Registers the old field names the converting read accepts.
    static void InitializeClass();
    // Installs the default cursor once graphics exist.
    static void InitializeClassGraphics();

    // Every field to its default, except the names and identifiers of the
    // product (company, product, cloud project, project, organisation, GUID).
    void Reset() override;
    // Colour space into 0..1, six stack-trace categories, the present
    // threshold capped at 100.
    void CheckConsistency() override;
    // Applies the stack-trace levels; the cursor only for awake modes 1 and 2
    // with a graphics device.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // --- readers -----------------------------------------------------------
    // Orientation index 0..3 (portrait, portrait upside down, landscape
    // right, landscape left); any other index is an error and false.
    bool GetAutorotationAllowed(int orientation) const;
    int32_t GetActiveColorSpace() const { return m_ActiveColorSpace; }
    bool GetMobileMTRenderingBaked() const { return mobileMTRenderingBaked; }
    // Splash sequence.
    bool GetShowSplashScreen() const { return m_SplashScreen.m_ShowOrvexSplashScreen; }
    InstanceID GetSplashScreenBackgroundLandscape() const
    {
        return m_SplashScreen.m_SplashScreenBackgroundLandscape.id;
    }
    InstanceID GetSplashScreenBackgroundPortrait() const { return m_SplashScreen.m_SplashScreenBackgroundPortrait.id; }
    float GetSplashScreenBackgroundLandscapeAspect() const
    {
        return m_SplashScreen.m_SplashScreenBackgroundLandscapeAspect;
    }
    float GetSplashScreenBackgroundPortraitAspect() const
    {
        return m_SplashScreen.m_SplashScreenBackgroundPortraitAspect;
    }
    const Rectf& GetSplashScreenBackgroundLandscapeUvs() const
    {
        return m_SplashScreen.m_SplashScreenBackgroundLandscapeUvs;
    }
    const Rectf& GetSplashScreenBackgroundPortraitUvs() const
    {
        return m_SplashScreen.m_SplashScreenBackgroundPortraitUvs;
    }
    // Never negative.
    float GetSplashScreenOverlayOpacity() const;
    // The audio-session category the switches ask for: 4 when preparing for
    // recording, else 2 when muting other audio, else 1.
    int GetAudioSessionCategory() const;
    // The command-line option "force-gfx-jobs": "native", "legacy", "off";
    // any other value turns graphics jobs on and keeps the mode.
    void ApplyForceGraphicsJobsOption(const char* value);

    // --- stored fields, grouped by use (the stored order is the routine's) --
    Guid productGUID;
    core::string companyName;
    core::string productName;
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    core::string bundleVersion;
    core::string macAppStoreCategory;

    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape
    // left, 4 automatic rotation.
    int32_t defaultScreenOrientation = 4;
    // Indexed 0..3: portrait, portrait upside down, landscape right, landscape left.
    bool allowedAutorotate[4] = {true, true, true, true};
    bool useOSAutorotation = true;
    int32_t accelerometerFrequency = 60;
    int32_t iosAppInBackgroundBehavior = 0;
    bool disableDepthAndStencilBuffers = false;
    bool metalFramebufferOnly = false;
    // 0 gamma, 1 linear.
    int32_t m_ActiveColorSpace = 0;
    // Colour-gamut codes in order of preference.
    std::vector<int32_t> m_ColorGamuts;
    bool m_MTRendering = true;
    bool mobileMTRenderingBaked = false;
    bool graphicsJobs = false;
    // 0 native, 1 legacy.
    int32_t graphicsJobMode = 0;
    int32_t m_StereoRenderingPath = 0;
    // One entry per log category: 0 none, 1 script only, 2 full.
    std::vector<int32_t> m_StackTraceTypes;
    bool muteOtherAudioSources = false;
    bool prepareIOSForRecording = false;
    bool forceIOSSpeakersWhenRecording = false;
    TextureReference defaultCursor;
    Vector2f cursorHotspot;
    SplashScreenSettings m_SplashScreen;

    // Carried for other platforms and tools.
    bool AndroidProfiler = false;
    bool AndroidFilterTouchesWhenObscured = false;
    int32_t targetDevice = 2;
    bool useOnDemandResources = false;
    TextureReference m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t tizenShowActivityIndicatorOnLoading = -1;
    int32_t displayResolutionDialog = 1;
    bool iosAllowHTTPDownload = true;
    bool use32BitDisplayBuffer = true;
    int32_t androidBlitType = 0;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool macRetinaSupport = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool m_ReservedSwitch = false; // stored, never read
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = true;
    bool allowFullscreenSwitch = true;
    int32_t macFullscreenMode = 2;
    int32_t d3d9FullscreenMode = 1;
    int32_t d3d11FullscreenMode = 1;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    bool ignoreAlphaClear = false;
    int32_t xboxOneResolution = 0;
    int32_t xboxOneNovaLoggingLevel = 0;
    int32_t xboxOneLoggingLevel = 1;
    bool xboxOneDisableEsram = false;
    uint32_t xboxOnePresentImmediateThreshold = 0;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    int32_t wiiUTVResolution = 0;
    int32_t wiiUGamePadMSAA = 1;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = true;
    int32_t wiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    std::vector<ObjectReference> preloadedAssets;
    int32_t metroInputSource = 0;
    bool m_HolographicPauseOnTrackingLoss = true;
    bool xboxOneDisableKinectGpuReservation = false;
    bool xboxOneEnable7thCore = false;
    VRSettings vrSettings;
    bool protectGraphicsMemory = false;
    bool useHDRDisplay = false;
    int32_t targetPixelDensity = 0;
    int32_t resolutionScalingMode = 0;
    int32_t androidSupportedAspectRatio = 1;
    float androidMaxAspectRatio = 2.1f;
    bool cloudEnabled = false;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    bool disableOldInputManagerSupport = false;

private:
    void ResizeStackTraceTypes();
    void InstallDefaultCursor() const;
};

// Null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsIfExists();
// Callers use it where the global managers are known to be loaded.
PlayerSettings& GetPlayerSettings();

// The active colour space of the project (0 gamma, 1 linear), -1 while no
// player settings are loaded.
int32_t QueryActiveColorSpace();

// The splash background colour of new projects, and that of version-12 data.
extern const ColorRGBAf kDefaultSplashBackgroundColor;
extern const ColorRGBAf kOldSplashBackgroundColor;
