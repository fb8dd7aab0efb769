/*
 * Builds the mesh that a text component hands to its renderer. Loading an active object first
 * calls SetupMeshRenderer for the renderer's mesh and material, then ApplyToMesh, which SetText
 * and ApplyAllTextMeshes also use. ApplyToMesh turns the stored fields into a request, takes the
 * matching generator from the shared cache and copies its mesh through BuildTransform into m_Mesh.
 * That mesh belongs to the component, but on clean-up its instance ID goes into a mutex-guarded
 * list, which DestroyPendingMeshes empties later.
 */
#include "engine/text-and-canvas/TextMesh.h"

#include <mutex>

#include "engine/core/math/AABB.h"
#include "engine/core/strings/UnicodeConversion.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/text-and-canvas/TextMeshGenerator.h"
#include "engine/text-and-canvas/TextRenderingModule.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(TextRenderingPrivate::TextMesh, "TextMesh", "TextRenderingPrivate",
                          TextRenderingPrivate::TextMesh::kClassID, false, true)

namespace TextRenderingPrivate
{
using TextRendering::Font;

namespace
{
std::mutex& PendingMeshesMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}
dynamic_array<InstanceID>& PendingMeshes()
{
    static dynamic_array<InstanceID> s_Meshes(kMemTextRendering);
    return s_Meshes;
}

// The cast relies on InitializeClass registering this callback for the TextMesh type, so the
// receiver is a TextMesh.
void OnDidAddComponent(void* receiver, int32_t, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

TextMesh::~TextMesh() = default;

// The order of these calls is the order of the stored fields, so a field moved or inserted here
// changes the layout under kStoredVersion. m_Mesh is left out because ApplyToMesh can rebuild it
// from the other fields.
template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    // m_RichText is a single byte, so the stream is padded before the font reference.
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
ORVEX_IMPLEMENT_TRANSFERS(TextMesh)

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.f;
    m_LineSpacing = 1.f;
    m_TabSize = 4.f;
}

void TextMesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
    {
        // On a first load m_Mesh is still null, so this call gives the renderer mesh ID 0;
        // ApplyToMesh then creates the mesh and passes on its real ID.
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

void TextMesh::CleanupBeforeDestroy()
{
    // The clean-up may run under the object mutex, on the batch-delete
    // thread, where destroying another object would lock it again: the mesh is
    // only noted here and destroyed on the main thread.
    if (m_Mesh != nullptr)
    {
        // An ID is kept rather than the pointer because it can still be looked up, and found
        // missing, after the mesh has gone.
        const InstanceID mesh = m_Mesh->GetInstanceID();
        m_Mesh = nullptr;
        std::lock_guard<std::mutex> lock(PendingMeshesMutex());
        PendingMeshes().push_back(mesh);
    }
    Super::CleanupBeforeDestroy();
}

void TextMesh::DestroyPendingMeshes()
{
    dynamic_array<InstanceID> meshes(kMemTextRendering);
    {
        std::lock_guard<std::mutex> lock(PendingMeshesMutex());
        // Swapping empties the shared list in one step, so the mutex is free again while the
        // meshes are destroyed and other clean-ups can add theirs.
        meshes.swap(PendingMeshes());
    }
    for (InstanceID id : meshes)
        // Gone already when everything was destroyed at shut-down.
        if (Object* mesh = InstanceIDToObject(id))
            Object::DestroyObject(mesh);
}

void TextMesh::SetText(const CoreString& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return TextRendering::GetBuiltinFont();
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateObjectFromCode<Mesh>(kMemTextRendering);
        if (m_Mesh != nullptr)
            m_Mesh->SetHideFlags(kHideAndDontSave);
    }
    return m_Mesh;
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    renderer->SetMeshInstanceID(m_Mesh != nullptr ? m_Mesh->GetInstanceID() : 0);
    // The font's material goes in only when slot 0 exists and resolves to nothing, so a material
    // that was already assigned stays.
    if (renderer->GetMaterialCount() > 0 && PPtrToObject(renderer->GetMaterial(0)) == nullptr)
        if (Font* font = GetFont())
            renderer->SetMaterialInstanceID(font->m_DefaultMaterial.GetInstanceID(), 0);
}

// Scales by c = pixelScale * characterSize, with y negated because the layout's y grows downwards.
// The anchor is in layout units and is scaled too, while offsetZ is used as it is. With
// characterSize 1, pixelScale 0.1, anchor (-50, 20) and offsetZ 2, the layout point (10, 5, 0)
// lands on (-4, 1.5, 2).
Matrix4x4f TextMesh::BuildTransform(float characterSize, float pixelScale, float anchorX, float anchorY, float offsetZ)
{
    const float c = pixelScale * characterSize;
    Matrix4x4f m;
    m.MakeScale(Vector3f(c, -c, c));
    m.SetPosition(Vector3f(anchorX * c, anchorY * c, offsetZ));
    return m;
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();
    dynamic_array<char16_t> text(kMemUTF16String);
    ConvertUtf8ToUtf16(m_Text.c_str(), m_Text.size(), text);

    TextRendering::TextMeshGeneratorRequest request;
    request.text = text.data();
    request.length = text.size();
    request.font = font;
    request.anchor = m_Anchor;
    request.alignment = m_Alignment;
    request.richText = m_RichText;
    // The result is scaled by BuildTransform afterwards, so whole layout units would not be whole
    // screen pixels.
    request.pixelSnapping = false;
    request.color = m_Color;
    request.size = m_FontSize;
    request.style = m_FontStyle;
    // A width of 0 turns wrapping off, so lines end only where the text breaks them.
    request.width = 0.f;
    request.tabSize = m_TabSize;
    request.lineSpacing = m_LineSpacing;
    request.scale = 1.f;
    TextRendering::TextMeshGenerator& generator = TextRendering::GetTextMeshGenerator(request);

    const Rectf& bounds = generator.GetBounds();
    const float w = bounds.width;
    const float h = bounds.height;
    // The negative width makes GetAnchorPoint return 0, -w/2 or -w for the three columns, and the
    // height of 2h makes it return 0, h/2 or h for the rows. For w = 100, h = 20 and anchor 4
    // (middle centre) that is (-50, 10).
    Vector2f anchor = generator.GetAnchorPoint(Rectf(0.f, 0.f, -w, 2.f * h));
    // Alignment shifts the point back to the right: in the same example, centre alignment gives x
    // = -50 + 50 = 0 and right alignment gives x = 50.
    if (m_Alignment == 1)
        anchor.x += w / 2.f;
    else if (m_Alignment == 2)
        anchor.x += w;

    const float pixelScale = font != nullptr ? font->GetImpl().m_PixelScale : 1.f;
    const Matrix4x4f transform = BuildTransform(m_CharacterSize, pixelScale, anchor.x, anchor.y, m_OffsetZ);
    if (const Mesh* source = generator.GetMesh())
    {
        // The source mesh belongs to a cached generator that other requests may share and that the
        // cache can destroy, so it is copied and never changed or kept.
        mesh->CopyTransformed(*source, transform);
        mesh->SetBounds(TransformAABB(source->GetBounds(), transform));
    }
    else
        mesh->Clear(false);

    if (GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
            renderer->SetMeshInstanceID(mesh->GetInstanceID());
}

// Each text mesh asks the cache again, so after a clear the first of several equal texts is laid
// out anew and the others reuse its generator.
void TextMesh::ApplyAllTextMeshes()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindAllObjectsOfType(&TextMesh::s_TypeRecord, meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void TextMesh::InitializeClass()
{
    MessageDispatcher::RegisterMessageCallback(&TextMesh::s_TypeRecord, kDidAddComponent, &OnDidAddComponent, nullptr,
                                               &Orvex::Component::s_TypeRecord);
}

void RegisterTextMeshClass()
{
    // Without this check a second call would register the type and its message callback again.
    if (TypeRegistry::FindByClassID(TextMesh::kClassID) == &TextMesh::s_TypeRecord)
        return;
    TypeRegistry::RegisterType(TypeRegistrationDesc{&TextMesh::s_TypeRecord});
    TextMesh::InitializeClass();
}
} // namespace TextRenderingPrivate

// When the module is linked, the engine's class registration picks it up.
namespace
{
struct TextMeshClassRegistration
{
    TextMeshClassRegistration() { AddNativeClassRegistration(&TextRenderingPrivate::RegisterTextMeshClass); }
} s_TextMeshClassRegistration;
} // namespace
