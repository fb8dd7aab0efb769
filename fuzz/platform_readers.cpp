// Readers of outside input in the platform stand-ins: property lists (bundle
// and preference files) and input scripts. The first byte picks the reader.
// fuzz-libs: plat_foundation plat_host
// fuzz-covers: platform/foundation platform/host
#include "platform/foundation/PropertyList.h"
#include "platform/host/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    if (data[0] & 1)
    {
        plat::ns::PlistValue v;
        if (plat::ns::ReadPropertyList(text, &v, &error))
        {
            // What was read must write and read back to the same value.
            plat::ns::PlistValue again;
            if (!plat::ns::ReadPropertyList(plat::ns::WritePropertyList(v), &again, &error) || !(again == v))
                __builtin_trap();
        }
    }
    else
    {
        plat::host::InputScript script;
        script.parse(text, &error);
    }
    return 0;
}
