#pragma once
// Script handles on the system's notifications. Each owns one native
// notification object, released by Destroy or, at the latest, when the
// collector finalises the handle.
#include <cstdint>

#include "zaltro/object.h"

namespace OrvexEngine::iOS
{
class LocalNotification : public System::Object
{
    ZALTRO_DECLARE(LocalNotification)
public:
    intptr_t m_Ptr;

    void Destroy();
    void Finalize() override;
};

class RemoteNotification : public System::Object
{
    ZALTRO_DECLARE(RemoteNotification)
public:
    intptr_t m_Ptr;

    void Destroy();
    void Finalize() override;
};
} // namespace OrvexEngine::iOS
