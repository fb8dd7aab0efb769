#pragma once
// The Metal slice of a shader: each variant's GLSL ES 1.00 program turned
// into the Metal stand-in's language (see platform/mtl/Library.h): a
// library of the vertex function "vs_main" and one of the fragment function
// "fs_main", each with the text the two stages share, and each wrapped in
// its stage's Metal sub-program blob: a 32-bit source offset, the
// NUL-terminated entry point, then the source.
//
// The stage's uniforms (other than samplers) become one std140 block per
// stage at buffer 0 ("VGlobals" read through "vg.", "FGlobals" through
// "fg."), whose offsets equal Metal's for scalars, vectors and matrices; an
// array of scalars or of 2- or 3-vectors, which std140 pads and Metal packs,
// is refused. Samplers take texture indices from 0 in declaration order,
// attributes the location of their vertex channel.
#include <cstdint>
#include <string>
#include <vector>

struct MetalStageTranslation
{
    std::string vertexLibrary, fragmentLibrary;
    struct Member
    {
        std::string name;
        std::string type; // float, vec2, vec3, vec4, mat4, int, bool
        uint32_t offset = 0, arraySize = 1;
    };
    std::vector<Member> vertexMembers, fragmentMembers;
    uint32_t vertexBlockSize = 0, fragmentBlockSize = 0;
    std::vector<std::string> fragmentTextures; // by index
    // The text has no VERTEX and FRAGMENT blocks: no library, and no error
    // (such a program draws nothing on any device).
    bool stageless = false;
};

// False with `error` ("FILE:LINE: ...") when the program cannot be translated.
bool TranslateToMetal(const std::string& glsl, const std::string& fileName, MetalStageTranslation* out,
                      std::string* error);

// The sub-program blob of an entry point into a library.
std::vector<uint8_t> MakeMetalProgramBlob(const std::string& entryPoint, const std::string& source);
