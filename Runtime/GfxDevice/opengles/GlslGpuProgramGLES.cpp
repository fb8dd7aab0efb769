// Sections: stage assembly, compile and link checks, attribute binding,
// reflection, uniform values.
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/opengles/TranslationGLES.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"

namespace
{
// One row of the table below: a vertex input name as it appears in GLSL, and the number of the
// vertex channel that feeds it. Several spellings may share a channel; CompileAndLink then sets
// the same mask bit again, yet each name it finds takes a location of its own.
struct AttributeName
{
    const char* name;
    int channel;
};

// Searched in this order; locations are consecutive over the names present.
const AttributeName kAttributeNames[] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

// Strips spaces, tabs and newlines from both ends. Text made only of these comes back as an empty
// string, which CompileAndLink takes to mean that the stage is absent.
CoreString Trim(const CoreString& s)
{
    const size_t first = s.find_first_not_of(" \n\t");
    if (first == CoreString::npos)
        return CoreString(s.get_memory_label());
    const size_t last = s.find_last_not_of(" \n\t");
    return s.substr(first, last - first + 1);
}

// Rows and columns of a uniform type; false for types that are not values.
bool ValueShape(GLenum type, int32_t* rows, int32_t* cols)
{
    // A vector counts as one row with its components as columns, so rows above 1 means a matrix.
    // SendValue and WriteBlockMember both branch on that.
    switch (type)
    {
    case GL_FLOAT:
        return (*rows = 1, *cols = 1), true;
    case GL_FLOAT_VEC2:
        return (*rows = 1, *cols = 2), true;
    case GL_FLOAT_VEC3:
        return (*rows = 1, *cols = 3), true;
    case GL_FLOAT_VEC4:
        return (*rows = 1, *cols = 4), true;
    case GL_FLOAT_MAT3:
        return (*rows = 3, *cols = 3), true;
    case GL_FLOAT_MAT4:
        return (*rows = 4, *cols = 4), true;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_BOOL:
        return (*rows = 1, *cols = 1), true;
    case GL_INT_VEC2:
    case GL_UNSIGNED_INT_VEC2:
    case GL_BOOL_VEC2:
        return (*rows = 1, *cols = 2), true;
    case GL_INT_VEC3:
    case GL_UNSIGNED_INT_VEC3:
    case GL_BOOL_VEC3:
        return (*rows = 1, *cols = 3), true;
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT_VEC4:
    case GL_BOOL_VEC4:
        return (*rows = 1, *cols = 4), true;
    // The outputs stay untouched here. Reflect relies on this false to drop types it cannot set,
    // including the type 0 it assigns to column-array matrices that are neither 3x3 nor 4x4.
    default:
        return false;
    }
}

// The parameter value type of a uniform type: 0 float, 1 int, 2 bool, 5 unsigned.
int32_t ValueTypeOf(GLenum type)
{
    switch (type)
    {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
        return GpuProgramParameters::kValueInt;
    case GL_UNSIGNED_INT:
    case GL_UNSIGNED_INT_VEC2:
    case GL_UNSIGNED_INT_VEC3:
    case GL_UNSIGNED_INT_VEC4:
        return GpuProgramParameters::kValueUInt;
    case GL_BOOL:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4:
        return GpuProgramParameters::kValueBool;
    // Matrices land here along with the float vectors. Reflect asks only after ValueShape has
    // accepted the type, so samplers and other opaque types do not reach this as floats.
    default:
        return GpuProgramParameters::kValueFloat;
    }
}

// Unsigned integer uniforms take the unsigned setters; int and bool the signed ones.
bool IsUnsignedUniform(GLenum type)
{
    return type == GL_UNSIGNED_INT || type == GL_UNSIGNED_INT_VEC2 || type == GL_UNSIGNED_INT_VEC3 ||
           type == GL_UNSIGNED_INT_VEC4;
}
// Decides whether a value, which arrives as floats, must be converted before it is sent or written
// to a block. Bools count as integers because they go out through the signed integer setters.
bool IsIntegerUniform(GLenum type)
{
    switch (type)
    {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_BOOL:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4:
        return true;
    default:
        return IsUnsignedUniform(type);
    }
}

// Fallback for sampler types the translation table does not know. kTexDimNone means the type is no
// sampler, and Reflect then goes on to treat the uniform as a plain value.
int SamplerDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
        return kTexDim2D;
    case GL_SAMPLER_3D:
        return kTexDim3D;
    case GL_SAMPLER_CUBE:
        return kTexDimCUBE;
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_ARRAY_SHADOW:
        return kTexDim2DArray;
    case GL_SAMPLER_CUBE_SHADOW:
        return kTexDimCUBE;
    case GL_SAMPLER_CUBE_MAP_ARRAY:
    case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW:
        return kTexDimCubeArray;
    default:
        return kTexDimNone;
    }
}

// Reflect compares a sampler's dimension with this to send buffer samplers to the buffer
// parameters rather than the texture parameters.
constexpr int kTexDimBuffer = 7;
// Shares one integer with the unit number: unit 3 is stored as 0x80000003. Since the field is a
// signed int the result is negative, so a reader has to test and mask the bit before using the
// unit.
constexpr uint32_t kBufferTextureBinding = 0x80000000u;
// Marks an image unit whose image is a buffer. Unit 1 becomes 0x40000001, which stays positive, so
// the sign alone does not show that a flag is present.
constexpr uint32_t kBufferImageUnit = 0x40000000u;
} // namespace

const char* GlslGpuProgramGLES::StageName(GLenum shaderType)
{
    // In the engine's stage order (a stage's index is its place here). The
    // last three names carry "evaluation" too: the report's readers match the
    // texts as they stand.
    static const struct
    {
        GLenum type;
        const char* name;
    } kStages[] = {
        {GL_VERTEX_SHADER, "vertex shader"},
        {GL_TESS_CONTROL_SHADER, "tessellation control shader"},
        {GL_TESS_EVALUATION_SHADER, "tessellation evaluation shader"},
        {GL_GEOMETRY_SHADER, "geometry evaluation shader"},
        {GL_FRAGMENT_SHADER, "fragment evaluation shader"},
        {GL_COMPUTE_SHADER, "compute evaluation shader"},
    };
    // The returned names are string literals, so callers may keep the pointer. A type outside the
    // table gives "unknown" rather than null.
    for (const auto& stage : kStages)
        if (stage.type == shaderType)
            return stage.name;
    return "unknown";
}

// ---------------------------------------------------------------- stage assembly

