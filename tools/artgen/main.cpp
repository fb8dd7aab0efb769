// artgen OUTPUT-DIR [NAME...]: writes the sample game's pictures as PNG files
// (every picture when no name is given).
// artgen --sheets DIR [--contact DIR] [--items items.csv] [--family NAME]...:
// writes the game's sprite sheets (NAME.png and NAME.json per sheet, and
// sheets.txt listing them) and, with --contact, a contact sheet per sheet.
// Without --family every family is made.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/artgen/ArtGenerator.h"
#include "tools/artgen/Sheets.h"
#include "tools/artgen/Sound.h"

namespace
{
// Exit code 2 stands for a wrong command line; failures while working return 1.
int Usage()
{
    std::fprintf(stderr, "usage: artgen OUTPUT-DIR [NAME...]\n"
                         "       artgen --sheets DIR [--contact DIR] [--items items.csv] [--family NAME]...\n"
                         "       artgen --sound DIR [NAME...]\n");
    return 2;
}

// The English item names (third column) by id (first column), ids 0 to 1129
// in order; anything else in the table is an error.
bool ReadItemNames(const std::string& path, std::vector<std::string>& names, std::string& error)
{
    // Opened as binary, so line ends come through unchanged on every platform and the '\r' is
    // taken off below.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return error = "cannot read " + path, false;
    std::string line;
    size_t row = 0;
    while (std::getline(in, line))
    {
        // Counts blank lines and the header too, so the number in an error is the line an editor
        // shows.
        ++row;
        if (row == 1)
            continue; // the header
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        // Stops at the third cell, so later columns are not parsed. Quotes are left out of the
        // cell and protect commas: 7,"a, b",Iron Ore gives the cells 7, a, b as one, and Iron Ore.
        for (size_t i = 0; i < line.size() && cells.size() < 3; ++i)
        {
            const char c = line[i];
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                cells.push_back(cell), cell.clear();
            else
                cell += c;
        }
        // The last cell of a line has no comma behind it, so it is added here, unless three are
        // already complete.
        if (cells.size() < 3)
            cells.push_back(cell);
        if (cells.size() < 3)
            return error = path + ": line " + std::to_string(row) + ": an item row has an id, a category and a name",
                   false;
        char* end = nullptr;
        const long id = std::strtol(cells[0].c_str(), &end, 10);
        // Requiring the id to equal the number of names so far makes the index in `names` the id,
        // and refuses gaps, repeats and negative ids in one test. The `end` tests refuse an empty
        // cell and text after the digits.
        if (end == cells[0].c_str() || *end != '\0' || id != long(names.size()) || id >= artgen::kItemKinds)
            return error = path + ": line " + std::to_string(row) + ": item ids run from 0 to 1129 in order", false;
        names.push_back(cells[2]);
    }
    return true;
}

// The game's music and effects: DIR/NAME.ogg per score and DIR/sounds.json
// listing each clip's rate, length and loop points in samples.
int Sound(int argc, char** argv)
{
    // main has checked that argv[2] exists; the arguments after it choose scores by name, and none
    // means the whole list.
    const std::string out = argv[2];
    std::vector<std::string> names(argv + 3, argv + argc);
    // The error code keeps create_directories from throwing. It is not read; trouble with the
    // directory shows when a file is written.
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::string list = "{\"clips\": [\n";
    bool first = true;
    for (const artgen::Score& score : artgen::GameScores())
    {
        if (!names.empty() && std::find(names.begin(), names.end(), score.name) == names.end())
            continue;
        artgen::Clip clip;
        std::string error;
        std::vector<uint8_t> ogg;
        // The encoder runs only when rendering worked, so `error` holds the message of the step
        // that failed. Music is encoded at a lower quality than effects.
        if (!artgen::RenderScore(score.name, score.text, clip, error) ||
            !artgen::EncodeOggVorbis(clip, score.music ? 0.1f : 0.3f, ogg, error))
            return std::fprintf(stderr, "artgen: %s\n", error.c_str()), 1;
        const std::string path = (std::filesystem::path(out) / (std::string(score.name) + ".ogg")).string();
        if (!artgen::WriteFile(path, ogg))
            return std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str()), 1;
        // The separator goes before an entry, not after it, so the JSON list has no trailing comma
        // even when scores are skipped.
        list += std::string(first ? "" : ",\n") + "  {\"name\": \"" + score.name + "\", \"file\": \"" + score.name +
                ".ogg\", \"music\": " + (score.music ? "true" : "false") + ", \"rate\": " + std::to_string(clip.rate) +
                ", \"samples\": " + std::to_string(clip.pcm.size()) +
                ", \"loopStart\": " + std::to_string(clip.loopStart) +
                ", \"loopEnd\": " + std::to_string(clip.loopEnd) + "}";
        first = false;
    }
    list += "\n]}\n";
    // The list is written only by a full run; a run for a few names would otherwise replace it
    // with a shorter one.
    if (names.empty() && !artgen::WriteFile((std::filesystem::path(out) / "sounds.json").string(), list))
        return std::fprintf(stderr, "artgen: cannot write the clip list\n"), 1;
    return 0;
}

