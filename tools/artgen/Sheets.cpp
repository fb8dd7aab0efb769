/*
 * Packs a sheet's frames into one texture, describes the result as JSON, draws a numbered preview
 * grid and writes bytes or text to disk. PackSheet is the one place where positions are decided:
 * LayoutFrames runs it on blank frames to get rectangles for bare sizes, and CutSheetPicture uses
 * those rectangles to gather pieces of a larger picture. Frames are placed with rows counted from
 * the top, but the rectangles that leave PackSheet count from the bottom, and later steps rely on
 * that. Results keep the order of the input frames, so an index means the same frame before and
 * after packing.
 */
#include "tools/artgen/Sheets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

namespace artgen
{
// Places frames on shelves, tallest first, and tries ever wider sheets until the shelves are no
// higher than the sheet is wide. The packed frames come out in the order of the content, not in
// the order of placement. On failure, out holds only the sheet's name and error tells the reason;
// on success error is left as it was.
bool PackSheet(const SheetContent& content, PackedSheet& out, std::string& error)
{
    // Clears whatever an earlier call left, since frames are appended further down.
    out = PackedSheet{};
    out.name = content.name;
    // The comma operator sets error first and then returns false; the other failure returns here
    // work the same way.
    if (content.frames.empty())
        return error = "sheet \"" + content.name + "\" has no frames", false;
    // Sorting indices instead of frames lets the placing loop go by height while positions are
    // still stored under each frame's own index.
    std::vector<size_t> order(content.frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Summed in 64 bits, because many large frames together can exceed what 32 bits hold.
    int64_t area = 0;
    int32_t widest = 0;
    for (const Frame& f : content.frames)
    {
        // A frame without pixels is refused by name, so the packing below can count on positive
        // sizes.
        if (f.image.w <= 0 || f.image.h <= 0)
            return error = "frame \"" + f.name + "\" of sheet \"" + content.name + "\" has no size", false;
        // Each frame is counted with a one-pixel gap to its right and below: 15 by 15 counts as 16
        // * 16 = 256.
        area += int64_t(f.image.w + 1) * int64_t(f.image.h + 1);
        widest = std::max(widest, f.image.w + 1);
    }
    // With falling heights, the first frame on a shelf sets its height and no later one sticks
    // out. The sort is stable, so frames of equal height keep their content order and the same
    // input gives the same layout each time.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return content.frames[a].image.h > content.frames[b].image.h; });
    // Widths are powers of two from 64 to 4096, and the first that works is taken.
    for (int32_t width = 64; width <= 4096; width *= 2)
    {
        // Skips widths that are too small with the gaps counted in. A 64-pixel-wide frame needs 65
        // and so moves on to 128, and 4095 is the widest frame that can be packed at all. A single
        // 63 by 64 frame counts 64 * 65 = 4160, more than 64 * 64 = 4096, so it also gets a sheet
        // 128 wide.
        if (width < widest || int64_t(width) * int64_t(width) < area)
            continue;
        // Top-left corners by frame index, with y counted downwards from the top. They are made
        // anew for each width, as nothing of a rejected layout can be kept.
        std::vector<std::array<int32_t, 2>> at(content.frames.size());
        int32_t x = 0, y = 0, shelf = 0;
        for (size_t i : order)
        {
            const Sprite8& img = content.frames[i].image;
            // Starts a new shelf one pixel below the current one. The gap is not counted here, so
            // a frame may touch the right edge: at width 64, a 31-wide frame leaves x at 32 and a
            // 32-wide one still fits, while a 33-wide one wraps. After a wrap the frame is sure to
            // fit, since the width test above let only wide enough sheets through.
            if (x + img.w > width)
                x = 0, y += shelf + 1, shelf = 0;
            at[i] = {x, y};
            x += img.w + 1;
            shelf = std::max(shelf, img.h);
        }
        // Rounds the used height up to a multiple of 4: 50 rows become 53 / 4 * 4 = 52. The spare
        // rows are below the last shelf.
        const int32_t height = (y + shelf + 3) / 4 * 4;
        // A sheet may be wider than high but not the reverse, which also caps the height at 4096.
        // Nothing has been written to the image yet, so trying the next width leaves no traces.
        if (height > width)
            continue;
        out.image = Sprite8(width, height);
        // Walks the frames in content order, not in the sorted order, which is what callers
        // matching results by index depend on.
        for (size_t i = 0; i < content.frames.size(); ++i)
        {
            const Frame& f = content.frames[i];
            out.image.Stamp(f.image, at[i][0], at[i][1]);
            PackedFrame p;
            p.name = f.name;
            p.x = at[i][0];
            p.w = f.image.w;
            p.h = f.image.h;
            // Turns the distance from the top into one from the bottom, measured to the frame's
            // lower edge. In a sheet 52 high, a frame 20 high placed at the top gets 52 - 0 - 20 =
            // 32.
            p.y = height - at[i][1] - f.image.h;
            p.pivotX = f.pivotX;
            p.pivotY = f.pivotY;
            std::copy(f.border, f.border + 4, p.border);
            out.frames.push_back(p);
        }
        return true;
    }
    // Reached only when each width was skipped or gave a layout higher than wide.
    return error = "the frames of sheet \"" + content.name + "\" do not fit a 4096-pixel sheet", false;
}

// Finds where frames of the given sizes would go, by packing blank frames of those sizes. rects[i]
// belongs to sizes[i] and holds x, y from the bottom, width and height. The outputs are set only
// on success; an empty list fails, with the error coming from PackSheet.
bool LayoutFrames(const std::vector<std::array<int32_t, 2>>& sizes, int32_t& width, int32_t& height,
                  std::vector<std::array<int32_t, 4>>& rects, std::string& error)
{
    SheetContent content{"layout", {}};
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // Checked before the blank frame is created, so a negative or huge size never reaches the
        // Sprite8 constructor.
        if (sizes[i][0] <= 0 || sizes[i][1] <= 0 || sizes[i][0] > 4096 || sizes[i][1] > 4096)
            return error = "a frame to lay out is from 1 to 4096 pixels wide and high", false;
        content.frames.push_back(Frame{std::to_string(i), Sprite8(sizes[i][0], sizes[i][1])});
    }
    PackedSheet packed;
    if (!PackSheet(content, packed, error))
        return false;
    width = packed.image.w;
    height = packed.image.h;
    // The caller may pass a vector already in use; without this, new rectangles would follow the
    // old ones and the indices would no longer match.
    rects.clear();
    for (const PackedFrame& f : packed.frames)
        rects.push_back({f.x, f.y, f.w, f.h});
    return true;
}

// Copies the given rectangles of source into a new, tightly packed picture, with places chosen by
// LayoutFrames. Callers can find the new places by calling LayoutFrames with the same sizes in the
// same order, as the layout depends on nothing else. It returns false, without a reason and with
// out untouched, for an empty list, a rectangle outside the source or pieces that do not fit.
// source and out must be different objects, because out is replaced before the pixels are read.
bool CutSheetPicture(const Picture& source, const std::vector<std::array<int32_t, 4>>& rects, Picture& out)
{
    std::vector<std::array<int32_t, 2>> sizes;
    for (const auto& r : rects)
    {
        // Each rectangle must have a size and lie wholly inside the source, because the row copies
        // below do no bounds checks of their own. Ending exactly on the right or top edge is
        // allowed.
        if (r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 || r[0] + r[2] > source.width || r[1] + r[3] > source.height)
            return false;
        sizes.push_back({r[2], r[3]});
    }
    int32_t w = 0, h = 0;
    std::vector<std::array<int32_t, 4>> to;
    std::string error;
    if (!LayoutFrames(sizes, w, h, to, error))
        return false;
    // The copy goes row by row at 4 bytes a pixel. In a target 64 wide, row 2 of a piece placed at
    // x 10, y 5 starts at byte ((5 + 2) * 64 + 10) * 4 = 1832.
    out = Picture(w, h);
    // Both pictures' rows run from the bottom, as the rectangles count.
    for (size_t i = 0; i < rects.size(); ++i)
        for (int32_t y = 0; y < rects[i][3]; ++y)
            std::copy_n(source.rgba.data() + (size_t(rects[i][1] + y) * size_t(source.width) + size_t(rects[i][0])) * 4,
                        size_t(rects[i][2]) * 4,
                        out.rgba.data() + (size_t(to[i][1] + y) * size_t(w) + size_t(to[i][0])) * 4);
    return true;
}

namespace
{
// Prints up to six significant digits without trailing zeros, so 0.5 gives "0.5" and 1 gives "1".
// The longest such text is well under 32 characters. The value has to be finite, as JSON has no
// way to write infinity or NaN as a number.
std::string Number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", double(v));
    return buf;
}
// Wraps a string in quotes for JSON, putting a backslash before quotes and backslashes. Other
// characters pass through unchanged, so names must not contain line breaks or other control
// characters, which JSON does not allow inside a string.
std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}
} // namespace

