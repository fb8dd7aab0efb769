/*
 * Puts a wrapper in front of one OpenGL ES query, so that the major and minor version numbers come
 * from stored values. The wrapper is handed out when the function is looked up by name, and that
 * lookup also records the driver's own function for the queries passed on.
 */
#include "platform/host/PretendedGlVersion.h"

#include "platform/eagl/GlHost.h"
#include "platform/eagl/GlLoader.h"

#include <GLES3/gl3.h>

#include <atomic>
#include <cstring>

namespace plat::host
{
namespace
{
using GetIntegervFunction = void(GL_APIENTRY*)(GLenum, GLint*);

std::atomic<GetIntegervFunction> g_RealGetIntegerv{nullptr};
std::atomic<int> g_Major{0};
std::atomic<int> g_Minor{0};

void GL_APIENTRY PretendedGetIntegerv(GLenum name, GLint* value)
{
    if (value != nullptr && name == GL_MAJOR_VERSION)
        *value = g_Major.load();
    else if (value != nullptr && name == GL_MINOR_VERSION)
        *value = g_Minor.load();
    else if (GetIntegervFunction real = g_RealGetIntegerv.load())
        real(name, value);
}
} // namespace

void PretendGlVersion(int major, int minor)
{
    if (major < 0)
    {
        eagl::SetProcResolver(nullptr);
        return;
    }
    // The numbers are stored before the resolver is installed, so a wrapper obtained through it
    // finds them already set.
    g_Major = major;
    g_Minor = minor;
    eagl::SetProcResolver(
        [](const char* name) -> void*
        {
            void* real = eagl::CurrentGlHost().getProcAddress(name);
            if (std::strcmp(name, "glGetIntegerv") != 0)
                return real;
            g_RealGetIntegerv = reinterpret_cast<GetIntegervFunction>(real);
            return reinterpret_cast<void*>(&PretendedGetIntegerv);
        });
}
} // namespace plat::host