CoreString InsertAfterShaderHeader(const CoreString& source, const char* text)
{
    // Finds where the leading run of directives, comments and blanks ends and puts the text there.
    // For "#version 300 es" followed by a line "void main()", the text lands between the two,
    // because a #version directive must stay ahead of everything but comments and blanks.
    const char* s = source.c_str();
    const size_t n = source.size();
    // The header runs to the first character that is not whitespace, a
    // directive line or a comment.
    size_t p = 0;
    // Each round skips blanks and then one directive, line comment or block comment. The first
    // other character ends the loop, as does the end of the text.
    while (p < n)
    {
        while (p < n && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r'))
            ++p;
        // Directives and line comments are both skipped to the end of their line. Only a directive
        // line is searched for a block comment opener; in a line comment such an opener is plain
        // text and must not swallow the lines after it.
        if (p < n && (s[p] == '#' || (s[p] == '/' && p + 1 < n && s[p + 1] == '/')))
        {
            const bool directive = s[p] == '#';
            while (p < n && s[p] != '\n' && s[p] != '\r')
            {
                // A block comment opened on a directive line runs past the line.
                if (directive && s[p] == '/' && p + 1 < n && s[p + 1] == '*')
                {
                    // The search starts behind the opener, so its own star cannot serve as the
                    // closing one. An unclosed comment takes up the rest of the source, and the
                    // header then ends at the end of the text.
                    const size_t end = source.find("*/", p + 2, 2);
                    p = end == CoreString::npos ? n : end + 2;
                    continue;
                }
                ++p;
            }
        }
        else if (p + 1 < n && s[p] == '/' && s[p + 1] == '*')
        {
            const size_t end = source.find("*/", p + 2, 2);
            p = end == CoreString::npos ? n : end + 2;
        }
        else
            break;
    }
    // A directive inserted earlier is itself part of the header, so the next insertion goes behind
    // it. A precision statement is not, so later defines end up in front of it.
    const size_t header = p;
    CoreString result(source.get_memory_label());
    result.append(s, header);
    // A text that ends inside its header (on a directive or comment line)
    // gets a line break first, so the inserted line stays a line of its own.
    size_t last = header;
    // Blanks at the end do not close a line, so the check below looks at the last character before
    // them.
    while (last > 0 && (s[last - 1] == ' ' || s[last - 1] == '\t'))
        --last;
    // With the source "#version 300 es" and no newline, the result is that line, a break, then the
    // text. Without the break the text would become part of the directive. For an empty source
    // `last` is 0 and no break is added.
    if (header == n && last > 0 && s[last - 1] != '\n' && s[last - 1] != '\r')
        result.append("\n");
    // The text is expected to bring its own line end, as the callers' texts do; the remaining
    // source follows it directly, and a define without one would absorb the first line of code.
    result.append(text);
    result.append(s + header, n - header);
    return result;
}

bool PrepareVertexSourceGLES(CoreString& source, const GraphicsCaps& caps)
{
    const bool vertexTextures = caps.gles.hasVertexTextureFetch;
    // A plain substring test on the whole source, so longer names such as texture2DLod count as a
    // use too. Failing here happens before anything is compiled, and the constructor then leaves
    // the program marked as unsupported.
    if (!vertexTextures && (source.find("texture2D") != CoreString::npos || source.find("tex2D") != CoreString::npos))
    {
        LogReport("GLES20: vprog textures are used, but not supported.\n", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (caps.gles.isAdreno)
        source = InsertAfterShaderHeader(source, "#define ORVEX_ADRENO_ES3 1\n");
    if (!vertexTextures && caps.gles.isNvidia)
    {
        // These drivers refuse the external-image extension in a vertex
        // stage that cannot sample: its directive goes.
        const size_t use = source.find("GL_OES_EGL_image_external");
        if (use != CoreString::npos)
        {
            // The extension name sits inside its directive, so the start of the directive is
            // looked for backwards from the name.
            const size_t directive = source.rfind("#extension", use);
            if (directive != CoreString::npos)
            {
                const size_t end = source.find('\n', directive);
                // The newline itself is kept, so the lines behind keep their numbers in the
                // driver's compile messages. A directive on the last line is cut to the end of the
                // text.
                source.erase(directive, (end == CoreString::npos ? source.size() : end) - directive);
            }
        }
    }
    return true;
}

// Collects the clip distances a vertex stage writes into one bit mask by scanning its text. The
// constructor calls it only when the device has clip distances; otherwise the mask keeps its
// initial value.
uint32_t ClipDistanceMaskOfVertexSource(const CoreString& source)
{
    // The shader compiler names what the stage writes: each mark is followed
    // by a decimal number that joins the mask.
    static const char kMark[] = "HLSLcc_ClipDistances_";
    uint32_t mask = 0;
    for (size_t at = source.find(kMark); at != CoreString::npos; at = source.find(kMark, at + 1))
    {
        uint32_t value = 0;
        // The size of the array includes the terminating zero, hence the minus one to land on the
        // first digit. A mark with no digit behind it yields 0 and adds nothing.
        for (size_t i = at + sizeof kMark - 1; i < source.size() && source[i] >= '0' && source[i] <= '9'; ++i)
            value = value * 10 + uint32_t(source[i] - '0');
        // Marks ending in 1 and 4 give 1 | 4 = 5. The numbers are masks already, not bit
        // positions.
        mask |= value;
    }
    return mask;
}

CoreString PrepareFragmentSourceGLES(const CoreString& source, const GraphicsCaps& caps)
{
    CoreString result = source;
    // GLSL ES gives fragment floats no default precision, so a stage that declares none would not
    // compile. The statement is added only when neither form is in the text already, and falls
    // back to mediump where the fragment stage lacks highp.
    if (caps.gles.apiLevel <= 4 && result.find("precision highp float") == CoreString::npos &&
        result.find("precision mediump float") == CoreString::npos)
        result = InsertAfterShaderHeader(result, caps.gles.hasHighPrecisionFragment ? "precision highp float;\n"
                                                                                    : "precision mediump float;\n");
    if (caps.gles.isAdreno)
        result = InsertAfterShaderHeader(result, "#define ORVEX_ADRENO_ES3 1\n");
    // Shadow receivers compare through the map itself where the device keeps
    // native shadow maps and the stage's language has shadow samplers (from
    // version 300 on, or through the extension), and towards greater depths
    // where depth is reversed.
    size_t start = 0;
    // The version directive may follow blank lines, so the comparison starts at the first visible
    // character. The insertions above cannot hide it, since they go behind the directives.
    while (start < result.size() &&
           (result[start] == ' ' || result[start] == '\t' || result[start] == '\n' || result[start] == '\r'))
        ++start;
    // The length test comes first so that the comparison does not read past a short text. The
    // prefix covers 300, 310 and 320 alike, while "#version 100" does not match and depends on the
    // extension.
    const bool languageHasShadowSamplers =
        result.size() - start >= 10 && std::memcmp(result.c_str() + start, "#version 3", 10) == 0;
    if (caps.hasNativeShadowMaps && (languageHasShadowSamplers || caps.hasShadowSamplers))
        result = InsertAfterShaderHeader(result, "#define ORVEX_NATIVE_SHADOW_COMPARE 1\n");
    if (caps.usesReverseZ)
        result = InsertAfterShaderHeader(result, "#define ORVEX_REVERSED_DEPTH 1\n");
    return result;
}

// Builds the whole program in order: cut the source into stages, adapt the vertex and fragment
// text, compile and link, reflect, then hand out the parameters. Failure is reported through
// m_NotSupported and a console note, so the caller has to check the flag after construction.
GlslGpuProgramGLES::GlslGpuProgramGLES(GLESApi& api, int programType, const CoreString& source,
                                       CreateGpuProgramOutput& output, ConstantBuffersGLES* constantBuffers)
    : m_Api(api), m_ConstantBuffers(constantBuffers)
{
    m_Stage = 6;
    // An empty source makes no GL objects and leaves before the flag below is set.
    if (source.empty())
        return;
    // Set ahead of the work and cleared only on the last line, so that each early return in
    // between leaves the program marked as unsupported.
    m_NotSupported = true;
    // Each stage is cut from what the one before left; the rest is shared.
    CoreString rest(kMemGfxDevice), shared(kMemGfxDevice);
    const CoreString vertexBlock = ExtractShaderStageBlock(CoreString("VERTEX", kMemGfxDevice), source, &rest);
    const CoreString fragmentBlock = ExtractShaderStageBlock(CoreString("FRAGMENT", kMemGfxDevice), rest, &shared);
    // The next call reads one string while it writes the other, so what is left is copied over
    // before each cut.
    rest = shared;
    const CoreString geometryBlock = ExtractShaderStageBlock(CoreString("GEOMETRY", kMemGfxDevice), rest, &shared);
    rest = shared;
    const CoreString domainBlock = ExtractShaderStageBlock(CoreString("DOMAIN", kMemGfxDevice), rest, &shared);
    rest = shared;
    const CoreString hullBlock = ExtractShaderStageBlock(CoreString("HULL", kMemGfxDevice), rest, &shared);
    // What remains after all five cuts is common to the stages and goes in front of each one. It
    // is complete only now, which is why no stage can be put together earlier.
    CoreString vertex = shared;
    vertex += vertexBlock;
    CoreString fragment = shared;
    fragment += fragmentBlock;
    // The optional stages take the shared text only when they have a block of their own.
    auto optional = [&](const CoreString& block)
    {
        // One or two characters are no real block. A leftover pair of newlines trims to an empty
        // string, and CompileAndLink then skips the stage; with the shared text in front it would
        // look present and be compiled.
        if (block.size() <= 2)
            return Trim(block);
        CoreString text = shared;
        text += block;
        return Trim(text);
    };
    const CoreString geometry = optional(geometryBlock);
    const CoreString domain = optional(domainBlock);
    const CoreString hull = optional(hullBlock);
    vertex = Trim(vertex);
    fragment = Trim(fragment);
    const GraphicsCaps& caps = GetGfxCaps();
    if (caps.gles.hasClipDistance)
        m_ClipDistanceMask = ClipDistanceMaskOfVertexSource(vertex);
    fragment = PrepareFragmentSourceGLES(fragment, caps);
    // The order of the tests matters: when the vertex text is refused, CompileAndLink is not
    // called and no shader objects are made.
    if (!PrepareVertexSourceGLES(vertex, caps) || !CompileAndLink(vertex, fragment, geometry, hull, domain))
    {
        ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", GpuProgramMessageName(output));
        return;
    }
    output.channelMask = int32_t(m_ChannelMask);
    // Reflect assigns sampler units with glUniform1i, which acts on the program in use, so the new
    // program has to be current before it runs.
    m_Api.UseProgram(m_Program);
    Reflect(output.propertyNames);
    // Known only after reflection. With a limit of 16, sixteen textures pass and a seventeenth
    // fails. On this path the caller gets no parameters, and the linked program is kept until the
    // destructor.
    if (int32_t(m_Params.GetTextureParams().size()) > caps.maxTextureUnits)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      GpuProgramMessageName(output));
        return;
    }
    // The caller adopts its own copy; the program reads the one it keeps.
    *output.AllocateParameters() = m_Params;
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // The shader objects are kept after linking, so they are released here together with the
    // program. After a failed build this is also where the shaders that did compile are let go.
    for (GLuint& shader : m_ShaderNames)
        m_Api.DeleteShader(&shader);
    m_Api.DeleteProgram(&m_Program);
}

// ---------------------------------------------------------------- compile, link, attributes

bool GlslGpuProgramGLES::CompileAndLink(const CoreString& vertexSource, const CoreString& fragmentSource,
                                        const CoreString& geometrySource, const CoreString& hullSource,
                                        const CoreString& domainSource)
{
    const uint32_t shaderCaps = GetGfxCaps().shaderCaps;
    // The capability tests come before the first compile, so refusing a program here leaves
    // nothing to release.
    if (!geometrySource.empty() && !(shaderCaps & 0x1000))
        return false;
    // Both bits have to be set, and either tessellation stage alone is enough to need them. A
    // device with only one of the bits is refused.
    if ((!hullSource.empty() || !domainSource.empty()) && (shaderCaps & 0x30000) != 0x30000)
        return false;
    // The number passed to CompileShader follows the order of the StageName table: vertex 0, hull
    // 1, domain 2, geometry 3, fragment 4. It is not the index used for m_ShaderNames below, where
    // fragment is 2, geometry 3, hull 4 and domain 5.
    GLuint vertex = vertexSource.empty() ? 0 : m_Api.CompileShader(0, vertexSource.c_str());
    GLuint fragment = fragmentSource.empty() ? 0 : m_Api.CompileShader(4, fragmentSource.c_str());
    GLuint geometry = geometrySource.empty() ? 0 : m_Api.CompileShader(3, geometrySource.c_str());
    GLuint hull = hullSource.empty() ? 0 : m_Api.CompileShader(1, hullSource.c_str());
    GLuint domain = domainSource.empty() ? 0 : m_Api.CompileShader(2, domainSource.c_str());
    const bool vertexOk = m_Api.CheckShader(&vertex);
    const bool fragmentOk = m_Api.CheckShader(&fragment);
    bool optionalOk = true;
    // An absent optional stage has the name 0 and is left out of the check. Each stage that is
    // present gets checked even after another has failed, so that one build attempt covers them
    // all.
    for (GLuint* shader : {&geometry, &hull, &domain})
        if (*shader && !m_Api.CheckShader(shader))
            optionalOk = false;
    // Kept by stage index until the program goes, whether the build works or not.
    // (A stage the check deleted is left out.)
    const GLuint stages[6] = {0, vertex, fragment, geometry, hull, domain};
    // A name of all ones marks a shader the check has already deleted. It is stored as 0 so that
    // the destructor does not pass it on for deletion again.
    for (int stage = 1; stage <= 5; ++stage)
        m_ShaderNames[stage] = stages[stage] == GLuint(-1) ? 0u : stages[stage];
    if (!vertexOk || !fragmentOk || !optionalOk)
        return false;
    GLuint program = m_Api.CreateProgramWithShaders(vertex, hull, domain, geometry, fragment);
    const int maxAttributes = GetGfxCaps().gles.maxVertexAttributes;
    // Locations have to be bound before LinkProgram, because glBindAttribLocation takes effect
    // only at the next link.
    int location = 0;
    bool ok = true;
    for (const AttributeName& a : kAttributeNames)
    {
        // Names not in the source take no location. A stage that uses _glesVertex, _glesNormal and
        // _glesMultiTexCoord0 gets locations 0, 1 and 2, while its channel mask is 1 | 2 | 8 = 11.
        // Location and channel number therefore differ as soon as a channel is skipped.
        if (vertexSource.find(a.name) == CoreString::npos)
            continue;
        // Tested before the location is handed out: with a limit of 16, locations 0 to 15 are
        // usable and one more name ends the build.
        if (location >= maxAttributes)
        {
            char message[128];
            std::snprintf(message, sizeof message,
                          "Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes);
            LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
            ok = false;
            break;
        }
        m_Api.glBindAttribLocation(program, GLuint(location++), a.name);
        m_ChannelMask |= 1u << a.channel;
    }
    if (ok)
    {
        m_Api.LinkProgram(program);
        ok = m_Api.CheckProgram(&program);
    }
    else
        m_Api.DeleteProgram(&program);
    if (!ok)
        return false;
    if (!geometrySource.empty())
    {
        GLint input = 0;
        // The input type is a property of the linked program, so it cannot be read any earlier. It
        // is kept as the engine's topology so that draws can be checked against it.
        m_Api.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
        case GL_POINTS:
            m_GeometryTopology = kPrimitivePoints;
            break;
        case GL_LINES:
            m_GeometryTopology = kPrimitiveLines;
            break;
        case GL_LINE_STRIP:
            m_GeometryTopology = kPrimitiveLineStrip;
            break;
        case GL_TRIANGLES:
            m_GeometryTopology = kPrimitiveTriangles;
            break;
        case GL_TRIANGLE_STRIP:
            m_GeometryTopology = kPrimitiveTriangleStrip;
            break;
        default:
            // Adjacency inputs come here. The program has linked, but it is deleted and the build
            // fails, because m_Program has not been set yet and nothing else would release it.
            LogReport("GLSL shader program has a geometry shader with unsupported primitive input type", 0, __FILE__,
                      __LINE__, kLogModeError | kLogModeDontExtractStacktrace);
            m_Api.DeleteProgram(&program);
            return false;
        }
    }
    if (!hullSource.empty())
    {
        GLint vertices = 0;
        m_Api.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    // The stage indices are those of m_ShaderNames. These flags and m_Program are written only
    // once nothing can fail any more, so a failed build does not look as if it had stages.
    m_StagePresent[1] = m_StagePresent[2] = true;
    m_StagePresent[3] = !geometrySource.empty();
    m_StagePresent[4] = !hullSource.empty();
    m_StagePresent[5] = !domainSource.empty();
    m_Program = program;
    return true;
}

// ---------------------------------------------------------------- reflection

void GlslGpuProgramGLES::Reflect(dynamic_array<int32_t>* names)
{
    // Names made here are locals: before the registry starts they would be
    // deferred and written to after this frame is gone, so start it now (the
    // engine's start-up finds it running and leaves it).
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    // Has to run before the uniform loop: members of a block refer to it by its place in m_Blocks,
    // and the loop looks for members only when that list has entries.
    ReflectUniformBlocks();
    // The capability bit alone is not enough. The entry points are tested as well, because the
    // calls below go straight through these pointers.
    const bool compute = (GetGfxCaps().shaderCaps & 0x4000u) != 0 && m_Api.glGetProgramInterfaceiv &&
                         m_Api.glGetProgramResourceiv && m_Api.glGetActiveUniformsiv;
    if (compute)
    {
        GLint buffers = 0;
        m_Api.glGetProgramInterfaceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        const GLenum bindingProp = GL_BUFFER_BINDING;
        // One binding is added per counter buffer, in index order and without gaps. The counter
        // uniforms further down use their buffer index as a position in this list.
        for (GLint b = 0; b < buffers; ++b)
        {
            GLint binding = 0;
            m_Api.glGetProgramResourceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, GLuint(b), 1, &bindingProp, 1, nullptr,
                                         &binding);
            m_Params.AddCounterBufferBinding(binding);
        }
    }
    dynamic_array<StorageCounter> counters(kMemTempAlloc);
    const bool blocks = !m_Blocks.empty() && m_Api.glGetActiveUniformsiv;
    GLint count = 0;
    m_Api.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &count);
    // Counts texture units for ordinary and buffer samplers together, so no two of them share a
    // unit. Images do not draw from it; their units come from the shader.
    int32_t nextUnit = 0;
    for (GLint i = 0; i < count; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        m_Api.glGetActiveUniform(m_Program, GLuint(i), sizeof name, &length, &size, &type, name);
        // Without a name there is nothing to look the uniform up by.
        if (length <= 0)
            continue;
        // Built-in variables are listed among the active uniforms too, but the program cannot set
        // them.
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        // Has to be noted before the bracket is cut off below. An array of one also reports size
        // 1, so the "[0]" ending is the only thing that tells it from a single value.
        const bool arrayName = length >= 4 && std::strcmp(name + length - 3, "[0]") == 0;
        if (char* bracket = std::strchr(name, '['))
            *bracket = '\0';
        // The counter of a buffer "_Particles" is named "_Particles_counter". The ending is cut
        // off and the property of the remaining name stored, so that ReflectStorageBlocks can join
        // the counter to the block of that name. Counters are not values and do not go past this
        // branch.
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            static const char kSuffix[] = "_counter";
            const size_t nameLength = std::strlen(name);
            const size_t suffixLength = sizeof kSuffix - 1;
            if (!compute || nameLength <= suffixLength || std::strcmp(name + nameLength - suffixLength, kSuffix) != 0)
                continue;
            // Uniform indices are the uniform interface's resource indices.
            const GLenum props[2] = {GL_ATOMIC_COUNTER_BUFFER_INDEX, GL_OFFSET};
            // Starting from -1 makes a query that returns nothing fail the range test below, so
            // the counter is dropped instead of being tied to buffer 0.
            GLint values[2] = {-1, -1};
            m_Api.glGetProgramResourceiv(m_Program, GL_UNIFORM, GLuint(i), 2, props, 2, nullptr, values);
            const GLint buffer = values[0], offset = values[1];
            const auto& bindings = m_Params.GetCounterBufferBindings();
            if (buffer < 0 || size_t(buffer) >= bindings.size())
                continue;
            name[nameLength - suffixLength] = '\0';
            counters.push_back(StorageCounter{FastPropertyName(name).index, bindings[size_t(buffer)], offset});
            continue;
        }
        GLint location = m_Api.glGetUniformLocation(m_Program, name);
        if (const int image = GLSLImageKind(type))
        {
            // The shader's layout gives the unit; the program keeps it.
            GLint unit = 0;
            if (location >= 0)
                m_Api.glGetUniformiv(m_Program, location, &unit);
            GpuProgramParameters::ImageParameter entry;
            entry.nameId = FastPropertyName(name).index;
            // Image kind 2 gets the buffer flag: unit 1 is then stored as 0x40000001, while for
            // other images the unit stands as it is.
            entry.unit = int32_t(uint32_t(unit) | (image == 2 ? kBufferImageUnit : 0u));
            m_Params.AddImageParam(entry);
            continue;
        }
        BlockMember member{-1, 0, 0};
        // Members of uniform blocks have no location of their own. Where blocks were reflected,
        // the block, the offset and the strides are queried instead.
        if (location < 0 && blocks)
        {
            const GLuint index = GLuint(i);
            GLint block = -1, offset = -1;
            m_Api.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            m_Api.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            m_Api.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &member.arrayStride);
            m_Api.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_MATRIX_STRIDE, &member.matrixStride);
            if (block >= 0 && size_t(block) < m_Blocks.size() && offset >= 0)
            {
                member.block = block;
                // From here on the number has two meanings: a uniform location when the member's
                // block is -1, a byte offset inside the block otherwise. SendValue tells them
                // apart by the block.
                location = offset;
            }
        }
        // Neither a settable uniform nor a member of a known block, so no value could be
        // delivered.
        if (location < 0)
            continue;
        // Members of a named block instance come as "Block.member".
        const char* shortName = name;
        if (member.block >= 0)
            if (const char* dot = std::strrchr(name, '.'))
                shortName = dot + 1;
        // Matrices the shader compiler wrote as arrays of columns:
        // "hlslcc_mtx" R "x" C name, vectors of R components, C per matrix.
        bool asVectors = false;
        // The characters are tested from left to right and the chain stops at the first mismatch,
        // so a short name is not read past its end. For "hlslcc_mtx4x4_World" both digits are 4
        // and the name proper, "_World", starts at character 13.
        if (std::strncmp(shortName, "hlslcc_mtx", 10) == 0 && shortName[10] >= '2' && shortName[10] <= '4' &&
            shortName[11] == 'x' && shortName[12] >= '2' && shortName[12] <= '4')
        {
            const int rows = shortName[10] - '0', columns = shortName[12] - '0';
            type = rows == 4 && columns == 4   ? GLenum(GL_FLOAT_MAT4)
                   : rows == 3 && columns == 3 ? GLenum(GL_FLOAT_MAT3)
                                               : GLenum(0); // shapes this device does not set
            // GL counts vectors here, not matrices: eight vec4 columns of a 4x4 matrix make an
            // array of two.
            size /= columns;
            shortName += 13;
            asVectors = true;
            if (member.block >= 0)
            {
                // Columns are consecutive elements of the vector array.
                member.matrixStride = member.arrayStride;
                // The order of these two lines matters. With vec4 columns 16 bytes apart, the
                // matrix stride becomes 16 first and the array stride then 64; the other way round
                // the columns would be placed 64 bytes apart.
                member.arrayStride *= columns;
            }
        }
        else if (!arrayName)
        {
            if (size > 1)
            {
                char message[320];
                std::snprintf(message, sizeof message, "GLSL: unsupported array parameter '%s'", name);
                LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
                continue;
            }
            // Shadow-compare samplers carry a prefix of their own.
            if (std::strncmp(shortName, "hlslcc_zcmp", 11) == 0)
                shortName += 11;
        }
        // Made after the prefixes are stripped, so a matrix written as columns or a shadow sampler
        // is found under the name the material uses.
        const FastPropertyName propertyName(shortName);
        // The translation table knows the integer and buffer samplers too;
        // the shadow forms of arrays are not in it.
        int dimension = m_Api.GetTranslation().GetSamplerDimension(type);
        // A negative answer means the table does not know the type, which is not yet proof that it
        // is no sampler.
        if (dimension < 0)
            dimension = SamplerDimension(type);
        if (dimension == kTexDimBuffer)
        {
            // A buffer sampled as a texture: bound from a buffer property at
            // its unit, flagged as a texture view of the buffer.
            const int32_t unit = nextUnit++;
            // Samplers get their unit once, here. Draws then only have to bind the buffer or
            // texture to that unit.
            m_Api.glUniform1i(location, unit);
            GpuProgramParameters::BufferParameter b;
            b.nameId = propertyName.index;
            b.binding = int32_t(uint32_t(unit) | kBufferTextureBinding);
            GpuProgramParameters::InsertPropertyName(names, b.nameId);
            m_Params.AddBufferParameter(b);
            continue;
        }
        if (dimension != kTexDimNone)
        {
            GpuProgramParameters::TextureParameter t;
            t.nameId = propertyName.index;
            t.unit = nextUnit++;
            t.dimension = dimension;
            m_Api.glUniform1i(location, t.unit);
            GpuProgramParameters::InsertPropertyName(names, t.nameId);
            m_Params.AddTextureParameter(t);
            continue;
        }
        int32_t rows = 1, cols = 1;
        // Also drops the matrix shapes that were given type 0 above.
        if (!ValueShape(type, &rows, &cols))
            continue;
        // 0 for a single value (a column-array matrix of one included).
        const int32_t arraySize = arrayName && !(asVectors && size <= 1) ? (size < 1 ? 1 : size) : 0;
        // Matrices; those written as arrays of columns are set as vectors.
        uint8_t flags = 0;
        if (rows > 1)
            flags = asVectors ? GpuProgramParameters::kValueFlagMatrix | GpuProgramParameters::kValueFlagRowVectors
                              : GpuProgramParameters::kValueFlagMatrix;
        int32_t slot = -1;
        if (FindBuiltinMatrixSlot(shortName, &slot))
        {
            // The slot keeps how this program takes the matrix; the
            // object-to-world pair is in no list.
            m_UsesBuiltins = true;
            m_SlotRecords[slot] = ValueRecord{propertyName.index, location, member.block, member, type, asVectors};
        }
        // By name: a block member joins its block's list.
        m_Params.AddValueParam(shortName, location, arraySize, ValueTypeOf(type), rows, cols, member.block, flags,
                               names);
        // One record goes in for each value, even if the parameter lists did not take it. Those
        // without a partner in the lists are discarded when SortValuesAndBuildCache clears the
        // records.
        m_Records.push_back(ValueRecord{propertyName.index, location, member.block, member, type, asVectors});
    }
    // Needs the counters of the whole loop, since a block's counter may come anywhere among the
    // uniforms.
    ReflectStorageBlocks(counters, names);
    SortValuesAndBuildCache();
}

