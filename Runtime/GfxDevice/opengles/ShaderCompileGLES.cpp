// Compiling shaders and linking programs, with the driver's logs and the
// failing source on the console.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include <cstdio>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Indexed by CompileShader's stage: 0 vertex, 1 tessellation control, 2 tessellation evaluation, 3
// geometry, 4 fragment, 5 compute. GlslGpuProgramGLES numbers its stages differently (1 vertex, 2
// fragment), so an index must be mapped before it passes from one to the other.
const GLenum kStageTypes[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                               GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};

// Two values stand for no object: 0, which GL never hands out as a name, and GLuint(-1), which
// DeleteShader and DeleteProgram leave in the caller's variable.
bool IsObject(GLuint name)
{
    return name != 0 && name != GLuint(-1);
}
} // namespace

// Returns the shader without looking at its compile status; CheckShader reads that and reports the
// log. A stage outside 0 to 5 or a null source gives 0, which CheckShader turns down without a
// report.
GLuint GLESApi::CompileShader(int stage, const char* source)
{
    if (stage < 0 || stage > 5 || !source)
        return 0;
    const GLuint shader = glCreateShader(kStageTypes[stage]);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// On a failed compile the caller's name is overwritten with GLuint(-1), so
// CreateProgramWithShaders skips it if it is passed on.
bool GLESApi::CheckShader(GLuint* shader)
{
    if (!shader || !IsObject(*shader))
        return false;
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        // The extra zeroed byte keeps the text terminated whatever length the driver writes.
        dynamic_array<char> log(size_t(logLength) + 1, '\0', kMemTempAlloc);
        glGetShaderInfoLog(*shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0 && glGetShaderSource)
        {
            dynamic_array<char> source(size_t(sourceLength) + 1, '\0', kMemTempAlloc);
            glGetShaderSource(*shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            glGetShaderiv(*shader, GL_SHADER_TYPE, &type);
            ConsolePrintf("-------- Shader compilation failed\n");
            // Printed in lines: a long source is not cut.
            PrintLongTextInLines(source.data());
            ConsolePrintf("-------- failed compiling:\n%s\n", GlslGpuProgramGLES::StageName(GLenum(type)));
        }
        ConsolePrintf("%s\n", log.data());
    }
    else
        LogReport("GLSL compilation failed, no infolog provided", 0, __FILE__, __LINE__, kLogModeError);
    // The log and the source are read from the shader object, so the deletion has to come after
    // the reports.
    DeleteShader(shader);
    return false;
}

void GLESApi::DeleteShader(GLuint* shader)
{
    if (!shader || !IsObject(*shader))
        return;
    glDeleteShader(*shader);
    *shader = GLuint(-1);
}

GLuint GLESApi::CreateProgram()
{
    return glCreateProgram();
}

// Attaches the stages that exist and leaves linking to LinkProgram, so state that takes effect at
// link time, such as attribute locations, can be set in between.
GLuint GLESApi::CreateProgramWithShaders(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                         GLuint fragment)
{
    const GLuint program = glCreateProgram();
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (IsObject(shader))
            glAttachShader(program, shader);
    return program;
}

GLuint GLESApi::CreateComputeProgram(GLuint compute)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, compute);
    glLinkProgram(program);
    return program;
}

void GLESApi::LinkProgram(GLuint program)
{
    glLinkProgram(program);
}

bool GLESApi::CheckProgram(GLuint* program)
{
    if (!program || !IsObject(*program))
        return false;
    GLint status = 0;
    glGetProgramiv(*program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    glGetProgramiv(*program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        dynamic_array<char> log(size_t(logLength) + 1, '\0', kMemTempAlloc);
        glGetProgramInfoLog(*program, logLength, nullptr, log.data());
        // The 64 spare bytes cover the 26-character prefix, two newlines and the terminator, 29 in
        // all, so the log is not cut.
        dynamic_array<char> message(size_t(logLength) + 64, '\0', kMemTempAlloc);
        std::snprintf(message.data(), message.size(), "-------- GLSL link error: %s\n\n", log.data());
        LogReport(message.data(), 0, __FILE__, __LINE__, kLogModeError);
    }
    else
        LogReport("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, kLogModeError);
    DeleteProgram(program);
    return false;
}

void GLESApi::DeleteProgram(GLuint* program)
{
    if (!program || !IsObject(*program))
        return;
    // A deleted name may come back for another program: the shadow must not keep it.
    if (m_Program == *program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        // GL keeps a deleted program alive while it is current, so it is unbound first for the
        // deletion to take effect at once.
        glUseProgram(0);
    }
    glDeleteProgram(*program);
    *program = GLuint(-1);
}
