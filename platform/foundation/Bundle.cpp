/*
 * Makes bundle objects from folders on disk or from entries of the framework registry, and answers
 * questions about their Info.plist, files and classes. An empty m_Framework marks a folder bundle
 * and decides the path taken: folder bundles read Info.plist, while framework bundles go to the
 * registry to load and to find classes. The main bundle is shared behind a mutex, made on first
 * request and dropped by ResetMain(). Class look-ups give null or false until load() has
 * succeeded.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"

#include "platform/core/HostConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/frameworks/FrameworkRegistry.h"

#include <mutex>
#include <sys/stat.h>

namespace plat::ns
{
namespace
{
std::mutex g_Mutex;
std::shared_ptr<Bundle> g_Main;

bool IsDirectory(const std::string& p)
{
    struct stat st
    {
    };
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& p)
{
    struct stat st
    {
    };
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

Bundle::Bundle(std::string path, std::string framework) : m_Path(std::move(path)), m_Framework(std::move(framework))
{
    // Set before the early returns, so a framework bundle, or a folder without a usable
    // Info.plist, still holds a dictionary to search.
    m_Info = PlistValue::MakeDictionary();
    if (!m_Framework.empty())
        return;
    std::string infoPath = m_Path + "/Info.plist";
    if (!IsFile(infoPath))
    {
        // The application starts with an empty dictionary, but not silently.
        LogLine(FileManager::FileExists(infoPath) ? infoPath + " is not a regular file"
                                                  : "Info.plist was not found at " + infoPath);
        return;
    }
    // Parsed into a local, so a failed read or a top-level value of another kind leaves m_Info the
    // empty dictionary.
    PlistValue info;
    std::string error;
    if (!ReadPropertyListFile(infoPath, &info, &error))
        LogLine("Info.plist could not be read: " + error);
    else if (info.kind() != PlistValue::Kind::Dictionary)
        LogLine(infoPath + " is not a dictionary");
    else
        m_Info = std::move(info);
}

std::shared_ptr<Bundle> Bundle::Main()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Built while the lock is held, so two threads asking first get the same bundle.
    if (!g_Main)
        g_Main = std::shared_ptr<Bundle>(new Bundle(HostConfig::Current().bundle, ""));
    return g_Main;
}

void Bundle::ResetMain()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Drops only this reference; callers that kept the pointer from Main() go on using the old
    // bundle.
    g_Main.reset();
}

std::shared_ptr<Bundle> Bundle::WithPath(const std::string& path)
{
    std::string framework = frameworks::FrameworkForPath(path);
    // The registry is asked before the disk: a path it recognises never falls through to the
    // folder check, so an absent framework gives null even if such a folder exists.
    if (!framework.empty())
    {
        if (!frameworks::IsPresent(framework))
            return nullptr;
        return std::shared_ptr<Bundle>(new Bundle(frameworks::BundlePath(framework), framework));
    }
    if (path.empty() || !IsDirectory(path))
        return nullptr;
    return std::shared_ptr<Bundle>(new Bundle(path, ""));
}

std::string Bundle::bundleIdentifier() const
{
    const PlistValue* id = m_Info.find("CFBundleIdentifier");
    return id ? id->asString() : std::string();
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    // A slash is allowed in the name but not in the type: "img/a" with "png" gives
    // "<bundle>/img/a.png". Two dots in a row are refused anywhere, so "a..b" finds nothing
    // either.
    if (name.empty() || name.find("..") != std::string::npos || type.find('/') != std::string::npos ||
        type.find("..") != std::string::npos)
        return {};
    std::string p = m_Path + "/" + name + (type.empty() ? "" : "." + type);
    return IsFile(p) ? p : std::string();
}

bool Bundle::load()
{
    if (m_Framework.empty())
        m_Loaded = true;
    else
        m_Loaded = frameworks::Load(m_Framework);
    return m_Loaded;
}

void Bundle::unload()
{
    if (!m_Framework.empty() && m_Loaded)
        frameworks::Unload(m_Framework);
    m_Loaded = false;
}

const frameworks::ClassObject* Bundle::classNamed(const std::string& className) const
{
    if (!m_Loaded || m_Framework.empty())
        return nullptr;
    const frameworks::ClassObject* c = frameworks::ClassNamed(className);
    // The look-up takes only a class name, so the owning framework is compared here.
    return c && c->framework == m_Framework ? c : nullptr;
}

bool Bundle::hasClassNamed(const std::string& className) const
{
    return m_Loaded && !m_Framework.empty() && frameworks::ClassAvailable(className);
}
} // namespace plat::ns
