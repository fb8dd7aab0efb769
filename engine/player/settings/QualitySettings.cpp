/*
 * Holds the list of quality levels, reads it from current and older stored layouts, and pushes the
 * current level's texture and level-of-detail values to a set of replaceable function pointers.
 * After a load, AwakeAfterLoad repairs the data, lets a player preference override the stored
 * index, clamps that index again and then applies the level. The receivers and the preference
 * reader are file-wide state shared by the whole process, so they are installed separately from
 * the settings object. The default level table also serves the old-layout conversion and the
 * repair of an empty list.
 */
#include "engine/player/settings/QualitySettings.h"

#include <algorithm>

#include "engine/camera/lod/LODGroupManager.h"
#include "engine/textures/Texture.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(QualitySettings, "QualitySettings", "", kClassID_QualitySettings, false, true)

namespace
{
// The engine's own texture and level-of-detail systems. The level-of-detail
// manager exists only while the camera module runs.
QualityLevelReceivers MakeEngineReceivers()
{
    QualityLevelReceivers r;
    r.setAnisotropicFilteringMode = [](int32_t mode) { Texture::SetAnisotropicFilteringMode(mode); };
    // The receiver type takes one argument, so the lambda supplies the second one, which is always
    // true here.
    r.setTextureQuality = [](int32_t quality) { Texture::SetTextureQuality(quality, true); };
    r.setLODBias = [](float bias)
    {
        // The manager is looked up on every call rather than kept, because it can come and go.
        // While there is none the value is dropped, and the level must be applied again once a
        // manager exists.
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->lodBias = bias;
    };
    r.setMaximumLODLevel = [](int32_t level)
    {
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->maximumLODLevel = level;
    };
    return r;
}

QualityLevelReceivers s_Receivers = MakeEngineReceivers();
IntPreferenceReader s_PreferenceReader = nullptr;

template <typename T> T ClampValue(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// Only stores the pointers. A level that was already applied is not sent to the new receivers
// until ApplyCurrentLevel runs again.
void SetQualityLevelReceivers(const QualityLevelReceivers& receivers)
{
    s_Receivers = receivers;
}

// Refers to the live set, so a later SetQualityLevelReceivers changes what the caller sees. Copy
// it to put the same receivers back afterwards.
const QualityLevelReceivers& GetQualityLevelReceivers()
{
    return s_Receivers;
}

// Builds a fresh set, so the engine's receivers can be restored even after s_Receivers was
// replaced.
QualityLevelReceivers GetEngineQualityLevelReceivers()
{
    return MakeEngineReceivers();
}

// The reader is consulted only in AwakeAfterLoad, so it has to be installed before the settings
// load to affect the starting level. Null turns the override off and the stored index stands.
void SetQualityPreferenceReader(IntPreferenceReader reader)
{
    s_PreferenceReader = reader;
}

// ---------------------------------------------------------------------------
// One level

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kHideInEditorMask);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Levels of version 1 had an on/off vertical sync switch.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // The switch maps onto the count: on becomes 1, off becomes 0.
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
}

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = ClampValue(shadows, 0, 2);
    shadowResolution = ClampValue(shadowResolution, 0, 3);
    shadowProjection = ClampValue(shadowProjection, 0, 1);
    // Only 1, 2 and 4 cascades may remain. The range check lets 3 through, so the next step lowers
    // it to 2; 7 becomes 4 and 0 becomes 1.
    shadowCascades = ClampValue(shadowCascades, 1, 4);
    if (shadowCascades == 3)
        shadowCascades = 2;
    // Rounds down to a sample count of 0, 2, 4 or 8. For example 1 gives 0, 6 gives 4 and 16 gives
    // 8.
    if (antiAliasing < 2)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    shadowDistance = std::max(shadowDistance, 0.0f);
    shadowNearPlaneOffset = std::max(shadowNearPlaneOffset, 0.0f);
    // Leaves 1, 2 or 4 weights, with 3 lowered to 2 as for the cascades.
    blendWeights = ClampValue(blendWeights, 1, 4);
    if (blendWeights == 3)
        blendWeights = 2;
    textureQuality = ClampValue(textureQuality, 0, 10);
    anisotropicTextures = ClampValue(anisotropicTextures, 0, 2);
    vSyncCount = ClampValue(vSyncCount, 0, 2);
    // The negated test also catches NaN, which fails every comparison and would pass a plain "less
    // than" check.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = ClampValue(maximumLODLevel, 0, 7);
}

// ---------------------------------------------------------------------------
// The manager's record

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Align();
    // ReadOldLayouts takes the converting reader's concrete type, so the call must be compiled out
    // for every other transfer.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        ReadOldLayouts(transfer);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
ORVEX_IMPLEMENT_TRANSFERS(QualitySettings)

