#include "tools/datagen/MetalShaderSlice.h"

#include <regex>
#include <sstream>

namespace
{
struct Line
{
    std::string text;
    int number;
};

// The lines of the "#ifdef NAME" block (nested conditionals kept), and the
// lines outside both stage blocks.
bool SplitStages(const std::string& glsl, std::vector<Line>* vertex, std::vector<Line>* fragment,
                 std::vector<Line>* rest)
{
    std::istringstream in(glsl);
    std::vector<Line>* into = nullptr;
    int depth = 0, number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        std::string t = line;
        t.erase(0, t.find_first_not_of(" \t"));
        if (!into && (t.rfind("#ifdef VERTEX", 0) == 0 || t.rfind("#ifdef FRAGMENT", 0) == 0))
        {
            into = t.rfind("#ifdef VERTEX", 0) == 0 ? vertex : fragment;
            depth = 1;
            continue;
        }
        if (into)
        {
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
    return into == nullptr;
}

struct TypeInfo
{
    const char* name;
    uint32_t size, align;
    bool arrayOk;
};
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
        p = end - 1;
    }
    out.append(text, from, std::string::npos);
    return out;
}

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

bool TranslateStage(const std::vector<Line>& lines, bool vertex, const std::string& file,
                    std::vector<MetalStageTranslation::Member>* members, uint32_t* blockSize,
                    std::vector<std::string>* textures, std::string* body, std::string* error)
{
    static const std::regex uniformRe(
        R"(^\s*uniform\s+(?:(lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;\s*$)");
    // Vertex inputs as GLSL ES 1.00 attributes or 3.00 "in" declarations.
    static const std::regex attributeRe(
        R"(^\s*(?:attribute|in)\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*;\s*$)");
    // A fragment stage's one output of OpenGL ES 3 sources, which becomes
    // the translation's own (outputs placed by layout stay as they are).
    static const std::regex outputRe(R"(^\s*out\s+(?:(?:lowp|mediump|highp)\s+)?vec4\s+(\w+)\s*;\s*$)");
    std::string fragmentOutput;
    const std::string block = vertex ? "VGlobals" : "FGlobals";
    const std::string prefix = vertex ? "vg." : "fg.";
    std::vector<std::string> uniformNames;
    std::string text, declarations;
    uint32_t offset = 0;
    for (const Line& l : lines)
    {
        std::smatch m;
        auto fail = [&](const std::string& why)
        {
            *error = file + ":" + std::to_string(l.number) + ": " + why;
            return false;
        };
        if (std::regex_match(l.text, m, uniformRe))
        {
            const std::string type = m[2], name = m[3];
            if (type == "sampler2D" || type == "samplerCube" || type == "sampler3D")
            {
                if (vertex)
                    return fail("vertex textures are not translated for Metal");
                declarations += "#pragma orvex_texture " + name + " " + std::to_string(textures->size()) + "\n";
                textures->push_back(name);
                text += l.text + "\n";
                continue;
            }
            const TypeInfo* ti = FindType(type);
            if (!ti)
                return fail("uniform '" + name + "' of type " + type + " has no Metal layout");
            const uint32_t count = m[4].matched ? uint32_t(std::stoul(m[4].str())) : 1;
            if (m[4].matched && !ti->arrayOk)
                return fail("uniform array '" + name + "' of " + type +
                            " cannot sit at Metal's offsets (std140 pads each element to 16 bytes)");
            if (count == 0 || count > 1024)
                return fail("uniform array '" + name + "' has a bad size");
            offset = (offset + ti->align - 1) / ti->align * ti->align;
            members->push_back({name, type, offset, count});
            offset += m[4].matched ? ti->size * count : ti->size;
            uniformNames.push_back(name);
            const std::string precision = m[1].matched ? m[1].str() + " " : std::string("highp ");
            declarations +=
                "    " + precision + type + " " + name + (m[4].matched ? "[" + m[4].str() + "]" : "") + ";\n";
            text += "\n";
            continue;
        }
        if (!vertex && std::regex_match(l.text, m, outputRe))
        {
            fragmentOutput = m[1];
            text += "\n";
            continue;
        }
        if (vertex && std::regex_match(l.text, m, attributeRe))
        {
            const int loc = AttributeLocation(m[2]);
            if (loc < 0)
                return fail("attribute '" + m[2].str() + "' is no vertex channel");
            text += "layout(location = " + std::to_string(loc) + ") in " + m[1].str() + " " + m[2].str() + ";\n";
            continue;
        }
        // Built once: each expression's construction costs far more than its use.
        static const std::regex varyingRe(R"(^(\s*)varying\b)"), texture2DRe(R"(\btexture2D\s*\()"),
            textureCubeRe(R"(\btextureCube\s*\()"), fragColorRe(R"(\bgl_FragColor\b)"), mainRe(R"(\bvoid\s+main\s*\()");
        std::string t = l.text;
        t = std::regex_replace(t, varyingRe, vertex ? "$1out" : "$1in");
        t = std::regex_replace(t, texture2DRe, "texture(");
        t = std::regex_replace(t, textureCubeRe, "texture(");
        t = std::regex_replace(t, fragColorRe, "orvex_FragColor");
        t = std::regex_replace(t, mainRe, vertex ? "void vs_main(" : "void fs_main(");
        text += t + "\n";
    }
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
    for (const Line& l : lines)
        usesFragColor = usesFragColor || l.text.find("gl_FragColor") != std::string::npos;
    if (!vertex && (usesFragColor || !fragmentOutput.empty()))
        *body += "layout(location = 0) out mediump vec4 orvex_FragColor;\n";
    if (!fields.empty())
        *body += "uniform " + block + "\n{\n" + fields + "} " + prefix.substr(0, 2) + ";\n";
    *body += text;
    return true;
}
} // namespace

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
    if (vertex.empty() || fragment.empty())
        return *error = fileName + ": a program needs a VERTEX and a FRAGMENT block", false;
    std::string vs, fs;
    *out = MetalStageTranslation();
    std::vector<std::string> noTextures;
    if (!TranslateStage(vertex, true, fileName, &out->vertexMembers, &out->vertexBlockSize, &noTextures, &vs, error) ||
        !TranslateStage(fragment, false, fileName, &out->fragmentMembers, &out->fragmentBlockSize,
                        &out->fragmentTextures, &fs, error))
        return false;
    // The Metal library states its own language version.
    std::string shared;
    for (const Line& l : rest)
        if (l.text.rfind("#version", 0) != 0)
            shared += l.text + "\n";
    out->vertexLibrary = shared + "#pragma orvex_function vertex vs_main\n" + vs;
    out->fragmentLibrary = shared + "#pragma orvex_function fragment fs_main\n" + fs;
    return true;
}

std::vector<uint8_t> MakeMetalProgramBlob(const std::string& entryPoint, const std::string& source)
{
    std::vector<uint8_t> out;
    const uint32_t offset = uint32_t(4 + entryPoint.size() + 1);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(offset >> (8 * i)));
    out.insert(out.end(), entryPoint.begin(), entryPoint.end());
    out.push_back(0);
    out.insert(out.end(), source.begin(), source.end());
    return out;
}