// Reads the options, checks them, then packs and writes the sheets family by family. The first
// failure ends the run, and sheets written before it stay on disk.
int Sheets(int argc, char** argv)
{
    std::string out, contact, items;
    std::vector<std::string> families;
    // Starts at 1 because argv[1] is itself an option here; main has only looked at its prefix.
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Every option takes a value, so an argument in last place is an error whatever it is.
        // --family adds up when repeated; for the others the last value counts.
        if (i + 1 >= argc)
            return Usage();
        if (a == "--sheets")
            out = argv[++i];
        else if (a == "--contact")
            contact = argv[++i];
        else if (a == "--items")
            items = argv[++i];
        else if (a == "--family")
            families.emplace_back(argv[++i]);
        else
            return Usage();
    }
    if (out.empty())
        return Usage();
    std::string error;
    if (!items.empty())
    {
        std::vector<std::string> names;
        if (!ReadItemNames(items, names, error))
            return std::fprintf(stderr, "artgen: %s\n", error.c_str()), 1;
        // Has to come before any family's make(), as the item groups are set from these names.
        artgen::SetItemNames(names);
    }
    // Unknown names are refused before a directory is made or a sheet drawn.
    for (const std::string& f : families)
    {
        bool known = false;
        for (const artgen::Family& family : artgen::Families())
            known = known || f == family.name;
        if (!known)
            return std::fprintf(stderr, "artgen: no family named '%s'\n", f.c_str()), 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!contact.empty())
        std::filesystem::create_directories(contact, ec);
    std::string list;
    for (const artgen::Family& family : artgen::Families())
    {
        // Sheets come out in the order of Families(), whatever the order on the command line.
        if (!families.empty() && std::find(families.begin(), families.end(), family.name) == families.end())
            continue;
        for (const artgen::SheetContent& content : family.make())
        {
            artgen::PackedSheet sheet;
            std::vector<uint8_t> png;
            if (!artgen::PackSheet(content, sheet, error))
                return std::fprintf(stderr, "artgen: %s\n", error.c_str()), 1;
            const std::string base = (std::filesystem::path(out) / content.name).string();
            if (!artgen::EncodePicturePNG(artgen::ToPicture(sheet.image), png) ||
                !artgen::WriteFile(base + ".png", png) || !artgen::WriteFile(base + ".json", artgen::SheetJson(sheet)))
                return std::fprintf(stderr, "artgen: cannot write %s\n", base.c_str()), 1;
            list += std::string(family.name) + " " + content.name + "\n";
            // The contact sheet is drawn from the unpacked frames at scale 2, so it does not
            // depend on the packed layout.
            if (!contact.empty())
            {
                const std::string path = (std::filesystem::path(contact) / (content.name + ".png")).string();
                if (!artgen::EncodePicturePNG(artgen::ToPicture(artgen::ContactSheet(content, 2)), png) ||
                    !artgen::WriteFile(path, png))
                    return std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str()), 1;
            }
        }
    }
    // As with the sounds, a run limited to some families leaves the full list alone.
    if (families.empty() && !artgen::WriteFile((std::filesystem::path(out) / "sheets.txt").string(), list))
        return std::fprintf(stderr, "artgen: cannot write the sheet list\n"), 1;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // Tested before the general "--" prefix, since Sheets does not know this option and would
    // answer with the usage text.
    if (std::string(argv[1]) == "--sound")
        return argc < 3 ? Usage() : Sound(argc, argv);
    // rfind from position 0 can match only at the start, so this asks whether the argument begins
    // with "--". An output directory given first therefore cannot begin that way.
    if (std::string(argv[1]).rfind("--", 0) == 0)
        return Sheets(argc, argv);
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
        // Drawing and encoding share one message, so a picture that cannot be encoded is reported
        // as an unknown name too.
        if (!artgen::DrawPicture(name, picture) || !artgen::EncodePicturePNG(picture, png))
        {
            std::fprintf(stderr, "artgen: no picture named '%s'\n", name.c_str());
            return 1;
        }
        const std::string path = (std::filesystem::path(argv[1]) / (name + ".png")).string();
        if (!artgen::WriteFile(path, png))
        {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
