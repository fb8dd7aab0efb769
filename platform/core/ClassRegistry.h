#pragma once
// Classes looked up by name, as the shell does for its application delegate,
// for classes named in settings and for classes of frameworks loaded at run
// time. A record holds the class's base, a factory, the selectors it answers
// and method slots that may be replaced at run time. Only what callers look
// up by name is registered here; everything else is plain C++.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace plat::objc
{
struct ClassInfo
{
    std::string name;
    std::string base; // empty for a root class
    std::function<std::shared_ptr<void>()> factory;
    std::set<std::string> selectors;
};

// Adds a class; false when the name is taken (the first one stays).
bool RegisterClass(ClassInfo info);
void UnregisterClass(const std::string& name);
std::optional<ClassInfo> LookUpClass(const std::string& name);

// True when `name` is `base` or derives from it through registered bases.
bool IsSubclassOf(const std::string& name, const std::string& base);
// True when the class or one of its bases answers `selector`.
bool RespondsTo(const std::string& name, const std::string& selector);
// Calls the factory; null for an unknown class or one without factory.
std::shared_ptr<void> CreateInstance(const std::string& name);

// Replaces the method behind `selector` on `name`. The slot must exist: the
// class (or a base) answers the selector; an unknown class or selector is an
// assertion failure, as replacing a method that isn't there is a programming
// error in the caller.
void SetMethod(const std::string& name, const std::string& selector, std::any impl);
// The replaced method, looked up through the bases; null when none was set or
// the type differs.
std::any GetMethod(const std::string& name, const std::string& selector);
template <typename F> std::optional<F> GetMethodAs(const std::string& name, const std::string& selector)
{
    std::any a = GetMethod(name, selector);
    if (const F* f = std::any_cast<F>(&a))
        return *f;
    return std::nullopt;
}
} // namespace plat::objc
