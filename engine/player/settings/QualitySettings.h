#pragma once
// QualitySettings (manager-table entry 11): the named quality levels and the
// current one. This build carries each level's name and its asynchronous
// upload values (read by the frame loop); the rest of the level record joins
// with the full settings.
#include <cstdint>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/serialize/TransferMacros.h"

struct QualitySetting
{
    core::string name;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class QualitySettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Six default levels, "Ultra" (5) current.
    void Reset() override;
    void MakeDefaultLevels();
    // Brings the current index into the list.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Applies the current level to the systems that take it at load time.
    void ApplyCurrentLevel();

    // The current level; a default level when the list is empty.
    const QualitySetting& GetCurrent() const;
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

QualitySettings* GetQualitySettingsIfLoaded();
