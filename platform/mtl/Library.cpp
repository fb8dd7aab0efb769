#include "platform/mtl/Library.h"

#include "platform/mtl/GlQueue.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace plat::mtl
{
namespace
{
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Names that pass are pasted unescaped into regular expressions and replacement formats, so
// nothing but letters, digits and underscores may get through. A leading digit would also merge
// with a group reference: "$2" followed by "1x" reads as group 21.
bool IsIdentifier(const std::string& s)
{
    if (s.empty() || s.size() > 256 || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    // The cast matters because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The two-character limit keeps stoul from overflowing, and the digit test keeps it from throwing.
// "30" passes, while "31" returns false although it has already been written to `out`.
bool ParseIndex(const std::string& s, uint32_t* out)
{
    if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = uint32_t(std::stoul(s));
    return *out < 31;
}

// The remap arrays a source may define ("#define XLT_REMAP_I {0,1,...}"
// and XLT_REMAP_O, eight numbers each): where a function writes
// XLT_REMAP_I[k] or XLT_REMAP_O[k] with a literal k, the k-th number of the
// array is put in (k itself when the source defines no array), so an
// attribute index such as a colour location can name it, as Metal's
// constant arrays can.
std::string SubstituteRemapArrays(const std::string& source)
{
    // Most of the work below is building and running patterns, so a source without the prefix is
    // returned as it is.
    if (source.find("XLT_REMAP_") == std::string::npos)
        return source;
    uint32_t remap[2][8];
    for (int w = 0; w < 2; ++w)
    {
        // Starting from k itself gives the result for a missing array and also fills the tail of a
        // short one: "{3,1}" leads to 3,1,2,3,4,5,6,7.
        for (uint32_t k = 0; k < 8; ++k)
            remap[w][k] = k;
        const std::regex define(std::string(R"((^|\n)[ \t]*#[ \t]*define[ \t]+XLT_REMAP_)") + (w ? "O" : "I") +
                                R"([ \t]*\{([0-9 ,]*)\})");
        std::smatch m;
        if (!std::regex_search(source, m, define))
            continue;
        std::istringstream numbers(m[2].str());
        std::string item;
        // k advances only when a number is stored, so an empty item takes no slot: "{4,,6}" puts 4
        // at 0 and 6 at 1. Numbers after the eighth are ignored.
        for (uint32_t k = 0; k < 8 && std::getline(numbers, item, ',');)
        {
            const size_t digits = item.find_first_of("0123456789");
            if (digits == std::string::npos)
                continue;
            remap[w][k++] = uint32_t(std::stoul(item.substr(digits, 2)));
        }
    }
    // The bracket is part of the pattern, so the #define lines, where a brace follows the name,
    // are left alone. An index that is a variable or above 7 stays as written too.
    const std::regex use(R"(XLT_REMAP_([IO])\[\s*([0-7])\s*\])");
    std::string out;
    auto from = source.cbegin();
    // Copies the text between matches and puts a number in place of each match. `from` marks the
    // end of the last match, and the append after the loop adds the rest.
    for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it)
    {
        const std::smatch& m = *it;
        out.append(from, m[0].first);
        out += std::to_string(remap[m[1] == "O" ? 1 : 0][m[2].str()[0] - '0']);
        from = m[0].second;
    }
    out.append(from, source.cend());
    return out;
}

// Expects the function's type and text to be set already, since it compiles glslText(). `log` must
// not be null and is written only on failure.
bool CompileCheck(const Function& f, std::string* log)
{
    bool ok = false;
    // The lambda works on this function's locals by reference, so the results below depend on it
    // having finished when run returns.
    const bool ran = GlQueue::Shared().run(
        [&]
        {
            const FunctionType t = f.functionType();
            GLuint s = glCreateShader(t == FunctionType::Vertex     ? GL_VERTEX_SHADER
                                      : t == FunctionType::Fragment ? GL_FRAGMENT_SHADER
                                                                    : GL_COMPUTE_SHADER);
            const char* src = f.glslText().c_str();
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            GLint status = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &status);
            ok = status != 0;
            if (!ok)
            {
                // The buffer is zeroed and one byte is held back, so the log is terminated even
                // when it is cut short.
                char buf[4096] = {};
                glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
                *log = buf;
            }
            glDeleteShader(s);
        });
    if (!ran)
        *log = "no GPU";
    return ran && ok;
}
} // namespace

// A kernel's blocks and images get their indices as layout bindings (GLSL
// ES 3.10 sets those only in the text); samplers too.
bool Library::BindKernelResources(Function& f, std::string* body, std::string* why)
{
    // Only the section's own body is searched, so a block that is declared in the shared text
    // counts as missing. With index 3, "buffer Data" becomes "layout(std430, binding = 3) buffer
    // Data".
    for (ResourceBinding& b : f.m_Buffers)
    {
        // Groups: line start, indent, memory qualifiers, block kind, the name.
        const std::regex block(
            R"((^|\n)([ \t]*)((?:(?:readonly|writeonly|coherent|restrict|volatile)\s+)*)(buffer|uniform)(\s+))" +
            b.name + R"(\b)");
        std::smatch m;
        if (!std::regex_search(*body, m, block))
            return *why = "no block '" + b.name + "' for its orvex_buffer", false;
        // The match refers to characters inside *body, so the block kind has to be read before the
        // replacement below assigns a new string.
        b.storage = m[4] == "buffer";
        const std::string layout = b.storage ? "layout(std430, binding = " : "layout(std140, binding = ";
        *body = std::regex_replace(*body, block, "$1$2" + layout + std::to_string(b.index) + ") $3$4$5" + b.name,
                                   std::regex_constants::format_first_only);
    }
    for (ResourceBinding& t : f.m_Textures)
    {
        // Groups: the layout's qualifiers, the text up to the name.
        const std::regex image(R"(layout\s*\(([^)]*)\)([^;]*\bimage\w+\s+))" + t.name + R"(\b)");
        // A sampler is matched without a layout of its own and gets one in front, whereas an image
        // already has a layout for its format, and the binding is added inside it: "layout(rgba8)"
        // with index 2 becomes "layout(rgba8, binding = 2)".
        const std::regex sampler(R"((\buniform\s+(?:(?:lowp|mediump|highp)\s+)?[iu]?sampler\w+\s+))" + t.name +
                                 R"(\b)");
        if (std::regex_search(*body, image))
        {
            t.image = true;
            *body = std::regex_replace(*body, image, "layout($1, binding = " + std::to_string(t.index) + ")$2" + t.name,
                                       std::regex_constants::format_first_only);
        }
        else if (std::regex_search(*body, sampler))
            *body = std::regex_replace(*body, sampler, "layout(binding = " + std::to_string(t.index) + ") $1" + t.name,
                                       std::regex_constants::format_first_only);
        else
            return *why = "no sampler or image '" + t.name + "' for its orvex_texture", false;
    }
    return true;
}

// Unlike in a kernel, a name that matches no `buffer` block or image is no error here: it may be a
// uniform block or a sampler, whose declaration is left unchanged. `storage` decides the GLSL
// version that Compile writes.
bool Library::BindFragmentStorage(Function& f, std::string* body, bool* storage, std::string* why)
{
    *storage = false;
    for (ResourceBinding& b : f.m_Buffers)
    {
        const std::regex block(
            R"((^|\n)([ \t]*)((?:(?:readonly|writeonly|coherent|restrict|volatile)\s+)*)buffer(\s+))" + b.name +
            R"(\b)");
        if (!std::regex_search(*body, block))
            continue;
        b.storage = true;
        *storage = true;
        *body = std::regex_replace(*body, block,
                                   "$1$2layout(std430, binding = " + std::to_string(b.index) + ") $3buffer$4" + b.name,
                                   std::regex_constants::format_first_only);
    }
    for (ResourceBinding& t : f.m_Textures)
    {
        const std::regex image(R"(layout\s*\(([^)]*)\)([^;]*\bimage\w+\s+))" + t.name + R"(\b)");
        if (!std::regex_search(*body, image))
            continue;
        // An image is accessed without a sampler, so a constant sampler on the same name is a
        // contradiction and rejects the function.
        for (const ConstantSampler& c : f.m_ConstantSamplers)
            if (c.name == t.name)
                return *why = "image '" + t.name + "' has a constant sampler", false;
        t.image = true;
        *storage = true;
        *body = std::regex_replace(*body, image, "layout($1, binding = " + std::to_string(t.index) + ")$2" + t.name,
                                   std::regex_constants::format_first_only);
    }
    return true;
}

void Library::BindColorAttachments(Function& f, std::string* body, std::string* declarations, std::string* prologue)
{
    struct Output
    {
        std::string type, name;
        size_t at = std::string::npos; // where "out" stands in the body
    };
    // Indexed by location. The pattern admits only the digits 0 to 7, and the parser limits colour
    // inputs to indices below 8, so neither can run past the end.
    Output outputs[8];
    bool found = false;
    const std::regex located(
        R"(layout\s*\(\s*location\s*=\s*([0-7])\s*\)\s*(out)\s+((?:(?:lowp|mediump|highp)\s+)?\w+)\s+(\w+)\s*;)");
    for (std::sregex_iterator it(body->begin(), body->end(), located), end; it != end; ++it)
    {
        Output& o = outputs[(*it)[1].str()[0] - '0'];
        o.type = (*it)[3];
        // Position of the "out" keyword, where "in" is put for an input.
        o.name = (*it)[4];
        o.at = size_t((*it).position(2));
        f.m_ColorOutputs |= 1u << ((*it)[1].str()[0] - '0');
        found = true;
    }
    // One output without a location writes attachment 0.
    const std::regex plain(R"((^|\n)[ \t]*out\s+((?:(?:lowp|mediump|highp)\s+)?\w+)\s+(\w+)\s*;)");
    std::smatch m;
    if (!found && std::regex_search(*body, m, plain))
    {
        // Only whitespace can stand before the keyword in this match, so the first "out" found in
        // it is the keyword and not part of a type or name.
        outputs[0] = {m[2], m[3], size_t(m.position(0)) + m.str(0).find("out")};
        f.m_ColorOutputs = 1;
        found = true;
    }
    if (!found)
        f.m_ColorOutputs = 0xFF;
    // Inputs read what their attachment holds when the fragment starts: an
    // output at that location becomes inout and is read before the function
    // runs; any other attachment is read through an inout it never writes,
    // so it keeps its contents.
    std::vector<size_t> toInout;
    // The global gets its declaration before the section's text and its value in main before the
    // entry is called, so the function can use it like an ordinary variable.
    for (const Function::ColorInput& in : f.m_ColorInputs)
    {
        Output& o = outputs[in.index];
        *declarations += "vec4 " + in.name + ";\n";
        if (!o.name.empty())
        {
            toInout.push_back(o.at);
            *prologue += "    " + in.name + " = vec4(" + o.name + ");\n";
            continue;
        }
        const std::string fetched = "orvex_color_input" + std::to_string(in.index);
        o.name = fetched;
        o.type = "highp vec4";
        *declarations += "layout(location = " + std::to_string(in.index) + ") inout highp vec4 " + fetched + ";\n";
        *prologue += "    " + in.name + " = " + fetched + ";\n";
        // The added inout is an output as well and needs its bit. With one output without a
        // location (mask 1) and an input at index 2, the mask becomes 1 | 4 = 5.
        if (f.m_ColorOutputs != 0xFF)
            f.m_ColorOutputs |= 1u << in.index;
    }
    // Inserting from the back keeps the remaining offsets valid. With outputs at 10 and 50,
    // inserting at 10 first would move the second to 52.
    std::sort(toInout.rbegin(), toInout.rend());
    for (size_t at : toInout)
        body->insert(at, "in");
}

std::string Function::kernelText(uint32_t x, uint32_t y, uint32_t z) const
{
    // The version line has to come first in GLSL, and the local size is fixed in the text, so each
    // threadgroup size needs its own text around the same stored body.
    return "#version 310 es\nlayout(local_size_x = " + std::to_string(x) + ", local_size_y = " + std::to_string(y) +
           ", local_size_z = " + std::to_string(z) + ") in;\n" + m_KernelBody;
}

std::shared_ptr<Library> Library::Compile(const std::string& source, std::string* error)
{
    std::string dummy;
    std::string& err = error ? *error : dummy;
    err.clear();
    struct Section
    {
        std::shared_ptr<Function> f;
        std::string body;
        int firstLine = 0;
    };
    std::string shared;
    std::vector<Section> sections;
    std::istringstream in(SubstituteRemapArrays(source));
    int lineNo = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++lineNo;
        const std::vector<std::string> w = Words(line);
        const bool pragma = w.size() >= 2 && w[0] == "#pragma" && w[1].rfind("orvex_", 0) == 0;
        auto fail = [&](const std::string& why)
        {
            err = "line " + std::to_string(lineNo) + ": " + why;
            return nullptr;
        };
        if (pragma && w[1] == "orvex_function")
        {
            if (w.size() != 4 || (w[2] != "vertex" && w[2] != "fragment" && w[2] != "kernel"))
                return fail("expected '#pragma orvex_function vertex|fragment|kernel NAME'");
            if (!IsIdentifier(w[3]))
                return fail("'" + w[3] + "' is no name");
            Section s;
            s.f = std::make_shared<Function>();
            s.f->m_Name = w[3];
            s.f->m_Type = w[2] == "vertex"     ? FunctionType::Vertex
                          : w[2] == "fragment" ? FunctionType::Fragment
                                               : FunctionType::Kernel;
            s.firstLine = lineNo + 1;
            // Names are unique across all stages, not per stage, because newFunctionWithName looks
            // up by name alone.
            for (const Section& other : sections)
                if (other.f->m_Name == w[3])
                    return fail("function '" + w[3] + "' defined twice");
            sections.push_back(std::move(s));
            continue;
        }
        if (pragma)
        {
            // Before the first orvex_function there is no function that could own the binding.
            if (sections.empty())
                return fail("'" + w[1] + "' outside a function section");
            Function& f = *sections.back().f;
            uint32_t index = 0;
            if (w[1] == "orvex_buffer" || w[1] == "orvex_texture")
            {
                // The size test must stay first, since it guards the access to w[3].
                if (w.size() != 4 || !ParseIndex(w[3], &index))
                    return fail("expected '#pragma " + w[1] + " NAME INDEX' with an index below 31");
                // Names reach patterns that find their declarations.
                if (!IsIdentifier(w[2]))
                    return fail("'" + w[2] + "' is no name");
                (w[1] == "orvex_buffer" ? f.m_Buffers : f.m_Textures).push_back({w[2], index});
            }
            else if (w[1] == "orvex_color_input")
            {
                if (w.size() != 4 || !IsIdentifier(w[2]) || !ParseIndex(w[3], &index) || index >= 8)
                    return fail("expected '#pragma orvex_color_input NAME INDEX' with an index below 8");
                if (f.m_Type != FunctionType::Fragment)
                    return fail("'orvex_color_input' outside a fragment function");
                f.m_ColorInputs.push_back({w[2], index});
            }
            else if (w[1] == "orvex_sampler")
            {
                if (w.size() != 5 || (w[3] != "nearest" && w[3] != "linear") ||
                    (w[4] != "clamp" && w[4] != "repeat" && w[4] != "mirror"))
                    return fail("expected '#pragma orvex_sampler NAME nearest|linear clamp|repeat|mirror'");
                f.m_ConstantSamplers.push_back({w[2], w[3] == "linear",
                                                w[4] == "repeat"   ? 2u
                                                : w[4] == "mirror" ? 3u
                                                                   : 0u});
            }
            else
                return fail("unknown pragma '" + w[1] + "'");
            (sections.back().body += "\n");
            continue;
        }
        (sections.empty() ? shared : sections.back().body) += line + "\n";
    }
    if (sections.empty())
    {
        err = "no functions in the library";
        return nullptr;
    }
    auto lib = std::make_shared<Library>();
    for (Section& s : sections)
    {
        Function& f = *s.f;
        // The generated main calls the entry with no arguments, so only an empty list or "(void)"
        // is accepted.
        const std::regex entry("void\\s+" + f.m_Name + "\\s*\\(\\s*(void\\s*)?\\)");
        if (!std::regex_search(s.body, entry))
        {
            err = "function '" + f.m_Name + "' has no entry 'void " + f.m_Name + "()'";
            return nullptr;
        }
        for (const ConstantSampler& c : f.m_ConstantSamplers)
        {
            bool found = false;
            for (const ResourceBinding& t : f.m_Textures)
                found = found || t.name == c.name;
            if (!found)
            {
                err = "constant sampler '" + c.name + "' of function '" + f.m_Name + "' names no orvex_texture";
                return nullptr;
            }
        }
        if (f.m_Type == FunctionType::Kernel)
        {
            std::string why;
            // Edits s.body in place, so it has to run before the body is copied into m_KernelBody.
            if (!BindKernelResources(f, &s.body, &why))
            {
                err = "function '" + f.m_Name + "': " + why;
                return nullptr;
            }
            f.m_KernelBody = "precision highp float;\nprecision highp int;\nprecision highp image2D;\n" + shared +
                             "#line " + std::to_string(s.firstLine) + "\n" + s.body + "void main()\n{\n    " +
                             f.m_Name + "();\n}\n";
            // A size of 1 by 1 by 1 is enough to check the code. It also means that a kernel's
            // glslText() always has this size, and text for another size comes from kernelText.
            f.m_Text = f.kernelText(1, 1, 1);
            std::string log;
            if (!CompileCheck(f, &log))
            {
                err = "function '" + f.m_Name + "' does not compile: " + log;
                return nullptr;
            }
            lib->m_Functions.push_back(s.f);
            continue;
        }
        // A fragment function that writes storage (buffer blocks, images)
        // is GLSL ES 3.10 text with those resources bound by layout, as
        // kernels are; its pipeline compiles the vertex stage at 3.10 too.
        bool storage = false;
        if (f.m_Type == FunctionType::Fragment)
        {
            std::string why;
            if (!BindFragmentStorage(f, &s.body, &storage, &why))
            {
                err = "function '" + f.m_Name + "': " + why;
                return nullptr;
            }
        }
        std::string prologue;
        std::string declarations;
        if (f.m_Type == FunctionType::Fragment)
            BindColorAttachments(f, &s.body, &declarations, &prologue);
        std::string text = storage ? "#version 310 es\n" : "#version 300 es\n";
        // GLSL wants extension directives ahead of all other tokens, so this goes before the
        // precision lines. With "require", compiling fails on a GL that lacks framebuffer fetch.
        if (!f.m_ColorInputs.empty())
            text += "#extension GL_EXT_shader_framebuffer_fetch : require\n";
        // image2D is a type only from GLSL ES 3.10 on, so its precision line would not compile in
        // the 3.00 text.
        text += storage ? "precision highp float;\nprecision highp int;\nprecision highp image2D;\n"
                        : "precision highp float;\nprecision highp int;\n";
        text += shared;
        // The generated declarations go before the #line directive, so they don't shift the
        // section's line numbers.
        text += declarations;
        text += "#line " + std::to_string(s.firstLine) + "\n" + s.body;
        // Converts the clip position after the entry has set it. With w = 1, z = 0.25 becomes
        // -0.5, which the GL's default depth mapping, (z + 1) / 2, turns back into 0.25; z = 0
        // goes to -w and z = w stays w.
        if (f.m_Type == FunctionType::Vertex)
            text += "void main()\n{\n    " + f.m_Name +
                    "();\n    gl_Position.y = -gl_Position.y;\n    gl_Position.z = 2.0 * gl_Position.z - "
                    "gl_Position.w;\n}\n";
        else
            text += "void main()\n{\n" + prologue + "    " + f.m_Name + "();\n}\n";
        // Has to be stored before the check, because CompileCheck reads the text from the
        // function.
        f.m_Text = std::move(text);
        std::string log;
        if (!CompileCheck(f, &log))
        {
            err = "function '" + f.m_Name + "' does not compile: " + log;
            return nullptr;
        }
        lib->m_Functions.push_back(s.f);
    }
    // Reached only when every section has compiled, so a caller never gets a library with some of
    // its functions missing.
    return lib;
}

// The match is exact and case-sensitive. The caller shares ownership, so the function can outlive
// its library.
std::shared_ptr<Function> Library::newFunctionWithName(const std::string& name) const
{
    for (const auto& f : m_Functions)
        if (f->name() == name)
            return f;
    return nullptr;
}

// Names come in the order of their sections in the source.
std::vector<std::string> Library::functionNames() const
{
    std::vector<std::string> names;
    for (const auto& f : m_Functions)
        names.push_back(f->name());
    return names;
}
} // namespace plat::mtl
