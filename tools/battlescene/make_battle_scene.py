#!/usr/bin/env python3
"""Writes the battle view's scene files of the game bundle.

data/scenes/game/battle/BattleView.json: the battle view (a world-space
canvas that the window stack slides in at the origin and out one screen
height up): the battle slot panel with its four lanes and all their objects,
the four battle work slots (slot controller, battle controller, the five
work animations and the sprite cycle, the member's figure) and the result
window.

data/scenes/game/battle/Prefabs.json: what a run spawns: the enemy figures,
gathering points, the hazard, background tiles and horizons, the marker,
HP number, spark, miss, trait icon, loot icons and the effects.

Run it from the repository's root after changing the layout; its output is
kept in the tree so the bundle build needs no Python.
"""

import json
import os

OUT = os.path.join("data", "scenes", "game", "battle")
# The battle layer: its id and its value (its place in the bundle's list of
# sorting layers counted from Default's: Back -1, Default 0, Cast 1, Front 2,
# Windows 3, Battle 4), the value the run's code gives the objects it places
# on the layer by name, so that they and the view's sprites sort by their
# orders over everything of the field and its windows.
BATTLE_LAYER = {"m_SortingLayerID": 1002, "m_SortingLayer": 4}
LANES = 4
LANE_HEIGHT = 80
# The lane's left edge at 16:9 (the panel lays the lanes out 569 wide there).
LANE_HALF_WIDTH = 284
# Element k of the row stands 128 units right of element k - 1; element 2 is
# the place of the position the member faces, 100 units right of the member.
# The figures stand 20 below the lane's middle: the HP gauges hang 5 under
# their feet (frames 8 high), so they stay inside the lane. The yard's log
# box (screen pixels 4 to 54 from the bottom) ends 160.5 below the screen's
# middle, under the lowest lane's foot (160 below it): nothing of the lanes,
# their loot rows included, lies under it.
STAND_Y = -20
WALK_FROM = [0, STAND_Y, 0]
WALK_TO = [90, STAND_Y, 0]
POSITION_OFFSETS = [[190 + 128 * (k - 2), STAND_Y, 0] for k in range(12)]
# The loot row: icon n of a run comes to rest 16 n right of the anchor (the
# item pictures are 24 x 24, so neighbours overlap by 8). The row runs along
# the ground band at the lane's foot, its icons from the lane's bottom edge
# (-40) to 4 above the soles (-28 +- 12), in a band of its own: from right of
# the foe's gauge (which ends at -66; the first icon from -64) to short of the
# stop button (x 230): 17 icons 16 apart, a longer run's closer (the last
# 268 after the first). At (-150, -76) the row lay 36 below the lane, in the
# middle of the next one; from the lane's left end it lay under the gauges.
LOOT_ANCHOR = (-52, -28)
# A finished lane's banner: 180 wide, its middle 70 left of the lane's.
BANNER_X = -70
BANNER_WIDTH = 180
# The view's canvas draws at order 10 of the battle layer; the lanes'
# banners draw over all of it at 11, and the result window over them at 12.
def nested_canvas(order):
    return {"class": "Canvas", "fields": {"m_OverrideSorting": True, "m_SortingLayerID": 1002,
                                          "m_SortingOrder": order}}


BANNER_LAYER = nested_canvas(11)
# The specials are drawn larger; the specials and the eight enemies of the
# final stages shrug off proportional damage.
SPECIALS = (77, 78, 79)
FINAL_STAGE = tuple(range(93, 101))


