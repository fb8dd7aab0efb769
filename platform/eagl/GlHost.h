#pragma once
// What a GL context needs from the machine: make contexts (sharing objects
// with another), make one current on the calling thread, and look functions
// up. The headless implementation is EGL's surfaceless platform; a windowed
// host supplies its own.
#include <memory>

namespace plat::eagl
{
class GlHost
{
public:
    virtual ~GlHost() = default;
    // An OpenGL ES context of major version `api` (2 or 3), sharing objects
    // with `shareWith` when given. Null on failure.
    virtual void* createContext(int api, void* shareWith) = 0;
    virtual void destroyContext(void* context) = 0;
    // Null makes no context current.
    virtual bool makeCurrent(void* context) = 0;
    virtual void* getProcAddress(const char* name) = 0;
};

// The host contexts are made on (the EGL surfaceless host unless replaced).
GlHost& CurrentGlHost();
void SetGlHost(std::shared_ptr<GlHost> host);
} // namespace plat::eagl
