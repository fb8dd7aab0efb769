#pragma once
// The stored form of a font from before character tables were the only
// kind: a grid font cuts its texture into equal cells. Written here with its
// own transfer routine, so that a test or a fuzz target can read it through
// the font's converting read.
#include <cstdint>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/support/SerializeTestUtil.h"

struct LegacyGridAdvance
{
    int32_t first = 0;
    float second = 0.f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct LegacyGridFont
{
    int32_t version = 3;
    CoreString name{"Grid", kMemFont};
    float lineSpacing = 12.f;
    float fontSize = 16.f;
    int32_t asciiStartOffset = 32;
    int32_t convertCase = 0;
    bool gridFont = true;
    int32_t columns = 4;
    int32_t rows = 2;
    dynamic_array<LegacyGridAdvance> advances{kMemFont};
    float ascent = 9.f;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(gridFont, "m_GridFont");
        transfer.Align();
        transfer.Transfer(columns, "m_FontCountX");
        transfer.Transfer(rows, "m_FontCountY");
        transfer.Transfer(advances, "m_PerCharacterKerning");
        transfer.Transfer(ascent, "m_Ascent");
    }

    TypeTree Tree()
    {
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "Font", nullptr, 0);
        Transfer(build);
        build.EndTransfer();
        return tree;
    }

    std::vector<uint8_t> Bytes()
    {
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        Transfer(write);
        write.GetWriter().CompleteWriting();
        return WriterBytes(writer);
    }
};
