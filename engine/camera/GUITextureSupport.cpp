#include "engine/camera/GUITextureSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/meshes/VertexData.h"
#include "engine/objects/Object.h"

namespace
{
StaticVertexFormat s_GUITextureVertexFormat;

// The vertex format is requested before the engine starts, as format requests must be.
struct GUITextureFormatRequest
{
    GUITextureFormatRequest() { RegisterStaticVertexFormat(s_GUITextureVertexFormat, kGUITextureChannelMask); }
};
const GUITextureFormatRequest& FormatRequest()
{
    static GUITextureFormatRequest s_Request;
    return s_Request;
}
[[maybe_unused]] const GUITextureFormatRequest& s_ForceRequest = FormatRequest();

// Named while statics are initialised, as the vertex format is requested:
// the property name registry resolves such names in place, in order, when it
// starts (so each is initialised where it lives, never copied).
struct GUITextureNames
{
    GUITexturePropertyNames names;
    GUITextureNames()
    {
        names.mainTex.Init("_MainTex");
        names.mainTexST.Init("_MainTex_ST");
        names.mainTexTexelSize.Init("_MainTex_TexelSize");
        names.mainTexHDR.Init("_MainTex_HDR");
        names.rect.Init("_Rect");
        names.borderWidths.Init("_BorderWidths");
        names.cornerRadius.Init("_CornerRadius");
        names.pixelScale.Init("_PixelScale");
    }
};
const GUITextureNames s_GUITextureNames;
} // namespace

const GUITexturePropertyNames& GetGUITexturePropertyNames()
{
    return s_GUITextureNames.names;
}

const StaticVertexFormat& GetGUITextureVertexFormat()
{
    FormatRequest();
    // The formats are made when the device is; a device started without the
    // meshes module's hook still gets this one on first use.
    if (!s_GUITextureVertexFormat.format && IsGfxDeviceCreated())
    {
        VertexChannelsLayout layout;
        BuildDefaultChannelLayout(kGUITextureChannelMask, kDefaultChannelFormats, layout.channels);
        s_GUITextureVertexFormat.format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
    return s_GUITextureVertexFormat;
}

bool GUIElementSet::Remove(InstanceID id)
{
    auto it = m_Set.find(id);
    if (it == m_Set.end())
        return false;
    m_Set.erase(it);
    return true;
}

void GUIElementSet::ApplyPendingChanges()
{
    for (const Change& change : m_Pending)
    {
        if (change.add)
            Insert(change.element);
        else
            Remove(change.element);
    }
    m_Pending.clear();
}

FixedSizePool& GetGUIElementNodePool()
{
    // The set rebinds its allocator to its tree's node type: that type's
    // pool holds the nodes.
    return GUIPoolAllocator<std::_Rb_tree_node<InstanceID>>::Pool();
}

void GUIElementSet::List(dynamic_array<Object*>& out) const
{
    out.clear();
    out.reserve(m_Set.size());
    for (InstanceID id : m_Set)
        out.push_back(PPtrToObject(id));
}

void DevicePropertySheetApplier::Apply()
{
    m_Sheet.FlushPendingProperties();
    m_Device.ApplyShaderProperties(m_Sheet);
    m_Sheet.Clear(true);
}
