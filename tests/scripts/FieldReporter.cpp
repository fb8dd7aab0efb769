/*
 * Listens to an input field and prints its text events, then the boxes of the label's glyphs.
 * Start hooks up the two callbacks; Ended only raises boxesDue, and a later LateUpdate does the
 * measuring and lowers the flag again.
 */
#include "tests/scripts/FieldReporter.h"

#include <cstdio>
#include <string>

#include "core/objects/GameObject.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
using Callback = OrvexEngine::Events::ActionCallback<Ref<System::String>>;

void FieldReporter::Start()
{
    // Without a live field no listener is added, so the printed line is the only trace of the
    // script.
    if (!OrvexEngine::Object::IsAlive(field))
    {
        std::printf("field reporter: no field\n");
        std::fflush(stdout);
        return;
    }
    field->GetOnValueChanged()->AddListener(zaltro::Bind<Callback, &FieldReporter::Changed>(Ref<FieldReporter>(this)));
    field->GetOnEndEdit()->AddListener(zaltro::Bind<Callback, &FieldReporter::Ended>(Ref<FieldReporter>(this)));
}

void FieldReporter::Changed(Ref<System::String> text)
{
    std::printf("input field changed: %s\n", zaltro::ToUtf8(text).c_str());
    std::fflush(stdout);
}

void FieldReporter::Ended(Ref<System::String> text)
{
    std::printf("input field ended: %s\n", zaltro::ToUtf8(text).c_str());
    std::fflush(stdout);
    boxesDue = true;
}

void FieldReporter::LateUpdate()
{
    if (!boxesDue || !OrvexEngine::Object::IsAlive(field))
        return;
    // Lowered before the printing, so each request gives one set of boxes; edits that end before
    // this point share it.
    boxesDue = false;
    Ref<OrvexEngine::UI::UIText> label = field->GetTextComponent();
    Ref<System::Collections::Generic::List<OrvexEngine::UIVertex>> verts = label->GetDrawGenerator()->get_verts();
    Ref<OrvexEngine::Transform> t = label->get_transform();
    // Vertex positions are in the label's pixels: at 2 pixels per unit, an x of 30 becomes 15
    // before the transform is applied.
    const float unitsPerPixel = 1.0f / label->GetPixelsPerUnit();
    // The generator's last four vertices are not drawn.
    for (int32_t q = 0; q + 4 < verts->get_Count() - 3; q += 4)
    {
        // Starts inside out, so the first corner replaces all four bounds; taking the smallest and
        // largest makes the corner order irrelevant.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int32_t k = 0; k < 4; ++k)
        {
            const OrvexEngine::Vector3 p = verts->get_Item(q + k).position;
            const OrvexEngine::Vector3 w =
                t->TransformPoint(OrvexEngine::Vector3{p.x * unitsPerPixel, p.y * unitsPerPixel, 0});
            x0 = w.x < x0 ? w.x : x0;
            y0 = w.y < y0 ? w.y : y0;
            x1 = w.x > x1 ? w.x : x1;
            y1 = w.y > y1 ? w.y : y1;
        }
        if (x1 - x0 > 0.5f && y1 - y0 > 0.5f) // spaces have empty quads
            std::printf("input field glyph box: %d %d %d %d\n", int(x0), int(y0), int(x1), int(y1));
    }
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::FieldReporter, "SampleScripts", "FieldReporter", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::FieldReporter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("field", &FieldReporter::field);
    // Not serialized, as it only carries a request from Ended to LateUpdate.
    c.Field("boxesDue", &FieldReporter::boxesDue).Private().NotSerialized();
    c.Method<&FieldReporter::Start>("Start").Private();
    c.Method<&FieldReporter::LateUpdate>("LateUpdate").Private();
    c.Method<&FieldReporter::Changed>("Changed");
    c.Method<&FieldReporter::Ended>("Ended");
}
