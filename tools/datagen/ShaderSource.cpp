/*
 * Compiles a small text format into a serialized shader and compressed program blobs for OpenGL ES
 * 2, OpenGL ES 3 and Metal. Lines starting with "#!" are header lines; the others are GLSL for the
 * pass opened last. The parsed description is walked by sub-shader, pass, keyword variant and
 * stage, and each step adds one blob entry per platform. The three entry lists must grow in step,
 * because a sub-program names its entry by one index shared by the platforms. Linking shaders to
 * each other is a separate step that needs the finished shaders.
 */
#include "tools/datagen/ShaderSource.h"
#include "tools/datagen/MetalShaderSlice.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "engine/files/archive/Compression.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "engine/shaders/ShaderTags.h"
#include "tools/datagen/DataBuilder.h"

namespace
{
// ---------------------------------------------------------------- blob writing

void PutWord(std::vector<uint8_t>& out, uint32_t w)
{
    // Grows the buffer and copies the word in with memcpy, in the machine's own byte order.
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &w, 4);
}

// Pads relative to the start of the vector, so an entry must be built in a vector of its own. A
// size of 13 gets three zero bytes, a size of 12 none.
void PutPadding(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// The stored length leaves out the padding, so a reader must round up to find the next field:
// "abcde" takes 4 + 5 + 3 = 12 bytes.
void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    PutWord(out, uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    PutPadding(out);
}

// ---------------------------------------------------------------- source parsing

struct PassSource
{
    std::string name;
    SerializedShaderState state;
    // One keyword list per "keywords" line. A bare "keywords" line adds an empty list, which is
    // the variant with no keyword set. If the pass has no such line, CompileShaderSource adds that
    // empty variant itself.
    std::vector<std::vector<std::string>> variants;
    std::string glsl;
    std::vector<std::pair<std::string, std::string>> tags;
};

// Tags and the LOD written before the first pass belong here; tags after a "pass" line go to that
// pass.
struct SubShaderSource
{
    int32_t lod = 0;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<PassSource> passes;
};

struct ShaderSourceDesc
{
    std::string name;
    std::string fallback;
    std::vector<SerializedProperty> properties;
    // The sub-shaders in the order the runtime tries them; never empty.
    std::vector<SubShaderSource> subShaders = std::vector<SubShaderSource>(1);
};

// Splits a header line into words; "quoted text" is one word.
std::vector<std::string> Words(const std::string& line)
{
    // '\r' counts as a blank, so header lines from files with Windows line ends split the same
    // way.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        // The quotes are dropped, and a missing closing quote lets the word run to the end of the
        // line. An empty pair of quotes still yields a word, so the word count the parser tests
        // stays right.
        if (line[i] == '"')
        {
            const size_t end = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        }
        else
        {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// The whole text must be a number: "1.5" passes and "1.5x" does not. The empty string needs its
// own test, because strtof then stops at the terminator as if all had been read. `out` is written
// even on failure.
bool ParseFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end && *end == '\0' && !text.empty();
}

// A named constant, a number, or [_Property].
bool StateValue(const std::string& word, const std::map<std::string, float>& names, SerializedShaderFloatValue& out)
{
    // A bracketed word stores the property's name with a value of 0. "[]" is too short for that,
    // falls through to the number test and is refused.
    if (word.size() > 2 && word.front() == '[' && word.back() == ']')
    {
        out.val = 0;
        out.name.Init(word.substr(1, word.size() - 2).c_str());
        return true;
    }
    // Case is folded before the lookup, so "SrcAlpha" finds "srcalpha". Names are tried before
    // numbers, and callers that pass an empty table accept just numbers and properties.
    std::string lower;
    for (char c : word)
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (auto it = names.find(lower); it != names.end())
        return (out.val = it->second), true;
    return ParseFloat(word, out.val);
}

// Keys in this table and the ones below must be lower case, since StateValue folds the word first.
// The numbers go into the serialized state unchanged, so they are part of the data format.
const std::map<std::string, float> kBlendFactors = {{"zero", 0},
                                                    {"one", 1},
                                                    {"dstcolor", 2},
                                                    {"srccolor", 3},
                                                    {"oneminusdstcolor", 4},
                                                    {"srcalpha", 5},
                                                    {"oneminussrccolor", 6},
                                                    {"dstalpha", 7},
                                                    {"oneminusdstalpha", 8},
                                                    {"srcalphasaturate", 9},
                                                    {"oneminussrcalpha", 10}};
const std::map<std::string, float> kCompare = {{"disabled", 0}, {"never", 1},  {"less", 2},
                                               {"equal", 3},    {"lequal", 4}, {"greater", 5},
                                               {"notequal", 6}, {"gequal", 7}, {"always", 8}};
const std::map<std::string, float> kStencilOps = {{"keep", 0},    {"zero", 1},   {"replace", 2},  {"incrsat", 3},
                                                  {"decrsat", 4}, {"invert", 5}, {"incrwrap", 6}, {"decrwrap", 7}};
const std::map<std::string, float> kOnOff = {{"off", 0}, {"on", 1}};
const std::map<std::string, float> kCull = {{"off", 0}, {"front", 1}, {"back", 2}};

// The state of a pass whose header lines change nothing. In terms of the tables above: depth test
// "lequal", depth writes on, "back" culling, and stencil comparisons set to "always" with all
// eight mask bits open.
SerializedShaderState DefaultState()
{
    SerializedShaderState s;
    s.zClip.val = 1;
    s.zTest.val = 4;
    s.zWrite.val = 1;
    s.culling.val = 2;
    s.stencilReadMask.val = 255;
    s.stencilWriteMask.val = 255;
    s.stencilOp.comp.val = s.stencilOpFront.comp.val = s.stencilOpBack.comp.val = 8;
    return s;
}

// Works line by line and stops at the first error, leaving `d` partly filled. The branches test
// the word count along with the key, so a known word with the wrong count falls through: before a
// pass it ends in the "needs a pass" message, inside one in "cannot read header line".
bool ParseSource(const std::string& text, const std::string& file, ShaderSourceDesc& d, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why)
    {
        error = file + ": line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line))
    {
        ++lineNo;
        // Fetched anew for each line, because opening a sub-shader can reallocate the vector and
        // leave an older reference dangling. The pass pointer below is renewed for the same
        // reason.
        SubShaderSource& sub = d.subShaders.back();
        // The marker must stand in the first column. GLSL gets back the newline that getline
        // removed, while plain lines before a sub-shader's first pass are dropped and can serve as
        // notes.
        if (line.rfind("#!", 0) != 0)
        {
            if (!sub.passes.empty())
                sub.passes.back().glsl += line + "\n";
            continue;
        }
        const std::vector<std::string> w = Words(line.substr(2));
        if (w.empty())
            continue;
        const std::string& key = w[0];
        PassSource* pass = sub.passes.empty() ? nullptr : &sub.passes.back();
        if (key == "shader" && w.size() == 2)
            d.name = w[1];
        else if (key == "fallback" && w.size() == 2)
            d.fallback = w[1];
        else if (key == "subshader" && w.size() == 1)
        {
            // The header before the first "subshader" line may leave the
            // first sub-shader empty: it is that one.
            if (sub.passes.empty() && (d.subShaders.size() > 1 || !sub.tags.empty() || sub.lod != 0))
                return fail("a sub-shader has no pass");
            // A new sub-shader is opened only if the current one already has passes; otherwise the
            // lines that follow fill the one at hand.
            if (!sub.passes.empty())
                d.subShaders.emplace_back();
        }
        else if (key == "lod" && w.size() == 2)
        {
            if (pass)
                return fail("lod belongs before the sub-shader's first pass");
            sub.lod = std::atoi(w[1].c_str());
        }
        else if (key == "property" && w.size() >= 4)
        {
            // The words are the key, the name, the kind, then the values and an optional
            // description. In `property _Tint color 1 0.5 0 1 "Tint"` the values are words 3 to 6
            // and the description is word 7, which is 3 + values.
            SerializedProperty p;
            p.m_Name = w[1].c_str();
            const std::string& kind = w[2];
            size_t values = 0;
            if (kind == "color" || kind == "vector")
            {
                p.m_Type = kind == "color" ? kSerializedPropColor : kSerializedPropVector;
                values = 4;
            }
            else if (kind == "float" || kind == "range")
            {
                p.m_Type = kind == "float" ? kSerializedPropFloat : kSerializedPropRange;
                values = 1;
            }
            else if (kind == "texture" || kind == "cube")
            {
                p.m_Type = kSerializedPropTexture;
                p.m_DefTexture.m_DefaultName = w[3].c_str();
                p.m_DefTexture.m_TexDim = kind == "cube" ? 4 : 2;
                // Textures have no numbers: word 3 is the default texture's name and word 4 the
                // description, so this branch adds the property itself and skips the number
                // reading below.
                if (w.size() > 4)
                    p.m_Description = w[4].c_str();
                d.properties.push_back(p);
                continue;
            }
            else
                return fail("unknown property kind \"" + kind + "\"");
            if (w.size() < 3 + values)
                return fail("property " + w[1] + " needs " + std::to_string(values) + " values");
            for (size_t i = 0; i < values; ++i)
                if (!ParseFloat(w[3 + i], p.m_DefValue[i]))
                    return fail("\"" + w[3 + i] + "\" is not a number");
            // Colours and vectors both hold four numbers; this flag marks just the colours as
            // gamma values.
            if (p.m_Type == kSerializedPropColor)
                p.m_Flags |= kSerializedPropGammaFlag;
            if (w.size() > 3 + values)
                p.m_Description = w[3 + values].c_str();
            d.properties.push_back(p);
        }
        else if (key == "tag" && w.size() == 3)
            (pass ? pass->tags : sub.tags).emplace_back(w[1], w[2]);
        else if (key == "pass" && w.size() == 2)
        {
            // Each pass starts from the default state, so nothing carries over from the pass
            // before it.
            PassSource p;
            p.name = w[1];
            p.state = DefaultState();
            p.state.m_Name = w[1].c_str();
            sub.passes.push_back(p);
        }
        else if (!pass)
            return fail("\"" + key + "\" needs a pass (or is not a header word)");
        else if (key == "keywords")
            pass->variants.emplace_back(w.begin() + 1, w.end());
        else if (key == "blend" && w.size() == 2 && w[1] == "off")
        {
            // Source factor one and destination factor zero: the shader's colour replaces what is
            // in the target.
            pass->state.rtBlend[0].srcBlend.val = 1;
            pass->state.rtBlend[0].destBlend.val = 0;
        }
        else if (key == "blend" && w.size() == 3)
        {
            SerializedShaderRTBlendState& b = pass->state.rtBlend[0];
            if (!StateValue(w[1], kBlendFactors, b.srcBlend) || !StateValue(w[2], kBlendFactors, b.destBlend))
                return fail("unknown blend factors");
            // The header gives one pair of factors, which is used for alpha as well as colour.
            b.srcBlendAlpha = b.srcBlend;
            b.destBlendAlpha = b.destBlend;
        }
        else if (key == "zwrite" && w.size() == 2)
        {
            if (!StateValue(w[1], kOnOff, pass->state.zWrite))
                return fail("zwrite is on or off");
        }
        else if (key == "ztest" && w.size() == 2)
        {
            if (!StateValue(w[1], kCompare, pass->state.zTest))
                return fail("unknown depth test");
        }
        else if (key == "cull" && w.size() == 2)
        {
            if (!StateValue(w[1], kCull, pass->state.culling))
                return fail("unknown cull mode");
        }
        else if (key == "colormask" && w.size() == 2)
        {
            // Each channel letter adds its bit: "RGB" gives 8 + 4 + 2 = 14 and "RGBA" gives 15.
            // Letters must be upper case, as other characters add nothing.
            float mask = 0;
            if (w[1] != "0")
                for (char c : w[1])
                    mask += c == 'R' ? 8 : c == 'G' ? 4 : c == 'B' ? 2 : c == 'A' ? 1 : 0;
            SerializedShaderFloatValue& v = pass->state.rtBlend[0].colMask;
            // A bracketed word names a property, so the sum just made from its letters is ignored.
            if (w[1].front() == '[')
            {
                if (!StateValue(w[1], {}, v))
                    return fail("bad colour mask");
            }
            else
                v.val = mask;
        }
        else if (key == "stencil" && (w.size() == 4 || w.size() == 6))
        {
            // Four words give the reference, the comparison and the operation on pass. Six words
            // add the read and write masks, which otherwise stay at 255.
            SerializedShaderState& s = pass->state;
            if (!StateValue(w[1], {}, s.stencilRef) || !StateValue(w[2], kCompare, s.stencilOp.comp) ||
                !StateValue(w[3], kStencilOps, s.stencilOp.pass))
                return fail("bad stencil values");
            if (w.size() == 6 &&
                (!StateValue(w[4], {}, s.stencilReadMask) || !StateValue(w[5], {}, s.stencilWriteMask)))
                return fail("bad stencil masks");
        }
        else
            return fail("cannot read header line \"" + line + "\"");
    }
    // These checks have to wait for the end of the text; the line number in their messages is then
    // that of the last line.
    if (d.name.empty())
        return fail("the source names no shader");
    for (const SubShaderSource& sub : d.subShaders)
        if (sub.passes.empty())
            return fail(d.subShaders.size() > 1 ? "a sub-shader has no pass" : "the source has no pass");
    return true;
}

// Vertex channels a program reads, by its attribute names.
uint32_t SourceChannels(const std::string& glsl)
{
    // A plain text search, so a name counts even when it appears only in a comment. Each name maps
    // to a bit number: a program with _glesVertex and _glesMultiTexCoord0 gives 1 + 8 = 9.
    static const std::pair<const char*, int> kNames[] = {
        {"_glesVertex", 0}, {"in_POSITION0", 0}, {"_glesNormal", 1},         {"in_NORMAL0", 1},
        {"_glesColor", 2},  {"in_COLOR0", 2},    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}};
    uint32_t bits = 0;
    for (const auto& [name, channel] : kNames)
        if (glsl.find(name) != std::string::npos)
            bits |= 1u << channel;
    return bits;
}

// Makes a variant by putting its keywords in front as macros, "FOG_ON" becoming "#define FOG_ON
// 1", so the GLSL can choose with #ifdef. A version line is recognised only at the very start of
// the GLSL, so nothing may stand before it, not even a blank line.
std::string WithDefines(const std::string& glsl, const std::vector<std::string>& keywords)
{
    std::string defines;
    for (const std::string& k : keywords)
        defines += "#define " + k + " 1\n";
    // A "#version" line must stay first.
    if (glsl.rfind("#version", 0) == 0)
    {
        const size_t eol = glsl.find('\n');
        const size_t split = eol == std::string::npos ? glsl.size() : eol + 1;
        return glsl.substr(0, split) + defines + glsl.substr(split);
    }
    return defines + glsl;
}

// Runs for each compiled shader. Only the property names are guarded here against a second
// initialization.
void EnsureRegistries()
{
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    InitShaderTagRegistry();
    InitShaderKeywords();
}
} // namespace