// Brings the program's own data into the order of the parameter lists. Afterwards m_Members,
// m_UniformTypes, m_AsVectors and m_CacheOffsets are parallel arrays indexed by the value's
// position in all lists, which is the index SetUniform receives. Adding values later would break
// that match.
void GlslGpuProgramGLES::SortValuesAndBuildCache()
{
    // The program's own records of each value follow it through the sort:
    // a value is known by its name, location (or block offset) and block.
    m_Params.CalculateBufferSize();
    // Each record may be used once, so two values with the same name, index and block get a record
    // each instead of sharing the first.
    dynamic_array<bool> taken(m_Records.size(), false, kMemTempAlloc);
    m_Members.clear();
    m_UniformTypes.clear();
    m_AsVectors.clear();
    m_CacheOffsets.clear();
    int32_t cacheFloats = 0;
    const size_t valueCount = m_Params.GetValueCountInAllLists();
    for (size_t position = 0; position < valueCount; ++position)
    {
        const GpuProgramParameters::ValueParameter& v = m_Params.GetValueInAllLists(position);
        for (size_t r = 0; r < m_Records.size(); ++r)
        {
            const ValueRecord& record = m_Records[r];
            if (!taken[r] && record.nameId == v.nameId && record.index == v.index && record.block == v.constantBuffer)
            {
                taken[r] = true;
                m_Members.push_back(record.member);
                m_UniformTypes.push_back(record.type);
                m_AsVectors.push_back(record.asVectors);
                break;
            }
        }
        // The shadow copy in list order: rows x columns x elements words each.
        m_CacheOffsets.push_back(cacheFloats);
        // A vec4, a 4x4 matrix and a float array of three get the offsets 0, 4 and 20, and the
        // cache is 23 words long. An array size of 0 stands for a single value and counts as one.
        cacheFloats += v.rows * v.cols * (v.arraySize > 0 ? v.arraySize : 1);
    }
    m_Records.clear();
    // A quiet NaN never equals a value, so the first set always goes out.
    m_UniformCache.resize_initialized(size_t(cacheFloats), std::nanf(""));
}

