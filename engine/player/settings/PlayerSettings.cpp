/*
 * Holds the player's settings as one serialised manager object and applies a few of them to the
 * running engine. The Transfer templates define the stored form: the order of their calls is the
 * binary layout, and their strings are the names used when reading by name. Reset supplies
 * defaults, CheckConsistency limits a few values, and AwakeAfterLoad pushes the stack trace levels
 * and the default cursor out to the engine. The cursor has a second way in through
 * InitializeClassGraphics, for settings that were loaded before a graphics device existed. The
 * free functions at the end fetch the object from its game manager slot.
 */
#include "engine/player/settings/PlayerSettings.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/player/screen/Cursor.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(PlayerSettings, "PlayerSettings", "", kClassID_PlayerSettings, false, true)

const ColorRGBAf kDefaultSplashBackgroundColor(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
// Used only to recognise the old default in stored data. Changing it would stop that data from
// being upgraded.
const ColorRGBAf kOldSplashBackgroundColor(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);

// ---------------------------------------------------------------------------
// Member records

template <class TransferFunction> void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
    transfer.Transfer(duration, "duration");
    transfer.Align();
}

void SplashScreenSettings::Reset()
{
    m_SplashScreenBackgroundColor = kDefaultSplashBackgroundColor;
    m_ShowOrvexSplashScreen = true;
    m_ShowOrvexSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // Swapping with an empty temporary releases the storage of the logo list, which clear() would
    // keep.
    std::vector<SplashScreenLogo>().swap(m_SplashScreenLogos);
    m_SplashScreenBackgroundLandscape = TextureReference();
    m_SplashScreenBackgroundPortrait = TextureReference();
    m_VirtualRealitySplashScreen = TextureReference();
}

namespace
{
// Enumerations pass through a plain 32-bit integer in every transfer kind.
template <class TransferFunction> void TransferEnum(TransferFunction& transfer, int32_t& value, const char* name)
{
    // The local copy lets one helper serve both directions: a read replaces the temporary and the
    // copy back brings the result into the member, while a write just hands the current value
    // over.
    int32_t temporary = value;
    transfer.Transfer(temporary, name);
    value = temporary;
}

// Compares the components with == and no tolerance. A colour that differs from the old default in
// the last bit of one component therefore counts as a chosen colour and is kept.
bool SameBits(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

template <class TransferFunction> void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    // The test needs the colour that was just read, so it has to follow that transfer. A version
    // 12 file holding (34, 44, 54)/255 comes out as (35, 31, 32)/255, while a version 13 file with
    // the same colour keeps it. Other transfer kinds do not compile this block, so the plain
    // binary read takes the colour as stored.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Projects saved before version 13 carry the old default colour;
        // they get the new default, other colours stay as chosen.
        if (transfer.IsStoredVersionAtMost(12) && SameBits(m_SplashScreenBackgroundColor, kOldSplashBackgroundColor))
            m_SplashScreenBackgroundColor = kDefaultSplashBackgroundColor;
    }
    transfer.Transfer(m_ShowOrvexSplashScreen, "m_ShowOrvexSplashScreen");
    transfer.Transfer(m_ShowOrvexSplashLogo, "m_ShowOrvexSplashLogo");
    // The two switches before this are single bytes, and the alignment skips the padding behind
    // them so that the next float starts on an aligned offset. The Align calls are part of the
    // binary layout here and in the other records: dropping or moving one can shift what follows
    // it.
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    TransferEnum(transfer, m_SplashScreenAnimation, "m_SplashScreenAnimation");
    TransferEnum(transfer, m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    TransferEnum(transfer, m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

template <class TransferFunction> void AspectRatios::Transfer(TransferFunction& transfer)
{
    // The stored names are not the member names. A member can be renamed freely, but a changed
    // string no longer matches existing data that is read by name unless the old name is
    // registered as a rename.
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

// The record ends on a switch without aligning after it; VRSettings::Transfer does that for it.
template <class TransferFunction> void VRCardboard::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Align();
    transfer.Transfer(enableTransitionView, "enableTransitionView");
}

template <class TransferFunction> void VRDaydream::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
    transfer.Transfer(enableVideoLayer, "enableVideoLayer");
    transfer.Transfer(useProtectedVideoMemory, "useProtectedVideoMemory");
    transfer.Align();
}

template <class TransferFunction> void VRHoloLens::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
}

// Aligning after each nested record keeps the start of the next one independent of how the
// previous record ends.
template <class TransferFunction> void VRSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(none, "none");
    transfer.Align();
    transfer.Transfer(cardboard, "cardboard");
    transfer.Align();
    transfer.Transfer(daydream, "daydream");
    transfer.Align();
    transfer.Transfer(hololens, "hololens");
    transfer.Align();
}

