#pragma once
// A script of the game's screen runs. It stands beside a probe in the
// probe's first scene and survives every scene change with it. Each press of
// the key "f9" reads the canvases of what is on the screen and prints one
// "screen N: ..." line of counts, then one "screen N fault: KIND PATH: ..."
// line for each visible text whose laid-out lines leave its rectangle
// ("overflow") or, on a button, the button's face ("off its face"), whose
// box drops the lines past its foot so that some of its letters are never
// drawn ("cut short"), that a French or Spanish reader reads as another
// language's punctuation ("punctuation"), that
// best fit shrank until its tallest letter is under 10.5 pixels on a window
// 667 wide ("shrunk past reading"), or whose tallest letter, at the size it
// is drawn at, is under 6.5 pixels there ("too small to read"), whose
// letters touch the outline of the framed plate it is drawn on ("touches
// its box") or a button or another text beside it ("touches a neighbour"),
// which
// still shows markup characters or a text's id ("markup", "text id"), or
// holds a character its font cannot draw ("glyph"), and for each shown
// image that draws without the sprite its kind or its place asks for ("no
// sprite"), that is a plain plate whose contents are all hidden ("left
// empty"), or that draws over a good part of a text it does not wholly
// hide as a window in front would ("covered"), for each plate carrying a
// text of its own that is drawn part clear over another text ("see-through"),
// for each image a list's mask
// should hide that still draws ("past its mask"), and for each image of a
// small canvas that follows the yard (a character's balloon) that draws
// over a window's face ("over a window") or lies on another balloon
// ("balloons overlap"), for each row of a masked list drawn past the plate
// under it ("crosses its panel"), and for each icon (a sprite in
// front of a window's canvas) that lies on a text's letters ("icon
// over"), and for each of a battle lane's loot icons, gauge frames and
// buttons that lies on another of them ("crowds its lane"; the icons of
// one row may overlap), and for each shown bar (a work slot's progress
// bar, a lane's gauge, a menu's progress), shown button, list row and
// guide marker drawn before the guide's band and lying under it ("hidden
// by the band"), and for the HUD's speed panel where it lies on an open
// window's face or a battle lane ("lies over a window"), and for the menu
// bar's fold arrow drawn with the battle view open ("over the battle
// view"). Each shown
// image's box is printed
// too ("screen N image X0 Y0 X1 Y1 PATH", pixels from the bottom left). The
// runs press the key in the tick before they take the picture of the same
// screen. The key "f8" lays the check's own test screen over what is shown
// (a case of each layout rule; see LayOutFixture). A balloon shown while
// its line still types itself out is "still typing". A text whose shadow
// in a colour of its own stands a tenth of its size or more off its
// letters reads as the word twice ("drawn twice").
#include <string>

#include "core/objects/Component.h"

namespace System
{
class String;
}

namespace SampleScripts
{
// Whether BALLOON shows fewer of LINE's letters than the line has (tags and
// marks aside): the line is still typing itself out.
bool StillTyping(const Ref<OrvexEngine::GameObject>& balloon, const Ref<System::String>& line);

class ScreenCheck : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ScreenCheck)
public:
    void Awake();
    void LateUpdate();

private:
    int32_t reports = 0;
    void Report();
};
} // namespace SampleScripts
