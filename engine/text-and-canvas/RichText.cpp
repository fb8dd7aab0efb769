/*
 * Turns the tags of a UTF-16 text into a flat list of format records and replays such records on a
 * stack of format states. ParseRichText scans the text and passes one position by reference
 * through the parsers for tag name, value and quad attribute, each picking up where the last
 * stopped. The finished list is checked for proper nesting and emptied if that fails, so markup
 * takes effect as a whole or not at all. The surviving records go, in order, to ApplyFormatChange,
 * which opens or closes one state per record.
 */
#include "engine/text-and-canvas/RichText.h"

#include <cstdio>
#include <cstdlib>

namespace TextRendering
{
namespace
{
// Indexed by RichTextKind, so this order and the enum's must change together.
const char* const kNames[kRichKindCount] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};

char16_t LowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Matches name at pos ignoring ASCII case; answers the index after it, or 0 on mismatch.
bool MatchName(const char16_t* text, size_t length, size_t pos, const char* name, size_t& end)
{
    size_t i = pos;
    for (const char* n = name; *n != 0; ++n, ++i)
    {
        if (i >= length || LowerAscii(text[i]) != char16_t(*n))
            return false;
    }
    // Written only after the whole name matched; on a mismatch the caller's variable keeps what it
    // held and must not be read.
    end = i;
    return true;
}

int32_t ReadInteger(const dynamic_array<char>& value)
{
    // Read as atol does: leading white space, a sign, then digits.
    dynamic_array<char> z(value, kMemFont);
    // The value has no terminator, so a copy gets one for atol. "12px" gives 12; an empty or
    // non-numeric value gives 0.
    z.push_back(0);
    return int32_t(std::atol(z.data()));
}

void ReadFloat(const dynamic_array<char>& value, float& out)
{
    dynamic_array<char> z(value, kMemFont);
    z.push_back(0);
    float v;
    // A failed conversion leaves out alone, so a quad with a malformed width keeps the record's
    // default of 1.
    if (std::sscanf(z.data(), "%f", &v) == 1)
        out = v;
}

void ReadColour(const dynamic_array<char>& value, ColorRGBA32& out)
{
    if (!ParseHtmlColor(value.data(), value.size(), out))
        out = ColorRGBA32{255, 255, 255, 255};
}
} // namespace

int32_t ParseRichTextTag(const char16_t* text, size_t length, size_t& pos, bool& closing)
{
    closing = false;
    if (pos >= length || text[pos] != u'<' || pos + 1 >= length)
        return -1;
    size_t nameStart = pos + 1;
    bool isClosing = text[nameStart] == u'/';
    if (isClosing)
        ++nameStart;
    for (int32_t kind = 0; kind < kRichKindCount; ++kind)
    {
        size_t end;
        if (!MatchName(text, length, nameStart, kNames[kind], end) || end >= length)
            continue;
        const char16_t next = text[end];
        // The character after the name decides, so "bold" is not taken for "b". A closing tag may
        // not carry '=', and a space is accepted for quads alone, since their attributes follow
        // it.
        const bool accepted = (!isClosing && next == u'=') || next == u'>' || (kind == kRichQuad && next == u' ');
        if (accepted)
        {
            pos = end;
            closing = isClosing;
            return kind;
        }
    }
    return -1;
}

int32_t ParseRichTextAttribute(const char16_t* text, size_t length, size_t& pos)
{
    for (int32_t kind = 0; kind < kRichKindCount; ++kind)
    {
        size_t end;
        if (MatchName(text, length, pos, kNames[kind], end) && end < length && text[end] == u'=')
        {
            pos = end;
            return kind;
        }
    }
    return -1;
}

void ParseRichTextValue(const char16_t* text, size_t length, size_t& pos, bool stopAtSpace, dynamic_array<char>& value)
{
    value.clear();
    // Without '=' the value comes back empty and pos stays put, as for a size tag that gives no
    // number.
    if (pos >= length || text[pos] != u'=')
        return;
    ++pos;
    // Quotes protect nothing: a '>' inside them still ends the value, and so does a space when
    // stopAtSpace is set.
    while (pos < length && text[pos] != u'>' && !(stopAtSpace && text[pos] == u' '))
    {
        value.push_back(char(text[pos] & 0xFF));
        ++pos;
    }
    // One pair of equal quotes is stripped, so 'red' in quotes becomes red. A bare pair of quotes,
    // two characters long, is left as it is.
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
    {
        value.pop_back();
        value.erase(value.begin());
    }
}