// Writes the sheet's description with one frame to a line. The texture is named after the sheet
// with ".png" added, so the image has to be saved under that name to be found. Rectangles are
// written as PackSheet left them, with y from the bottom.
std::string SheetJson(const PackedSheet& sheet)
{
    std::string s = "{\"sheet\": " + Quoted(sheet.name) + ", \"texture\": " + Quoted(sheet.name + ".png") +
                    ", \"width\": " + std::to_string(sheet.image.w) + ", \"height\": " + std::to_string(sheet.image.h) +
                    ",\n \"frames\": [\n";
    for (size_t i = 0; i < sheet.frames.size(); ++i)
    {
        const PackedFrame& f = sheet.frames[i];
        s += "  {\"name\": " + Quoted(f.name) + ", \"rect\": [" + std::to_string(f.x) + ", " + std::to_string(f.y) +
             ", " + std::to_string(f.w) + ", " + std::to_string(f.h) + "], \"pivot\": [" + Number(f.pivotX) + ", " +
             Number(f.pivotY) + "]";
        // The border is written only if one of its four values is not zero, so a reader has to
        // take a missing border as four zeros.
        if (f.border[0] || f.border[1] || f.border[2] || f.border[3])
            s += ", \"border\": [" + std::to_string(f.border[0]) + ", " + std::to_string(f.border[1]) + ", " +
                 std::to_string(f.border[2]) + ", " + std::to_string(f.border[3]) + "]";
        // The last frame gets no comma, since JSON forbids a trailing one.
        s += i + 1 < sheet.frames.size() ? "},\n" : "}\n";
    }
    return s + " ]}\n";
}

