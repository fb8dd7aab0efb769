#pragma once
// Paths of the checkout and its build folder, as the suites, benchmarks and
// fuzz targets find them at run time. The build hands each one over as a
// path relative to the folder of the program that uses it (see
// orvex_path_definitions in cmake/Orvex.cmake), so that a compiled file is
// the same in every checkout and the compiler cache serves it to a clone in
// another folder; the program joins it to its own folder when it runs, from
// whatever working folder it was started in.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace orvex::testsupport
{
// The absolute path of `relative` (relative to the running program's
// folder). The text lives as long as the program, so it can be kept as a
// C string.
inline const char* BuildTreePath(const char* relative)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> resolved;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = resolved.find(relative);
    if (found == resolved.end())
    {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
        {
            std::fprintf(stderr, "cannot find the running program's folder through /proc/self/exe: %s\n",
                         error.message().c_str());
            std::abort();
        }
        const std::string path = (program.parent_path() / relative).lexically_normal().string();
        // A folder keeps no trailing separator, as the paths joined to it add their own.
        const std::string trimmed = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        found = resolved.emplace(relative, trimmed).first;
    }
    return found->second.c_str();
}
} // namespace orvex::testsupport