void GlslGpuProgramGLES::ReflectStorageBlocks(dynamic_array<StorageCounter>& counters, dynamic_array<int32_t>* names)
{
    // Storage blocks exist from OpenGL ES 3.1 on (the level that runs
    // compute); their buffers come from buffer properties at each draw.
    if ((GetGfxCaps().shaderCaps & 0x4000u) == 0 || !m_Api.glGetProgramInterfaceiv || !m_Api.glGetProgramResourceiv ||
        !m_Api.glGetProgramResourceName)
        return;
    GLint count = 0;
    m_Api.glGetProgramInterfaceiv(m_Program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    // By binding; bindings no block uses stay unset entries.
    dynamic_array<GpuProgramParameters::BufferParameter> table(kMemTempAlloc);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256] = {};
        m_Api.glGetProgramResourceName(m_Program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof name, nullptr, name);
        const GLenum bindingProp = GL_BUFFER_BINDING;
        GLint binding = 0;
        m_Api.glGetProgramResourceiv(m_Program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &bindingProp, 1, nullptr,
                                     &binding);
        if (binding < 0)
            continue;
        GpuProgramParameters::BufferParameter b;
        b.nameId = FastPropertyName(name).index;
        b.binding = binding;
        // Joined by property name, which is why the "_counter" ending was removed earlier. The
        // counter is erased once used; the last loop would otherwise add the same buffer a second
        // time.
        for (size_t c = 0; c < counters.size(); ++c)
            if (counters[c].nameId == b.nameId)
            {
                b.counterBinding = counters[c].binding;
                b.counterOffset = counters[c].offset;
                counters.erase(counters.begin() + c);
                break;
            }
        // The table grows to the highest binding seen: blocks at 0 and 3 give four entries, with 1
        // and 2 left at name id -1. The new block is stored after the resize, so it replaces the
        // filler at its own place.
        if (size_t(binding) >= table.size())
        {
            GpuProgramParameters::BufferParameter unset;
            unset.nameId = -1;
            unset.binding = 0;
            table.resize_initialized(size_t(binding) + 1, unset);
        }
        table[size_t(binding)] = b;
    }
    for (const GpuProgramParameters::BufferParameter& b : table)
    {
        GpuProgramParameters::InsertPropertyName(names, b.nameId);
        m_Params.AddBufferParameter(b);
    }
    // Counters no block took still reach their buffers' counters.
    for (const StorageCounter& c : counters)
    {
        GpuProgramParameters::BufferParameter b;
        b.nameId = c.nameId;
        // No block means no storage binding: -1 says that only the counter of this buffer is
        // wanted.
        b.binding = -1;
        b.counterBinding = c.binding;
        b.counterOffset = c.offset;
        GpuProgramParameters::InsertPropertyName(names, b.nameId);
        m_Params.AddBufferParameter(b);
    }
}

