/*
 * Moves object references as a 32-bit then a 64-bit value, an order and widths both directions
 * must share.
 */
#include "engine/transfer/BinaryTransfers.h"

void BinaryReadTransfer::TransferPPtr(InstanceID& id)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    m_Reader.ReadValue(fileID);
    m_Reader.ReadValue(pathID);
    // Without the flag, fileID holds the instance ID itself and pathID is ignored.
    if (m_Flags & kTransferFileReferences)
        id = FileReferenceToInstanceID(fileID, pathID);
    else
        id = fileID;
}

void BinaryWriteTransfer::TransferPPtr(InstanceID& id)
{
    int32_t fileID = id;
    int64_t pathID = 0;
    if (m_Flags & kTransferFileReferences)
    {
        fileID = 0;
        if (!InstanceIDToFileReference(id, &fileID, &pathID))
        {
            // A failed lookup stores 0, 0, whatever it wrote to either value.
            fileID = 0;
            pathID = 0;
        }
    }
    m_Writer.WriteValue(fileID);
    m_Writer.WriteValue(pathID);
}