// ---------------------------------------------------------------------------
// The stored record

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    bundleVersion = "1.0";
    macAppStoreCategory = "public.app-category.games";
    // The six categories start at level 1. ResizeStackTraceTypes later pads or cuts this list but
    // keeps the levels it already holds.
    m_StackTraceTypes.assign(kStackTraceCategories, 1);
    m_ColorGamuts.assign(1, 0);
}

// A new field has to take the same place for reading and writing, because the binary forms have no
// names to go by. Data built before the change then no longer fits the binary read, while the
// converting read still finds its fields by name.
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is set before the fields because the splash screen colour upgrade further down
    // asks for the stored version.
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    // Called directly instead of through transfer.Transfer with a name, so the splash screen
    // fields lie at the same level as the fields around them and share this object's version.
    // Records such as vrSettings and m_SupportedAspectRatios are passed with a name and form a
    // nested level of their own. Switching between the two styles would change the stored
    // structure.
    m_SplashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    // The baked switch sits in the padding byte after "m_MTRendering": the
    // binary read takes it from there, the converting read by name, and this
    // system never writes it (it reads back as 0).
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Read as a byte and then compared with 0, so that any non-zero value counts as on and the
        // bool member never receives a raw byte.
        uint8_t baked = 0;
        transfer.ReadDirect(&baked, 1);
        mobileMTRenderingBaked = baked != 0;
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        transfer.Transfer(mobileMTRenderingBaked, "mobileMTRenderingBaked");
    // Ends on the same offset whether or not the padding byte was consumed above, so the fields
    // from here on line up for the binary read and for the transfers that skip that byte.
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    // These names fix what the indices of GetAutorotationAllowed mean: 0 is portrait, 1 is
    // portrait upside down, 2 is landscape right and 3 is landscape left. The array is stored as
    // four separate switches, so reordering it would silently swap orientations for callers.
    transfer.Transfer(allowedAutorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotate[3], "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Transfer(androidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(macRetinaSupport, "macRetinaSupport");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    // This stored name and the next contain spaces and have to stay exactly as spelled to match
    // data read by name.
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(m_ReservedSwitch, "m_ReservedSwitch");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // Mode 0 is no longer offered; it stands for 1 in every direction.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // This switch and the two after it are each followed by an Align of their own, unlike the
    // packed runs of switches above. Merging them into one run would change the binary layout.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneNovaLoggingLevel, "xboxOneNovaLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(xboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    TransferEnum(transfer, metroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(m_ColorGamuts, "m_ColorGamuts");
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(androidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(androidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    // The object ends on three single-byte switches with no Align after them. A wider field added
    // behind them needs an Align first.
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
}
ORVEX_IMPLEMENT_TRANSFERS(PlayerSettings)

// ---------------------------------------------------------------------------
// Defaults, consistency, awakening

void PlayerSettings::Reset()
{
    Super::Reset();
    // Names and identifiers of the product are what construction or loading
    // gave them; everything else returns to its default.
    AndroidProfiler = false;
    AndroidFilterTouchesWhenObscured = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = TextureReference();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = TextureReference();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    mobileMTRenderingBaked = false;
    ResizeStackTraceTypes();
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    for (bool& allowed : allowedAutorotate)
        allowed = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    androidBlitType = 0;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    macRetinaSupport = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    forceIOSSpeakersWhenRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    m_ReservedSwitch = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = true;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    // A default of 0 would not last here, because Transfer replaces mode 0 with 1.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    metalFramebufferOnly = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneNovaLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    xboxOneDisableEsram = false;
    xboxOnePresentImmediateThreshold = 0;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    // Assigning a fresh record takes the defaults from the type itself, as for vrSettings below,
    // so a field added there needs no line here. The splash screen settings work the other way:
    // their Reset lists the fields one by one, and a new field has to be added to it.
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    // The swap also gives back the memory of the old list, as does the one for the colour gamuts,
    // which leaves a single entry of 0.
    std::vector<ObjectReference>().swap(preloadedAssets);
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings = VRSettings();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    std::vector<int32_t>(1, 0).swap(m_ColorGamuts);
    targetPixelDensity = 0;
    resolutionScalingMode = 0;
    androidSupportedAspectRatio = 1;
    androidMaxAspectRatio = 2.1f;
    cloudEnabled = false;
    enableNativePlatformBackendsForNewInputSystem = false;
    disableOldInputManagerSupport = false;
}

// Levels at the front keep their place: a stored list of {2, 0} becomes {2, 0, 1, 1, 1, 1}, and a
// list of eight loses its last two.
void PlayerSettings::ResizeStackTraceTypes()
{
    // Entries beyond six are dropped; missing ones get "script only".
    m_StackTraceTypes.resize(kStackTraceCategories, 1);
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // The colour space is kept within 0 to 1, so a stored -3 becomes 0 and a stored 5 becomes 1.
    // QueryActiveColorSpace relies on this range to keep -1 free for its own use.
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (m_StackTraceTypes.size() != kStackTraceCategories)
        ResizeStackTraceTypes();
    // Just the upper end is limited: 250 becomes 100, while 100 and below stay as stored.
    if (xboxOnePresentImmediateThreshold > 100)
        xboxOnePresentImmediateThreshold = 100;
}

// The cursor is installed only for the two load modes tested below, but the stack trace levels are
// applied in every mode, so an awakening of another kind still refreshes them.
void PlayerSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Before graphics exist the class graphics initialiser installs the cursor instead.
    if ((mode == kAwakeLoadedFromFile || mode == kAwakeLoadedInBatch) && IsGfxDeviceCreated())
        InstallDefaultCursor();
    // Exactly six levels are applied, whatever the stored list held.
    if (m_StackTraceTypes.size() != kStackTraceCategories)
        ResizeStackTraceTypes();
    // The loop indexes the list without checking its size; the resize just before it guarantees
    // one entry for each category.
    for (int category = 0; category < kStackTraceCategories; ++category)
        SetStackTraceLogType(category,
                             static_cast<StackTraceLogType>(m_StackTraceTypes[static_cast<size_t>(category)]));
}

void PlayerSettings::InstallDefaultCursor() const
{
    // Id 0 means that no cursor is assigned and skips the object lookup. With no id, or an id that
    // yields no object, SetCursor is not called and the current cursor stays as it is.
    Object* texture = defaultCursor.id ? InstanceIDToObject(defaultCursor.id) : nullptr;
    if (texture)
        SetCursor(texture, cursorHotspot);
}

void PlayerSettings::InitializeClass()
{
    // The flag outlives the call, so the renames are registered once even if the class is
    // initialised again.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    // The old stored name comes second and the current one third. Data that still holds
    // "defaultWebScreenWidth" then fills the field that Transfer names "defaultScreenWidthWeb".
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterFieldRename("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive");
    RegisterFieldRename("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    RegisterFieldRename("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
}

// Covers settings that awoke while no graphics device existed: AwakeAfterLoad skipped the cursor
// then, and it is installed from here. If the settings object does not exist yet, nothing happens,
// and its own awakening does the work once the device is there.
void PlayerSettings::InitializeClassGraphics()
{
    if (const PlayerSettings* settings = GetPlayerSettingsIfExists())
        settings->InstallDefaultCursor();
}

// ---------------------------------------------------------------------------
// Readers

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    // The array has four entries, so an orientation of 4 or -1 is logged and answered with false
    // instead of reading outside it.
    if (orientation < 0 || orientation > 3)
    {
        ErrorString("orientation out of range");
        return false;
    }
    return allowedAutorotate[orientation];
}

float PlayerSettings::GetSplashScreenOverlayOpacity() const
{
    // Just the lower end is limited, and on the returned copy: a stored -0.5 reads as 0, a stored
    // 1.5 is returned unchanged, and the member keeps its value.
    float opacity = m_SplashScreen.m_SplashScreenOverlayOpacity;
    return opacity < 0.0f ? 0.0f : opacity;
}

int PlayerSettings::GetAudioSessionCategory() const
{
    // Recording takes precedence over muting: with both switches on the result is 4. Without
    // recording it is 2 when other audio is muted and 1 when it is not.
    if (prepareIOSForRecording)
        return 4;
    return muteOtherAudioSources ? 2 : 1;
}

void PlayerSettings::ApplyForceGraphicsJobsOption(const char* value)
{
    // A null value leaves the loaded settings untouched.
    if (value == nullptr)
        return;
    // Turning the jobs off leaves graphicsJobMode as it was.
    if (strcmp(value, "off") == 0)
    {
        graphicsJobs = false;
        return;
    }
    // A value other than "off" turns the jobs on, and the mode changes just for the two words
    // tested below: "native" gives mode 0, "legacy" gives mode 1, and "on" keeps the stored mode.
    // The comparison is case-sensitive, so "Legacy" also keeps the stored mode.
    graphicsJobs = true;
    if (strcmp(value, "native") == 0)
        graphicsJobMode = 0;
    else if (strcmp(value, "legacy") == 0)
        graphicsJobMode = 1;
}

// The result may be null, which InitializeClassGraphics and QueryActiveColorSpace test for before
// using it.
PlayerSettings* GetPlayerSettingsIfExists()
{
    return dynamic_object_cast<PlayerSettings>(GetGameManagerByIndex(kManagerPlayerSettings));
}

// Requires the settings manager to exist, since the pointer is dereferenced without a test. Code
// that can run before the managers are set up uses GetPlayerSettingsIfExists instead.
PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsIfExists();
}

int32_t QueryActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    // The -1 tells the caller that there are no settings yet, as opposed to a real colour space of
    // 0 or 1.
    return settings ? settings->GetActiveColorSpace() : -1;
}
