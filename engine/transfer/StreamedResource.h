/*
 * Names a byte range by source, offset and size, with one templated Transfer that hands the three
 * members to whichever transfer kind it is given.
 */
#pragma once
// A byte range of an external resource file, named by an asset (audio clips).
#include "engine/core/strings/CoreString.h"
#include "engine/transfer/TransferFlags.h"

struct StreamedResource
{
    CoreString m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The converting read finds fields by these strings, so changing one breaks the match with
        // trees already stored.
        transfer.Transfer(m_Source, "m_Source", kHideInEditorMask);
        transfer.Transfer(m_Offset, "m_Offset", kHideInEditorMask);
        transfer.Transfer(m_Size, "m_Size", kHideInEditorMask);
    }
    bool operator==(const StreamedResource& o) const
    {
        return m_Source == o.m_Source && m_Offset == o.m_Offset && m_Size == o.m_Size;
    }
};
