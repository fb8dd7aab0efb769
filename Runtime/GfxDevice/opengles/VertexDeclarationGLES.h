#pragma once
// Vertex declarations on OpenGL ES: a declaration is only the channel layout
// it was made for; the attributes are enabled and pointed at the streams at
// each draw (GfxDeviceGLES::SetVertexStateGLES).
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class VertexDeclarationGLES : public VertexDeclaration
{
};

// Embedded in the OpenGL ES device, which clears it before it goes.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The kind of the device's default vertex stream that feeds a channel whose
// stream index equals the stream count: the normal and tangent channels take
// the normal/tangent stream (floats when the declaration reads floats, bytes
// otherwise), every other channel the colour stream.
int DefaultVertexStreamKindGLES(int channel, int format);
