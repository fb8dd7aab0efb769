/*
 * Translates a GLSL program with VERTEX and FRAGMENT blocks into one source text per stage for the
 * Metal tools. TranslateToMetal splits the lines by stage, passes each stage to TranslateStage and
 * puts the shared lines in front of both results. TranslateStage recognises declarations line by
 * line with the LineScanner readers, moves plain uniforms into a block while recording their
 * offsets, and renames their uses afterwards. The recorded members and the block's fields come
 * from the same pass and must stay in the same order. MakeMetalProgramBlob is a separate step that
 * packs an entry point's name with a source.
 */
#include "tools/datagen/MetalShaderSlice.h"

#include <sstream>

namespace
{
struct Line
{
    std::string text;
    // Counted from 1 in the whole source, not in the stage, so that errors point into the file as
    // written.
    int number;
};

// The lines of the "#ifdef NAME" block (nested conditionals kept), and the
// lines outside both stage blocks.
bool SplitStages(const std::string& glsl, std::vector<Line>* vertex, std::vector<Line>* fragment,
                 std::vector<Line>* rest)
{
    std::istringstream in(glsl);
    // The list that lines go to while inside a stage block; null outside one.
    std::vector<Line>* into = nullptr;
    int depth = 0, number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        std::string t = line;
        t.erase(0, t.find_first_not_of(" \t"));
        // Stage blocks are looked for only outside another one, so a nested "#ifdef FRAGMENT"
        // counts as an ordinary conditional. Several blocks of one stage add up in the same list.
        if (!into && (t.rfind("#ifdef VERTEX", 0) == 0 || t.rfind("#ifdef FRAGMENT", 0) == 0))
        {
            into = t.rfind("#ifdef VERTEX", 0) == 0 ? vertex : fragment;
            depth = 1;
            continue;
        }
        if (into)
        {
            // The prefix covers #if, #ifdef and #ifndef. With one nested #if the depth goes 1, 2,
            // 1, 0: the inner #endif is kept with the stage's lines, the last one closes the block
            // and is dropped.
            if (t.rfind("#if", 0) == 0)
                ++depth;
            else if (t.rfind("#endif", 0) == 0 && --depth == 0)
            {
                into = nullptr;
                continue;
            }
            into->push_back({line, number});
        }
        else
            rest->push_back({line, number});
    }
    // Still being inside a block here means its #endif is missing.
    return into == nullptr;
}

// How a uniform type is laid out in the block, in bytes. `arrayOk` is set for the types whose size
// is a multiple of 16, since their elements need no padding in an array.
struct TypeInfo
{
    const char* name;
    uint32_t size, align;
    bool arrayOk;
};
// Null for a type without an entry, such as mat3, which the caller reports as having no Metal
// layout.
const TypeInfo* FindType(const std::string& t)
{
    static const TypeInfo kTypes[] = {{"float", 4, 4, false}, {"int", 4, 4, false},    {"bool", 4, 4, false},
                                      {"vec2", 8, 8, false},  {"vec3", 12, 16, false}, {"vec4", 16, 16, true},
                                      {"mat4", 64, 16, true}};
    for (const TypeInfo& ti : kTypes)
        if (t == ti.name)
            return &ti;
    return nullptr;
}

