#pragma once
// Which frameworks that the program loads at run time exist on this "device".
// The set comes from the host configuration and can be switched by tests; a
// framework outside the set has no bundle, so loading it fails exactly as on
// a device that lacks it. A framework's classes answer by name only after
// its bundle was loaded.
#include <string>
#include <vector>

namespace plat::frameworks
{
// The frameworks the registry knows about, with the classes each provides.
const std::vector<std::string>& KnownFrameworks();

// Resets the present set (names outside KnownFrameworks are ignored) and
// unloads everything.
void SetPresent(const std::vector<std::string>& names);
// Applies a list such as "GameKit,GameController" (replace) or "+Metal,-GameKit"
// (edit the current set); false when an entry names an unknown framework
// (the set is then unchanged).
bool ApplyList(const std::string& list);
bool IsPresent(const std::string& name);
std::vector<std::string> Present();

// The system path of a framework bundle ("/System/Library/Frameworks/<n>.framework").
std::string BundlePath(const std::string& name);
// The framework a bundle path names, when it is a known one; empty otherwise.
std::string FrameworkForPath(const std::string& path);

// Loads a present framework; false when absent.
bool Load(const std::string& name);
void Unload(const std::string& name);
bool IsLoaded(const std::string& name);
// True when `className` belongs to a loaded framework.
bool ClassAvailable(const std::string& className);
// A framework's class as the object runtime hands it out: one object per
// name for the life of the process.
struct ClassObject
{
    std::string name;
    std::string framework;
};
// The class object of `className` while its framework is loaded; null otherwise.
const ClassObject* ClassNamed(const std::string& className);
} // namespace plat::frameworks
