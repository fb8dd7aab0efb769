/*
 * Holds the single shader operations table by value; until one is installed, every entry is null.
 */
#include "engine/shaders/materials/MaterialShaderLink.h"

namespace
{
MaterialShaderLink g_Link;
} // namespace

void SetMaterialShaderLink(const MaterialShaderLink* link)
{
    g_Link = link ? *link : MaterialShaderLink();
}

const MaterialShaderLink& GetMaterialShaderLink()
{
    return g_Link;
}