// Plain comparisons do not depend on the locale, and a negative char simply is no word character.
bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every whole-word use of the name (a word character on neither side), and
// with memberUse no use after a '.' either (a member of something else),
// given the replacement's prefix. Scanned by hand: a regular expression per
// uniform cost the shader tools and every suite that loads shader sources
// most of their time.
std::string ReplaceWord(const std::string& text, const std::string& name, const std::string& with, bool memberUse)
{
    // `name` must not be empty. With name "_Color", replacement "vg._Color" and memberUse set,
    // "_Color.rgb" becomes "vg._Color.rgb", while "_Color2" and "a._Color" stay as they are.
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1))
    {
        const bool startOk = p == 0 || (!IsWordChar(text[p - 1]) && !(memberUse && text[p - 1] == '.'));
        const size_t end = p + name.size();
        if (!startOk || (end < text.size() && IsWordChar(text[end])))
            continue;
        out.append(text, from, p - from);
        out += with;
        from = end;
        // The loop adds one, so the search goes on right behind the replaced word.
        p = end - 1;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Both naming schemes lead to the same numbers: "_glesMultiTexCoord0" and "in_TEXCOORD0" are both
// 3. An unknown name gives -1, which TranslateStage turns into an error.
int AttributeLocation(const std::string& name)
{
    static const std::pair<const char*, int> kNames[] = {
        {"_glesVertex", 0},         {"_glesNormal", 1},         {"_glesColor", 2},          {"_glesMultiTexCoord0", 3},
        {"_glesMultiTexCoord1", 4}, {"_glesMultiTexCoord2", 5}, {"_glesMultiTexCoord3", 6}, {"_glesTANGENT", 7},
        {"in_POSITION0", 0},        {"in_NORMAL0", 1},          {"in_COLOR0", 2},           {"in_TEXCOORD0", 3}};
    for (const auto& [n, loc] : kNames)
        if (name == n)
            return loc;
    return -1;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A cursor over one line for reading declarations; each read moves past what
// it read, or fails and leaves the cursor where it was.
struct LineScanner
{
    // Held by reference, so the line must outlive the scanner.
    const std::string& s;
    size_t at = 0;

    bool AtEnd() const { return at == s.size(); }
    // Any whitespace; true when there was some.
    bool Spaces()
    {
        const size_t from = at;
        while (at < s.size() && IsSpace(s[at]))
            ++at;
        return at > from;
    }
    // The whole word at the cursor (none: false).
    bool Word(std::string* word)
    {
        size_t end = at;
        while (end < s.size() && IsWordChar(s[end]))
            ++end;
        if (end == at)
            return false;
        word->assign(s, at, end - at);
        at = end;
        return true;
    }
    bool Char(char c)
    {
        if (at < s.size() && s[at] == c)
            return ++at, true;
        return false;
    }
    // The keyword as a whole word followed by at least one space.
    bool Keyword(const char* keyword)
    {
        // The word is read whole before it is compared, so "uniforms" does not pass for "uniform".
        // The cursor goes back on any mismatch, which lets a caller try another keyword at the
        // same place.
        const size_t from = at;
        std::string w;
        if (Word(&w) && w == keyword && Spaces())
            return true;
        at = from;
        return false;
    }
    // An optional precision qualifier and its spaces, when the line reads
    // right with it (`ReadsRight` from the cursor after it); else none.
    template <typename ReadsRight> bool WithOptionalPrecision(std::string* precision, ReadsRight readsRight)
    {
        // The first try takes the qualifier as such. If the rest does not fit, the second try
        // starts over and reads the same word as part of the declaration: in "highp x;" no name
        // would be left after the type x, so highp becomes the type.
        const size_t from = at;
        std::string w;
        if (Word(&w) && (w == "lowp" || w == "mediump" || w == "highp") && Spaces())
        {
            if (readsRight())
                return *precision = w, true;
        }
        at = from;
        precision->clear();
        return readsRight();
    }
    // The line's end after optional spaces and a ';'.
    bool EndsWithSemicolon()
    {
        Spaces();
        if (!Char(';'))
            return false;
        // Only spaces may follow the ';'. With a comment or a second declaration behind it the
        // line does not count as a declaration.
        Spaces();
        return AtEnd();
    }
};

struct UniformLine
{
    std::string precision, type, name, arraySize; // arraySize: the digits, empty without
};

// "uniform [precision] TYPE NAME [ '[' DIGITS ']' ] ;", spaces anywhere
// between the parts and around the line.
bool ReadUniform(const std::string& line, UniformLine* u)
{
    LineScanner c{line};
    c.Spaces();
    if (!c.Keyword("uniform"))
        return false;
    return c.WithOptionalPrecision(&u->precision,
                                   [&]
                                   {
                                       // This may run twice for one line, with and without the
                                       // qualifier, so each run clears the array size and puts the
                                       // cursor back when it fails. "uniform highp vec4 _Rows[4];"
                                       // gives highp, vec4, _Rows and "4".
                                       const size_t from = c.at;
                                       u->arraySize.clear();
                                       if (c.Word(&u->type) && c.Spaces() && c.Word(&u->name))
                                       {
                                           const size_t beforeArray = c.at;
                                           c.Spaces();
                                           if (c.Char('['))
                                           {
                                               c.Spaces();
                                               const size_t digits = c.at;
                                               while (!c.AtEnd() && IsDigit(line[c.at]))
                                                   ++c.at;
                                               u->arraySize.assign(line, digits, c.at - digits);
                                               c.Spaces();
                                               // The size has to be written in digits; a named
                                               // constant leaves `arraySize` empty and the line is
                                               // not read as a uniform.
                                               if (u->arraySize.empty() || !c.Char(']'))
                                                   return c.at = from, false;
                                           }
                                           else
                                               c.at = beforeArray;
                                           if (c.EndsWithSemicolon())
                                               return true;
                                       }
                                       c.at = from;
                                       return false;
                                   });
}

// "attribute|in [precision] TYPE NAME ;": a vertex input of GLSL ES 1.00 or 3.00.
bool ReadAttribute(const std::string& line, std::string* type, std::string* name)
{
    LineScanner c{line};
    c.Spaces();
    if (!c.Keyword("attribute") && !c.Keyword("in"))
        return false;
    // Read only to get past it; the caller does not receive the precision.
    std::string precision;
    return c.WithOptionalPrecision(&precision,
                                   [&]
                                   {
                                       const size_t from = c.at;
                                       if (c.Word(type) && c.Spaces() && c.Word(name) && c.EndsWithSemicolon())
                                           return true;
                                       c.at = from;
                                       return false;
                                   });
}

// "out [precision] vec4 NAME ;".
bool ReadOutput(const std::string& line, std::string* name)
{
    LineScanner c{line};
    c.Spaces();
    // A line that starts with "layout(" fails here, so outputs with explicit locations pass
    // through the translation as they are.
    if (!c.Keyword("out"))
        return false;
    std::string precision;
    return c.WithOptionalPrecision(&precision,
                                   [&]
                                   {
                                       const size_t from = c.at;
                                       if (c.Keyword("vec4") && c.Word(name) && c.EndsWithSemicolon())
                                           return true;
                                       c.at = from;
                                       return false;
                                   });
}

// Every call of the function `name` (a whole word, then optional spaces and
// the '(') becomes `with` followed by '(': "texture2D (" -> "texture(".
// With `after` set the name must follow the word `after` and at least one
// space: "void  main (" -> "void vs_main(" for after "void", name "main",
// with "void vs_main".
std::string ReplaceCall(const std::string& text, const std::string& after, const std::string& name,
                        const std::string& with)
{
    // The search runs for the word that comes first in the text: `after` when it is given, else
    // the name itself.
    const std::string& first = after.empty() ? name : after;
    std::string out;
    size_t from = 0;
    for (size_t p = text.find(first); p != std::string::npos; p = text.find(first, p + 1))
    {
        if (p > 0 && IsWordChar(text[p - 1]))
            continue;
        size_t q = p + first.size();
        if (!after.empty())
        {
            const size_t spaces = q;
            while (q < text.size() && IsSpace(text[q]))
                ++q;
            if (q == spaces || text.compare(q, name.size(), name) != 0)
                continue;
            q += name.size();
        }
        while (q < text.size() && IsSpace(text[q]))
            ++q;
        // This also guards the name's right side: in "texture2DLod(" an L follows the name where a
        // '(' is needed, so that call is left alone.
        if (q == text.size() || text[q] != '(')
            continue;
        out.append(text, from, p - from);
        out += with;
        out += '(';
        from = q + 1;
        // The search resumes just behind the '(', so calls nested in the arguments are replaced as
        // well.
        p = q;
    }
    // A replacement moves `from` past its '(', so 0 means that nothing was replaced.
    if (from == 0)
        return text;
    out.append(text, from, std::string::npos);
    return out;
}

// The line's leading "varying" (after any spaces, as a whole word) as `with`.
std::string ReplaceLeadingVarying(const std::string& line, const char* with)
{
    size_t p = 0;
    while (p < line.size() && IsSpace(line[p]))
        ++p;
    static const std::string kVarying = "varying";
    // `p` may equal the line's length, which compare allows, so a blank line comes back unchanged.
    // "  varying vec2 uv;" keeps its indent and becomes "  out vec2 uv;" for `with` = "out".
    if (line.compare(p, kVarying.size(), kVarying) != 0 ||
        (p + kVarying.size() < line.size() && IsWordChar(line[p + kVarying.size()])))
        return line;
    return line.substr(0, p) + with + line.substr(p + kVarying.size());
}

// Works in two passes: the loop handles one line at a time, then the names collected there are
// replaced in the joined text, since a use can stand on any line. On failure `error` holds file,
// line and reason, and the member and texture lists may be partly filled.
bool TranslateStage(const std::vector<Line>& lines, bool vertex, const std::string& file,
                    std::vector<MetalStageTranslation::Member>* members, uint32_t* blockSize,
                    std::vector<std::string>* textures, std::string* body, std::string* error)
{
    std::string fragmentOutput;
    const std::string block = vertex ? "VGlobals" : "FGlobals";
    const std::string prefix = vertex ? "vg." : "fg.";
    std::vector<std::string> uniformNames;
    std::string text, declarations;
    uint32_t offset = 0;
    for (const Line& l : lines)
    {
        auto fail = [&](const std::string& why)
        {
            *error = file + ":" + std::to_string(l.number) + ": " + why;
            return false;
        };
        UniformLine u;
        if (ReadUniform(l.text, &u))
        {
            const std::string& type = u.type;
            const std::string& name = u.name;
            const bool isArray = !u.arraySize.empty();
            if (type == "sampler2D" || type == "samplerCube" || type == "sampler3D" || type == "sampler2DShadow")
            {
                if (vertex)
                    return fail("vertex textures are not translated for Metal");
                // The slot is the list's size before the sampler is added, so samplers are
                // numbered 0, 1, 2 in the order of their declarations. They stay ordinary uniforms
                // outside the block.
                declarations += "#pragma orvex_texture " + name + " " + std::to_string(textures->size()) + "\n";
                textures->push_back(name);
                text += l.text + "\n";
                continue;
            }
            const TypeInfo* ti = FindType(type);
            if (!ti)
                return fail("uniform '" + name + "' of type " + type + " has no Metal layout");
            if (isArray && !ti->arrayOk)
                return fail("uniform array '" + name + "' of " + type +
                            " cannot sit at Metal's offsets (std140 pads each element to 16 bytes)");
            // The size's digits, read without overflowing: anything past the
            // limit is refused as it stands.
            uint32_t count = 1;
            if (isArray)
            {
                count = 0;
                for (char d : u.arraySize)
                    if ((count = count * 10 + uint32_t(d - '0')) > 1024)
                        break;
            }
            // A plain uniform has a count of 1. "[0]" gives 0 and "[99999]" stops counting at
            // 9999, so both are refused; 1024 is the largest size that passes.
            if (count == 0 || count > 1024)
                return fail("uniform array '" + name + "' has a bad size");
            // Rounds up to the type's alignment. For float, vec3, float: the first sits at 0 and
            // ends at 4, the vec3 moves to 16 and ends at 28, and the last float fits at 28. The
            // block then takes 32 bytes, already a multiple of 16.
            offset = (offset + ti->align - 1) / ti->align * ti->align;
            members->push_back({name, type, offset, count});
            offset += ti->size * count;
            uniformNames.push_back(name);
            const std::string precision = u.precision.empty() ? std::string("highp ") : u.precision + " ";
            declarations += "    " + precision + type + " " + name + (isArray ? "[" + u.arraySize + "]" : "") + ";\n";
            // An empty line takes the place of the moved declaration, so the lines after it keep
            // their spacing.
            text += "\n";
            continue;
        }
        std::string output, type, name;
        // Only a fragment stage is asked: in a vertex stage "out" declares a varying and has to
        // stay. In the same way "in" is read as an attribute only in the vertex stage below.
        if (!vertex && ReadOutput(l.text, &output))
        {
            fragmentOutput = output;
            text += "\n";
            continue;
        }
        if (vertex && ReadAttribute(l.text, &type, &name))
        {
            const int loc = AttributeLocation(name);
            if (loc < 0)
                return fail("attribute '" + name + "' is no vertex channel");
            text += "layout(location = " + std::to_string(loc) + ") in " + type + " " + name + ";\n";
            continue;
        }
        std::string t = ReplaceLeadingVarying(l.text, vertex ? "out" : "in");
        t = ReplaceCall(t, "", "texture2D", "texture");
        t = ReplaceCall(t, "", "textureCube", "texture");
        t = ReplaceWord(t, "gl_FragColor", "orvex_FragColor", false);
        t = ReplaceCall(t, "void", "main", vertex ? "void vs_main" : "void fs_main");
        text += t + "\n";
    }
    // The output's declaration is already gone from the text, so this renames its uses only; the
    // new declaration is added further down.
    if (!fragmentOutput.empty())
        text = ReplaceWord(text, fragmentOutput, "orvex_FragColor", false);
    *blockSize = (offset + 15) / 16 * 16;
    // Block members are read through the block's instance name.
    for (const std::string& n : uniformNames)
        text = ReplaceWord(text, n, prefix + n, true);
    std::string head;
    if (!members->empty())
        head += "#pragma orvex_buffer " + block + " 0\n";
    // Pragmas first, then the block.
    std::string pragmas, fields;
    std::istringstream d(declarations);
    for (std::string line; std::getline(d, line);)
        (line.rfind("#pragma", 0) == 0 ? pragmas : fields) += line + "\n";
    *body = head + pragmas;
    // A fragment stage with outputs of its own (several targets) keeps them.
    bool usesFragColor = false;
    // The source lines are searched because the name has already been replaced in `text`.
    for (const Line& l : lines)
        usesFragColor = usesFragColor || l.text.find("gl_FragColor") != std::string::npos;
    // The output goes to the attachment a render sub-pass's remap names for
    // it (attachment 0 outside one).
    if (!vertex && (usesFragColor || !fragmentOutput.empty()))
        *body += "layout(location = XLT_REMAP_O[0]) out mediump vec4 orvex_FragColor;\n";
    // The instance name is the prefix without its dot, "vg" or "fg", and so agrees with the member
    // uses renamed above. A stage without plain uniforms gets no block, as an empty one is not
    // valid GLSL.
    if (!fields.empty())
        *body += "uniform " + block + "\n{\n" + fields + "} " + prefix.substr(0, 2) + ";\n";
    *body += text;
    return true;
}
} // namespace

// On success `out` holds both libraries, or only the `stageless` mark for a source with no stage
// lines. On failure it may be partly filled and must not be used.
bool TranslateToMetal(const std::string& glsl, const std::string& fileName, MetalStageTranslation* out,
                      std::string* error)
{
    std::vector<Line> vertex, fragment, rest;
    if (!SplitStages(glsl, &vertex, &fragment, &rest))
        return *error = fileName + ": an unterminated stage block", false;
    if (vertex.empty() && fragment.empty())
    {
        *out = MetalStageTranslation();
        out->stageless = true;
        return true;
    }
    // A block that is present but holds no lines counts as missing here.
    if (vertex.empty() || fragment.empty())
        return *error = fileName + ": a program needs a VERTEX and a FRAGMENT block", false;
    std::string vs, fs;
    *out = MetalStageTranslation();
    // Needed for the call only: a sampler in the vertex stage is an error, so this list stays
    // empty.
    std::vector<std::string> noTextures;
    if (!TranslateStage(vertex, true, fileName, &out->vertexMembers, &out->vertexBlockSize, &noTextures, &vs, error) ||
        !TranslateStage(fragment, false, fileName, &out->fragmentMembers, &out->fragmentBlockSize,
                        &out->fragmentTextures, &fs, error))
        return false;
    // The Metal library states its own language version.
    std::string shared;
    // Lines outside the stage blocks go into both libraries, so helpers written there can be used
    // by either stage.
    for (const Line& l : rest)
        if (l.text.rfind("#version", 0) != 0)
            shared += l.text + "\n";
    out->vertexLibrary = shared + "#pragma orvex_function vertex vs_main\n" + vs;
    out->fragmentLibrary = shared + "#pragma orvex_function fragment fs_main\n" + fs;
    return true;
}

// The layout is a 4-byte offset of the source, the entry point's name, a NUL and the source, which
// runs to the end without a terminator. For "vs_main" the offset is 4 + 7 + 1 = 12.
std::vector<uint8_t> MakeMetalProgramBlob(const std::string& entryPoint, const std::string& source)
{
    std::vector<uint8_t> out;
    const uint32_t offset = uint32_t(4 + entryPoint.size() + 1);
    // Written byte by byte, lowest first, so the result does not depend on the host's byte order:
    // 12 becomes 12, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(offset >> (8 * i)));
    out.insert(out.end(), entryPoint.begin(), entryPoint.end());
    out.push_back(0);
    out.insert(out.end(), source.begin(), source.end());
    return out;
}