// ---------------------------------------------------------------- uniform values

void GlslGpuProgramGLES::SetUniform(size_t parameter, const float* values, int32_t floats)
{
    // The position is that of the sorted lists. Name and index in the temporary record are -1
    // because SendValue takes the index from the list's parameter; from the record it uses the
    // type, the member layout and the column form.
    SendValue(m_Params.GetValueInAllLists(parameter),
              ValueRecord{-1, -1, m_Members[parameter].block, m_Members[parameter], m_UniformTypes[parameter],
                          bool(m_AsVectors[parameter])},
              &m_UniformCache[size_t(m_CacheOffsets[parameter])], values, floats);
}

// Sends one value, which may be an array, to where it lives. The stream's padded elements are
// packed tightly first; block members then go to WriteBlockMember, while plain uniforms are
// compared with the cache and sent through the setter for their type. The glUniform calls act on
// the program in use, so this one has to be current.
void GlslGpuProgramGLES::SendValue(const GpuProgramParameters::ValueParameter& p, const ValueRecord& record,
                                   float* cache, const float* values, int32_t floats)
{
    const GLenum type = record.type;
    // Stream elements are four floats for vectors and sixteen for matrices.
    const int32_t streamStride = p.rows == 4 ? 16 : p.rows == 3 ? 16 : 4;
    // Whole elements only: twelve floats for a float array are three elements, and a remainder is
    // ignored.
    int32_t elements = floats / streamStride;
    const int32_t declared = p.arraySize > 0 ? p.arraySize : 1;
    // A stream may carry more elements than the shader declares. The cache has room for the
    // declared ones only, so the surplus has to go before anything is copied.
    if (elements > declared)
        elements = declared;
    if (elements <= 0)
        return;
    // Pack into the parameter's own shape for the cache and the driver.
    const int32_t perElement = p.rows * p.cols;
    // Holds 512 floats. 170 vec3 elements need 510 and fit; 171 need 513 and take temporary heap
    // memory instead.
    float small[4 * 16 * 8];
    float* packed = small;
    dynamic_array<float> large(kMemTempAlloc);
    const float* data = values;
    // A vec4 or a 4x4 matrix already has the stream's layout and is used in place, without a copy.
    if (perElement != streamStride)
    {
        if (size_t(elements) * size_t(perElement) > sizeof small / sizeof small[0])
        {
            large.resize_uninitialized(size_t(elements) * size_t(perElement));
            packed = large.data();
        }
        for (int32_t e = 0; e < elements; ++e)
        {
            // Vectors keep the first components of each group of four, so a float is the first of
            // its four. A 3x3 matrix keeps floats 0 to 2, 4 to 6 and 8 to 10 of its sixteen.
            const float* src = values + e * streamStride;
            float* dst = packed + e * perElement;
            if (p.rows == 3)
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r)
                        dst[c * 3 + r] = src[c * 4 + r];
            else
                std::memcpy(dst, src, size_t(perElement) * sizeof(float));
        }
        data = packed;
    }
    if (record.member.block >= 0)
    {
        // Blocks are shared between programs: the set compares bytes itself.
        WriteBlockMember(p, record, data, elements);
        return;
    }
    // Up to 64 words are compared with the last ones sent; matrices and
    // longer values always go out.
    const size_t words = size_t(elements) * size_t(perElement);
    const size_t bytes = words * sizeof(float);
    // Null for builtin matrices that are in no list and so have no place in the shadow copy; they
    // are sent each time.
    if (cache)
    {
        // Only the elements being sent are compared, so a shorter update of an array is judged by
        // its leading part alone.
        if (!p.IsMatrix() && words <= 64 && std::memcmp(cache, data, bytes) == 0)
            return;
        // Takes place before the integer conversion below, so the cache holds the floats as they
        // arrived and the next comparison is like with like.
        std::memcpy(cache, data, bytes);
    }
    if (IsIntegerUniform(type))
    {
        // The values arrive as floats: converted to integers for the setter.
        const size_t count = size_t(elements) * size_t(p.cols);
        int32_t small[64];
        dynamic_array<int32_t> large(kMemTempAlloc);
        int32_t* ints = small;
        if (count > 64)
        {
            large.resize_uninitialized(count);
            ints = large.data();
        }
        // Conversion cuts towards zero: 2.9 becomes 2 and -1.5 becomes -1. Negative values for
        // unsigned uniforms are raised to 0 first, because converting a negative float of -1 or
        // below to an unsigned integer is undefined in C++.
        for (size_t i = 0; i < count; ++i)
            ints[i] = IsUnsignedUniform(type) ? int32_t(uint32_t(data[i] < 0.0f ? 0.0f : data[i])) : int32_t(data[i]);
        const GLuint* uints = reinterpret_cast<const GLuint*>(ints);
        const bool isUnsigned = IsUnsignedUniform(type);
        switch (p.cols)
        {
        case 1:
            isUnsigned ? m_Api.glUniform1uiv(p.index, elements, uints) : m_Api.glUniform1iv(p.index, elements, ints);
            break;
        case 2:
            isUnsigned ? m_Api.glUniform2uiv(p.index, elements, uints) : m_Api.glUniform2iv(p.index, elements, ints);
            break;
        case 3:
            isUnsigned ? m_Api.glUniform3uiv(p.index, elements, uints) : m_Api.glUniform3iv(p.index, elements, ints);
            break;
        default:
            isUnsigned ? m_Api.glUniform4uiv(p.index, elements, uints) : m_Api.glUniform4iv(p.index, elements, ints);
            break;
        }
        return;
    }
    switch (type)
    {
    case GL_FLOAT:
        m_Api.glUniform1fv(p.index, elements, data);
        break;
    case GL_FLOAT_VEC2:
        m_Api.glUniform2fv(p.index, elements, data);
        break;
    case GL_FLOAT_VEC3:
        m_Api.glUniform3fv(p.index, elements, data);
        break;
    case GL_FLOAT_VEC4:
        m_Api.glUniform4fv(p.index, elements, data);
        break;
    case GL_FLOAT_MAT3:
        // In column form the shader declares an array of vec3, and GL rejects a matrix setter on
        // it. Each matrix is therefore sent as three vectors.
        if (record.asVectors)
            m_Api.glUniform3fv(p.index, 3 * elements, data);
        else
            m_Api.glUniformMatrix3fv(p.index, elements, GL_FALSE, data);
        break;
    case GL_FLOAT_MAT4:
        // Same rule with four columns: two matrices go out as eight vec4.
        if (record.asVectors)
            m_Api.glUniform4fv(p.index, 4 * elements, data);
        else
            m_Api.glUniformMatrix4fv(p.index, elements, GL_FALSE, data);
        break;
    default:
        break;
    }
}

