#!/usr/bin/env python3
"""Writes the workshop menus' scene files under data/scenes/game/menus/.

The menu window, the item list window with the reward window, the buttons
over the field's buildings and the menus' prefabs are regular grids of
similar objects (nine queue places, nine tabs, seven detail lines, twenty-one
area images, twenty-four building buttons ...), so they are described here
once and written as the scene text the data builder reads. Run it again after
a change; the output is deterministic.

Coordinates are design units (the 480 x 320 design area, one unit a texel of
the sheets) on world-space canvases centred on the camera.
"""
import json
import os
import sys

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "scenes", "game", "menus")

INK = {"r": 0.22, "g": 0.14, "b": 0.08, "a": 1}
PALE = {"r": 0.96, "g": 0.92, "b": 0.82, "a": 1}
# The palette's darkest colour: marks on the light buttons, and the backing
# that keeps light stat lines readable on the parchment.
DARK_INK = {"r": 0.102, "g": 0.086, "b": 0.141, "a": 1}
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}
CLEAR = {"r": 1, "g": 1, "b": 1, "a": 0}
CANVAS_ORDER = 100  # above the field's sprites
ICON_ORDER = 110    # the menus' sprite icons, above their canvas
# The work-slot menu is the last of the windows in the window stack's order
# (the one back closes last), so every window it opens (the member status,
# the roster and the lists at 90, the picker and the entry detail at 100)
# draws over it; it stays above the menu bar (80).
MENU_ORDER = 85
MENU_ICON_ORDER = 88
# The windows' sorting layer, over everything of the yard and under the battle
# view: its id, and for the sprites also its stored value (its place in the
# bundle's list counted from Default's: Cast 1, Front 2, Windows 3).
WINDOWS_LAYER_ID = 1005
WINDOWS_LAYER = {"m_SortingLayerID": WINDOWS_LAYER_ID, "m_SortingLayer": 3}


def rect(name, pos, size, components=None, children=None, active=True, pivot=(0.5, 0.5), root=False):
    go = {"name": name,
          "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": list(pivot),
                   "anchoredPosition": list(pos), "sizeDelta": list(size)}}
    go["components"] = list(components or [])
    if not active and root:
        # A window starts inactive: its first opening draws it.
        go["active"] = False
    elif not active:
        # Objects start active, so that every button's action binds itself
        # when the scene wakes; the hidden ones hide in their first frame.
        go["components"].append({"script": "DelayedHide", "fields": {"delay": 0}})
    if children:
        go["children"] = children
    return go


def image(sprite=None, color=WHITE, sliced=False, filled=False, raycast=True):
    fields = {"tintColor": color}
    if not raycast:
        fields["receivesRaycasts"] = False
    if sprite:
        fields["sourceSprite"] = {"asset": sprite}
    if sliced:
        fields["imageKind"] = 1
    if filled:
        fields["imageKind"] = 3
        fields["fillKind"] = 0
        fields["fillFraction"] = 0
    return [{"class": "CanvasRenderer"}, {"script": "UIImage", "fields": fields}]


# The task list's word for the places a thing is found, in the four languages.
WHERE_WORDS = ["Where?", "Où\u00a0?", "Wo?", "¿Dónde?"]
AREA_WORDS = ["Areas", "Zones", "Gebiete", "Zonas"]


def text(value="", size=10, color=INK, anchor=4):
    return [{"class": "CanvasRenderer"},
            {"script": "UIText", "fields": {"text": value, "tintColor": color, "receivesRaycasts": False,
                                            "fontSettings": {"fontAsset": {"asset": "UIFont"}, "pointSize": size,
                                                             "anchor": anchor, "horizontalWrap": 1}}}]


def action(target, method=None, arg=None, show=None):
    fields = {"target": target}
    if show is not None:
        fields["show"] = show
    else:
        fields["method"] = method
        fields["argumentKind"] = 0 if arg is None else 1
        if arg is not None:
            fields["intArgument"] = arg
    return {"script": "ButtonAction", "fields": fields}


def button(name, extra=None):
    return [{"script": "UIButton", "fields": {"stateDrawable": {"gameObject": name, "component": "UIImage"}}}] + \
        (extra or [])


def comp(go, script):
    return {"gameObject": go, "component": script}