// ---------------------------------------------------------------- blobs

std::vector<uint8_t> WriteShaderBlobEntry(const ShaderBlobEntryDesc& e)
{
    // The order of the writes is the format. Lists are preceded by their count, and strings and
    // code are padded, so each field begins on a multiple of 4 and a reader can walk the entry
    // from front to back.
    std::vector<uint8_t> out;
    PutWord(out, kShaderProgramBlobMagic);
    PutWord(out, uint32_t(e.gpuProgramType));
    for (int i = 0; i < 4; ++i)
        PutWord(out, 0);
    PutWord(out, uint32_t(e.keywords.size()));
    for (const std::string& k : e.keywords)
        PutString(out, k);
    // The code's length is stored without its padding, as for strings.
    PutWord(out, uint32_t(e.code.size()));
    out.insert(out.end(), e.code.begin(), e.code.end());
    PutPadding(out);
    PutWord(out, e.sourceChannels);
    PutWord(out, uint32_t(e.channels.size()));
    for (const auto& [source, target] : e.channels)
    {
        PutWord(out, source);
        PutWord(out, target);
    }
    PutWord(out, uint32_t(e.buffers.size()));
    for (const ShaderBlobEntryDesc::Buffer& b : e.buffers)
    {
        PutString(out, b.name);
        PutWord(out, b.size);
        PutWord(out, uint32_t(b.params.size()));
        for (const ShaderBlobEntryDesc::Param& p : b.params)
        {
            PutString(out, p.name);
            // The order of these six words is fixed by the format; a reader tells them apart by
            // position alone.
            for (uint32_t v : {p.type, p.rows, p.cols, p.matrix, p.arraySize, p.index})
                PutWord(out, v);
        }
    }
    PutWord(out, uint32_t(e.bindings.size()));
    for (const ShaderBlobEntryDesc::Binding& b : e.bindings)
    {
        PutString(out, b.name);
        PutWord(out, b.kind);
        PutWord(out, b.index);
        PutWord(out, b.extra);
    }
    return out;
}