void QualitySettings::ReadOldLayouts(ConvertingReadTransfer& transfer)
{
    // The version tests are cumulative: version 2 data passes through all the steps here, version
    // 4 data only through this first block.
    if (transfer.IsStoredVersionAtMost(4))
    {
        // Older data kept one default per kind of player; the phone's wins.
        int32_t standalone = 3, mobile = 2, editor = 0;
        // The standalone and editor values are read but then discarded.
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        m_CurrentQuality = mobile;
        // Exactly six levels are taken for the standard set and renamed by position. A list of any
        // other length keeps its own names.
        if (m_QualitySettings.size() == 6)
        {
            std::vector<QualitySetting> defaults = MakeDefaultLevels();
            for (size_t i = 0; i < 6; ++i)
                m_QualitySettings[i].name = defaults[i].name;
        }
    }
    if (transfer.IsStoredVersionAtMost(3))
    {
        // Before the list, six fixed levels were stored by name.
        static const char* const kOldNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        // Each old level is read over the default at the same position, so "Fastest" lands on
        // "Very Low" and "Fantastic" on "Ultra".
        std::vector<QualitySetting> levels = MakeDefaultLevels();
        for (size_t i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], kOldNames[i]);
        if (transfer.IsStoredVersionAtMost(2))
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        // Replaces the whole list, including whatever the first block renamed.
        m_QualitySettings.swap(levels);
    }
}

// Fields without a column, such as shadowProjection and the cascade splits, keep the initial
// values of QualitySetting. The order and the count of six matter elsewhere: CheckConsistency
// picks index 3, and ReadOldLayouts pairs old levels by position.
std::vector<QualitySetting> QualitySettings::MakeDefaultLevels()
{
    struct Column
    {
        const char* name;
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t shadowmask, blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool soft; // soft particles
        bool rich; // soft vegetation, reflection probes, billboards facing the camera
        float lodBias;
        int32_t raycastBudget;
    };
    // Rows are initialised by position, so a new member in Column needs a value at the same place
    // in every row.
    static const Column kColumns[6] = {
        {"Very Low", 0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    std::vector<QualitySetting> levels(6);
    for (size_t i = 0; i < 6; ++i)
    {
        const Column& c = kColumns[i];
        QualitySetting& level = levels[i];
        level.name = c.name;
        level.pixelLightCount = c.pixelLights;
        level.shadows = c.shadows;
        level.shadowResolution = c.shadowResolution;
        level.shadowCascades = c.cascades;
        level.shadowDistance = c.shadowDistance;
        level.shadowmaskMode = c.shadowmask;
        level.blendWeights = c.blendWeights;
        level.textureQuality = c.textureQuality;
        level.anisotropicTextures = c.anisotropic;
        level.antiAliasing = c.antiAliasing;
        level.vSyncCount = c.vSync;
        level.softParticles = c.soft;
        level.softVegetation = c.rich;
        level.realtimeReflectionProbes = c.rich;
        level.billboardsFaceCameraPosition = c.rich;
        level.lodBias = c.lodBias;
        level.particleRaycastBudget = c.raycastBudget;
    }
    return levels;
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = MakeDefaultLevels();
    m_CurrentQuality = 5;
}

// The upper bound goes first so that an empty list ends at 0: count - 1 is -1, which the second
// test raises. With six levels, 9 becomes 5 and -2 becomes 0.
void QualitySettings::ClampCurrentIndex()
{
    const int32_t count = static_cast<int32_t>(m_QualitySettings.size());
    if (m_CurrentQuality >= count)
        m_CurrentQuality = count - 1;
    if (m_CurrentQuality < 0)
        m_CurrentQuality = 0;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Must come before the index is clamped, so that the index has a real level to point at.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultLevels()[3]);
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    ClampCurrentIndex();
}

void QualitySettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The loader checks consistency after awakening; the level applied here
    // must already be a sound one.
    CheckConsistency();
    // The stored index is passed as the default, so it survives when the preference has no value.
    if (s_PreferenceReader)
        m_CurrentQuality = s_PreferenceReader(kPreferenceKey, m_CurrentQuality);
    // The preference comes from outside the checked data and may not fit this list, so the index
    // is clamped a second time before use.
    ClampCurrentIndex();
    ApplyCurrentLevel();
}

void QualitySettings::ApplyCurrentLevel()
{
    const QualitySetting& level = GetCurrent();
    if (s_Receivers.setAnisotropicFilteringMode)
        s_Receivers.setAnisotropicFilteringMode(level.anisotropicTextures);
    if (s_Receivers.setTextureQuality)
        s_Receivers.setTextureQuality(level.textureQuality);
    if (s_Receivers.setLODBias)
        s_Receivers.setLODBias(level.lodBias);
    // The player always runs in play mode: the stripped floor applies.
    const int32_t maximum = std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel);
    // The larger limit wins: a level limit of 0 with a stripped level of 2 sends 2. The stored
    // level itself is not changed.
    if (s_Receivers.setMaximumLODLevel)
        s_Receivers.setMaximumLODLevel(maximum);
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    // Static so that the returned reference stays valid. A reference to a real level, by contrast,
    // lasts only until the list is resized or replaced.
    static const QualitySetting kDefault;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return kDefault;
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

// Changes the current level in the list itself, so the value stays with that level if another
// becomes current. No receiver is called; readers see it through GetShadowDistance. With no valid
// current level the value is dropped.
void QualitySettings::SetShadowDistance(float distance)
{
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    m_QualitySettings[static_cast<size_t>(m_CurrentQuality)].shadowDistance = std::max(distance, 0.0f);
}

QualitySettings* GetQualitySettingsIfLoaded()
{
    // The cast is unchecked and relies on this table entry holding a QualitySettings or null.
    return static_cast<QualitySettings*>(GetGameManagerByIndex(kManagerQualitySettings));
}

// Dereferences without a check, so call it only once the settings are loaded; otherwise test
// QualitySettingsExists first.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsIfLoaded();
}

bool QualitySettingsExists()
{
    return GetQualitySettingsIfLoaded() != nullptr;
}
