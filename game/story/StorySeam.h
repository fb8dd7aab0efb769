#pragma once
// The seam of the story (events, balloons and the guide): the one header of this room that the
// other rooms and the game scene include. It names what the room offers them;
// every other file of the room is its own.
//   StoryEventPlayer: the story event player (GameState::storyPlayer).
//   SpeechBubble: a character's text balloon.
//   TypedBalloon: the title's typed balloon.
//   GuidePager: the guide window.

#include "game/story/GuidePager.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "game/story/TypedBalloon.h"