def sprite_icon(name, pos, sprite=None, colour_setter=False, active=True, scale=1):
    fields = {"m_Materials": [{"asset": "SpriteMaterial"}], **WINDOWS_LAYER, "m_SortingOrder": ICON_ORDER}
    if sprite:
        fields["m_Sprite"] = {"asset": sprite}
    comps = [{"class": "SpriteRenderer", "fields": fields}]
    if colour_setter:
        comps.append({"script": "MaterialColorSetter",
                      "fields": {"targetRenderer": {"gameObject": name, "component": "SpriteRenderer"}}})
    go = {"name": name, "position": [pos[0], pos[1], -1], "components": comps}
    if scale != 1:
        go["scale"] = [scale, scale, 1]
    if not active:
        go["active"] = False
    return go


def labelled_button(name, pos, size, label, actions, size_text=9, label_name=None):
    return rect(name, pos, size, image("menus:button/normal", sliced=True) + button(name, actions),
                [rect(label_name or name + " Label", (0, 0), size, text(label, size_text, PALE))])


MENU = "Menu Window"
SCREEN = comp(MENU, "MenuScreen")


def queue_area():
    places = []
    for j in range(9):
        x = -214 if j == 0 else -182 + 22 * (j - 1)
        size = 30 if j == 0 else 20
        children = [sprite_icon("Menu Queue Icon %d" % j, (0, 0), colour_setter=True)]
        if j >= 1:
            remove = "Menu Queue Remove %d" % j
            children.append(rect(remove, (7, 7), (9, 9), image("menus:arrow/left", color=WHITE) +
                                 button(remove, [{"script": "MenuButtonB", "fields": {"position": j}},
                                                 action(comp(remove, "MenuButtonB"), "OnPressed")])))
        places.append(rect("Menu Queue Place %d" % j, (x, 118), (size, size), image("menus:cell/empty"), children))
    places.append(rect("Menu Queue Head", (-120, 144), (220, 14), text("", 10, INK, 3)))
    # The running job's bar under the queue's head, on its dark track: it
    # fills from its left end as the job goes on.
    places.append(rect("Menu Progress Track", (-214, 98), (34, 9), image("ui:gauge/frame", sliced=True, raycast=False)))
    places.append(rect("Menu Progress", (-214, 98), (30, 5), image("menus:bar/fill", filled=True)))
    return rect("Menu Queue Area", (0, 0), (480, 320), [], places)


def production_panel():
    tabs = []
    for i in range(9):
        name = "Menu Tab %d" % i
        tabs.append(rect(name, (-220 + 26 * i, 80), (24, 24), image("menus:panel/parchment", sliced=True) +
                         button(name, [{"script": "MenuButtonC", "fields": {"tabIndex": i}},
                                       action(comp(name, "MenuButtonC"), "OnPressed")]),
                         [sprite_icon("Menu Tab Icon %d" % i, (0, 0))]))
    inventory = rect("Menu Inventory", (-117, -40), (230, 200),
                     image("menus:panel/parchment", sliced=True) +
                     [{"script": "GridLayoutGroup", "fields": {"cellExtent": [30, 30], "cellSpacing": [2, 2],
                                                              "lineRule": 1, "fixedLineCount": 7}},
                      {"script": "InventoryView", "fields": {"cellPrefab": {"prefab": "menus/inventory-cell"},
                                                             "moreIndicator": "Menu Inventory More"}}])
    more = rect("Menu Inventory More", (-117, -146), (12, 12), image("menus:arrow/right"), active=False)
    return rect("Menu Production", (0, 0), (480, 320), [], tabs + [inventory, more])


