#pragma once
// For targets that write their own seed corpus: the build runs such a target
// once with ORVEX_FUZZ_WRITE_SEEDS naming the corpus folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The corpus folder, made with its parents, when the run is to write seeds;
// null otherwise.
inline const char* SeedFolderIfAsked()
{
    const char* dir = getenv("ORVEX_FUZZ_WRITE_SEEDS");
    if (dir == nullptr)
        return nullptr;
    std::string path(dir);
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(dir, 0755);
    return dir;
}

inline void WriteSeed(const std::string& dir, int n, const std::string& bytes)
{
    std::string path = dir + "/seed-" + std::to_string(n);
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
