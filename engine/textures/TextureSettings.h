/*
 * Holds a texture's filter, anisotropy, mip bias and per-axis wrap modes, and moves them through a
 * transfer object that reads or writes them by name.
 */
#pragma once
// GLTextureSettings: the sampler settings every texture carries and stores.
#include <cstdint>

#include "engine/transfer/TransferFlags.h"

enum : int32_t
{
    kTexWrapMirrorOnce = 3,
};

struct GLTextureSettings
{
    int32_t m_FilterMode = 1;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = 0;
    int32_t m_WrapV = 0;
    int32_t m_WrapW = 0;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        // Resolved at compile time, so a writing transfer contains no old-version branch.
        if constexpr (TransferFunction::kIsReading)
        {
            // The first form had one wrap mode for every axis.
            if (transfer.IsStoredVersionAtMost(1))
            {
                int32_t wrap = m_WrapU;
                transfer.Transfer(wrap, "m_WrapMode");
                // The single old value fills all three axes, and the return skips the per-axis
                // fields that version 1 did not have.
                m_WrapU = m_WrapV = m_WrapW = wrap;
                return;
            }
        }
        transfer.Transfer(m_WrapU, "m_WrapU");
        transfer.Transfer(m_WrapV, "m_WrapV");
        transfer.Transfer(m_WrapW, "m_WrapW");
    }
    // Compares member by member, so a NaN mip bias makes settings unequal even to themselves.
    bool operator==(const GLTextureSettings&) const = default;
};
