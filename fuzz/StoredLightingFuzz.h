#pragma once
// What the fuzz targets of the stored lighting objects share: the modules
// started as the player starts them, and the body that reads the bytes
// through the binary read and through the converting read of the object's
// own type tree, checks the result and writes it again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/log/Console.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/SerializeTestUtil.h"

namespace storedlighting
{
inline void Quiet(void*, const char*, size_t) {}

// Starts the modules; `writeSeeds` runs before the console goes quiet.
inline void Start(void (*writeSeeds)())
{
    InitFastPropertyNames();
    RegisterTexturesModule();
    RegisterAllNativeClasses();
    RegisterCameraModule();
    RegisterGIModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    writeSeeds();
    SetConsolePrintHook(&Quiet);
}

// `fresh()` gives a reset object; `afterRead(object)` checks what was read
// (and works out what the object derives from it).
template <class Fresh, class AfterRead>
int ReadTwoWays(const uint8_t* data, size_t size, Fresh fresh, AfterRead afterRead)
{
    if (size > (1u << 16))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    {
        auto object = fresh();
        ReadObject(*object, bytes);
        afterRead(*object);
        const std::vector<uint8_t> again = WriteObject(*object);
        auto copy = fresh();
        ReadObject(*copy, again);
    }
    {
        auto shape = fresh();
        const TypeTree tree = BuildTree(*shape);
        auto object = fresh();
        ConvertRead(*object, tree, bytes);
        object->CheckConsistency();
    }
    return 0;
}
} // namespace storedlighting