// Applies a recorded value stream to this program. Bind indices come first, then each value the
// reader finds is passed to SetUniform by its position in the sorted lists.
bool GlslGpuProgramGLES::ApplyValues(const uint8_t* stream, size_t size, GpuProgramParameters::StreamContents& contents,
                                     bool builtinsOnly)
{
    // The blocks' bind indices are set for every stream.
    BindConstantBuffers();
    // The callback turns elements into floats with the stride SendValue divides by: sixteen for a
    // matrix, 3x3 included, and four for anything else. Two vec2 elements are passed as eight
    // floats.
    return m_Params.ReadValueStream(
        stream, size, contents, builtinsOnly,
        [&](size_t position, const GpuProgramParameters::ValueParameter& p, const float* values, int32_t elements)
        { SetUniform(position, values, elements * (p.IsMatrix() ? 16 : 4)); });
}

void GlslGpuProgramGLES::ApplyBuiltinMatrices(const float matrices[kBuiltinMatrixSlotCount][16], uint32_t slots)
{
    // Each matrix where the program's builtin slot says it goes.
    for (int32_t slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        const GpuProgramParameters::BuiltinMatrixParam& m = m_Params.GetBuiltinMatrixParam(slot);
        // Skips slots this program has no matrix for and those the caller did not ask for: a mask
        // of 5 sends slots 0 and 2 at most.
        if (m.index < 0 || !(slots & (1u << slot)))
            continue;
        // A matrix that is in a list too goes through its shadow copy there.
        size_t listed = m_Members.size();
        // The size of the list stands for "not found", and the loop condition ends the search at
        // the first match.
        for (size_t i = 0; i < m_Members.size() && listed == m_Members.size(); ++i)
            if (m_Params.GetValueInAllLists(i).builtinSlot == slot)
                listed = i;
        if (listed < m_Members.size())
        {
            // Going through the list position keeps the shadow copy equal to what GL holds, even
            // though matrices are not compared against it.
            SetUniform(listed, matrices[slot], 16);
            continue;
        }
        const ValueRecord& record = m_SlotRecords[slot];
        GpuProgramParameters::ValueParameter p;
        p.nameId = record.nameId;
        p.index = m.index;
        // Zero means a single value, so SendValue sends exactly one matrix from the sixteen
        // floats.
        p.arraySize = 0;
        p.rows = m.rows;
        p.cols = m.cols;
        p.flags = uint8_t(GpuProgramParameters::kValueFlagMatrix |
                          (m.vectorForm ? GpuProgramParameters::kValueFlagRowVectors : 0));
        SendValue(p, record, nullptr, matrices[slot], 16);
    }
}