def rect(x, y, w, h, pivot=(0.5, 0.5), anchor=(0.5, 0.5)):
    return {"anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def colour(r, g, b, a=1.0):
    return {"r": r, "g": g, "b": b, "a": a}


def sprite_renderer(sprite, order, tint=None, size=None, mode=0):
    fields = {"m_Sprite": {"asset": sprite} if sprite else None, "m_Materials": [{"asset": "SpriteMaterial"}],
              "m_SortingOrder": order}
    fields.update(BATTLE_LAYER)
    if tint:
        fields["m_Color"] = tint
    if size:
        fields["m_DrawMode"] = mode
        fields["m_Size"] = size
        fields["m_WasSpriteAssigned"] = True
    return {"class": "SpriteRenderer", "fields": fields}


def text(value, size, tint, anchor=4):
    return {"script": "UIText", "fields": {"text": value, "tintColor": tint, "fontSettings": {
        "fontAsset": {"asset": "UIFont"}, "pointSize": size, "anchor": anchor, "horizontalWrap": 1}}}


def image(tint, sprite=None, kind=0, fill=None):
    fields = {"tintColor": tint}
    if sprite:
        fields["sourceSprite"] = {"asset": sprite}
    if kind:
        fields["imageKind"] = kind
    if fill is not None:
        fields["fillKind"] = 0
        fields["fillFraction"] = fill
    return {"script": "UIImage", "fields": fields}


def ui(name, r, components, children=None, active=True):
    go = {"name": name, "rect": r, "components": [{"class": "CanvasRenderer"}] + components}
    if children:
        go["children"] = children
    if not active:
        go["active"] = False
    return go


def button(name, r, label, target, method, arg=None, active=True, text_id=None, languages=None):
    width = r["sizeDelta"][0]
    action = {"target": target, "method": method, "argumentKind": 0}
    if arg is not None:
        action.update({"argumentKind": 1, "intArgument": arg})
    # The label keeps to the button's face: the sliced frame draws a twelfth
    # of the button's width a texel, the outline one texel at each end and
    # the face's shadow one more on the right; it shrinks to fit the longest
    # of the four languages.
    label_text = text(label, 9, colour(0.22, 0.14, 0.08))
    label_text["fields"]["fontSettings"].update(
        {"horizontalWrap": 0, "autoSize": True, "autoSizeMin": 6, "autoSizeMax": 9})
    words = [label_text]
    if text_id is not None:
        # the label in the player's language, from the text table
        words.append(text_label(text_id))
    if languages is not None:
        words.append(language_label(languages))
    return ui(name, r, [image(colour(1, 1, 1), "ui:button/normal", 1),
                        {"script": "UIButton", "fields": {"stateDrawable": {"gameObject": name, "component": "UIImage"}}},
                        {"script": "ButtonAction", "fields": action}],
              [ui(name + " Label", rect(round(-width / 24, 2), 0, -(width / 4 + 2), 0) | {"anchorMin": [0, 0], "anchorMax": [1, 1]},
                  words)], active=active)


def text_label(text_id):
    """A scene text filled from the text table when it first shows."""
    return {"script": "UITextButton", "fields": {"textId": text_id}}


def language_label(words):
    """A scene text of the view's own that no row of the text table holds,
    written in the four languages (English, French, German, Spanish) and
    shown in the player's when it first shows."""
    return {"script": "LanguageLabel", "fields": dict(zip(["english", "french", "german", "spanish"], words))}


# The view's own words, in the four languages: the banners of a lane's end,
# a lane's stop button and the result window's mark of a stat gone up.
# A cleared lane's banner carries marks, not a word: the result label beside
# it and the lane's status already say the run is cleared.
CLEARED_WORDS = ["★ ★ ★"] * 4
DEFEAT_WORDS = ["✕ ✕ ✕"] * 4
STOP_WORDS = ["STOP", "ARRÊT", "STOPP", "PARAR"]
LEVEL_UP_WORDS = ["UP", "NIV+", "GESTIEGEN", "SUBE"]
# An empty lane's line: what the lane is and how a run comes onto it.
IDLE_WORDS = ["Empty lane: send a worker out from the gate.",
              "Couloir vide\u00a0: envoyez un ouvrier par la porte.",
              "Leere Bahn: Schicke einen Arbeiter durch das Tor.",
              "Carril vacío: envía a un trabajador por la puerta."]
# The result window's second button pays for and starts the same run again:
# the text table's "Repeat" (the workshop menu's repeat toggle) says it.
RUN_AGAIN_TEXT = 309
CLOSE_TEXT = 18


def ref(go, component):
    return {"gameObject": go, "component": component}


# ---- the prefabs

def enemy_prefab(i):
    frames = lambda names: [{"asset": "enemies:enemy/%d/%s" % (i, n)} for n in names]
    scale = [1.5, 1.5, 1] if i in SPECIALS else [1, 1, 1]
    return {"path": "battle/enemy/%d" % i, "gameObject": {
        "name": "Enemy %d" % i, "tag": "EnemySlot", "scale": scale, "components": [
            sprite_renderer("enemies:enemy/%d/idle/0" % i, 2),
            {"script": "BattlerSprite", "fields": {
                "kindId": i,
                # idle, strike, cast (the hit pose), closing (knocked out), encounter (the icon)
                "framesA": frames(["idle/0", "idle/1", "idle/0"]),
                "framesB": frames(["strike/0", "idle/0", "strike/0"]),
                "framesC": frames(["hit/0", "hit/0", "idle/1"]),
                "framesD": frames(["knocked_out/0", "idle/1", "knocked_out/0"]),
                "extraFrames": frames(["icon/0"]),
                "spriteRenderer": ref("Enemy %d" % i, "SpriteRenderer"),
                "tintOverlay": ref("Enemy %d" % i, "FigureTint"),
                "idleStep": 0.5, "speed": 1,
                "fractionImmune": i in SPECIALS or i in FINAL_STAGE}},
            {"script": "FigureTint", "fields": {"m_Enabled": False, "tint": colour(1, 1, 1)}},
            {"script": "BounceEffect", "fields": {"interval": 0.1, "count": 4}},
            # the enemy's voice
            {"class": "AudioSource", "fields": {"m_PlayOnAwake": False}}]}}


def gather_prefab(kind, look):
    k = (0 if kind == "A" else 4) + look
    name = "Gathering Point %s %d" % (kind, look)
    return {"path": "battle/gather%s/%d" % (kind, look), "gameObject": {
        "name": name, "tag": "GatherPoint" + kind, "components": [
            sprite_renderer("battle:gather/%d/0" % k, 2),
            # whole, struck, worn, used up
            {"script": "SpriteSetter", "fields": {
                "sprites": [{"asset": "battle:gather/%d/%d" % (k, s)} for s in range(4)], "spriteIndex": 0}},
            {"script": "BounceEffect", "fields": {"interval": 0.1, "count": 4}}]}}


def gather_c_prefab(look):
    k = 8 + look
    return {"path": "battle/gatherC/%d" % look, "gameObject": {
        "name": "Gathering Point C %d" % look, "tag": "GatherPointC", "components": [
            sprite_renderer("battle:gather/%d/0" % k, 2),
            {"script": "SpriteFlipbook", "fields": {
                "frames": [{"asset": "battle:gather/%d/%d" % (k, s)} for s in range(4)]}},
            {"class": "AudioSource", "fields": {"m_PlayOnAwake": False}}]}}


def simple(path, name, components, tag=None, rect_=None):
    go = {"name": name, "components": components}
    if tag:
        go["tag"] = tag
    if rect_:
        go["rect"] = rect_
    return {"path": path, "gameObject": go}


def prefabs():
    out = [enemy_prefab(i) for i in range(101)]
    out += [gather_prefab(kind, look) for kind in "AB" for look in range(4)]
    out += [gather_c_prefab(look) for look in range(2)]
    out.append(simple("battle/hazard", "Hazard", [
        sprite_renderer("battle:hazard/0/0", 2), {"script": "HazardInfo", "fields": {"hazardId": 0}},
        {"script": "PositionMarker", "fields": {"index": 0}},
        {"script": "BounceEffect", "fields": {"interval": 0.1, "count": 4}}], tag="HazardSlot"))
    for area in range(8):
        for look in range(3):
            out.append(simple("battle/tile/%d" % (area * 3 + look), "Tile %d %d" % (area, look), [
                sprite_renderer("battle:tile/%d/%d" % (area, look), -1, size=[256, LANE_HEIGHT], mode=2)]))
    # The horizon lies over the tiles and under every position object (the
    # gathering points sort at 1, the rest at 2 and above).
    for area in range(8):
        # Its picture repeats sideways: drawn three times over (768 wide
        # about the middle of the stage's first two tiles, -412 to 356 of
        # the lane) it reaches past both of the lane's ends, where a single
        # 256-wide strip would end in two seams in the middle of the lane.
        out.append(simple("battle/horizon/%d" % area, "Horizon %d" % area,
                          [sprite_renderer("battle:horizon/%d" % area, 0, tint=colour(1, 1, 1, 0.85),
                                           size=[3 * 256, 48], mode=2)]))
    out.append(simple("battle/marker", "Turn Marker", [sprite_renderer("ui:reaction/2", 5)], tag="BattleMarker"))
    out.append(simple("battle/hp-number", "HP Number", [
        {"class": "CanvasRenderer"}, text("0", 10, colour(1, 1, 1)),
        {"script": "UIShadow", "fields": {"shadowColor": colour(0, 0, 0, 1), "shadowOffset": {"x": 1, "y": -1}}},
        {"script": "WorldMoveLerp", "fields": {"speed": 1}}], tag="BattlePopup", rect_=rect(0, 0, 90, 40)))
    out.append(simple("battle/spark", "Spark", [sprite_renderer("effects:fx/1/2", 6)], tag="BattleEffect"))
    out.append(simple("battle/miss", "Miss", [sprite_renderer("ui:reaction/0", 6),
                                              {"script": "WorldMoveLerp", "fields": {"speed": 1}}], tag="BattlePopup"))
    out.append(simple("battle/trait-icon", "Trait Icon", [
        sprite_renderer("actions:status/none", 6), {"script": "HitFlashEffect"}, {"script": "StatusIconCycler"}],
        tag="BattlePopup"))
    out.append(simple("battle/loot-icon", "Loot Icon", [
        sprite_renderer(None, 6), {"script": "LocalMoveLerp", "fields": {"speed": 2}}], tag="BattlePopup"))
    # The result panel's loot icon: the item's picture on an empty slot's plate.
    out.append({"path": "battle/result-loot-icon", "gameObject": ui("Result Loot Icon", rect(0, 0, 24, 24), [
        image(colour(1, 1, 1), "ui:icon/empty"), {"script": "LootItem"}],
        [ui("Icon", rect(0, 0, 22, 22), [image(colour(1, 1, 1))])])})
    # The effects: a still of the effect's flipbook that removes itself.
    for e in range(68):
        out.append(simple("battle/effect/%d" % e, "Effect %d" % e, [
            sprite_renderer("effects:fx/%d/2" % e, 6), {"script": "DestroyAfterDelay", "fields": {"delay": 1.0}}],
            tag="BattleEffect"))
    # The six sounds a run plays, each once where it is placed.
    for i, name in enumerate(["block", "cast", "hit", "gather_mine", "gather_chop", "hazard"]):
        out.append(simple("battle/sound/%d" % i, "Sound " + name, [
            {"class": "AudioSource", "fields": {"m_PlayOnAwake": False}},
            {"script": "SoundOnEnable"}, {"script": "DestroyAfterDelay", "fields": {"delay": 2.0}}]))
    return out


# ---- the battle view

def banner_tap(i):
    return [{"script": "GraphicRaycaster"}, {"script": "UIButton"},
            {"script": "ButtonAction", "fields": {"target": ref("Battle Area", "BattleSlotPanel"),
                                                  "method": "MarkSlotFinished", "argumentKind": 1, "intArgument": i}}]


def lane(i):
    n = " %d" % i
    gauge = lambda label, x: {
        "name": label + n, "active": False, "position": [x, STAND_Y - 5, 0],
        # The gauge pictures are 16 high with the frame's band in rows 4-11
        # and the fill's in rows 5-10: sliced 16 high they show an 8-high
        # frame and a 6-high fill (sliced any lower, the slices' borders
        # would leave nothing of the band). The fill is light, so the tint
        # gives its band's colour, and pivoted at its left end, so a bar
        # scaled to the HP left empties from the right.
        "components": [sprite_renderer("ui:gauge/frame", 7, size=[44, 16], mode=1)],
        "children": [{"name": label + " Bar" + n, "position": [-20, 0, 0], "components": [
            sprite_renderer("ui:gauge/bar", 8, tint=colour(0, 1, 0), size=[40, 16], mode=1)]}]}
    return ui("Battle Lane" + n, rect(0, 120 - LANE_HEIGHT * i, 2 * LANE_HALF_WIDTH, LANE_HEIGHT), [], [
        {"name": "Background" + n, "position": [-LANE_HALF_WIDTH, -88, 0]},
        ui("Pop-ups" + n, rect(0, 0, 2 * LANE_HALF_WIDTH, LANE_HEIGHT), [], active=False),
        # The lane's line ends short of the view's Close, which stands on the first lane's band.
        ui("Message" + n, rect(-104, 30, 272, 16), [text("", 9, colour(1, 1, 1), 3)]),
        # White as the message beside it: the lane's grass (leaf) and its hills (pine) behind the
        # lane's top line take no paler ink.
        ui("Status" + n, rect(230, 30, 100, 16), [text("", 9, colour(1, 1, 1), 5)]),
        # The result label stands right of the banner, between it and the
        # lane's right end: the banner (180 wide, its middle 70 left of the
        # lane's) ends 20 right of the middle, the label's box begins at 50,
        # so the longest of the label's texts (about 175 wide at its size)
        # keeps clear of the banner, the status line above it and the stop
        # button below it.
        # Its colour rings the word (an outline): a shadow of the result's
        # colour two points off, where the pulse leaves it, reads as the
        # word drawn twice.
        ui("Status Graphic" + n, rect(160, 0, 220, 30), [
            text("", 20, colour(1, 1, 1)),
            {"script": "UIOutline", "fields": {"shadowColor": colour(0, 0, 0, 1), "shadowOffset": {"x": 1, "y": -1}}},
            {"script": "ScalePulse"}], active=False),
        # On the lane's top line, where a run's line stands, while no run is
        # on the lane (a run's set-up hides it, its end shows it again), so
        # an empty lane is not a bare box; it ends short of the view's Close
        # on the first lane, and the guide's band at the foot of the view
        # leaves the last lane's top line clear.
        ui("Idle Word" + n, rect(-90, 30, 300, 16),
           [text(IDLE_WORDS[0], 10, colour(1, 1, 1), 3), language_label(IDLE_WORDS)]),
        gauge("Player Gauge", -188), gauge("Enemy Gauge", -88),
        {"name": "Loot Anchor" + n, "position": list(LOOT_ANCHOR) + [0]},
        # The banners, opaque over the stage, left of the result label. Each
        # draws after every lane's texts (its own canvas one order above the
        # view's): a result label pulsing in at five times its size passes
        # under the banners of all four lanes, never over one.
        # A tap on a finished lane's banner takes its result, as its stop
        # button does (the banner's canvas has its own raycaster).
        ui("Cleared" + n, rect(BANNER_X, 0, BANNER_WIDTH, 26),
           [BANNER_LAYER, image(colour(0.1, 0.55, 0.2))] + banner_tap(i),
           [ui("Cleared Label" + n, rect(0, 0, BANNER_WIDTH, 26),
               [text(CLEARED_WORDS[0], 14, colour(1, 1, 1)), language_label(CLEARED_WORDS)])],
           active=False),
        ui("Defeat" + n, rect(BANNER_X, 0, BANNER_WIDTH, 26),
           [BANNER_LAYER, image(colour(0.6, 0.1, 0.1))] + banner_tap(i),
           [ui("Defeat Label" + n, rect(0, 0, BANNER_WIDTH, 26),
               [text(DEFEAT_WORDS[0], 14, colour(1, 1, 1)), language_label(DEFEAT_WORDS)])],
           active=False),
        # Shown by a run's set-up, hidden at its end: an empty lane has nothing to stop.
        button("Stop Button" + n, rect(255, -28, 50, 18), STOP_WORDS[0], ref("Battle Area", "BattleSlotPanel"),
               "MarkSlotFinished", i, active=False, languages=STOP_WORDS),
    ])


def battle_slot(i):
    n = " %d" % i
    figure = "Battle Figure" + n
    props = [{"name": "Prop %s%s" % (p, n), "components": [
        sprite_renderer(None, 4), {"script": "WeaponGlow", "fields": {"m_Enabled": False}}, {"script": "SwingEffect"}]}
        for p in ("Right A", "Right B", "Left A", "Left B")]
    look = i % 6
    # A walk cycle shows frames 0, 1, 2, 1: a motion drawn with fewer frames repeats them.
    fig = lambda motion, count: [{"asset": "figure-%d:%s/%d" % (look, motion, f % count)}
                                 for f in range(max(count, 3))]
    figure_go = {"name": figure, "position": [28, -4, 0], "components": [
        sprite_renderer("figure-%d:walk_down/1" % look, 3),
        {"script": "EffectAnimator", "fields": {
            "framesDown": fig("walk_down", 3), "framesUp": fig("walk_up", 3), "framesLeft": fig("walk_left", 3),
            "framesRight": fig("walk_right", 3), "framesPose": fig("pose", 1), "framesGestureA": fig("hammer", 2),
            "framesGestureB": fig("stir", 2), "framesGestureC": fig("lift", 2), "framesSpecial": fig("special", 4),
            "framesExtra1": fig("walk_right", 3), "framesExtra2": fig("walk_left", 3),
            "framesExtra3": fig("pose", 1), "framesExtra4": fig("special", 4),
            "spriteRenderer": ref(figure, "SpriteRenderer"), "timeScale": 1,
            "propRightA": "Prop Right A" + n, "propRightB": "Prop Right B" + n,
            "propLeftA": "Prop Left A" + n, "propLeftB": "Prop Left B" + n,
            "sortedRenderers": [ref("Prop %s%s" % (p, n), "SpriteRenderer")
                                for p in ("Right A", "Right B", "Left A", "Left B")]}},
        {"script": "FigureTint", "fields": {"m_Enabled": False, "tint": colour(1, 1, 1)}},
        {"script": "MaterialColorSetter", "fields": {"m_Enabled": False}},
        {"script": "OrbitMover"}, {"script": "FieldDragController", "fields": {"canDrag": False}}],
        "children": props}
    slot = "Battle Slot" + n
    indicators = [{"name": "Indicator %d%s" % (k, n), "active": False, "position": [-20 + 13 * k, 60, 0],
                   "components": [sprite_renderer("ui:reaction/%d" % (k + 3), 4)]} for k in range(4)]
    companion = {"name": "Companion" + n, "position": [-30, -4, 0], "components": [
        sprite_renderer("figure-%d:walk_down/1" % ((look + 3) % 6), 3),
        {"script": "SpriteCycleEffect", "fields": {
            "spritesA": fig("walk_left", 3), "spritesB": fig("walk_right", 3), "spritesC": fig("walk_down", 3),
            "frameTime": 0.25, "idleSound": ref("Companion" + n, "AudioSource")}},
        {"class": "AudioSource", "fields": {"m_PlayOnAwake": False}},
        {"script": "OrbitMover"}]}
    return {"name": slot, "tag": "WorkSlot", "position": [-210 + 140 * i, 0, 0], "components": [
        # the sprite cycle's picture and its idle sound
        sprite_renderer(None, 3), {"class": "AudioSource", "fields": {"m_PlayOnAwake": False}},
        {"script": "SlotGridController", "fields": {
            "category": 4, "column": i, "workerObject": figure, "workSpot": "Work Spot" + n,
            "progressBar": "Slot Bar" + n, "icon": ref("Slot Icon" + n, "SpriteRenderer"),
            "jobMarker": "Slot Marker" + n, "repeatKind": -1,
            "runIndicatorA": "Indicator 0" + n, "runIndicatorB": "Indicator 1" + n,
            "clearedIndicator": "Indicator 2" + n, "defeatedIndicator": "Indicator 3" + n}},
        {"script": "BattleController", "fields": {
            "walkFrom": {"x": WALK_FROM[0], "y": WALK_FROM[1], "z": 0},
            "walkTo": {"x": WALK_TO[0], "y": WALK_TO[1], "z": 0},
            "walkSpeed": 0.5,
            "positionOffsets": [{"x": p[0], "y": p[1], "z": 0} for p in POSITION_OFFSETS],
            "lootIconPrefab": {"prefab": "battle/loot-icon"}}},
        {"script": "PopInPanel", "fields": {"panelObject": "Slot Work" + n}},
        {"script": "ColorFadePanel", "fields": {"pulseObject": "Slot Work" + n, "iconObject": "Slot Work" + n}},
        {"script": "PanelEffectSequence", "fields": {"workPiece": "Slot Work" + n}},
        {"script": "SlideInPanel", "fields": {"objectA": "Slot Work" + n, "objectB": "Slot Work" + n,
                                              "carrier": "Companion" + n, "itemObject": "Slot Work" + n}},
        {"script": "ItemGetEffect", "fields": {
            "companionOffset": {"x": -30, "y": -4, "z": 0}, "companionReturnOffset": {"x": -40, "y": 0, "z": 0},
            "spotOffset": {"x": 40, "y": 0, "z": 0}, "companionObject": "Companion" + n}},
        {"script": "SpriteCycleEffect", "fields": {
            "spritesA": fig("walk_left", 3), "spritesB": fig("walk_right", 3), "spritesC": fig("walk_down", 3),
            "frameTime": 0.25, "idleSound": ref(slot, "AudioSource")}},
    ], "children": [
        {"name": "Work Spot" + n, "position": [28, -4, 0]},
        {"name": "Slot Bar" + n, "position": [0, 69, 0], "scale": [0, 1, 1],
         "components": [sprite_renderer("ui:gauge/progress", 3, size=[40, 6], mode=1)]},
        {"name": "Slot Marker" + n, "active": False, "position": [0, 78, 0],
         "components": [sprite_renderer("ui:reaction/2", 4)]},
        {"name": "Slot Icon" + n, "position": [0, 32, 0], "components": [sprite_renderer(None, 3)]},
        {"name": "Slot Work" + n, "active": False, "components": [sprite_renderer(None, 3)]},
        figure_go, companion] + indicators}


# The stat names of the text table (stat 0 hit points, then strength,
# skill, spirit, guard and fortune), in the player's language.
STAT_NAME_TEXT = 314


def result_window():
    # Row s of the six stats at y 84 - 19 s: its name (left, in the
    # player's language), its level (right-aligned beside it), its gauge
    # (120 from x -80), the level-up count and mark. The header (the
    # portrait and the member's name beside it) stands above the rows; the
    # loot title lies between the last row (down to -19) and the loot grid,
    # whose first row (BattleResultPanel lays twelve icons to a row from
    # (-145, -50), rows 26 apart) begins at -38.
    rows = []
    for s in range(6):
        y = 84 - 19 * s
        n = " %d" % s
        rows += [
            ui("Result Stat" + n, rect(-134, y, 56, 16),
               [text("", 9, colour(0.85, 0.82, 0.75), 3), text_label(STAT_NAME_TEXT + s)]),
            ui("Result Level" + n, rect(-100, y, 30, 16), [text("1", 9, colour(1, 1, 1), 5)]),
            ui("Result Gauge Back" + n, rect(-20, y, 120, 8), [image(colour(0.15, 0.12, 0.18))]),
            ui("Result Gauge" + n, rect(-20, y, 120, 8), [image(colour(0.3, 0.8, 1.0), "ui:gauge/progress", 3, 0.0)]),
            ui("Result Plus" + n, rect(70, y, 50, 16), [text("", 9, colour(0.6, 1, 0.6), 3)]),
            ui("Result Level Up" + n, rect(125, y, 60, 16),
               [text(LEVEL_UP_WORDS[0], 9, colour(0.2, 1, 0.2)), language_label(LEVEL_UP_WORDS)], active=False)]
    # The loot grid's three rows reach down to -114, so the window reaches
    # to -145 and its buttons sit below the third row.
    return ui("Battle Result Window", rect(0, 0, 340, 290), [
        # over the lanes' banners, with its own raycaster for its buttons
        nested_canvas(12), {"script": "GraphicRaycaster"},
        # opaque: the lanes' banners and labels do not show through it
        image(colour(0.12, 0.1, 0.16, 1.0)),
        {"script": "BattleResultPanel", "fields": {
            "portrait": ref("Result Portrait", "SpriteRenderer"),
            "nameText": ref("Result Name", "UIText"),
            "levelTexts": [ref("Result Level %d" % s, "UIText") for s in range(6)],
            "gauges": [ref("Result Gauge %d" % s, "UIImage") for s in range(6)],
            "plusTexts": [ref("Result Plus %d" % s, "UIText") for s in range(6)],
            "levelUpMarks": ["Result Level Up %d" % s for s in range(6)],
            "lootIconPrefab": {"prefab": "battle/result-loot-icon"},
            "lootTitle": ref("Result Loot Title", "UIText"),
            "slotObjects": ["Battle Lane Mark %d" % i for i in range(LANES)]}}], [
        # (a sprite, drawn over the window's own canvas at 12)
        {"name": "Result Portrait", "position": [-140, 114, 0], "components": [sprite_renderer(None, 13)]},
        ui("Result Name", rect(0, 118, 200, 18), [text("", 11, colour(1, 1, 1), 3)]),
        *rows,
        ui("Result Loot Title", rect(-100, -29, 120, 14), [text("", 9, colour(1, 0.9, 0.5), 3)]),
        button("Result Close", rect(-60, -131, 90, 22), "Close", ref("Battle Result Window", "BattleResultPanel"),
               "Dismiss", text_id=CLOSE_TEXT),
        button("Result Run Again", rect(60, -131, 90, 22), "Repeat",
               ref("Battle Result Window", "BattleResultPanel"), "RunAgain", text_id=RUN_AGAIN_TEXT),
    ], active=False)


def battle_view():
    panel = {"script": "BattleSlotPanel", "fields": {
        "battleSlots": [ref("Battle Slot %d" % i, "BattleController") for i in range(LANES)],
        "runningMarks": ["Battle Lane Mark %d" % i for i in range(LANES)],
        "slotButtons": ["Stop Button %d" % i for i in range(LANES)],
        "columns": ["Battle Lane %d" % i for i in range(LANES)],
        "columnBacks": ["Battle Lane Back %d" % i for i in range(LANES)],
        "tipText": ref("Battle Tip", "UIText"),
        "notchLeft": "Battle Notch Left", "notchRight": "Battle Notch Right",
        "edgeLeft": "Battle Edge Left", "edgeRight": "Battle Edge Right",
        "headerRects": ["Battle Header"],
        "stageRoots": ["Battle Lane %d" % i for i in range(LANES)],
        "popupParents": ["Pop-ups %d" % i for i in range(LANES)],
        "messageLabels": [ref("Message %d" % i, "UIText") for i in range(LANES)],
        "statusLabels": [ref("Status %d" % i, "UIText") for i in range(LANES)],
        "statusGraphics": [ref("Status Graphic %d" % i, "UIText") for i in range(LANES)],
        "playerGauges": ["Player Gauge Bar %d" % i for i in range(LANES)],
        "enemyGauges": ["Enemy Gauge Bar %d" % i for i in range(LANES)],
        "lootAnchors": ["Loot Anchor %d" % i for i in range(LANES)],
        "backgroundAnchors": ["Background %d" % i for i in range(LANES)],
        "clearedBanners": ["Cleared %d" % i for i in range(LANES)],
        "defeatBanners": ["Defeat %d" % i for i in range(LANES)]}}
    # Under each lane's stage, a dimmed wooden board: a lane without a run
    # (its result taken, or never started) shows the board and the last
    # run's lines over it, not the dark of the view behind it.
    backs = [{"name": "Battle Lane Back %d" % i, "position": [0, 120 - LANE_HEIGHT * i, 0], "components": [
        sprite_renderer("ui:window/wood", -2, tint=colour(0.6, 0.6, 0.6), size=[2 * LANE_HALF_WIDTH, LANE_HEIGHT - 2],
                        mode=1)]} for i in range(LANES)]
    marks = [{"name": "Battle Lane Mark %d" % i, "active": False, "position": [-LANE_HALF_WIDTH + 6, 150 - 80 * i, 0],
              "components": [sprite_renderer("ui:reaction/2", 9)]} for i in range(LANES)]
    tip_text = text("", 9, colour(0.957, 0.949, 0.894))
    tip_text["fields"]["fontSettings"].update({"horizontalWrap": 0, "autoSize": True, "autoSizeMin": 6, "autoSizeMax": 9})
    area = ui("Battle Area", rect(0, 0, 2 * LANE_HALF_WIDTH, 320), [panel],
              [lane(i) for i in range(LANES)] + [
                  # The tip in the bottom band right of the yard's log box: the band above the lanes is the
                  # money's and the speed selector's, the log box covers the band's left part. Its two
                  # lines read in bone on a backing of ink, as the money box's do, not on the yard's grass.
                  ui("Battle Tip Back", rect(231, -174, 199, 23), [image(colour(0.102, 0.086, 0.141, 0.92))]),
                  # The longest of the tips in the four languages shrinks to fit its two lines.
                  ui("Battle Tip", rect(231, -174, 193, 22), [tip_text]),
                  ui("Battle Header", rect(0, 150, 2 * LANE_HALF_WIDTH, 20), []),
                  ui("Battle Edge Left", rect(-LANE_HALF_WIDTH, 0, 4, 320), []),
                  ui("Battle Edge Right", rect(LANE_HALF_WIDTH, 0, 4, 320), []),
                  ui("Battle Notch Left", rect(-LANE_HALF_WIDTH + 10, 0, 20, 320), [image(colour(0, 0, 0))],
                     active=False),
                  ui("Battle Notch Right", rect(LANE_HALF_WIDTH - 10, 0, 20, 320), [image(colour(0, 0, 0))],
                     active=False)])
    screen_back = {"name": "Battle Backdrop", "components": [
        sprite_renderer("ui:gauge/progress", -3, tint=colour(0.05, 0.04, 0.07), size=[720, 420], mode=1)]}
    # The view's root is a plain object the window stack moves; the canvas
    # under it keeps its own rect.
    # It reaches 24 units above and below the lanes: the view's close stands
    # in the band above them.
    canvas = {"name": "Battle Canvas", "rect": rect(0, 0, 2 * LANE_HALF_WIDTH, LANES * LANE_HEIGHT + 48),
              "components": [{"class": "Canvas", "fields": {"m_RenderMode": 2, "m_SortingLayerID": 1002,
                                                            "m_SortingOrder": 10}},
                             # Its texts drawn at three pixels a unit, about what the screen shows a unit
                             # (2.3 at 16:9), so that they read sharp rather than scaled up and blurred.
                             {"script": "CanvasScaler", "fields": {"bitmapPixelsPerUnit": 3}},
                             {"script": "GraphicRaycaster"}],
              "children": [area, result_window(),
                           # The view's own way out, beside the battle-view key and the middle
                           # button: in the band above the lanes (its foot at 162, the first lane's
                           # top at 159), right of the money box and left of where the achievement
                           # pop-up slides in, and wholly inside the canvas (its top edge at 184).
                           button("Battle View Close", rect(-104, 172, 84, 20), "Close",
                                  ref("Window Stack", "UIManager"), "CloseBattleView", text_id=CLOSE_TEXT)]}
    # The stages' tiles, figures and loot run on past the lanes' ends (a
    # stage is seven tiles long and scrolls to the left): two covers in the
    # backdrop's dark, over everything a lane's stage draws, hide what lies
    # beside the lanes, from their ends outward, down their whole height.
    margin = 120
    covers = [{"name": "Battle Margin %s" % side, "position": [sign * (LANE_HALF_WIDTH + margin / 2), 0, 0],
               "components": [sprite_renderer("ui:palette/0", 9, tint=colour(0.15, 0.27, 0.14),
                                              size=[margin, LANES * LANE_HEIGHT], mode=1)]}
              for side, sign in (("Left", -1), ("Right", 1))]
    view = {"name": "Battle View", "position": [0, 750, 0],
            "children": [screen_back] + backs + marks + covers + [canvas]}
    # The slots wait above the view, out of sight, until a run takes their figures onto the stage.
    view["children"].append({"name": "Battle Slots", "position": [0, 420, 0],
                             "children": [battle_slot(i) for i in range(LANES)]})
    return view


def placed(go):
    """A child without a position of its own would keep its world position
    when the bundle writer parents it: every plain object gets one."""
    if "rect" not in go and "position" not in go:
        go["position"] = [0, 0, 0]
    for child in go.get("children", []):
        placed(child)
    return go


def write(name, header, value, per_line):
    path = os.path.join(OUT, name)
    # UTF-8 as the texts read, accents and all.
    with open(path, "w", encoding="utf-8") as f:
        f.write(header)
        if per_line:
            f.write("[\n")
            f.write(",\n".join(" " + json.dumps(v, ensure_ascii=False) for v in value))
            f.write("\n]\n")
        else:
            f.write(json.dumps(value, indent=1, ensure_ascii=False) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    prefabs_list = prefabs()
    for p in prefabs_list:
        placed(p["gameObject"])
    write("Prefabs.json",
          "// What a battle run spawns (written by tools/battlescene/make_battle_scene.py):\n"
          "// enemy figures 0-100, gathering points A and B (four looks each) and C (two),\n"
          "// the hazard, 24 background tiles and 8 horizons, the turn marker, the HP\n"
          "// number, spark, miss, trait icon, the lane's and the result panel's loot\n"
          "// icons, 68 effects and the six sounds.\n", prefabs_list, True)
    write("BattleView.json",
          "// The battle view and the four battle work slots (written by\n"
          "// tools/battlescene/make_battle_scene.py): a world-space canvas the window\n"
          "// stack slides in at the origin, with the battle slot panel's four lanes,\n"
          "// the lanes' marks, the result window and the view's close button; the\n"
          "// slots with their members' figures and companions wait above it, out of\n"
          "// sight.\n", placed(battle_view()), False)


if __name__ == "__main__":
    main()
