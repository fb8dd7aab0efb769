// videogen: writes a test clip.
//   videogen OUT.mp4 [--size=WxH] [--fps=N] [--frames=N] [--tone] [--prefix=BYTES] [--suffix=BYTES]
#include "tools/videogen/VideoGen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: videogen OUT.mp4 [--size=WxH] [--fps=N] [--frames=N] [--tone] [--prefix=N] "
                             "[--suffix=N]\n");
        return 2;
    }
    // Fields whose option is absent keep the defaults from ClipOptions, so a bare output path
    // still gives a full clip.
    videogen::ClipOptions o;
    // Options start at 2 because argv[1] is the output path.
    for (int i = 2; i < argc; ++i)
    {
        const char* a = argv[i];
        // The number of converted fields decides a match: --size=320x240 converts two and is
        // accepted, while --size=320 converts one, falls through and is reported as unknown.
        if (std::sscanf(a, "--size=%dx%d", &o.width, &o.height) == 2 ||
            std::sscanf(a, "--fps=%d", &o.framesPerSecond) == 1 || std::sscanf(a, "--frames=%d", &o.frames) == 1 ||
            std::sscanf(a, "--prefix=%lu", &o.prefixBytes) == 1 || std::sscanf(a, "--suffix=%lu", &o.suffixBytes) == 1)
            continue;
        if (std::strcmp(a, "--no-video") == 0)
        {
            o.video = false;
            continue;
        }
        if (std::strcmp(a, "--tone") == 0)
        {
            o.tone = true;
            continue;
        }
        std::fprintf(stderr, "videogen: unknown option %s\n", a);
        return 2;
    }
    std::string error;
    if (!videogen::WriteClip(argv[1], o, &error))
    {
        std::fprintf(stderr, "videogen: %s\n", error.c_str());
        // Status 1 means the clip could not be written; 2 is kept for a bad command line.
        return 1;
    }
    return 0;
}