// ---------------------------------------------------------------- uniform blocks

void GlslGpuProgramGLES::ReflectUniformBlocks()
{
    // On these early exits m_Blocks stays empty. Reflect then does not query block members, and
    // they are dropped for having no location.
    if (!m_ConstantBuffers || !GetGfxCaps().gles.hasUniformBuffers || !m_Api.glGetActiveUniformBlockiv ||
        !m_Api.glGetActiveUniformBlockName || !m_Api.glUniformBlockBinding)
        return;
    GLint count = 0;
    m_Api.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
    const int maxBindings = GetGfxCaps().gles.maxUniformBufferBindings;
    for (GLint i = 0; i < count; ++i)
    {
        char name[1024];
        GLsizei length = 0;
        m_Api.glGetActiveUniformBlockName(m_Program, GLuint(i), sizeof name, &length, name);
        GLint size = 0;
        m_Api.glGetActiveUniformBlockiv(m_Program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // The block's index doubles as its binding point, so an index at or above the device's
        // limit cannot be bound.
        if (length <= 0 || size <= 0 || i >= maxBindings)
            continue;
        UniformBlock b;
        b.nameId = FastPropertyName(name).index;
        b.size = uint32_t(size);
        b.bindIndex = i;
        // The buffer belongs to the device's set, keyed by name and size, not to this program.
        // What is kept here is the index that WriteBlockMember writes through.
        b.bufferIndex = m_ConstantBuffers->Create(b.nameId, b.size, nullptr);
        m_Api.glUniformBlockBinding(m_Program, GLuint(i), GLuint(i));
        m_Blocks.push_back(b);
        GpuProgramParameters::ConstantBufferInfo info;
        info.nameId = b.nameId;
        info.size = b.size;
        info.kind = GpuProgramParameters::ConstantBufferKindOf(name);
        // The stereo blocks' contents come from the device, not the stream.
        for (const char* supplied : {kStereoGlobalsName, kStereoGlobalsLeftRightName, kStereoEyeIndexName})
            if (std::strcmp(name, supplied) == 0)
                info.kind = GpuProgramParameters::kConstantBufferBuiltin;
        m_Params.AddConstantBuffer(info);
    }
}

void GlslGpuProgramGLES::BindConstantBuffers() const
{
    if (!m_ConstantBuffers)
        return;
    // The reset has to precede the loop, so that only the blocks of this program are left with
    // bind indices for the next draw.
    m_ConstantBuffers->ResetBindIndices();
    for (const UniformBlock& b : m_Blocks)
        m_ConstantBuffers->SetBindIndex(b.nameId, b.bindIndex, b.size);
}

// Writes packed elements into the constant buffer of the member's block. Here the parameter's
// index is a byte offset, not a uniform location.
void GlslGpuProgramGLES::WriteBlockMember(const GpuProgramParameters::ValueParameter& p, const ValueRecord& record,
                                          const float* data, int32_t elements)
{
    const BlockMember& m = record.member;
    const int32_t buffer = m_Blocks[size_t(m.block)].bufferIndex;
    // Placed as the block's layout says: elements at the array stride, matrix columns at the matrix stride.
    for (int32_t e = 0; e < elements; ++e)
    {
        // With offset 32 and an array stride of 16, element 2 starts at byte 64. For a single
        // value e is 0, so its stride does not matter.
        const uint32_t base = uint32_t(p.index) + uint32_t(e * m.arrayStride);
        const float* element = data + e * p.rows * p.cols;
        // Columns are written one by one because the block may pad them: a 3x3 matrix has 12 bytes
        // per column at a stride of typically 16, and the gaps are left alone.
        if (p.rows > 1)
            for (int32_t c = 0; c < p.cols; ++c)
                m_ConstantBuffers->Update(buffer, base + uint32_t(c * m.matrixStride), element + c * p.rows,
                                          uint32_t(p.rows) * sizeof(float));
        else if (IsIntegerUniform(record.type))
        {
            // Integer members hold integers, not the floats they arrived as.
            int32_t ints[4] = {};
            const bool isUnsigned = IsUnsignedUniform(record.type);
            // The same rounding and clamping as for plain uniforms in SendValue, so a value reads
            // the same in the shader whether or not it sits in a block.
            for (int32_t c = 0; c < p.cols && c < 4; ++c)
                ints[c] = isUnsigned ? int32_t(uint32_t(element[c] < 0.0f ? 0.0f : element[c])) : int32_t(element[c]);
            m_ConstantBuffers->Update(buffer, base, ints, uint32_t(p.cols) * sizeof(int32_t));
        }
        else
            m_ConstantBuffers->Update(buffer, base, element, uint32_t(p.cols) * sizeof(float));
    }
}
