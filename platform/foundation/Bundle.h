#pragma once
// Application and framework bundles. The main bundle is the host's bundle
// folder with its Info.plist; other bundles are folders, or frameworks that
// exist only when the framework registry says they are present. A framework
// bundle's classes answer by name only after load().
#include "platform/foundation/PlistValue.h"
#include "platform/frameworks/FrameworkRegistry.h"

#include <memory>
#include <string>

namespace plat::ns
{
class Bundle
{
public:
    // The application bundle (HostConfig's bundle folder), read once.
    static std::shared_ptr<Bundle> Main();
    // Forgets the main bundle so the next Main() reads the configuration again.
    static void ResetMain();
    // A bundle at `path`: a known framework path when that framework is
    // present, or an existing folder. Null otherwise.
    static std::shared_ptr<Bundle> WithPath(const std::string& path);

    const std::string& bundlePath() const { return m_Path; }
    // Info.plist as a dictionary; empty when missing or malformed (logged).
    const PlistValue& infoDictionary() const { return m_Info; }
    const PlistValue* objectForInfoDictionaryKey(const std::string& key) const { return m_Info.find(key); }
    std::string bundleIdentifier() const;

    // "<bundle>/<name>.<type>" (or "<bundle>/<name>" for an empty type) when
    // that file exists; empty otherwise. Names that climb out of the bundle
    // ("..") are refused.
    std::string pathForResource(const std::string& name, const std::string& type) const;

    bool load();
    void unload();
    bool isLoaded() const { return m_Loaded; }
    // True when the loaded framework provides `className`.
    bool hasClassNamed(const std::string& className) const;
    // "classNamed:": the class object of `className` when this loaded
    // framework bundle provides it; null otherwise.
    const frameworks::ClassObject* classNamed(const std::string& className) const;

private:
    Bundle(std::string path, std::string framework);
    std::string m_Path;
    std::string m_Framework; // empty for folder bundles
    PlistValue m_Info;
    bool m_Loaded = false;
};
} // namespace plat::ns
