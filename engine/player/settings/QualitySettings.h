#pragma once
// QualitySettings (manager-table entry 11): the named graphics quality levels
// and the current one. When loaded it takes the current level from the player
// preference "OrvexGraphicsQuality", clamps it to the list and applies the
// level's texture and level-of-detail values; every other consumer reads the
// current level's fields itself.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3f.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"

// One quality level. A constructed level has the values of "Very Low".
struct QualitySetting
{
    core::string name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Brings every value into the range its consumers accept.
    void Clamp();
};

// What applying a level hands to the texture and level-of-detail systems.
// The engine's own systems receive it unless other receivers are installed
// in their place; an absent receiver is skipped.
struct QualityLevelReceivers
{
    void (*setAnisotropicFilteringMode)(int32_t mode) = nullptr;
    void (*setTextureQuality)(int32_t quality) = nullptr;
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int32_t level) = nullptr;
};
void SetQualityLevelReceivers(const QualityLevelReceivers& receivers);
const QualityLevelReceivers& GetQualityLevelReceivers();
// The receivers in force at start: the texture system and the level-of-detail manager.
QualityLevelReceivers GetEngineQualityLevelReceivers();

// Reads an integer player preference (key, default); the preference store
// installs it. Without one every preference reads as its default.
typedef int32_t (*IntPreferenceReader)(const char* key, int32_t defaultValue);
void SetQualityPreferenceReader(IntPreferenceReader reader);

class QualitySettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static constexpr int kStoredVersion = 5;
    static constexpr const char* kPreferenceKey = "OrvexGraphicsQuality";

    // Six default levels, "Ultra" (5) current.
    void Reset() override;
    // The six default levels "Very Low" to "Ultra".
    static std::vector<QualitySetting> MakeDefaultLevels();
    // An empty list becomes one "High" level; every level is clamped; the
    // current index is brought into the list.
    void CheckConsistency() override;
    // Takes the current level from the preference, clamps it and applies it.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Hands the current level's texture and level-of-detail values on.
    void ApplyCurrentLevel();

    // The current level; a default level when the list is empty.
    const QualitySetting& GetCurrent() const;
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Negative values are stored as 0.
    void SetShadowDistance(float distance);

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;

private:
    void ClampCurrentIndex();
    void ReadOldLayouts(ConvertingReadTransfer& transfer);
};

QualitySettings* GetQualitySettingsIfLoaded();
QualitySettings& GetQualitySettings();
// Whether the settings are loaded.
bool QualitySettingsExists();
