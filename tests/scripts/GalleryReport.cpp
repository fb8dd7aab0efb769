/*
 * Pairs a lamp that counts its own updates with a report that reads the lamp and four other scene
 * references, printing one line per LateUpdate. The line has the same fields whether or not the
 * references are set, so a reader can rely on its layout.
 */
#include "tests/scripts/GalleryReport.h"

#include <cstdio>

#include "zaltro/metadata.h"

namespace SampleScripts
{
void GalleryLamp::Update()
{
    ++updates;
}

void GalleryReport::LateUpdate()
{
    // An unset reference falls back to a default value and does not stop the report.
    const OrvexEngine::Color c = tint.get() ? tint->get_color() : OrvexEngine::Color{};
    const float anchored = tag.get() ? tag->get_anchoredPosition().x : 0.0f;
    const float armX = arm.get() ? arm->get_localPosition().x : 0.0f;
    const float legX = leg.get() ? leg->get_localPosition().x : 0.0f;
    // This reads the component's own enabled flag. An unset lamp also prints 0 here, but its count
    // of -1 sets it apart from a disabled lamp.
    const bool on = lamp.get() && lamp->get_enabled();
    std::printf("gallery: tint r %.4f a %.4f anchored x %.3f arm x %.4f leg x %.4f lamp %d updates %d\n", double(c.r),
                double(c.a), double(anchored), double(armX), double(legX), on ? 1 : 0,
                lamp.get() ? int(lamp->updates) : -1);
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::GalleryLamp, "SampleScripts", "GalleryLamp", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::GalleryLamp;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("updates", &GalleryLamp::updates);
    c.Method<&GalleryLamp::Update>("Update").Private();
}

ZALTRO_CLASS_NAMED(SampleScripts::GalleryReport, "SampleScripts", "GalleryReport", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::GalleryReport;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("tint", &GalleryReport::tint);
    c.Field("tag", &GalleryReport::tag);
    c.Field("arm", &GalleryReport::arm);
    c.Field("leg", &GalleryReport::leg);
    c.Field("lamp", &GalleryReport::lamp);
    c.Method<&GalleryReport::LateUpdate>("LateUpdate").Private();
}
