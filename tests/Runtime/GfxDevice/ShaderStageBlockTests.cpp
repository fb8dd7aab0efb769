// Cutting one stage's blocks out of a combined GLSL source.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
TEST(ExtractShaderStageBlock, CutsTheStageAndKeepsTheRest)
{
    struct Case
    {
        const char* source;
        const char* block;
        const char* rest;
    };
    const Case cases[] = {
        // The block body starts with the line break after the name; the
        // "#endif" and its line break leave the rest.
        {"line1\n#ifdef VERTEX\nbody\n#endif\nline2\n#ifdef FRAGMENT\nfrag\n#endif\n", "\nbody\n",
         "line1\nline2\n#ifdef FRAGMENT\nfrag\n#endif\n"},
        // A nested conditional stays inside the block.
        {"#ifdef VERTEX\na\n#if X\nb\n#endif\nc\n#endif\n", "\na\n#if X\nb\n#endif\nc\n", ""},
        // No "#endif": nothing is taken, the rest is the whole source.
        {"#ifdef VERTEX\na\n", "", "#ifdef VERTEX\na\n"},
        // A longer name is not the stage.
        {"#ifdef VERTEXFOO\na\n#endif\n", "", "#ifdef VERTEXFOO\na\n#endif\n"},
        // Two blocks of one stage are joined.
        {"#ifdef VERTEX\na\n#endif\nmid\n#ifdef VERTEX\nb\n#endif\nend\n", "\na\n\nb\n", "mid\nend\n"},
    };
    for (const Case& c : cases)
    {
        CoreString rest;
        const CoreString block = ExtractShaderStageBlock(CoreString("VERTEX"), CoreString(c.source), &rest);
        EXPECT_EQ(block, c.block) << c.source;
        EXPECT_EQ(rest, c.rest) << c.source;
    }
}
} // namespace