def detail_panel():
    # The technique's button sits at the end of the technique's line (3), so
    # that it hides with the line where a kind has no technique.
    technique = rect("Menu Technique Info", (88, 4), (16, 16), image(None, WHITE) +
                     button("Menu Technique Info", [action(SCREEN, "ShowTechniqueInfo")]))
    lines = []
    for i in range(7):
        lines.append(rect("Menu Detail Line %d" % i, (0, 64 - 16 * i), (190, 15),
                          [], [rect("Menu Detail Text %d" % i, (0, 0), (190, 15), text("", 8, INK, 3))] +
                          ([technique] if i == 3 else [])))
    materials = []
    for i in range(3):
        info = "Menu Material Info %d" % i
        # Below the seventh line and the refinery's gem selector between them.
        materials.append(rect("Menu Material %d" % i, (0, -62 - 16 * i), (190, 15), [], [
            # The icon at half size fits its line (16 apart) and keeps off
            # the name's first letter; the count ends short of the button
            # that lists where the material is found, which says so in the
            # task list's word ("Where?").
            sprite_icon("Menu Material Icon %d" % i, (-86, 0), scale=0.5),
            rect("Menu Material Name %d" % i, (-30, 0), (90, 15), text("", 8, INK, 3)),
            rect("Menu Material Count %d" % i, (36, 0), (44, 15), text("", 8, INK, 5)),
            rect(info, (82, 0), (44, 14), image("menus:button/normal", sliced=True) +
                 button(info, [action(SCREEN, "ShowMaterialSources", i)]),
                 [rect(info + " Label", (0, 0), (44, 14), text(WHERE_WORDS[0], 8, DARK_INK) +
                       [{"script": "LanguageLabel", "fields": dict(zip(["english", "french", "german", "spanish"],
                                                                       WHERE_WORDS))}])]),
        ]))
    variant = rect("Menu Variants", (0, -47), (190, 14), [{"script": "VariantSelector",
                                                           "fields": {"nameLabel": comp("Menu Variant Name", "UIText")}}], [
        rect("Menu Variant Name", (0, 0), (140, 14), text("", 8, INK)),
        rect("Menu Variant Previous", (-86, 0), (12, 12), image("menus:arrow/left") +
             button("Menu Variant Previous", [action(comp("Menu Variants", "VariantSelector"), "Step", -1)])),
        rect("Menu Variant Next", (86, 0), (12, 12), image("menus:arrow/right") +
             button("Menu Variant Next", [action(comp("Menu Variants", "VariantSelector"), "Step", 1)])),
    ], active=False)
    make = labelled_button("Menu Make", (-35, -118), (140, 30), "", [action(SCREEN, "StartJob")], 10)
    repeat = labelled_button("Menu Repeat", (55, -118), (70, 30), "", [action(SCREEN, "ToggleRepeat")], 9)
    repeat["components"].append({"script": "DelayedHide", "fields": {"delay": 0}})
    return rect("Menu Part B", (118, -10), (220, 270), image("menus:panel/parchment", sliced=True),
                [sprite_icon("Menu Detail Icon", (-88, 100))] + lines + materials + [variant, make, repeat],
                active=False)


def worker_panel():
    children = [
        rect("Menu Add-on Name", (10, 112), (150, 14), text("", 9, INK, 3)),
        sprite_icon("Menu Add-on Icon", (-88, 112)),
        labelled_button("Menu Add-on Button", (70, 92), (70, 20), "", [action(SCREEN, "OpenAddOnWindow")], 8,
                        "Menu Add-on Label"),
        # The portrait beside the worker's name, above the stat lines.
        sprite_icon("Menu Worker Icon", (-88, 64), scale=0.5),
        rect("Menu Worker Name", (10, 62), (150, 14), text("", 9, INK, 3)),
        rect("Menu Worker Stats Backing", (6, -2), (200, 106), image(None, dict(DARK_INK, a=0.92), raycast=False)),
        rect("Menu Worker Cost", (10, -46), (190, 14), text("", 8, INK, 3)),
        rect("Menu Worker Hint Icon", (-88, -70), (12, 12), image("menus:stat/0")),
        rect("Menu Worker Hint", (10, -72), (170, 26), text("", 7, INK, 3)),
        labelled_button("Menu Worker Action", (0, -112), (120, 26), "", [action(SCREEN, "OpenWorkerStatus")], 9),
    ]
    for h in range(5):
        children.append(rect("Menu Worker Stat %d" % h, (10, 42 - 16 * h), (170, 14), text("", 8, INK, 3)))
    # A marker points at each stat line that drives the workshop (0 to 4),
    # and marker 5 at the fee line under them.
    for m in range(6):
        children.append(rect("Menu Stat Marker %d" % m, (-88, 42 - 16 * m if m < 5 else -46), (8, 8),
                             image("menus:arrow/right", raycast=False), active=False))
    # The three help topics: small "?" buttons inside the panel's top edge.
    for t in range(3):
        help_name = "Menu Help %d" % t
        children.append(rect(help_name, (60 + 16 * t, 126), (14, 14), image("menus:button/normal", sliced=True) +
                             button(help_name, [action(SCREEN, "ShowHelp", t)]),
                             [rect(help_name + " Label", (0, 0), (14, 14), text("?", 8, DARK_INK))]))
    return rect("Menu Part A", (118, -10), (220, 270), image("menus:panel/parchment", sliced=True), children,
                active=False)