// Draws all frames in a grid of equal cells, each over a checkerboard and with its index below, so
// a frame can be looked up in the content by number. Without any frames the result is a single
// navy pixel before scaling.
Sprite8 ContactSheet(const SheetContent& content, int32_t scale)
{
    // A cell fits the largest frame plus a margin: 4 extra columns, and 10 extra rows that split
    // into 2 above the frame, 2 between frame and number, and 6 for the digits. Starting at 1
    // keeps the division below valid for an empty sheet.
    int32_t cw = 1, ch = 1;
    for (const Frame& f : content.frames)
        cw = std::max(cw, f.image.w + 4), ch = std::max(ch, f.image.h + 10);
    const int32_t n = int32_t(content.frames.size());
    // Takes as many columns as fit in 1600 pixels after scaling, but at least one and no more than
    // there are frames. With cells 36 wide and scale 4 that is 1600 / 144 = 11 columns, so 30
    // frames take (30 + 10) / 11 = 3 rows. A single cell wider than 1600 still gets its column,
    // and the picture is then wider than that.
    int32_t cols = std::max(1, std::min(n, 1600 / std::max(1, cw * scale)));
    const int32_t rows = (n + cols - 1) / cols;
    Sprite8 out(cols * cw, std::max(1, rows) * ch, kNavy);
    for (int32_t i = 0; i < n; ++i)
    {
        const Frame& f = content.frames[size_t(i)];
        const int32_t x0 = (i % cols) * cw + 2, y0 = (i / cols) * ch + 2;
        // The checkerboard has squares of 4 pixels and covers just the frame's own area, which
        // makes its extent visible. It must be drawn before Stamp, or it would paint over the
        // frame.
        for (int32_t y = 0; y < f.image.h; ++y)
            for (int32_t x = 0; x < f.image.w; ++x)
                out.Set(x0 + x, y0 + y, ((x / 4 + y / 4) & 1) ? kStone : kIce);
        out.Stamp(f.image, x0, y0);
        DrawDigits(out, x0, y0 + f.image.h + 2, i, kBone, false);
    }
    // Scaling comes last so that frames, checkerboard and digits grow together. A scale of 1 or
    // less returns the picture at its drawn size.
    return scale > 1 ? out.Scaled(scale) : out;
}

// Pairs each family's name with the function that makes its sheets. The list is built once and
// keeps this order for anyone walking through it.
const std::vector<Family>& Families()
{
    static const std::vector<Family> list = {
        {"interface", &MakeInterfaceSheets}, {"icons", &MakeIconSheets},   {"figures", &MakeFigureSheets},
        {"enemies", &MakeEnemySheets},       {"places", &MakePlaceSheets}, {"effects", &MakeEffectSheets},
        {"menus", &MakeMenuSheets},
    };
    return list;
}

// Replaces the file's whole content with the given bytes. Binary mode keeps newlines from being
// translated on Windows. An empty vector succeeds and leaves an empty file; after a failed write,
// a partly written file can remain.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even when the write fell short; otherwise && would skip
    // it and leave the file open. Its result counts too, because buffered bytes may reach the disk
    // only here, and a full disk may not show up earlier.
    return std::fclose(f) == 0 && ok;
}

// Goes through the byte version, so text is written exactly as it is, with its newlines unchanged
// and no terminating zero.
bool WriteFile(const std::string& path, const std::string& text)
{
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}
} // namespace artgen
