/*
 * Prints the current GUI skin's styles and its custom style count to standard output, once per
 * probe: the first OnGUI sets `printed`, and later calls return at once.
 */
#include "tests/scripts/SkinProbe.h"

#include "zaltro/metadata.h"

#include <cstdio>
#include <string>

namespace SampleScripts
{
namespace
{
std::string Text(const Ref<System::String>& s)
{
    return s.get() ? s->ToUtf8() : "<null>";
}
void Print(const char* field, const Ref<OrvexEngine::GUIStyle>& style)
{
    if (style.get() == nullptr)
    {
        std::printf("skin probe: %s missing\n", field);
        return;
    }
    Ref<OrvexEngine::GUIStyleState> normal = style->get_normal();
    Ref<OrvexEngine::Texture2D> background = normal->get_background();
    // A null or destroyed texture prints "none"; a live one whose name is null prints "<null>".
    const std::string backgroundName =
        OrvexEngine::Object::IsAlive(background) ? Text(background->get_name()) : std::string("none");
    // The temporary string from Text lives until printf returns, so its c_str() stays valid here.
    std::printf("skin probe: %s name=%s background=%s padding=%d fixedHeight=%g stretchHeight=%d\n", field,
                Text(style->get_name()).c_str(), backgroundName.c_str(), style->get_padding()->get_left(),
                double(style->get_fixedHeight()), style->get_stretchHeight() ? 1 : 0);
}
} // namespace

void SkinProbe::OnGUI()
{
    if (printed)
        return;
    printed = true;
    Ref<OrvexEngine::GUISkin> skin = OrvexEngine::GUI::get_skin();
// The getter argument gives both label and call: box would become Print("box", skin->get_box()).
#define PROBE_STYLE(field, getter) Print(#getter, skin->get_##getter());
    ORVEX_GUISKIN_STYLES(PROBE_STYLE)
#undef PROBE_STYLE
    Ref<zaltro::Array<Ref<OrvexEngine::GUIStyle>>> custom = skin->get_customStyles();
    // -1 marks a null array, as 0 means an empty one.
    std::printf("skin probe: customStyles=%d\n", custom.get() ? int(custom->get_Length()) : -1);
    // Pushes the lines out of stdio's buffer, so a later abrupt exit can't lose them.
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::SkinProbe, "SampleScripts", "SkinProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::SkinProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("printed", &SkinProbe::printed).Private();
    c.Method<&SkinProbe::OnGUI>("OnGUI");
}
