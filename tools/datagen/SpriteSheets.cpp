/*
 * Rewrites the short forms for generated art in a parsed description into plain entries, in place.
 * ExpandSpriteSheets starts Walk at the root; Walk goes down depth first, rebuilds the lists it
 * meets and hands their short forms to ExpandSheetAsset or ExpandPattern, or turns a generated
 * file into a plain path itself. Both expanders get their frames from LoadSheet, whose static
 * cache lets an asset and many patterns share one checked copy of a sheet. They also have to agree
 * on the name "sheet:frame", which one gives to a sprite and the other writes as a reference. The
 * first error ends the whole walk.
 */
#include "tools/datagen/SpriteSheets.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "tools/artgen/Sheets.h"

namespace
{
std::string At(const JsonNode& node)
{
    return "line " + std::to_string(node.line) + ": ";
}

// The nodes made here carry the line of the entry they came from, so an error found later in an
// expanded entry can still name a line of the source.
JsonNode Text(const std::string& s, int line)
{
    JsonNode n;
    n.kind = JsonNode::Kind::String;
    n.text = s;
    n.line = line;
    return n;
}

JsonNode Num(double v, int line)
{
    JsonNode n;
    n.kind = JsonNode::Kind::Number;
    n.number = v;
    n.line = line;
    n.integral = std::floor(v) == v && std::fabs(v) < 9e15;
    n.integer = n.integral ? int64_t(v) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    n.text = buf;
    return n;
}

JsonNode Numbers(const std::vector<double>& v, int line)
{
    JsonNode n;
    n.kind = JsonNode::Kind::Array;
    n.line = line;
    for (double x : v)
        n.items.push_back(Num(x, line));
    return n;
}

JsonNode Object(int line)
{
    JsonNode n;
    n.kind = JsonNode::Kind::Object;
    n.line = line;
    return n;
}

struct SheetFrame
{
    std::string name;
    // x, y, width and height in the sheet's pixels; LoadSheet accepts only a rectangle of at least
    // 1 by 1 that lies within the sheet.
    double rect[4];
    double pivot[2];
    double border[4];
    // Tells a border given as zeros from one left out, as both leave zeros in `border`; only the
    // first puts a "border" member into the sprite.
    bool hasBorder;
};

struct Sheet
{
    std::string png;
    std::vector<SheetFrame> frames;
    // Frame name to its index in `frames`; a name occurs once in a sheet.
    std::map<std::string, size_t> byName;
};

// An unset variable and an empty one both give an empty text, which the callers report as an
// error.
std::string ArtFolder()
{
    const char* dir = std::getenv("ORVEX_ART_DIR");
    return dir ? dir : "";
}

// A sheet's frame list, read once per run. Its numbers are checked against
// the sheet's own size: a damaged list gives an error, never a sprite outside
// its texture.
bool LoadSheet(const std::string& name, const JsonNode& where, const Sheet*& out, std::string& error)
{
    // The key holds the folder as well as the name, so sheets of the same name in two folders stay
    // apart. Entries are not removed, so a pointer handed out stays valid while the cache lives. A
    // failed load stores nothing, and the next request for that sheet tries again.
    static std::map<std::string, std::unique_ptr<Sheet>> cache;
    const std::string folder = ArtFolder();
    if (folder.empty())
        return error = At(where) + "a sheet needs ORVEX_ART_DIR, the folder that artgen --sheets wrote", false;
    // The name becomes part of a path, so separators and ".." are refused before it is used. The
    // comma form sets the error first and then yields false.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..")
        return error = At(where) + "a sheet's name is a plain name", false;
    const std::string key = folder + "/" + name;
    if (auto it = cache.find(key); it != cache.end())
        return out = it->second.get(), true;
    const std::string path = (std::filesystem::path(folder) / (name + ".json")).string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the file and not the text: an empty file marks only the string stream as failed, so it
    // passes here and goes to ParseJsonText as an empty text.
    if (!in)
        return error = At(where) + "no sheet \"" + name + "\" (cannot read " + path + ")", false;
    JsonNode root;
    std::string why;
    if (!ParseJsonText(text.str(), root, why))
        return error = path + ": " + why, false;
    auto sheet = std::make_unique<Sheet>();
    const JsonNode* w = root.Find("width");
    const JsonNode* h = root.Find("height");
    const JsonNode* frames = root.Find("frames");
    if (root.kind != JsonNode::Kind::Object || !w || !h || !frames || w->kind != JsonNode::Kind::Number ||
        h->kind != JsonNode::Kind::Number || frames->kind != JsonNode::Kind::Array || w->number < 1 || h->number < 1 ||
        w->number > 16384 || h->number > 16384)
        return error = path + ": a sheet has its \"width\", \"height\" and \"frames\"", false;
    for (const JsonNode& f : frames->items)
    {
        SheetFrame frame{};
        const JsonNode* n = f.Find("name");
        const JsonNode* rect = f.Find("rect");
        const JsonNode* pivot = f.Find("pivot");
        const JsonNode* border = f.Find("border");
        // `dst` is filled while the items are checked, so a failure can leave it half written; the
        // frame is then dropped together with the whole sheet. NaN has to be stopped here, because
        // each comparison in the bounds test below is false for it and would let it through.
        auto numbers = [](const JsonNode* node, size_t count, double* dst)
        {
            if (!node || node->kind != JsonNode::Kind::Array || node->items.size() != count)
                return false;
            for (size_t i = 0; i < count; ++i)
            {
                if (node->items[i].kind != JsonNode::Kind::Number || !std::isfinite(node->items[i].number))
                    return false;
                dst[i] = node->items[i].number;
            }
            return true;
        };
        // The border may be left out, but one that is present must have its 4 numbers.
        if (f.kind != JsonNode::Kind::Object || !n || n->kind != JsonNode::Kind::String || n->text.empty() ||
            !numbers(rect, 4, frame.rect) || !numbers(pivot, 2, frame.pivot) ||
            (border && !numbers(border, 4, frame.border)))
            return error = path + ": " + At(f) + "a frame has a \"name\", a \"rect\" (4 numbers) and a \"pivot\" (2)",
                   false;
        // A frame may touch the far edge but not cross it: in a sheet 64 wide, x 56 with width 8
        // ends at 64 and passes, while x 60 with width 8 ends at 68 and fails.
        if (frame.rect[0] < 0 || frame.rect[1] < 0 || frame.rect[2] < 1 || frame.rect[3] < 1 ||
            frame.rect[0] + frame.rect[2] > w->number || frame.rect[1] + frame.rect[3] > h->number)
            return error = path + ": " + At(f) + "frame \"" + n->text + "\" lies outside its sheet", false;
        frame.name = n->text;
        frame.hasBorder = border != nullptr;
        // The size before the push is the index the frame is about to get, so this has to come
        // before push_back.
        if (!sheet->byName.emplace(frame.name, sheet->frames.size()).second)
            return error = path + ": " + At(f) + "a second frame named \"" + frame.name + "\"", false;
        sheet->frames.push_back(frame);
    }
    sheet->png = (std::filesystem::path(folder) / (name + ".png")).string();
    // The plain pointer is taken before the move empties `sheet`; the cache then owns the Sheet,
    // which stays at its address.
    out = sheet.get();
    cache[key] = std::move(sheet);
    return true;
}

// A text with at most one range {A-B}, as the texts it stands for (the
// text itself without one).
bool ExpandRange(const std::string& text, const JsonNode& where, std::vector<std::string>& out, std::string& error)
{
    const size_t open = text.find('{');
    if (open == std::string::npos)
    {
        out.push_back(text);
        return true;
    }
    const size_t close = text.find('}', open);
    // The search starts at the brace, so a dash earlier in the text does not count:
    // "big-item/{0-3}" is a valid range.
    const size_t dash = text.find('-', open);
    if (close == std::string::npos || dash == std::string::npos || dash > close ||
        text.find('{', close) != std::string::npos)
        return error = At(where) + "a frame pattern holds at most one range {A-B}", false;
    const std::string a = text.substr(open + 1, dash - open - 1), b = text.substr(dash + 1, close - dash - 1);
    char* endA = nullptr;
    char* endB = nullptr;
    const long from = std::strtol(a.c_str(), &endA, 10), to = std::strtol(b.c_str(), &endB, 10);
    // Both end pointers must have reached the terminating zero, which shows that strtol used the
    // whole text; for "3x" it stops at the x. The limit on the width bounds the list that one
    // mistyped number can produce.
    if (a.empty() || b.empty() || *endA || *endB || from < 0 || to < from || to - from > 100000)
        return error = At(where) + "a range {A-B} runs from a whole number A up to B", false;
    // Both ends are included, and the numbers are written without leading zeros: "item/{08-10}"
    // gives item/8, item/9 and item/10.
    for (long i = from; i <= to; ++i)
        out.push_back(text.substr(0, open) + std::to_string(i) + text.substr(close + 1));
    return true;
}

// Appends one Texture2D and then one Sprite for each chosen frame to `out`. The entry must have a
// "sheet" member, which Walk tests before the call, because the result of Find is used directly.
bool ExpandSheetAsset(const JsonNode& entry, std::vector<JsonNode>& out, std::string& error)
{
    const JsonNode* name = entry.Find("sheet");
    if (name->kind != JsonNode::Kind::String)
        return error = At(*name) + "\"sheet\" names a sheet", false;
    double ppu = 1, meshType = 0;
    std::vector<std::string> prefixes;
    for (const JsonMember& m : entry.members)
    {
        if (m.first == "sheet")
            continue;
        // The conditional picks which of the two variables takes the number. A known member whose
        // value has the wrong kind falls through to the last branch and gets the same error as an
        // unknown member.
        if ((m.first == "pixelsPerUnit" || m.first == "meshType") && m.second.kind == JsonNode::Kind::Number)
            (m.first == "pixelsPerUnit" ? ppu : meshType) = m.second.number;
        else if (m.first == "frames" && m.second.kind == JsonNode::Kind::Array)
        {
            for (const JsonNode& p : m.second.items)
            {
                if (p.kind != JsonNode::Kind::String)
                    return error = At(p) + "a sheet's \"frames\" are name prefixes", false;
                // A prefix with a range {A-B} stands for one prefix per number.
                if (!ExpandRange(p.text, p, prefixes, error))
                    return false;
            }
        }
        else
            return error = At(m.second) +
                           "a sheet asset has \"sheet\", \"pixelsPerUnit\", \"meshType\" and \"frames\" (prefixes)",
                   false;
    }
    // The negated form refuses NaN as well, which a test for ppu <= 0 would let through.
    if (!(ppu > 0))
        return error = At(entry) + "a sheet's \"pixelsPerUnit\" must be above 0", false;
    const Sheet* sheet = nullptr;
    if (!LoadSheet(name->text, *name, sheet, error))
        return false;
    const int line = entry.line;
    std::vector<const SheetFrame*> chosen;
    for (const SheetFrame& f : sheet->frames)
    {
        // Without prefixes every frame is wanted, so an empty "frames" list acts as if it were
        // left out. A frame that matches several prefixes is still taken once, in the sheet's
        // order. Only the leading characters are compared: "item/1" takes item/1 and also item/10.
        bool wanted = prefixes.empty();
        for (const std::string& p : prefixes)
            wanted = wanted || f.name.rfind(p, 0) == 0;
        if (wanted)
            chosen.push_back(&f);
    }
    if (chosen.empty())
        return error = At(entry) + "sheet \"" + name->text + "\" has no frame with the given prefixes", false;
    // With prefixes the texture holds only the chosen frames, packed anew
    // (the art generator cuts them from the sheet in the same layout).
    std::vector<std::array<double, 4>> rects;
    // Says where the pixels come from: the PNG alone for a whole sheet, or the PNG, "#" and the
    // chosen rectangles, such as "#0,0,16,16;32,0,16,16". Those are places in the sheet, while
    // `rects` holds each frame's place in the resulting texture, index by index with `chosen`.
    std::string art = "sheet:" + sheet->png;
    if (!prefixes.empty())
    {
        std::vector<std::array<int32_t, 2>> sizes;
        // Fractions of a pixel are dropped here and in the art text alike, so both give a frame
        // the same size: a width of 16.5 counts as 16 in each.
        for (const SheetFrame* f : chosen)
            sizes.push_back({int32_t(f->rect[2]), int32_t(f->rect[3])});
        int32_t w = 0, h = 0;
        std::vector<std::array<int32_t, 4>> laid;
        std::string why;
        // The loop below takes laid[i] as the place of sizes[i], and so of chosen[i]; it depends
        // on that order.
        if (!artgen::LayoutFrames(sizes, w, h, laid, why))
            return error = At(entry) + "sheet \"" + name->text + "\": " + why, false;
        art += "#";
        for (size_t i = 0; i < chosen.size(); ++i)
        {
            const double* r = chosen[i]->rect;
            art += (i ? ";" : "") + std::to_string(int64_t(r[0])) + "," + std::to_string(int64_t(r[1])) + "," +
                   std::to_string(int64_t(r[2])) + "," + std::to_string(int64_t(r[3]));
            rects.push_back({double(laid[i][0]), double(laid[i][1]), double(laid[i][2]), double(laid[i][3])});
        }
    }
    else
        for (const SheetFrame* f : chosen)
            rects.push_back({f->rect[0], f->rect[1], f->rect[2], f->rect[3]});
    JsonNode texture = Object(line);
    texture.members.push_back({"class", Text("Texture2D", line)});
    texture.members.push_back({"name", Text(name->text, line)});
    texture.members.push_back({"art", Text(art, line)});
    // The art is pixel art, shown with nearest-neighbour filtering; clamped,
    // so that a frame's edge never samples its neighbour in the sheet.
    JsonNode settings = Object(line);
    for (const auto& [key, value] : {std::pair<const char*, double>{"m_FilterMode", 0},
                                     {"m_Aniso", 1},
                                     {"m_MipBias", 0},
                                     {"m_WrapU", 1},
                                     {"m_WrapV", 1},
                                     {"m_WrapW", 1}})
        settings.members.push_back({key, Num(value, line)});
    JsonNode fields = Object(line);
    fields.members.push_back({"m_TextureSettings", std::move(settings)});
    texture.members.push_back({"fields", std::move(fields)});
    out.push_back(std::move(texture));
    size_t made = 0;
    for (size_t i = 0; i < chosen.size(); ++i)
    {
        const SheetFrame& f = *chosen[i];
        JsonNode sprite = Object(line);
        sprite.members.push_back({"texture", Text(name->text, line)});
        sprite.members.push_back({"rect", Numbers({rects[i][0], rects[i][1], rects[i][2], rects[i][3]}, line)});
        sprite.members.push_back({"pivot", Numbers({f.pivot[0], f.pivot[1]}, line)});
        sprite.members.push_back({"pixelsPerUnit", Num(ppu, line)});
        sprite.members.push_back({"meshType", Num(meshType, line)});
        if (f.hasBorder)
            sprite.members.push_back({"border", Numbers({f.border[0], f.border[1], f.border[2], f.border[3]}, line)});
        JsonNode asset = Object(line);
        asset.members.push_back({"class", Text("Sprite", line)});
        // ExpandPattern writes the same name into its references, so the two have to change
        // together.
        asset.members.push_back({"name", Text(name->text + ":" + f.name, line)});
        asset.members.push_back({"sprite", std::move(sprite)});
        out.push_back(std::move(asset));
        ++made;
    }
    if (made == 0)
        return error = At(entry) + "sheet \"" + name->text + "\" has no frame with the given prefixes", false;
    return true;
}

// One pattern "sheet:frame" with at most one {A-B} range, into references.
bool ExpandPattern(const JsonNode& pattern, std::vector<JsonNode>& out, std::string& error)
{
    if (pattern.kind != JsonNode::Kind::String)
        return error = At(pattern) + "\"sheetFrames\" is a pattern \"sheet:frame\" or a list of them", false;
    const std::string& p = pattern.text;
    // The first colon splits the pattern, so a frame's name may hold further ones: "icons:a:b" is
    // the frame "a:b" of "icons".
    const size_t colon = p.find(':');
    if (colon == std::string::npos || colon == 0)
        return error = At(pattern) + "a frame pattern is \"sheet:frame\"", false;
    const std::string sheetName = p.substr(0, colon), frame = p.substr(colon + 1);
    const Sheet* sheet = nullptr;
    if (!LoadSheet(sheetName, pattern, sheet, error))
        return false;
    std::vector<std::string> names;
    if (!ExpandRange(frame, pattern, names, error))
        return false;
    for (const std::string& n : names)
    {
        // A range that runs past the existing frames fails as a whole. References already added to
        // `out` do not matter then, as Walk gives up the list it was building.
        if (!sheet->byName.count(n))
            return error = At(pattern) + "sheet \"" + sheetName + "\" has no frame \"" + n + "\"", false;
        JsonNode ref = Object(pattern.line);
        ref.members.push_back({"asset", Text(sheetName + ":" + n, pattern.line)});
        out.push_back(std::move(ref));
    }
    return true;
}

// The flags say that `node` is the direct value of a member named "assets" or "dataFiles". Only an
// array uses them, and they are not passed on to its items.
bool Walk(JsonNode& node, bool inAssets, bool inDataFiles, std::string& error, int depth)
{
    // Bounds the recursion, so that a very deep description ends in an error and does not use up
    // the stack.
    if (depth > 200)
        return error = At(node) + "the description nests too deeply", false;
    if (node.kind == JsonNode::Kind::Object)
    {
        // An object keeps its members as they are in number and name; short forms are replaced
        // only where they are items of a list.
        for (JsonMember& m : node.members)
            if (!Walk(m.second, m.first == "assets", m.first == "dataFiles", error, depth + 1))
                return false;
        return true;
    }
    if (node.kind != JsonNode::Kind::Array)
        return true;
    // One item can become many, so a new list is built while the old one is read. Expanded entries
    // go straight into it and are not walked again.
    std::vector<JsonNode> items;
    items.reserve(node.items.size());
    for (JsonNode& item : node.items)
    {
        if (item.kind == JsonNode::Kind::Object && inAssets && item.Find("sheet"))
        {
            if (!ExpandSheetAsset(item, items, error))
                return false;
            continue;
        }
        // Only an object with this single member counts; with another member beside it, it is
        // walked like an ordinary item.
        if (item.kind == JsonNode::Kind::Object && item.members.size() == 1 && item.members[0].first == "sheetFrames")
        {
            const JsonNode& p = item.members[0].second;
            if (p.kind == JsonNode::Kind::Array)
            {
                for (const JsonNode& one : p.items)
                    if (!ExpandPattern(one, items, error))
                        return false;
            }
            else if (!ExpandPattern(p, items, error))
                return false;
            continue;
        }
        if (item.kind == JsonNode::Kind::Object && inDataFiles && item.Find("generated"))
        {
            const JsonNode* g = item.Find("generated");
            const std::string folder = ArtFolder();
            // Two dots in a row are refused anywhere in the text, so a name such as "a..b.ogg"
            // fails too.
            if (g->kind != JsonNode::Kind::String || g->text.empty() || g->text.find("..") != std::string::npos ||
                g->text[0] == '/')
                return error = At(*g) + "\"generated\" names a file inside the art folder", false;
            if (folder.empty())
                return error = At(*g) + "a generated file needs ORVEX_ART_DIR, the folder artgen wrote", false;
            // The other members are copied in their order, and "generated" alone becomes "file":
            // with the art folder "/art", "sound/title.ogg" turns into "/art/sound/title.ogg".
            JsonNode copy = Object(item.line);
            for (const JsonMember& m : item.members)
                copy.members.push_back(
                    m.first == "generated"
                        ? JsonMember{"file", Text((std::filesystem::path(folder) / g->text).string(), g->line)}
                        : m);
            items.push_back(std::move(copy));
            continue;
        }
        // The item is rewritten in place first and moved afterwards; after the move there would be
        // nothing left here to walk.
        if (!Walk(item, false, false, error, depth + 1))
            return false;
        items.push_back(std::move(item));
    }
    node.items = std::move(items);
    return true;
}
} // namespace

// On false the tree may be partly rewritten, with items already moved out of their lists, so the
// caller must not go on using it.
bool ExpandSpriteSheets(JsonNode& root, std::string& error)
{
    return Walk(root, false, false, error, 0);
}
