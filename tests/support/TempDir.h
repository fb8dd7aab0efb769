#pragma once
// A fresh folder per test, removed afterwards, plus a file writer.
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>

struct TempDir
{
    TempDir()
    {
        char tmpl[] = "/tmp/orvex-plat-XXXXXX";
        const char* d = mkdtemp(tmpl);
        path = d ? d : "/tmp";
    }
    ~TempDir()
    {
        nftw(
            path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    void write(const std::string& rel, const std::string& text) const
    {
        FILE* f = std::fopen((path + "/" + rel).c_str(), "wb");
        if (!f)
            return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::string read(const std::string& rel) const
    {
        std::string out;
        FILE* f = std::fopen((path + "/" + rel).c_str(), "rb");
        if (!f)
            return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }
    std::string path;
};