def area_panel():
    children = [rect("Menu Dispatch Text %d" % i, pos, (150, 14), text("", 9, INK))
                for i, pos in ((1, (0, 100)), (2, (0, 120)), (3, (0, 100)))]
    # A tap on a foe or a find met here names it and says what it is (an
    # empty place does nothing).
    def info(holder, picture, foe):
        return [{"script": "InfoButtonA", "fields": {"monsterEntry": foe}}] + button(picture) + \
            [action(comp(holder, "InfoButtonA"), "Setup")]
    for v in range(7):
        holder = "Menu Opponent %d" % v
        picture = "Menu Opponent Image %d" % v
        children.append(rect(holder, (-84 + 28 * v, 66), (24, 24), info(holder, picture, True),
                             [rect(picture, (0, 0), (24, 24), image("menus:cell/empty"))]))
    for n in range(14):
        holder = "Menu Found %d" % n
        picture = "Menu Found Image %d" % n
        children.append(rect(holder, (-84 + 28 * (n % 7), 30 - 26 * (n // 7)), (22, 22), info(holder, picture, False),
                             [rect(picture, (0, 0), (20, 20), image("menus:cell/empty"))]))
    for step, x, arrow in ((-1, -70, "left"), (1, 70, "right")):
        name = "Menu Tier %s" % ("Down" if step < 0 else "Up")
        children.append(rect(name, (x, 100), (14, 14), image("menus:arrow/" + arrow) +
                             button(name, [{"script": "MenuButtonA", "fields": {"step": step}},
                                           action(comp(name, "MenuButtonA"), "OnPressed")])))
    children.append(rect("Menu Area New", (90, 120), (16, 9), image("menus:new"), active=False))
    dispatch = labelled_button("Menu Dispatch", (0, -112), (134, 28), "", [action(SCREEN, "DispatchAndRecord")], 10,
                               "Menu Dispatch Text 4")
    children.append(dispatch)
    return rect("Menu Part C", (118, -10), (220, 270), image("menus:panel/parchment", sliced=True), children,
                active=False)


def supply_area():
    children = [rect("Menu Dispatch Text 0", (0, 86), (200, 14), text("", 10, INK)),
                rect("Menu Supply Image", (-60, 56), (24, 24), image("menus:cell/empty")),
                rect("Menu Dispatch Text 5", (20, 56), (120, 14), text("", 9, INK, 3)),
                labelled_button("Menu Supply Pick", (-40, 28), (70, 20), "+", [action(SCREEN, "OpenSupplyPicker")]),
                labelled_button("Menu Supply Return", (40, 28), (70, 20), "-", [action(SCREEN, "ReturnSupply")])]
    # The numbers under it are the gate's areas: a caption names them.
    children.append(rect("Menu Area Caption", (0, 5), (200, 14), text(AREA_WORDS[0], 9, INK) +
                         [{"script": "LanguageLabel", "fields": dict(zip(["english", "french", "german", "spanish"],
                                                                         AREA_WORDS))}]))
    for a in range(8):
        name = "Menu Area %d" % a
        children.append(labelled_button(name, (-75 + 50 * (a % 4), -20 - 30 * (a // 4)), (46, 24), str(a + 1),
                                        [action(SCREEN, "ShowArea", a)]))
    # The bonus's place at the foot: it holds the bonus mark when quick
    # repeats are on and shows nothing of its own.
    children.append(rect("Menu Bonus Size", (0, -110), (134, 30), image(None, CLEAR, raycast=False)))
    children.append(rect("Menu Bonus", (60, -110), (60, 30), image("menus:money"), active=False))
    return rect("Menu Supply", (-117, -20), (230, 240), image("menus:panel/parchment", sliced=True), children,
                active=False)


def menu_window():
    names = lambda fmt, n: [fmt % i for i in range(n)]
    fields = {
        "upgradeNameText": comp("Menu Add-on Name", "UIText"),
        "queueHeadText": comp("Menu Queue Head", "UIText"),
        "upgradeButtonText": comp("Menu Add-on Label", "UIText"),
        "queueSlots": names("Menu Queue Place %d", 9),
        "queueIcons": [comp(n, "SpriteRenderer") for n in names("Menu Queue Icon %d", 9)],
        "upgradeIcon": comp("Menu Add-on Icon", "SpriteRenderer"),
        "workerIcon": comp("Menu Worker Icon", "SpriteRenderer"),
        "progressBar": comp("Menu Progress", "UIImage"),
        "workerNameText": comp("Menu Worker Name", "UIText"),
        "workerStatTexts": [comp(n, "UIText") for n in names("Menu Worker Stat %d", 5)],
        "workerCostText": comp("Menu Worker Cost", "UIText"),
        "workerActionText": comp("Menu Worker Action Label", "UIText"),
        "detailIcon": comp("Menu Detail Icon", "SpriteRenderer"),
        "detailTechniqueIcon": comp("Menu Technique Info", "UIImage"),
        "detailTexts": [comp(n, "UIText") for n in names("Menu Detail Text %d", 7)],
        "materialNameTexts": [comp(n, "UIText") for n in names("Menu Material Name %d", 3)],
        "materialCountTexts": [comp(n, "UIText") for n in names("Menu Material Count %d", 3)],
        "materialIcons": [comp(n, "SpriteRenderer") for n in names("Menu Material Icon %d", 3)],
        "tabObjects": names("Menu Tab %d", 9),
        "tabIcons": [comp(n, "SpriteRenderer") for n in names("Menu Tab Icon %d", 9)],
        "inventoryView": comp("Menu Inventory", "InventoryView"),
        "workerHintIcon": comp("Menu Worker Hint Icon", "UIImage"),
        "workerHintText": comp("Menu Worker Hint", "UIText"),
        "makeButton": "Menu Make",
        "repeatButton": "Menu Repeat",
        "variantSelectorObject": "Menu Variants",
        "queueArea": "Menu Queue Area",
        "supplyArea": "Menu Supply",
        "supplyImages": [comp("Menu Supply Image", "UIImage")] * 9,
        "areaOpponentImages": [comp(n, "UIImage") for n in names("Menu Opponent Image %d", 7)],
        "areaKindImages": [comp(n, "UIImage") for n in names("Menu Found Image %d", 14)],
        "areaNewBadge": "Menu Area New",
        "dispatchTexts": [comp(n, "UIText") for n in names("Menu Dispatch Text %d", 6)],
        "statMarkers": names("Menu Stat Marker %d", 6),
        "productionPanel": "Menu Production",
        "bonusSizedObject": "Menu Bonus Size",
        "bonusObject": "Menu Bonus",
        "areaButtons": [comp(n, "UIButton") for n in names("Menu Area %d", 8)],
    }
    close = rect("Menu Close", (224, 144), (20, 20), image("menus:button/normal", sliced=True) +
                 button("Menu Close", [action(MENU, show=False)]),
                 [rect("Menu Close Label", (0, 0), (20, 20), text("x", 10, DARK_INK))])
    window = rect(MENU, (0, 0), (480, 320), image("menus:frame/wood", sliced=True) +
                  [{"script": "MenuScreen", "fields": fields}],
                  [queue_area(), production_panel(), supply_area(), worker_panel(), detail_panel(), area_panel(),
                   close], active=False, root=True)
    # The window starts inactive, so nothing in it wakes with the scene: a
    # hidden part's timer would first run when the window first opens and
    # hide the part its opening has just shown (the dispatch slot's supply
    # place and area panel, the worker and detail panels). Its hidden parts
    # start inactive instead; each wakes, and binds its buttons, when shown.
    inactive_in_prefab(window)
    layer = canvas("Menu Layer", [window])
    layer["components"][0]["fields"]["m_SortingOrder"] = MENU_ORDER
    set_icon_order(layer, MENU_ICON_ORDER)
    return layer


def set_icon_order(go, order):
    for c in go.get("components", []):
        if c.get("class") == "SpriteRenderer":
            c["fields"]["m_SortingOrder"] = order
    for child in go.get("children", []):
        set_icon_order(child, order)


def canvas(name, children, z=-1):
    return {"name": name, "position": [0, 0, z],
            "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
                     "anchoredPosition": [0, 0], "sizeDelta": [667, 375]},
            "components": [{"class": "Canvas", "fields": {"m_RenderMode": 2, "m_SortingLayerID": WINDOWS_LAYER_ID,
                                                          "m_SortingOrder": CANVAS_ORDER}},
                           # One sheet texel per unit for the frames' slices, texts drawn at the
                           # screen's two pixels per unit.
                           {"script": "CanvasScaler", "fields": {"spritePixelsPerUnit": 1, "bitmapPixelsPerUnit": 2}},
                           {"script": "GraphicRaycaster"}],
            "children": children}


def item_list():
    p = "Item Detail"
    panel = comp(p, "EntryDetailPanel")
    t = lambda n, pos, size=8, anchor=3, w=230: rect(n, pos, (w, 14), text("", size, INK, anchor))
    detail_children = [
        sprite_icon("Item Icon", (-100, 72), colour_setter=True),
        # The panel places its title frame at (240, 160) on every show (and at
        # (76, 160) for an equipped entry's details): the anchor puts that
        # point at the panel's top, (0, 130).
        rect("Item Title Anchor", (-240, -30), (0, 0), [], [
            # The title keeps clear of the Close at the frame's right end.
            rect("Item Title Frame", (240, 160), (250, 34), image("menus:panel/parchment", sliced=True),
                 [rect("Item Title", (0, 0), (196, 20), text("", 11, INK))])]),
        # The buttons high in the panel: the menu bar covers the screen's lower right.
        labelled_button("Item Action", (-36, 102), (67.5, 26), "", [action(panel, "HandleEvent")], 9, "Item Action Label"),
        labelled_button("Item Toggle", (36, 102), (67.5, 26), "", [action(panel, "ToggleView")], 9, "Item Toggle Label"),
        # The class and the name start right of the icon.
        t("Item Type", (20, 80), w=210), t("Item Name", (20, 66), 9, w=210), t("Item Value", (0, 52)),
        t("Item Refine", (0, 38)),
        rect("Item Bonus Line", (0, 24), (230, 14), [], [t("Item Bonus", (0, 0))]),
        rect("Item Technique Line", (0, 2), (230, 26), [], [
            rect("Item Technique", (10, 0), (200, 26), text("", 8, INK, 3)),
            rect("Item Technique Icon", (-104, 0), (16, 16), image(None) +
                 button("Item Technique Icon", [action(panel, "ShowTechniqueInfo")]))]),
        rect("Item Description", (0, -30), (230, 36), text("", 7, INK, 0)),
        t("Item Price", (0, -58)), t("Item Producer", (0, -72)), t("Item Mastery", (0, -86)),
        rect("Item Close", (112, 144), (20, 20), image("menus:button/normal", sliced=True) +
             button("Item Close", [action(panel, "Close")]), [rect("Item Close Label", (0, 0), (20, 20), text("x", 10, PALE))]),
    ]
    fields = {"picker": comp("Reward Window", "EntryPickerWindow"),
              "icon": comp("Item Icon", "SpriteRenderer"),
              "titleText": comp("Item Title", "UIText"), "typeText": comp("Item Type", "UIText"),
              "nameText": comp("Item Name", "UIText"), "valueText": comp("Item Value", "UIText"),
              "refineText": comp("Item Refine", "UIText"), "bonusText": comp("Item Bonus", "UIText"),
              "techniqueText": comp("Item Technique", "UIText"),
              "techniqueIcon": comp("Item Technique Icon", "UIImage"),
              "descriptionText": comp("Item Description", "UIText"), "priceText": comp("Item Price", "UIText"),
              "producerText": comp("Item Producer", "UIText"), "actionText": comp("Item Action Label", "UIText"),
              "toggleText": comp("Item Toggle Label", "UIText"), "masteryText": comp("Item Mastery", "UIText")}
    detail = rect(p, (165, -12), (250, 300), image("menus:frame/wood", sliced=True) +
                  [{"script": "EntryDetailPanel", "fields": fields}], detail_children, active=False, root=True)
    reward = rect("Reward Window", (-80, -5), (320, 310), image("menus:frame/wood", sliced=True) +
                  [{"script": "EntryPickerWindow",
                    "fields": {"cellPrefab": {"prefab": "menus/picker-cell"},
                               "headerPrefab": {"prefab": "menus/picker-header"},
                               "scrollbarObject": "Reward Scrollbar",
                               "emptySprite": {"asset": "menus:cell/empty"}}}],
                  [rect("Reward Scrollbar", (152, 0), (8, 290), image("menus:panel/parchment", sliced=True), active=False)], active=False, root=True)
    # The shade dims nothing until a window colours it, and never takes a tap.
    shade = rect("Shade", (0, 0), (667, 375), image(None, {"r": 0, "g": 0, "b": 0, "a": 0}, raycast=False))
    return canvas("Item List Layer", [shade, reward, detail, add_on_window()], z=-2)


def add_on_window():
    # The work slot's upgrade window (the menu's add-on button opens it): up
    # to three options, each with its picture, name, description, the two
    # materials with their icons and counts, and its price beside the money
    # icon on the button that buys it. The view fills in what it shows.
    w = "Add-on Window"
    view = comp(w, "ShopItemView")
    panels, texts, sprites, images, buttons = [], [], [], [], []
    for i in range(3):
        o = "Add-on Option %d" % i
        n = lambda part: "%s %s" % (o, part)
        buy = n("Buy")
        children = [
            sprite_icon(n("Picture"), (-118, 12)),
            rect(n("Name"), (10, 24), (210, 14), text("", 9, INK, 3)),
            rect(n("Description"), (10, 8), (210, 14), text("", 7, INK, 3)),
            rect(n("Spare Text"), (0, 0), (0, 0), text("", 7, INK, 3)),
            rect(n("Spare Image"), (0, 0), (0, 0), image(None, CLEAR, raycast=False)),
        ]
        for m in range(2):
            children.append(rect(n("Material Icon %d" % m), (-90 + 110 * m, -12), (14, 14), image(None)))
            children.append(rect(n("Material %d" % m), (-30 + 110 * m, -12), (96, 14), text("", 7, INK, 3)))
        children.append(rect(buy, (90, 24), (60, 18), image("menus:button/normal", sliced=True) +
                             button(buy, [{"script": "ShopItemSelector", "fields": {"levelIndex": 1 + i}},
                                          action(comp(buy, "ShopItemSelector"), "OnPressed")]),
                             [rect(n("Money Icon"), (-20, 0), (12, 12), image("menus:money", raycast=False)),
                              rect(n("Price"), (8, 0), (40, 14), text("", 8, PALE, 3))]))
        panels.append(rect(o, (0, 70 - 66 * i), (280, 60), image("menus:panel/parchment", sliced=True), children,
                           active=False))
        texts += [comp(n(part), "UIText") for part in ("Name", "Description", "Material 0", "Material 1",
                                                       "Spare Text", "Price")]
        sprites.append(comp(n("Picture"), "SpriteRenderer"))
        images += [comp(n(part), "UIImage") for part in ("Material Icon 0", "Material Icon 1", "Spare Image",
                                                         "Money Icon")]
        buttons.append(buy)
    close = rect("Add-on Close", (138, 108), (20, 20), image("menus:button/normal", sliced=True) +
                 button("Add-on Close", [action(view, "Close")]),
                 [rect("Add-on Close Label", (0, 0), (20, 20), text("x", 10, PALE))])
    fields = {"optionPanels": [o["name"] for o in panels], "optionTexts": texts, "optionSprites": sprites,
              "optionImages": images, "optionButtons": buttons}
    window = rect(w, (0, 0), (300, 236), image("menus:frame/wood", sliced=True) +
                  [{"script": "ShopItemView", "fields": fields}], panels + [close], active=False, root=True)
    inactive_in_prefab(window)
    return window


def slot_buttons():
    # One button over each building place: categories 0 to 4 by column, then
    # the storehouse's places (20 to 23); the field object spawner moves each
    # onto its building and gives it the slot or the building's character.
    pieces = []
    for i in range(24):
        name = "Slot Button %d" % i
        # The pivot near the bottom: the button covers the building standing on its place.
        pieces.append(rect(name, (0, -400), (76, 72), image(None, CLEAR) +
                           button(name, [{"script": "SlotButton", "fields": {"index": i}},
                                         action(comp(name, "SlotButton"), "OnPressed")]), pivot=(0.5, 0.1)))
    # The buildings' buttons are the yard's: under its balloons and the windows.
    layer = canvas("Slot Button Layer", pieces, z=0)
    del layer["components"][0]["fields"]["m_SortingLayerID"]
    layer["components"][0]["fields"]["m_SortingOrder"] = 50
    return layer


def inactive_in_prefab(go):
    # A prefab's hidden parts stay inactive: its clones show them when told.
    hide = [c for c in go.get("components", []) if c.get("script") == "DelayedHide"]
    if hide:
        go["components"] = [c for c in go["components"] if c.get("script") != "DelayedHide"]
        go["active"] = False
    for child in go.get("children", []):
        inactive_in_prefab(child)


def prefabs():
    cell = "Inventory Cell"
    inventory = {"path": "menus/inventory-cell", "gameObject": rect(
        cell, (0, 0), (30, 30), image("menus:panel/parchment", sliced=True) +
        button(cell, [{"script": "ListRowButton",
                       "fields": {"iconObject": "Inventory Cell Icon",
                                  "repeatMark": comp("Inventory Cell Repeat", "UIImage"),
                                  "selectionMark": comp("Inventory Cell Cursor", "UIImage"),
                                  "ownerView": None}},
                      action(comp(cell, "ListRowButton"), "Choose")]),
        [rect("Inventory Cell Icon", (0, 0), (24, 24), image(None)),
         rect("Inventory Cell Repeat", (10, 10), (10, 10), image("menus:repeat"), active=False),
         rect("Inventory Cell Cursor", (0, 0), (30, 30), image("menus:cursor"), active=False)])}
    del inventory["gameObject"]["components"][3]["fields"]["ownerView"]
    pcell = "Picker Cell"
    picker = {"path": "menus/picker-cell", "gameObject": rect(
        pcell, (0, 0), (36, 36), image("menus:panel/parchment", sliced=True) +
        button(pcell, [{"script": "ListRowButton",
                        "fields": {"iconObject": "Picker Cell Icon",
                                   "owner": comp("Picker Cell Owner", "UIImage"),
                                   "repeatMark": comp("Picker Cell Repeat", "UIImage"),
                                   "selectionMark": comp("Picker Cell Cursor", "UIImage")}},
                       action(comp(pcell, "ListRowButton"), "ChooseForDetail")]),
        [rect("Picker Cell Owner", (0, 0), (28, 28), image(None)),
         sprite_icon("Picker Cell Icon", (0, 0), colour_setter=True),
         rect("Picker Cell Repeat", (12, 12), (10, 10), image("menus:repeat"), active=False),
         rect("Picker Cell Cursor", (0, 0), (36, 36), image("menus:cursor"), active=False)])}
    # The grid's first place says what the grid holds: the word for the
    # pieces held, and how many of the storehouse's room they take.
    room = rect("Picker Header Room", (0, 0), (34, 32), text("", 8))
    room["components"][1]["fields"]["fontSettings"].update({"autoSize": True, "autoSizeMin": 5, "autoSizeMax": 8})
    header = {"path": "menus/picker-header", "gameObject": rect(
        "Picker Header", (0, 0), (36, 36), image("menus:panel/parchment", sliced=True) +
        [{"script": "PickerHeader", "fields": {"roomText": comp("Picker Header Room", "UIText")}}], [room])}
    for p in (inventory, picker, header):
        inactive_in_prefab(p["gameObject"])
    return [inventory, picker, header]


def write(name, value, comment):
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        f.write("// " + comment.replace("\n", "\n// ") + "\n")
        f.write("// Written by tools/menuscene/make_menu_scenes.py.\n")
        json.dump(value, f, indent=1)
        f.write("\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("MenuWindow.json", menu_window(),
          "The work-slot menu window: queue places, nine tabs over the inventory (seven a row),\n"
          "the entry detail with its material lines, make and repeat buttons and variant selector,\n"
          "the add-on and worker panel, and the dispatch slot's area and supply panels.")
    write("ItemList.json", item_list(),
          "The item list window: the entry detail panel beside the reward window's picker grid, and the\n"
          "work slot's upgrade window.")
    write("SlotButtons.json", slot_buttons(),
          "The buttons over the field's buildings, placed by the field object spawner.")
    write("MenuPrefabs.json", prefabs(),
          "The menus' prefabs: an inventory cell, a picker cell and the picker's header.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
