// artgen OUTPUT-DIR [NAME...]: writes the sample game's placeholder pictures
// as PNG files (every picture when no name is given).
#include <cstdio>
#include <filesystem>

#include "tools/artgen/ArtGenerator.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: artgen OUTPUT-DIR [NAME...]\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i)
        names.emplace_back(argv[i]);
    if (names.empty())
        names = artgen::PictureNames();
    for (const std::string& name : names)
    {
        artgen::Picture picture;
        std::vector<uint8_t> png;
        if (!artgen::DrawPicture(name, picture) || !artgen::EncodePicturePNG(picture, png))
        {
            std::fprintf(stderr, "artgen: no picture named '%s'\n", name.c_str());
            return 1;
        }
        const std::string path = (std::filesystem::path(argv[1]) / (name + ".png")).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size())
        {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            if (f)
                std::fclose(f);
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
