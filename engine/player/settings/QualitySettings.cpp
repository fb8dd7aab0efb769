#include "engine/player/settings/QualitySettings.h"

#include "engine/serialize/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(QualitySettings, "QualitySettings", "", kClassID_QualitySettings, false, true)

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kAlignAfter);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Align();
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
ORVEX_IMPLEMENT_TRANSFERS(QualitySettings)

void QualitySettings::Reset()
{
    Super::Reset();
    MakeDefaultLevels();
    m_CurrentQuality = 5;
}

void QualitySettings::MakeDefaultLevels()
{
    static const char* const kNames[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    m_QualitySettings.clear();
    for (const char* name : kNames)
    {
        QualitySetting level;
        level.name = name;
        m_QualitySettings.push_back(level);
    }
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    const int32_t count = static_cast<int32_t>(m_QualitySettings.size());
    if (m_CurrentQuality >= count)
        m_CurrentQuality = count - 1;
    if (m_CurrentQuality < 0)
        m_CurrentQuality = 0;
}

void QualitySettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    CheckConsistency();
    ApplyCurrentLevel();
}

void QualitySettings::ApplyCurrentLevel()
{
    // Texture quality, anisotropy and level-of-detail values are applied by
    // the full settings once those systems exist; the upload values are read
    // by the frame loop every frame.
    CheckConsistency();
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting kDefault;
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return kDefault;
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

QualitySettings* GetQualitySettingsIfLoaded()
{
    return static_cast<QualitySettings*>(GetGameManagerByIndex(kManagerQualitySettings));
}