// The blob opens with the entry count and an offset and size per entry, then the entries follow in
// the given order. That order matters, since sub-programs refer to entries by index.
std::vector<uint8_t> AssembleShaderProgramBlob(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> out;
    PutWord(out, uint32_t(entries.size()));
    // Offsets count from the start of the blob, so the first lies just behind the table. Two
    // entries of 20 and 12 bytes give a table of 4 + 16 = 20 bytes, offsets 20 and 40, and 52
    // bytes in all.
    uint32_t offset = uint32_t(4 + 8 * entries.size());
    for (const std::vector<uint8_t>& e : entries)
    {
        PutWord(out, offset);
        PutWord(out, uint32_t(e.size()));
        offset += uint32_t(e.size());
    }
    for (const std::vector<uint8_t>& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

bool AddShaderPlatformSlice(Shader::PlatformBlobs& blobs, uint32_t platform, const std::vector<uint8_t>& blob,
                            std::string& error)
{
    Lz4Compressor lz4;
    // The buffer is sized for the worst case. `size` goes in as that capacity and comes back as
    // the number of bytes used, which is all that gets copied.
    std::vector<uint8_t> compressed(lz4.GetMaxCompressedSize(uint32_t(blob.size())));
    size_t size = compressed.size();
    if (blob.empty() || !lz4.Compress(blob.data(), blob.size(), compressed.data(), &size))
        return error = "cannot compress a program blob", false;
    // The four lists run parallel, one place per platform. They are extended only after the
    // compression has worked, and the offset is read before the bytes are appended, so it points
    // at this slice's start.
    blobs.platforms.push_back(platform);
    blobs.offsets.push_back(uint32_t(blobs.compressedBlob.size()));
    blobs.compressedLengths.push_back(uint32_t(size));
    blobs.decompressedLengths.push_back(uint32_t(blob.size()));
    for (size_t i = 0; i < size; ++i)
        blobs.compressedBlob.push_back(compressed[i]);
    return true;
}

// ---------------------------------------------------------------- sources

bool CompileShaderSource(const std::string& text, const std::string& fileName, SerializedShader& parsed,
                         Shader::PlatformBlobs& blobs, std::string& error)
{
    // Must precede the parsing, which already creates property names for bracketed state values;
    // the tag and keyword lookups further down need their registries too.
    EnsureRegistries();
    ShaderSourceDesc d;
    if (!ParseSource(text, fileName, d, error))
        return false;
    // Starts from a fresh shader so nothing from an earlier use remains. A source that fails to
    // parse returns before this and leaves `parsed` as it was.
    parsed = SerializedShader();
    parsed.m_Name = d.name.c_str();
    parsed.m_FallbackName = d.fallback.c_str();
    for (const SerializedProperty& p : d.properties)
        parsed.m_PropInfo.m_Props.push_back(p);
    // Per platform: for every pass and variant a vertex entry holding the
    // whole program and a fragment entry without code (the OpenGL ES
    // program carries both stages).
    std::vector<std::vector<uint8_t>> es2Entries, es3Entries, metalEntries;
    for (SubShaderSource& subSource : d.subShaders)
    {
        SerializedSubShader& sub = parsed.m_SubShaders.emplace_back();
        sub.m_LOD = subSource.lod;
        for (const auto& [k, v] : subSource.tags)
            sub.m_Tags.tags.Set(GetShaderTagID(CoreString(k.c_str())), GetShaderTagID(CoreString(v.c_str())));
        for (PassSource& ps : subSource.passes)
        {
            SerializedPass& pass = sub.m_Passes.emplace_back();
            pass.m_Type = kSerializedPassNormal;
            pass.m_Name = ps.name.c_str();
            pass.m_State = ps.state;
            for (const auto& [k, v] : ps.tags)
                pass.m_State.m_Tags.tags.Set(GetShaderTagID(CoreString(k.c_str())),
                                             GetShaderTagID(CoreString(v.c_str())));
            // Bits 1 and 2 stand for the vertex and fragment stages, the same numbers the stage
            // loop below uses to index `programs`.
            pass.m_ProgramMask = (1u << 1) | (1u << 2);
            // Without at least one variant the loop below would add no program to the pass.
            if (ps.variants.empty())
                ps.variants.emplace_back();
            for (const std::vector<std::string>& keywords : ps.variants)
            {
                // A pass with an instanced variant can draw runs of one mesh as one draw.
                if (std::find(keywords.begin(), keywords.end(), "INSTANCING_ON") != keywords.end())
                    pass.m_HasInstancingVariant = true;
                for (int stage = 1; stage <= 2; ++stage)
                {
                    ShaderBlobEntryDesc entry;
                    entry.keywords = keywords;
                    // For OpenGL ES the fragment entry keeps its keywords but stays without code
                    // and channels.
                    if (stage == 1)
                    {
                        entry.code = WithDefines(ps.glsl, keywords);
                        entry.sourceChannels = SourceChannels(ps.glsl);
                    }
                    SerializedSubProgram& sp = pass.programs[stage].m_SubPrograms.emplace_back();
                    // Read before the pushes below, when the three lists are equally long, so the
                    // index fits each platform's blob. In the first pass, variant 0 takes entries
                    // 0 and 1 and variant 1 takes 2 and 3.
                    sp.m_BlobIndex = uint32_t(es3Entries.size());
                    for (const std::string& k : keywords)
                        sp.m_KeywordSet.Enable(GetOrCreateShaderKeyword(k.c_str()));
                    // Both OpenGL ES entries come from the same description with just the type
                    // changed. Metal has to come last, because it overwrites the code in `entry`.
                    entry.gpuProgramType = kShaderGpuProgramGLES;
                    es2Entries.push_back(WriteShaderBlobEntry(entry));
                    entry.gpuProgramType = kShaderGpuProgramGLES3;
                    es3Entries.push_back(WriteShaderBlobEntry(entry));
                    // Metal: each stage's entry holds its own function's library.
                    MetalStageTranslation metal;
                    // The translation takes the whole program and gives both stages' libraries, of
                    // which this pass of the loop uses one.
                    if (!TranslateToMetal(WithDefines(ps.glsl, keywords), fileName, &metal, &error))
                        return false;
                    entry.gpuProgramType = stage == 1 ? kShaderGpuProgramMetalVS : kShaderGpuProgramMetalFS;
                    // A stageless result gives an empty program, but its entry is still added;
                    // leaving it out would shift the later Metal indices against the shared ones.
                    const std::vector<uint8_t> blob = metal.stageless ? std::vector<uint8_t>()
                                                      : stage == 1
                                                          ? MakeMetalProgramBlob("vs_main", metal.vertexLibrary)
                                                          : MakeMetalProgramBlob("fs_main", metal.fragmentLibrary);
                    entry.code.assign(blob.begin(), blob.end());
                    metalEntries.push_back(WriteShaderBlobEntry(entry));
                }
            }
        }
    }
    // Cleared so the first slice starts at offset 0. The chain stops at the first platform that
    // fails, with that platform's error.
    blobs = Shader::PlatformBlobs();
    return AddShaderPlatformSlice(blobs, kShaderPlatformGLES2, AssembleShaderProgramBlob(es2Entries), error) &&
           AddShaderPlatformSlice(blobs, kShaderPlatformGLES3, AssembleShaderProgramBlob(es3Entries), error) &&
           AddShaderPlatformSlice(blobs, kShaderPlatformMetal, AssembleShaderProgramBlob(metalEntries), error);
}

Shader* MakeShaderAssetFromText(DataFile& file, const std::string& text, const std::string& fileName, int64_t localID,
                                std::string& error)
{
    SerializedShader parsed;
    Shader::PlatformBlobs blobs;
    if (!CompileShaderSource(text, fileName, parsed, blobs, error))
        return nullptr;
    // The object is created only after the source has compiled, so a bad source adds nothing to
    // the file.
    Shader* shader = file.Create<Shader>(localID);
    if (!shader)
        return error = fileName + ": cannot create the shader object", nullptr;
    *shader->GetParsedForm() = std::move(parsed);
    shader->SetBlobsToWrite(blobs);
    // The name is read back from the shader, since `parsed` has been moved from.
    shader->SetName(shader->GetParsedForm()->m_Name.c_str());
    return shader;
}

// The path doubles as the file name in error messages.
Shader* MakeShaderAsset(DataFile& file, const std::string& path, int64_t localID, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return error = "cannot read shader source " + path, nullptr;
    std::stringstream text;
    text << in.rdbuf();
    return MakeShaderAssetFromText(file, text.str(), path, localID, error);
}

// To be called once the shaders exist, because names are resolved only among those in `shaders`.
// It adds to the lists already there, and running it again adds nothing twice.
void LinkShaderDependencies(const std::vector<Shader*>& shaders)
{
    auto find = [&](const CoreString& name) -> Shader*
    {
        for (Shader* s : shaders)
            if (s->GetParsedForm() && s->GetParsedForm()->m_Name == name)
                return s;
        return nullptr;
    };
    for (Shader* shader : shaders)
    {
        const SerializedShader* parsed = shader->GetParsedForm();
        if (!parsed)
            continue;
        // Candidates are the fallback, the declared dependencies and the shaders whose passes are
        // borrowed; an unset fallback enters as an empty name and is dropped below.
        std::vector<CoreString> names;
        names.push_back(parsed->m_FallbackName);
        for (const SerializedShaderDependency& d : parsed->m_Dependencies)
            names.push_back(d.to);
        for (const SerializedSubShader& sub : parsed->m_SubShaders)
            for (const SerializedPass& pass : sub.m_Passes)
                if (pass.m_Type == kSerializedPassUse)
                {
                    // The last slash parts the shader's name from the pass name, as shader names
                    // may hold slashes themselves: "Lit/Base/SHADOW" gives "Lit/Base". Without a
                    // slash, or with only a leading one, no shader is named.
                    const size_t slash = pass.m_UseName.rfind('/');
                    if (slash != CoreString::npos && slash != 0)
                        names.push_back(pass.m_UseName.substr(0, slash));
                }
        dynamic_array<InstanceID>& list = shader->GetDependencies();
        for (const CoreString& name : names)
        {
            // Empty names and the shader's own name are skipped, so a shader never lists itself
            // through its name. A name not found among `shaders` is passed over without an error.
            Shader* other = name.empty() || name == parsed->m_Name ? nullptr : find(name);
            if (other && std::find(list.begin(), list.end(), other->GetInstanceID()) == list.end())
                list.push_back(other->GetInstanceID());
        }
    }
}
