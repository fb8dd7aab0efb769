// The Metal translation's text rewrites, line by line and over every shader
// program the project translates.
//
// tests/data/metal_slice/translations.txt holds 503 programs as they reached
// the translator (the sample's shaders in each variant, and the sources of
// the GI, device, shader, sprite, camera, texture, particle, graphics API
// and field suites), each followed by what the translator then produced: the
// regular-expression translator, recorded once before the scanner replaced
// it. A record is "case BYTES FILE", the program, then "expected BYTES" and
// the translation in the form Describe() below writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tools/datagen/MetalShaderSlice.h"

namespace
{
// Flattens a translation into the text the records hold, so one string comparison covers every
// field written here. The order, the spacing and the final newlines are part of the recorded
// format: changing any of them makes the records mismatch even when the translator is unchanged.
std::string Describe(bool ok, const std::string& error, const MetalStageTranslation& t)
{
    // A failed translation is described by its message alone; the contents of t are left out, so
    // the records pin error texts too.
    if (!ok)
        return "error " + error + "\n";
    std::string r = "ok\nstageless " + std::to_string(t.stageless) + "\n";
    r += "blocks " + std::to_string(t.vertexBlockSize) + " " + std::to_string(t.fragmentBlockSize) + "\n";
    for (const auto& m : t.vertexMembers)
        r += "vertex " + m.name + " " + m.type + " " + std::to_string(m.offset) + " " + std::to_string(m.arraySize) +
             "\n";
    for (const auto& m : t.fragmentMembers)
        r += "fragment " + m.name + " " + m.type + " " + std::to_string(m.offset) + " " + std::to_string(m.arraySize) +
             "\n";
    for (const std::string& name : t.fragmentTextures)
        r += "texture " + name + "\n";
    // The byte count stands before the text, so a library that differs in length already shows in
    // this line.
    r += "vertexLibrary " + std::to_string(t.vertexLibrary.size()) + "\n" + t.vertexLibrary + "\n";
    r += "fragmentLibrary " + std::to_string(t.fragmentLibrary.size()) + "\n" + t.fragmentLibrary + "\n";
    return r;
}

struct Recorded
{
    // The file name is also an input: it is passed to the translator along with the program.
    std::string file, program, expected;
};

// A record's "WORD BYTES[ REST]" line, then BYTES bytes and a newline.
bool ReadBlock(std::istream& in, const std::string& word, std::string* rest, std::string* bytes)
{
    std::string head;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The space belongs to it: "cases 12" is no "case" line.
    if (!std::getline(in, head) || head.rfind(word + " ", 0) != 0)
        return false;
    // For "case 120 a.shader" this leaves "120 a.shader": the size is read first, and what follows
    // the blanks becomes the rest.
    std::istringstream h(head.substr(word.size() + 1));
    size_t size = 0;
    if (!(h >> size))
        return false;
    // After "expected 300" there is nothing left to read. That failure is ignored on purpose of
    // the format, and the caller's string stays as it was passed, here empty.
    std::getline(h >> std::ws, *rest);
    bytes->resize(size);
    // Read by count and not by line, so a program may itself contain newlines or lines that look
    // like record heads.
    in.read(bytes->data(), std::streamsize(size));
    // A short count means the file ended inside the block. The newline after the bytes is consumed
    // here, which puts the next call at the start of a head line.
    return in.gcount() == std::streamsize(size) && in.get() == '\n';
}

TEST(MetalShaderSliceText, EveryRecordedProgramTranslatesToTheSameBytes)
{
    // Binary mode keeps line endings untranslated; otherwise the byte counts in the heads could
    // stop matching on some platforms.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/data/metal_slice/translations.txt", std::ios::binary);
    ASSERT_TRUE(in) << "the recorded translations are missing";
    std::vector<Recorded> records;
    // Peeking ends the loop right after the last record, before a further read could fail on the
    // empty remainder.
    while (in.peek() != EOF)
    {
        Recorded r;
        std::string none;
        // The message gives the number of complete records read, which locates the damaged one:
        // "after record 7" means the eighth is broken.
        ASSERT_TRUE(ReadBlock(in, "case", &r.file, &r.program)) << "after record " << records.size();
        ASSERT_TRUE(ReadBlock(in, "expected", &none, &r.expected)) << "after record " << records.size();
        records.push_back(std::move(r));
    }
    // Without the count, a file cut off exactly between two records, or an empty one, would pass
    // with fewer programs compared.
    ASSERT_EQ(records.size(), 503u);
    for (const Recorded& r : records)
    {
        // A fresh result for each program, so members and textures of one cannot show up in the
        // next.
        MetalStageTranslation t;
        std::string error;
        const bool ok = TranslateToMetal(r.program, r.file, &t, &error);
        // Not fatal, so one run lists every program whose translation changed.
        EXPECT_EQ(Describe(ok, error, t), r.expected) << r.file << ":\n" << r.program;
    }
}

// One line in each stage, by hand: what the scanner must rewrite, and what
// only looks like it.
TEST(MetalShaderSliceText, LinesAreRewrittenOnlyWhereTheWordsStand)
{
    // The same line goes into both stages, but each has its own expected text, because a varying
    // becomes "out" in the vertex stage and "in" in the fragment stage.
    struct Case
    {
        const char* what;
        const char* line;
        const char* vertexExpected;
        const char* fragmentExpected;
    };
    // The rows pair each rewrite with near misses. "varying" counts only as the first word of a
    // line, while texture2D, textureCube and gl_FragColor count anywhere as whole words, the first
    // two only before a bracket. Blanks before that bracket are dropped: "texture2D (t,uv)"
    // becomes "texture(t,uv)". Comments are rewritten like code.
    const Case cases[] = {
        {"varying at the start", "varying vec2 v;", "out vec2 v;", "in vec2 v;"},
        {"varying after spaces and tabs", " \t varying  vec2 v;", " \t out  vec2 v;", " \t in  vec2 v;"},
        {"varying inside a word", "varyingX = 1.0;", "varyingX = 1.0;", "varyingX = 1.0;"},
        {"varying after a word", "myvarying v;", "myvarying v;", "myvarying v;"},
        {"varying not first", "x; varying vec2 v;", "x; varying vec2 v;", "x; varying vec2 v;"},
        {"varying with a qualifier", "varying mediump vec2 v;", "out mediump vec2 v;", "in mediump vec2 v;"},
        {"varying then a bracket", "varying(", "out(", "in("},
        {"texture2D calls", "c = texture2D(t, uv) + texture2D (t,uv);", "c = texture(t, uv) + texture(t,uv);",
         "c = texture(t, uv) + texture(t,uv);"},
        {"texture2D with tabs before the bracket", "texture2D\t (t, uv)", "texture(t, uv)", "texture(t, uv)"},
        {"texture2DLod and longer names", "texture2DLod(t, uv, 0.0) + mytexture2D(t) + texture2D_(t)",
         "texture2DLod(t, uv, 0.0) + mytexture2D(t) + texture2D_(t)",
         "texture2DLod(t, uv, 0.0) + mytexture2D(t) + texture2D_(t)"},
        {"texture2D without a call", "float texture2D;", "float texture2D;", "float texture2D;"},
        {"textureCube", "textureCube(s, d) + textureCubeLod(s, d, 1.0) + .textureCube(",
         "texture(s, d) + "
         "textureCubeLod(s, d, 1.0) + .texture(",
         "texture(s, d) + textureCubeLod(s, d, 1.0) + .texture("},
        {"gl_FragColor, also in a comment", "gl_FragColor = c; // gl_FragColor.rgb",
         "orvex_FragColor = c; // orvex_FragColor.rgb", "orvex_FragColor = c; // orvex_FragColor.rgb"},
        {"gl_FragColor in longer names", "gl_FragColorX + xgl_FragColor + gl_FragColor.a",
         "gl_FragColorX + xgl_FragColor + orvex_FragColor.a", "gl_FragColorX + xgl_FragColor + orvex_FragColor.a"},
        {"main with spacing", "void  main ( ) {", "void vs_main( ) {", "void fs_main( ) {"},
        {"main in longer names", "void mainX() + voidmain() + void domain()",
         "void mainX() + voidmain() + void domain()", "void mainX() + voidmain() + void domain()"},
        {"rewrites in a block comment", "/* varying texture2D( gl_FragColor */",
         "/* varying texture( orvex_FragColor */", "/* varying texture( orvex_FragColor */"},
        {"everything on one line", "varying v; void main(){ gl_FragColor = texture2D(t, v) + textureCube(s, n); }",
         "out v; void vs_main(){ orvex_FragColor = texture(t, v) + texture(s, n); }",
         "in v; void fs_main(){ orvex_FragColor = texture(t, v) + texture(s, n); }"},
    };
    for (const Case& c : cases)
    {
        // The line stands alone between newlines in each stage's section, with one fixed attribute
        // ahead of it in the vertex section.
        const std::string glsl = std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\n") + c.line +
                                 "\n#endif\n#ifdef FRAGMENT\n" + c.line + "\n#endif\n";
        MetalStageTranslation t;
        std::string error;
        ASSERT_TRUE(TranslateToMetal(glsl, "x.shader", &t, &error)) << c.what << ": " << error;
        // The newlines on both sides demand the whole line. Without them, expecting "varyingX =
        // 1.0;" would also be met by a line that had gained text before or after it.
        EXPECT_NE(t.vertexLibrary.find(std::string("\n") + c.vertexExpected + "\n"), std::string::npos)
            << c.what << ":\n"
            << t.vertexLibrary;
        EXPECT_NE(t.fragmentLibrary.find(std::string("\n") + c.fragmentExpected + "\n"), std::string::npos)
            << c.what << ":\n"
            << t.fragmentLibrary;
    }
}

// Declarations, by hand: which lines are uniforms, attributes and the
// fragment output, and what they become.
TEST(MetalShaderSliceText, DeclarationsAreReadWithTheirQualifiersAndSpacing)
{
    struct Case
    {
        const char* what;
        const char* vertexLine;
        const char* fragmentLine;
        const char* vertexExpected;   // a line of the vertex library
        const char* fragmentExpected; // a line of the fragment library
        // The counts tell a uniform taken into the stage's block from one left as an ordinary
        // line, which the text alone may not make clear.
        uint32_t vertexMembers, fragmentMembers;
    };
    // A uniform without a precision gets highp, and a given one is kept. The output is mediump
    // even when declared lowp, and only a vec4 is taken as the output. A uniform is recognised
    // only if it fills its line: a trailing comment or a second declaration leaves the line
    // unchanged, with a member count of 0.
    const Case cases[] = {
        {"plain uniforms", "uniform vec4 _A;", "uniform float _B;", "    highp vec4 _A;", "    highp float _B;", 1, 1},
        {"precision kept", "uniform lowp vec4 _A;", "uniform mediump vec2 _B;", "    lowp vec4 _A;",
         "    mediump vec2 _B;", 1, 1},
        {"spacing everywhere", "  uniform\thighp  mat4 _M [ 2 ] ;  ", "\tuniform vec3 _B ;", "    highp mat4 _M[2];",
         "    highp vec3 _B;", 1, 1},
        {"a uniform with a trailing comment stays a line", "uniform vec4 _A; // x", "uniform vec4 _B;",
         "uniform vec4 _A; // x", "    highp vec4 _B;", 0, 1},
        {"two uniforms on a line stay a line", "uniform vec4 _A; uniform vec4 _C;", "uniform vec4 _B;",
         "uniform vec4 _A; uniform vec4 _C;", "    highp vec4 _B;", 0, 1},
        {"uniformity is no uniform", "float uniformity;", "uniform vec4 _B;", "float uniformity;", "    highp vec4 _B;",
         0, 1},
        {"attributes with precision and as in", "attribute highp vec3 _glesNormal;", "uniform vec4 _B;",
         "layout(location = 1) in vec3 _glesNormal;", "    highp vec4 _B;", 0, 1},
        {"in declarations", "  in\tvec4  _glesColor ;", "uniform vec4 _B;", "layout(location = 2) in vec4 _glesColor;",
         "    highp vec4 _B;", 0, 1},
        {"an out with precision becomes the output", "uniform vec4 _A;", "out lowp vec4 col;", "    highp vec4 _A;",
         "layout(location = XLT_REMAP_O[0]) out mediump vec4 orvex_FragColor;", 1, 0},
        {"lines ending in a carriage return", "uniform vec4 _A;\r", "out vec4 col;\r", "    highp vec4 _A;",
         "layout(location = XLT_REMAP_O[0]) out mediump vec4 orvex_FragColor;", 1, 0},
        {"an out of another type stays", "uniform vec4 _A;", "out vec3 col;", "    highp vec4 _A;", "out vec3 col;", 1,
         0},
        {"a shadow sampler is a texture", "uniform vec4 _A;", "uniform highp sampler2DShadow _ShadowMapTexture;",
         "    highp vec4 _A;", "#pragma orvex_texture _ShadowMapTexture 0", 1, 0},
    };
    for (const Case& c : cases)
    {
        // Here the stages get different lines, so one row can test a declaration in one stage
        // beside a plain one in the other.
        const std::string glsl = std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\n") + c.vertexLine +
                                 "\n#endif\n#ifdef FRAGMENT\n" + c.fragmentLine + "\n#endif\n";
        MetalStageTranslation t;
        std::string error;
        ASSERT_TRUE(TranslateToMetal(glsl, "x.shader", &t, &error)) << c.what << ": " << error;
        EXPECT_NE(t.vertexLibrary.find(std::string("\n") + c.vertexExpected + "\n"), std::string::npos)
            << c.what << ":\n"
            << t.vertexLibrary;
        EXPECT_NE(t.fragmentLibrary.find(std::string("\n") + c.fragmentExpected + "\n"), std::string::npos)
            << c.what << ":\n"
            << t.fragmentLibrary;
        // For "uniform vec4 _A; // x" this expects 0, since the line was not collected.
        EXPECT_EQ(t.vertexMembers.size(), c.vertexMembers) << c.what;
        // The shadow sampler row expects 0 here: a sampler becomes a texture line and takes no
        // place among the members.
        EXPECT_EQ(t.fragmentMembers.size(), c.fragmentMembers) << c.what;
    }
}
} // namespace