void ParseRichText(const char16_t* text, size_t length, dynamic_array<RichTextFormatChange>& changes)
{
    changes.clear();
    dynamic_array<char> value(kMemFont);
    size_t index = 0;
    while (index < length)
    {
        size_t pos = index;
        bool closing = false;
        const int32_t kind = ParseRichTextTag(text, length, pos, closing);
        if (kind < 0)
        {
            ++index;
            continue;
        }
        RichTextFormatChange change;
        change.start = int32_t(index);
        // Attribute kinds used as tags get no format bit, yet their records still take part in the
        // nesting check.
        change.flags = kind <= kRichQuad ? (1 << kind) : 0;
        if (closing)
            change.flags |= kFormatClosing;
        else
        {
            switch (kind)
            {
            case kRichColor:
                ParseRichTextValue(text, length, pos, false, value);
                ReadColour(value, change.colour);
                break;
            case kRichSize:
                ParseRichTextValue(text, length, pos, false, value);
                change.size = ReadInteger(value);
                break;
            case kRichMaterial:
                ParseRichTextValue(text, length, pos, false, value);
                change.material = ReadInteger(value);
                break;
            case kRichQuad:
                while (pos < length && text[pos] != u'>')
                {
                    const int32_t attribute = ParseRichTextAttribute(text, length, pos);
                    switch (attribute)
                    {
                    case kRichColor:
                        ParseRichTextValue(text, length, pos, true, value);
                        ReadColour(value, change.colour);
                        // Attributes add their bits to the quad's own, so that one record changes
                        // several parts of the state.
                        change.flags |= kFormatColor;
                        break;
                    case kRichSize:
                        ParseRichTextValue(text, length, pos, true, value);
                        change.size = ReadInteger(value);
                        change.flags |= kFormatSize;
                        break;
                    case kRichMaterial:
                        ParseRichTextValue(text, length, pos, true, value);
                        change.material = ReadInteger(value);
                        change.flags |= kFormatMaterial;
                        break;
                    case kRichX:
                        ParseRichTextValue(text, length, pos, true, value);
                        ReadFloat(value, change.quadX);
                        break;
                    case kRichY:
                        ParseRichTextValue(text, length, pos, true, value);
                        ReadFloat(value, change.quadY);
                        break;
                    case kRichWidth:
                        ParseRichTextValue(text, length, pos, true, value);
                        ReadFloat(value, change.quadWidth);
                        break;
                    case kRichHeight:
                        ParseRichTextValue(text, length, pos, true, value);
                        ReadFloat(value, change.quadHeight);
                        break;
                    default:
                        // No usable attribute starts here; stepping one character passes over
                        // spaces and unknown words and keeps the loop moving.
                        ++pos;
                        break;
                    }
                }
                break;
            default:
                break;
            }
        }
        // The tag runs through the character the parsing stopped on ('>' normally).
        const size_t last = pos < length ? pos : length - 1;
        // For a bold tag at index 0, pos stops on the '>' at 2, so the length is 3 and the scan
        // resumes at 3.
        change.length = int32_t(last - index + 1);
        changes.push_back(change);
        if (kind == kRichQuad && !closing)
        {
            // A quad closes itself. The copy keeps the same format bits, which the nesting check
            // compares, and has length 0 because it covers no characters.
            RichTextFormatChange close = change;
            close.flags |= kFormatClosing;
            close.length = 0;
            changes.push_back(close);
        }
        index = last + 1;
    }

    // Validation: every closing record must match the innermost open one.
    dynamic_array<int32_t> stack(kMemFont);
    bool balanced = true;
    for (const RichTextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
            stack.push_back(change.flags);
        else if (!stack.empty() && stack.back() == (change.flags & ~kFormatClosing))
            stack.pop_back();
        else
        {
            balanced = false;
            break;
        }
    }
    // One crossed or unclosed tag drops the whole list: bold, italic, end bold, end italic fails
    // at the third record, where italic is innermost.
    if (!balanced || !stack.empty())
        changes.clear();
}

void ApplyFormatChange(const RichTextFormatChange& change, dynamic_array<TextFormatState>& stack)
{
    if (change.flags & kFormatClosing)
    {
        // The base state is never popped, so stack.back() stays valid for the caller.
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    // A full copy of the current state is changed and pushed, so popping it restores everything
    // the tag altered. The stack must already hold its base state.
    TextFormatState top = stack.back();
    if (change.flags & kFormatBold)
        top.style |= 1;
    if (change.flags & kFormatItalic)
        top.style |= 2;
    if (change.flags & kFormatColor)
        top.colour = change.colour;
    if (change.flags & kFormatSize)
        top.size = change.size;
    if (change.flags & kFormatMaterial)
        top.material = change.material;
    stack.push_back(top);
}
} // namespace TextRendering
