#!/usr/bin/env python3
"""Writes the sample game's master tables as CSV under data/master/.

The content is the sample game's own: names are built from syllable lists,
numbers from simple formulas, so the same script always writes the same files.
Run it again after changing a list or a formula, then commit the CSV files.
"""
import csv
import os
import re
import sys

LANGS = ["en", "fr", "de", "es"]
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data", "master")

SYL_A = ["ka", "lo", "mi", "ren", "su", "ta", "vel", "no", "ri", "sa", "do", "fen", "gal", "hu", "ir", "jo"]
SYL_B = ["ra", "mon", "li", "dor", "ne", "vik", "tas", "lum", "pe", "zor", "wen", "quil", "bar", "sin", "tho", "ga"]


def proper(n):
    a = SYL_A[n % len(SYL_A)]
    b = SYL_B[(n * 7 + 3) % len(SYL_B)]
    c = SYL_A[(n * 5 + 1) % len(SYL_A)] if n % 3 == 0 else ""
    word = (a + b + c).capitalize()
    # "no" + "ne" spells a word a player reads as a missing name.
    return "Nolen" if word == "None" else word


# Ores and foes draw on syllables of their own, so that no ore and no foe
# shares a name with a person (people, members and places take proper()):
# an ore's name is its own for each of the 59 ores, a foe's name rolls
# over its list as proper() does.
ORE_A = ["brun", "cor", "dun", "esk", "gar", "hol", "kel", "mar", "oth", "pyr", "quar", "ros", "star", "tor", "ulm",
         "wyr"]
ORE_B = ["ite", "ane", "yx", "ium", "orn", "ast", "ald", "ond"]
FOE_A = ["grum", "skar", "vorn", "brak", "zul", "krag", "mord", "thog", "wrex", "gnar", "drog", "snik", "blot", "fang",
         "hisk", "crag"]
FOE_B = ["ok", "ax", "ug", "ar", "esh", "om", "ik", "urr", "az", "oth", "ub", "ekk", "ag", "ul", "izz", "ung"]


def ore_name(n):
    """Ore n (1 to 59): n % 16 and n // 16 pick its two syllables, so no two
    ores share a name."""
    return (ORE_A[n % 16] + ORE_B[(n // 16 + n) % 8]).capitalize()


def foe_name(n):
    return (FOE_A[n % 16] + FOE_B[(n * 7 + 3) % 16]).capitalize()


# Story events. A cast list is "kind|place" entries joined by "~" (kinds 0
# and 1 stand for the lead kind the player did not choose); a script is tokens
# joined by "$": "^" and a code (target * 100 + action; target 99 = the whole
# cast, 100 = the lead, n = the n-th cast member) or "speaker~text" (an "@"
# pauses the typing, colour tags are kept whole). See data/master/README.md.
STORY_LINES = [
    # The player is greeted whichever lead they chose: no word that takes a
    # gender.
    ["Welcome to the workshop, @friend.", "Bienvenue à l'atelier, @entre donc !",
     "Willkommen in der Werkstatt, @komm herein.", "¡Hola! @Te damos la bienvenida al taller."],
    ["The fields are quiet today.", "Les champs sont calmes aujourd'hui.", "Die Felder sind heute ruhig.",
     "Los campos están tranquilos hoy."],
    ["We should build a <color=#c04020>storehouse</color> soon.",
     "Il nous faut bientôt une <color=#c04020>réserve</color>.",
     "Wir brauchen bald ein <color=#c04020>Lagerhaus</color>.",
     "Pronto necesitaremos un <color=#c04020>almacén</color>."],
    ["Did you hear that?@ Something moves.", "Tu as entendu ?@ Quelque chose bouge.",
     "Hast du das gehört?@ Da bewegt sich etwas.", "¿Lo oíste?@ Algo se mueve."],
    ["Let us get to work!", "Au travail !", "An die Arbeit!", "¡A trabajar!"],
    ["Every tool here has a story.", "Chaque outil ici a une histoire.", "Jedes Werkzeug hier hat eine Geschichte.",
     "Cada herramienta aquí tiene una historia."],
    ["The battle is over.@ Rest a while.", "La bataille est finie.@ Repose-toi.", "Der Kampf ist vorbei.@ Ruh dich aus.",
     "La batalla terminó.@ Descansa un poco."],
    ["A letter arrived for the workshop.", "Une lettre est arrivée pour l'atelier.",
     "Ein Brief kam für die Werkstatt.", "Llegó una carta para el taller."],
]


def story_cast(i):
    if i == 63:
        return ""
    if i == 0:
        return "0|0~2|1~5|2"
    return "%d|%d~%d|%d" % (i % 2, 0, 2 + (i * 7) % 160, 1)


def story_script(i, lang):
    def say(speaker, line):
        return "%s~%s" % (speaker, STORY_LINES[line % len(STORY_LINES)][lang])
    if i == 0:
        # The opening: the cast walks on, greets, turns and gestures, the
        # curtain falls and rises, and everyone walks off.
        tokens = ["^9900", say(0, 0), say(1, 1), "^9903", say(100, 2), "^0107", "^0213", say(2, 3), "^9906",
                  "^0010", say(99, 4), "^0114", "^15", "^16", say(0, 5), "^9901"]
    elif i == 10:
        tokens = ["^9900", say(0, 6), "^0102", say(1, 4), "^9909", "^15", "^16"]
    elif i == 63:
        tokens = [say(100, 7), "^15", "^16"]
    else:
        gesture = [2, 3, 4, 5, 7, 13, 11, 12][i % 8]
        tokens = ["^9900", say(i % 2, i), "^%02d%02d" % (i % 2, gesture), say(1 - i % 2, i + 3), say(99, i + 4),
                  "^9901"]
    return "$".join(tokens)


# Nouns by language for the item groups and other kinds.
NOUNS = {
    "ore": ["Ore", "Minerai", "Erz", "Mineral"],
    "herb": ["Herb", "Herbe", "Kraut", "Hierba"],
    "tonic": ["Tonic", "Tonique", "Trank", "Tónico"],
    "blade": ["Blade", "Lame", "Klinge", "Hoja"],
    "axe": ["Axe", "Hache", "Axt", "Hacha"],
    "spear": ["Spear", "Lance", "Speer", "Lanza"],
    "staff": ["Staff", "Bâton", "Stab", "Bastón"],
    "guard": ["Guard", "Garde", "Schild", "Escudo"],
    "charm": ["Charm", "Charme", "Zauber", "Amuleto"],
    "ring": ["Ring", "Anneau", "Ring", "Anillo"],
    "tool": ["Tool", "Outil", "Werkzeug", "Herramienta"],
    "gem": ["Gem", "Gemme", "Edelstein", "Gema"],
    "good": ["Goods", "Marchandise", "Ware", "Mercancía"],
    "relic": ["Relic", "Relique", "Relikt", "Reliquia"],
    "none": ["Nothing", "Rien", "Nichts", "Nada"],
}
# Each noun's grammatical gender in French, German and Spanish ("m", "f" or
# "n"), so that a description takes the article and the participle its noun
# asks for.
GENDERS = {
    "ore": "mnm", "herb": "fnf", "tonic": "mmm", "blade": "fff", "axe": "fff", "spear": "fmf", "staff": "mmm",
    "guard": "fmm", "charm": "mmm", "ring": "mmm", "tool": "mnf", "gem": "fmf", "good": "fff", "relic": "fnf",
    "none": "mnf",
}


def english_article(name):
    return "An" if name[0] in "AEIOU" else "A"


def of_place(proper_name, noun, lang):
    """A name made of a proper name and a noun, in each language's own order:
    "Riquilsa Blade", "Lame de Riquilsa" (d' before a vowel), "Riquilsa-Klinge",
    "Hoja de Riquilsa"."""
    if lang == 0:
        return proper_name + " " + noun
    if lang == 1:
        return noun + (" d'" if proper_name[0] in "AEIOU" else " de ") + proper_name
    if lang == 2:
        return proper_name + "-" + noun
    return noun + " de " + proper_name


def made_here(name, genders):
    """The description of a thing made in the workshop, agreeing with its noun."""
    fr, de, es = genders
    return ["%s %s made in the workshop." % (english_article(name[0]), name[0]),
            ("Une %s faite à l'atelier." if fr == "f" else "Un %s fait à l'atelier.") % name[1],
            ("Eine %s aus der Werkstatt." if de == "f" else "Ein %s aus der Werkstatt.") % name[2],
            ("Una %s hecha en el taller." if es == "f" else "Un %s hecho en el taller.") % name[3]]


UNIT_DESC = [
    "{a} {n} met in the wild.",
    "Un monstre rencontré dans la nature : {n}.",
    "Ein Wesen aus der Wildnis: {n}.",
    "Un monstruo visto en la naturaleza: {n}.",
]
ELEMENTS = [["None", "Aucun", "Kein", "Ninguno"], ["Ember", "Braise", "Glut", "Brasa"], ["Tide", "Marée", "Flut", "Marea"],
            ["Gale", "Rafale", "Sturm", "Ráfaga"], ["Stone", "Pierre", "Stein", "Piedra"], ["Dawn", "Aube", "Morgen", "Alba"],
            ["Dusk", "Crépuscule", "Abend", "Ocaso"]]
BOUNDS = [0, 1, 60, 120, 300, 420, 540, 660, 800, 850, 900, 950, 1000, 1060, 1130]


# Every table's rows as written, by table name, for the tables that name
# another's rows in their texts (the tasks name items, foes and techniques).
WRITTEN = {}


def french_spacing(text):
    """French sets a space before : ; ? ! and inside the guillemets; a
    no-break one, so that a wrapped line never starts with the sign."""
    text = re.sub(r" ([:;?!\u00bb])", "\u00a0\\1", text)
    return text.replace("\u00ab ", "\u00ab\u00a0")


def write(name, columns, rows):
    rows = [[french_spacing(cell) if c.endswith("_fr") and isinstance(cell, str) else cell
             for c, cell in zip(columns, r)] if len(r) == len(columns) else r for r in rows]
    WRITTEN[name] = {int(r[0]): r for r in rows}
    with open(os.path.join(OUT, name + ".csv"), "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(columns)
        for r in rows:
            assert len(r) == len(columns), (name, r)
            w.writerow(r)


def lang_cols(stem):
    return [stem + "_" + l for l in LANGS]


def group_of(i):
    for g in range(len(BOUNDS) - 1):
        if BOUNDS[g] <= i < BOUNDS[g + 1]:
            return g
    return 0

# The rows from 1100 name the work slots themselves, row 1100 + 4 x category
# + level: the roster's Work column, the menus' add-on line and the gate's
# menu read them. Levels run from 1 (a column's first slot) to 4, each level
# past the first with its numeral, so a category's rows are 1101 + 4 x
# category to 1104 + 4 x category (the gate's level IV is 1120); row 1100 (no
# slot built) carries the plain name of the first category. Levels III and
# IV are the two ends a level-II slot may take. The level-1 rows of
# categories 0, 1 and 2 (1101, 1105, 1109) are also the kind texts of the
# things those slots make: where a thing comes from. The names are the
# shop's offers of the slots, written below with the shop's tables.
FIRST_WORK_SLOT_ROW, LAST_WORK_SLOT_ROW = 1100, 1120


def work_slot_level(i):
    return (0, 0) if i == FIRST_WORK_SLOT_ROW else ((i - 1101) // 4, (i - 1101) % 4 + 1)


# What the two ends of a making workshop give (the job rolls' tables by
# level): III stocks more of each job, IV rolls higher values and extras.
LEVEL_ENDS = {
    3: ["Its jobs stock more pieces than level IV's.", "Ses travaux rangent plus de pièces qu'au niveau IV.",
        "Seine Aufträge bringen mehr Stücke ins Lager als Stufe IV.",
        "Sus trabajos guardan más piezas que en el nivel IV."],
    4: ["Its pieces roll higher values and more extras than level III's.",
        "Ses pièces tirent de plus hautes valeurs et plus de bonus qu'au niveau III.",
        "Seine Stücke erhalten höhere Werte und mehr Extras als auf Stufe III.",
        "Sus piezas salen con valores más altos y más extras que en el nivel III."],
}


def work_slot_names(i):
    category, level = work_slot_level(i)
    names, descs, _ = SHOP_OFFERS[category]
    suffix = " " + LEVEL_WORDS[level - 1] if level >= 2 else ""
    if category < 4 and level in LEVEL_ENDS:
        descs = LEVEL_ENDS[level]
    return [n + suffix for n in names], list(descs)


# The work-slot category whose menu makes a kind (entry 0 of its row), as the
# menu's inventory tabs and the collection marks read it: the field plot (0)
# grows materials, consumables and gems, the forge (1) weapons, rings and
# goods, the bench (2) guards, charms, special kinds and relics. The rows from
# 1100 name the work slots themselves (1100 + 4 x category + level), so each
# carries the category it names; the storehouse rows past 1120 stay in 4.
# The first blade (FIRST_BLADE) is the bench's one weapon: the workbench is
# the only workshop of the guided start, and its first dispatch needs a
# weapon in the worker's hand.
FIRST_BLADE = 120
FIRST_CONSUMABLE, LAST_CONSUMABLE = 701, 748


def item_category(i):
    if FIRST_WORK_SLOT_ROW <= i <= LAST_WORK_SLOT_ROW:
        return work_slot_level(i)[0]
    if i > LAST_WORK_SLOT_ROW:
        return 4
    if i == FIRST_BLADE:
        return 2
    if FIRST_CONSUMABLE <= i <= LAST_CONSUMABLE:
        return 0
    g = group_of(i)
    if g in (3, 4, 5, 6, 9, 12):
        return 1
    if g in (7, 8, 10, 13):
        return 2
    return 0


# Kind 112 is the money bag: a battle's result pays a sum for the bags its
# run found and shows no icon for them; the guided foe carries it.
MONEY_BAG = 112
MONEY_BAG_TEXTS = (["Money bag", "Sac d'argent", "Geldbeutel", "Bolsa de dinero"],
                   ["A heavy bag of coins; the result of a run pays it out.",
                    "Un lourd sac de pièces ; le résultat d'une course le paie.",
                    "Ein schwerer Beutel Münzen; das Ergebnis eines Laufs zahlt ihn aus.",
                    "Una pesada bolsa de monedas; el resultado de una carrera la paga."])


# The battle consumables 701-748, each a field-plot kind (category 0) that a
# member carries in its item slot: lures bring an area's rare foe to the
# tenth place, the turn items heal or clear an ailment when their moment
# comes, the gathering tools add finds at a gathering point, and the charms
# of plenty add rolls to what a beaten foe drops.
LURE_TEXT = (["Lure", "Leurre", "Köder", "Señuelo"],
             ["Carried into battle, it draws the area's rarest foe out to the tenth place.",
              "Emporté au combat, il attire l'ennemi le plus rare de la zone à la dixième place.",
              "In den Kampf mitgenommen, lockt er den seltensten Gegner des Gebiets auf den zehnten Platz.",
              "Llevado al combate, atrae al enemigo más raro de la zona al décimo puesto."])
TURN_ITEMS = {
    726: (["Green Salve", "Baume vert", "Grüne Salbe", "Ungüento verde"],
          ["Used on its own once HP falls to half: restores 30% of max HP.",
           "S'utilise seul quand les PV tombent à moitié : rend 30 % des PV max.",
           "Wirkt von selbst, sobald die LP auf die Hälfte fallen: stellt 30 % der max. LP her.",
           "Se usa solo cuando los PV caen a la mitad: devuelve el 30 % de los PV máx."], 40),
    727: (["Deep Salve", "Baume profond", "Tiefe Salbe", "Ungüento hondo"],
          ["Used on its own once HP falls to half: restores half of max HP.",
           "S'utilise seul quand les PV tombent à moitié : rend la moitié des PV max.",
           "Wirkt von selbst, sobald die LP auf die Hälfte fallen: stellt die Hälfte der max. LP her.",
           "Se usa solo cuando los PV caen a la mitad: devuelve la mitad de los PV máx."], 90),
    728: (["Dawnwater Flask", "Fiole d'eau d'aube", "Morgentauflasche", "Frasco de agua del alba"],
          ["Used on its own once HP falls to a third: restores all HP.",
           "S'utilise seule quand les PV tombent au tiers : rend tous les PV.",
           "Wirkt von selbst, sobald die LP auf ein Drittel fallen: stellt alle LP her.",
           "Se usa solo cuando los PV caen a un tercio: devuelve todos los PV."], 200),
    729: (["Steady Drops", "Gouttes d'aplomb", "Ruhetropfen", "Gotas de aplomo"],
          ["Used on its own in the member's turn: clears the first ailment.",
           "S'utilisent seules pendant le tour du membre : dissipent le premier mal.",
           "Wirken von selbst im Zug des Mitglieds: heben das erste Leiden auf.",
           "Se usan solas en el turno del miembro: quitan el primer mal."], 60),
    730: (["Waking Bell", "Clochette d'éveil", "Weckglöckchen", "Campanilla del despertar"],
          ["Used on its own against sleep: wakes its holder.",
           "S'utilise seule contre le sommeil : réveille son porteur.",
           "Wirkt von selbst gegen Schlaf: weckt seinen Träger.",
           "Se usa sola contra el sueño: despierta a quien la lleva."], 60),
    731: (["Bitterleaf", "Feuille amère", "Bitterblatt", "Hoja amarga"],
          ["Used on its own in the member's turn: draws out poison.",
           "S'utilise seule pendant le tour du membre : chasse le poison.",
           "Wirkt von selbst im Zug des Mitglieds: zieht das Gift heraus.",
           "Se usa sola en el turno del miembro: saca el veneno."], 60),
    732: (["Clear Mind Incense", "Encens d'esprit clair", "Klargeistweihrauch", "Incienso de mente clara"],
          ["Used on its own against confusion: clears its holder's head.",
           "S'utilise seul contre la confusion : éclaircit l'esprit du porteur.",
           "Wirkt von selbst gegen Verwirrung: klärt den Kopf des Trägers.",
           "Se usa solo contra la confusión: despeja la mente de quien lo lleva."], 60),
    733: (["Smelling Salts", "Sels vifs", "Riechsalz", "Sales de olor"],
          ["Used on its own against a stun: brings its holder round.",
           "S'utilisent seuls contre l'étourdissement : ranime le porteur.",
           "Wirkt von selbst gegen Betäubung: bringt den Träger zu sich.",
           "Se usan solas contra el aturdimiento: reaniman a quien las lleva."], 60),
    734: (["Cold Water Vial", "Fiole d'eau froide", "Kaltwasserfläschchen", "Vial de agua fría"],
          ["Used on its own in the member's turn: shakes off drowsiness.",
           "S'utilise seule pendant le tour du membre : chasse la somnolence.",
           "Wirkt von selbst im Zug des Mitglieds: vertreibt die Schläfrigkeit.",
           "Se usa solo en el turno del miembro: quita la somnolencia."], 60),
    735: (["Cleansing Draught", "Potion de pureté", "Reinigungstrank", "Poción purificadora"],
          ["Used on its own in the member's turn: clears every ailment at once.",
           "S'utilise seule pendant le tour du membre : dissipe tous les maux d'un coup.",
           "Wirkt von selbst im Zug des Mitglieds: hebt alle Leiden auf einmal auf.",
           "Se usa sola en el turno del miembro: quita todos los males a la vez."], 240),
    736: (["Rough Root Tonic", "Tonique de racine rude", "Derber Wurzeltrank", "Tónico de raíz áspera"],
          ["Used on its own once HP falls to half: restores 30% of max HP but weakens the arm for three turns.",
           "S'utilise seul quand les PV tombent à moitié : rend 30 % des PV max mais affaiblit le bras trois tours.",
           "Wirkt von selbst, sobald die LP auf die Hälfte fallen: stellt 30 % der max. LP her, schwächt aber den Arm drei Züge lang.",
           "Se usa solo cuando los PV caen a la mitad: devuelve el 30 % de los PV máx. pero debilita el brazo tres turnos."], 30),
}
# Three tools per kind of gathering point, and three charms of plenty for a
# beaten foe's drops: the first gives four rolls, the second five, the third
# three rolls with better odds of the rarer finds.
# A tier's word agrees with its noun: French and Spanish by gender (m, f),
# German by gender (f, n) before the noun.
TOOL_TIERS = [({"en": "Worn", "fr": {"m": "usé", "f": "usée"}, "de": {"f": "Alte", "n": "Altes"},
                "es": {"m": "gastado", "f": "gastada"}}, 80),
              ({"en": "Sturdy", "fr": {"m": "solide", "f": "solide"}, "de": {"f": "Feste", "n": "Festes"},
                "es": {"m": "sólido", "f": "sólida"}}, 160),
              ({"en": "Keen-eyed", "fr": {"m": "de l'œil vif", "f": "de l'œil vif"},
                "de": {"f": "Scharfäugige", "n": "Scharfäugiges"}, "es": {"m": "de ojo vivo", "f": "de ojo vivo"}}, 320)]
# Each noun with its French, German and Spanish genders.
TOOL_NOUNS = {737: (["Pick", "Pic", "Spitzhacke", "Pico"], "mfm"), 740: (["Sickle", "Faucille", "Sichel", "Hoz"], "fff"),
              743: (["Spade", "Bêche", "Schaufel", "Pala"], "fff"),
              746: (["Charm of Plenty", "Charme d'abondance", "Fülleamulett", "Amuleto de abundancia"], "mnm")}
TIER_EFFECT = [["Four tries at each find.", "Quatre essais à chaque trouvaille.", "Vier Versuche bei jedem Fund.",
                "Cuatro intentos en cada hallazgo."],
               ["Five tries at each find.", "Cinq essais à chaque trouvaille.", "Fünf Versuche bei jedem Fund.",
                "Cinco intentos en cada hallazgo."],
               ["Three tries, with better odds of the rare finds.",
                "Trois essais, avec plus de chances de trouvailles rares.",
                "Drei Versuche, mit besseren Aussichten auf seltene Funde.",
                "Tres intentos, con más suerte en los hallazgos raros."]]
TOOL_USE = {737: ["At a rock seam: ", "Sur un filon : ", "An einer Felsader: ", "En una veta: "],
            740: ["At a thicket: ", "Dans un fourré : ", "An einem Dickicht: ", "En un matorral: "],
            743: ["At soft ground: ", "Sur une terre meuble : ", "An weichem Boden: ", "En tierra blanda: "],
            746: ["From a beaten foe: ", "Sur un ennemi vaincu : ", "Bei einem besiegten Gegner: ",
                  "De un enemigo vencido: "]}


def battle_consumable(i):
    """Names, descriptions and price of battle consumable i (701 to 748)."""
    if i <= 725:
        names = [of_place(proper(i), LURE_TEXT[0][k], k) for k in range(4)]
        return names, list(LURE_TEXT[1]), 120 + (i - 701) * 10
    if i in TURN_ITEMS:
        names, descs, price = TURN_ITEMS[i]
        return list(names), list(descs), price
    first = 737 + (i - 737) // 3 * 3
    word, price = TOOL_TIERS[i - first]
    noun, (fr, de, es) = TOOL_NOUNS[first]
    names = [word["en"] + " " + noun[0], noun[1] + " " + word["fr"][fr], word["de"][de] + " " + noun[2],
             noun[3] + " " + word["es"][es]]
    if first == 746:
        price += 70
    return names, [TOOL_USE[first][k] + TIER_EFFECT[i - first][k] for k in range(4)], price


# The weapon techniques 0 to 36, by what each does in a strike: 0-2 strike
# more than once, 3-4 drain, 5-7 end the battle at once, 8-13 turn the
# weapon into an element (Ember, Gale, Stone, Tide, Dusk, Dawn), 14 strips
# the element, 15 pours the attack into it, 16-17 add the power, 18-20 and
# 24-27 carry an ailment, 21-23 spend the striker's own HP, 28 is sure, 29
# bites harder into a wounded foe, 30 pierces armour, 31-33 are flurries,
# 34-35 critical strikes and 36 steals.
TECHNIQUE_NAMES = [
    ["Twin Cut", "Double entaille", "Doppelschnitt", "Corte doble"],
    ["Triple Cut", "Triple entaille", "Dreifachschnitt", "Corte triple"],
    ["Whirlwind Cut", "Entaille tourbillon", "Wirbelschnitt", "Corte torbellino"],
    ["Leech Bite", "Morsure sangsue", "Egelbiss", "Mordisco sanguijuela"],
    ["Life Siphon", "Siphon de vie", "Lebenssog", "Sifón vital"],
    ["Parting Blow", "Coup d'adieu", "Abschiedshieb", "Golpe de despedida"],
    ["Final Verdict", "Verdict final", "Letztes Urteil", "Veredicto final"],
    ["Curtain Fall", "Tombée du rideau", "Vorhangfall", "Caída del telón"],
    ["Ember Edge", "Fil de braise", "Glutschneide", "Filo de brasa"],
    ["Gale Edge", "Fil de rafale", "Sturmschneide", "Filo de ráfaga"],
    ["Stone Edge", "Fil de pierre", "Steinschneide", "Filo de piedra"],
    ["Tide Edge", "Fil de marée", "Flutschneide", "Filo de marea"],
    ["Dusk Edge", "Fil du crépuscule", "Abendschneide", "Filo del ocaso"],
    ["Dawn Edge", "Fil de l'aube", "Morgenschneide", "Filo del alba"],
    ["Bare Steel", "Acier nu", "Blanker Stahl", "Acero desnudo"],
    ["Kindred Blow", "Coup de l'essence", "Wesensschlag", "Golpe de esencia"],
    ["Braced Blow", "Coup appuyé", "Gestemmter Hieb", "Golpe apoyado"],
    ["Full Might", "Pleine puissance", "Volle Wucht", "Fuerza plena"],
    ["Beguiling Cut", "Entaille charmeuse", "Betörender Schnitt", "Corte seductor"],
    ["Rending Cut", "Entaille déchirante", "Reißender Schnitt", "Corte desgarrador"],
    ["Dread Cut", "Entaille d'effroi", "Schreckensschnitt", "Corte del pavor"],
    ["Blood Offering", "Offrande de sang", "Blutopfer", "Ofrenda de sangre"],
    ["Heart Offering", "Offrande du cœur", "Herzopfer", "Ofrenda del corazón"],
    ["Last Breath", "Dernier souffle", "Letzter Atem", "Último aliento"],
    ["Lullaby Blow", "Coup berceuse", "Wiegenhieb", "Golpe de nana"],
    ["Muddling Blow", "Coup troublant", "Wirrhieb", "Golpe confuso"],
    ["Numbing Blow", "Coup engourdissant", "Lähmhieb", "Golpe entumecedor"],
    ["Stunning Blow", "Coup assommant", "Betäubungshieb", "Golpe aturdidor"],
    ["True Aim", "Visée juste", "Sicherer Treffer", "Puntería certera"],
    ["Mercy's End", "Fin de la pitié", "Gnadenende", "Fin de la piedad"],
    ["Armour Breaker", "Brise-armure", "Rüstungsbrecher", "Rompearmaduras"],
    ["Flurry", "Rafale de coups", "Hiebhagel", "Ráfaga de golpes"],
    ["Greater Flurry", "Grande rafale de coups", "Großer Hiebhagel", "Gran ráfaga de golpes"],
    ["Endless Flurry", "Rafale sans fin", "Endloser Hiebhagel", "Ráfaga sin fin"],
    ["Vital Strike", "Frappe vitale", "Vitalstoß", "Golpe vital"],
    ["Deadeye Strike", "Frappe d'œil sûr", "Meisterstoß", "Golpe infalible"],
    ["Pilfering Strike", "Frappe chapardeuse", "Diebesstoß", "Golpe ladrón"],
]
# The price of a work slot's row by its level (1-4): level II is bought in
# the workshop's menu at level 1, and at level II the menu offers the two
# last steps side by side, III and the dearer IV.
WORK_SLOT_LEVEL_PRICES = [0, 100000, 150000, 300000, 450000]
# The base job time of a kind of the first tier and what each tier adds (seconds).
JOB_FIRST_TIER, JOB_PER_TIER = 10, 2


def byproduct_or_growth(i):
    """Entry 11 of an item row. For a stock kind it is the byproduct a job
    may yield besides (an ore, 1..59). For a worn piece it is the piece's
    growth bonus b: a dispatch run grows the boosted stat by run points x b x b,
    so b stays 1 to 3 (a run point is worth at most 9), rising over each
    group's rows so the later, dearer pieces train faster."""
    g = group_of(i)
    if BOUNDS[3] <= i < BOUNDS[12]:
        return 1 + 3 * (i - BOUNDS[g]) // (BOUNDS[g + 1] - BOUNDS[g])
    return 1 + i % 59


# The refinery's gems, rows 1001-1018: the variant a refining job sets into
# a piece is row 995 + 6 x b + v (b the piece's growth factor 1-3, v the
# colour 0-5, refine level v + 1, the element of that number). Each gem is
# made of the two stock kinds the first tasks teach the gathering bench
# (7 and 15), more of them for the finer gems, so a new workshop can refine
# with what it grows.
FIRST_GEM, LAST_GEM = 1001, 1018
# The finer gems by tier, in each language's place for an adjective.
GEM_TIERS = [["", "", "", ""], ["Fine ", " fine", "Feines ", " fina"], ["Pure ", " pure", "Reines ", " pura"]]


def refining_gem(i):
    v, tier = (i - FIRST_GEM) % 6, (i - FIRST_GEM) // 6
    e = [ELEMENTS[v + 1][k] for k in range(4)]
    t = GEM_TIERS[tier]
    names = [t[0] + e[0] + " Gem", "Gemme " + ("d'" if e[1][0] in "AEIOU" else "de ") + e[1].lower() + t[1],
             t[2] + e[2] + "juwel", "Gema de " + e[3].lower() + t[3]]
    descs = ["The refinery sets it into a piece: the piece takes the %s colour." % e[0],
             "La raffinerie la sertit dans une pièce : la pièce prend la couleur %s." %
             (("d'" if e[1][0] in "AEIOU" else "de ") + e[1].lower()),
             "Die Veredelung setzt es in ein Stück: das Stück nimmt die Farbe %s an." % e[2],
             "La refinería la engasta en una pieza: la pieza toma el color de %s." % e[3].lower()]
    count = str(2 + tier)
    return names, descs, ["7", count, "15", count, "", ""]


# Ores and herbs are not made: the gathering bench brings them in, and the
# foes of the fields drop them (short enough for the detail's one line).
GATHERED_FROM = ["From the gathering bench; foes drop it too.", "De l'établi de cueillette ou des ennemis.",
                 "Von der Sammelbank oder von Gegnern.", "Del banco de recolección o de enemigos."]
GATHERED = {1: GATHERED_FROM, 2: GATHERED_FROM}
GATHERED_VALUE = 1
# What a made piece sells for against its kind's value: the first blade,
# 50 G by its kind, sells for 1,000 G, a task's least pay, so a sale is
# worth making beside the tasks (1,000 to 30,000 G) and the bags.
PIECE_PRICE_STEP = 20


def items():
    nouns_by_group = ["none", "ore", "herb", "blade", "axe", "spear", "staff", "guard", "charm", "ring", "tool", "gem",
                      "good", "relic"]
    rows = []
    for i in range(1130):
        g = group_of(i)
        noun = NOUNS[nouns_by_group[g]]
        own = ore_name(i) if g == 1 else proper(i)
        names = [noun[k] if i == 0 else of_place(own, noun[k], k) for k in range(4)]
        descs = made_here(names, GENDERS[nouns_by_group[g]])
        if g in GATHERED:
            descs = list(GATHERED[g])
        if i == 0:
            descs = ["Nothing at all.", "Rien du tout.", "Gar nichts.", "Nada de nada."]
        if FIRST_WORK_SLOT_ROW <= i <= LAST_WORK_SLOT_ROW:
            names, descs = work_slot_names(i)
        if i == MONEY_BAG:
            names, descs = MONEY_BAG_TEXTS
        tier = (i - BOUNDS[g]) // 10 + 1
        base = 5 + tier * 4 + g * 2
        refined = base + base // 2
        stat = (i % 5) + 1
        # Guards, charms and rings keep a body whole: where a weapon would
        # train Strength they train HP.
        if BOUNDS[7] <= i < BOUNDS[10] and stat == 1:
            stat = 0
        weapon_kind = 1 + (i % 2) if 120 <= i < 660 else (1 if i >= 660 else 2)
        technique = (i % 37) if 120 <= i < 660 else (200 + i % 150)
        price = base * 3 + tier * 5
        if BOUNDS[3] <= i < BOUNDS[11] and not FIRST_CONSUMABLE <= i <= LAST_CONSUMABLE:
            # A worn piece or a tool is sold from the storehouse, so it is
            # priced in the money of the tasks and bags it stands beside.
            price *= PIECE_PRICE_STEP
        if g in GATHERED:
            # A gathering job's fee is five times its kind's value, and a
            # piece asks for at most seven of them: at value 1 a piece's
            # ores cost at most 7 x 5 = 35 G against its price of 50 G or
            # more, so a workshop that gathers what it makes earns by it.
            base = GATHERED_VALUE
        if FIRST_CONSUMABLE <= i <= LAST_CONSUMABLE:
            names, descs, price = battle_consumable(i)
        if FIRST_WORK_SLOT_ROW <= i <= LAST_WORK_SLOT_ROW:
            # A workshop's next level is bought from its menu after the
            # guided start, so it is priced against the first dispatch's bags.
            price = WORK_SLOT_LEVEL_PRICES[work_slot_level(i)[1]]
        # A job's length is its kind's base time; a job at a first-level
        # bench grows its worker's stat by that time / 5 in points, and while
        # a stat is low each point is a level. The first tier's jobs take ten
        # seconds, so a new worker reads +2 a job, and each tier adds two
        # seconds.
        job = JOB_FIRST_TIER + (tier - 1) * JOB_PER_TIER
        mats = ["", "", "", "", "", ""]
        if i >= 60:
            mats = [str(1 + (i * 3) % 59), str(1 + tier % 4), str(1 + (i * 7) % 59), str(1 + tier % 3), "", ""]
        if FIRST_GEM <= i <= LAST_GEM:
            names, descs, mats = refining_gem(i)
        # The genders of the kind's noun in French, German and Spanish: the
        # words before a made piece's name agree with them.
        genders = GENDERS[nouns_by_group[g]]
        rows.append([i, item_category(i)] + names + descs + [base, refined, byproduct_or_growth(i), stat, technique,
                                                             price, job, weapon_kind] + mats + [genders])
    write("items", ["id", "category"] + lang_cols("name") + lang_cols("description") +
          ["base", "refined_base", "byproduct", "boost", "technique", "price", "job_base", "hold_class",
           "material1", "count1", "material2", "count2", "material3", "count3", "genders"], rows)


TRAIT_WORDS = [["Swift", "Vif", "Flink", "Veloz"], ["Stout", "Robuste", "Stark", "Robusto"], ["Keen", "Aigu", "Scharf", "Agudo"],
               ["Calm", "Calme", "Ruhig", "Sereno"], ["Bold", "Hardi", "Kühn", "Audaz"], ["Wise", "Sage", "Weise", "Sabio"]]
KIND_WORDS = [["Strike", "Frappe", "Schlag", "Golpe"], ["Art", "Art", "Kunst", "Arte"], ["Gift", "Don", "Gabe", "Don"],
              ["Knack", "Talent", "Kniff", "Maña"]]
KIND_GENDERS = ["fmm", "mfm", "mfm", "mmf"]


def technique_description(points):
    """What a technique is to its member: battles fought with it bring it
    points, and at its row's points it is mastered."""
    return ["Each battle fought with this technique adds to its mastery; mastered at %d points." % points,
            "Chaque combat mené avec cette technique fait progresser sa maîtrise, acquise à %d points." % points,
            "Jeder Kampf mit dieser Technik bringt sie der Meisterschaft näher; gemeistert bei %d Punkten." % points,
            "Cada combate librado con esta técnica suma a su maestría; se domina a los %d puntos." % points]


# A technique past the named weapon ones is called by a quality, its kind
# and the school it comes from: "Bold Art of Kormir", "Art hardi de
# Kormir", "Kühne Kunst von Kormir", "Arte audaz de Kormir". The quality
# agrees with its kind's gender (French and Spanish after the noun, German
# before it with no article); the school's two syllables are their own
# within each kind, so no two techniques of a kind share a name.
TRAIT_AGREE = [
    ({"m": "vif", "f": "vive"}, {"m": "Flinker", "f": "Flinke"}, {"m": "veloz", "f": "veloz"}),
    ({"m": "robuste", "f": "robuste"}, {"m": "Starker", "f": "Starke"}, {"m": "robusto", "f": "robusta"}),
    ({"m": "aigu", "f": "aiguë"}, {"m": "Scharfer", "f": "Scharfe"}, {"m": "agudo", "f": "aguda"}),
    ({"m": "calme", "f": "calme"}, {"m": "Ruhiger", "f": "Ruhige"}, {"m": "sereno", "f": "serena"}),
    ({"m": "hardi", "f": "hardie"}, {"m": "Kühner", "f": "Kühne"}, {"m": "audaz", "f": "audaz"}),
    ({"m": "sage", "f": "sage"}, {"m": "Weiser", "f": "Weise"}, {"m": "sabio", "f": "sabia"}),
]
SCHOOL_A = ["al", "bel", "cas", "dar", "el", "fir", "gor", "hel", "is", "jun", "kor", "lis", "mer", "nor", "or",
            "pel"]
SCHOOL_B = ["dan", "ven", "mir", "tor", "ris", "lan", "wyn", "dos", "mar", "ith", "mont", "ford", "wick", "holm",
            "gard", "vale"]
KIND_FIRST = [0, 37, 200, 400]


def technique_name(i, kind):
    j = i - KIND_FIRST[kind]
    school = (SCHOOL_A[j % 16] + SCHOOL_B[(j // 16 + j) % 16]).capitalize()
    q = i % len(TRAIT_WORDS)
    fr, de, es = KIND_GENDERS[kind]
    words = KIND_WORDS[kind]
    return [TRAIT_WORDS[q][0] + " " + words[0] + " of " + school,
            words[1] + " " + TRAIT_AGREE[q][0][fr] + (" d'" if school[0] in "AEIOU" else " de ") + school,
            TRAIT_AGREE[q][1][de] + " " + words[2] + " von " + school,
            words[3] + " " + TRAIT_AGREE[q][2][es] + " de " + school]


def traits():
    rows = []
    for i in range(528):
        kind = 0 if i < 37 else 1 if i < 200 else 2 if i < 400 else 3
        names = technique_name(i, kind)
        if i < len(TECHNIQUE_NAMES):
            names = list(TECHNIQUE_NAMES[i])
        points = 50 + (i % 20) * 25
        rows.append([i] + names + technique_description(points) + [points])
    write("traits", ["id"] + lang_cols("name") + lang_cols("description") + ["points"], rows)


def simple_texts(name, count, words, extra_cols=(), extra=lambda i: []):
    rows = []
    for i in range(count):
        rows.append([i] + [words[k].format(i=i, p=proper(i + count)) for k in range(4)] + list(extra(i)))
    write(name, ["id"] + lang_cols("text") + list(extra_cols), rows)


# Texts the game's screens read by row, by role: English, French, German, Spanish.
ROLE_TEXTS = {
    18: ["Close", "Fermer", "Schließen", "Cerrar"],
    35: ["morning", "matin", "Morgen", "mañana"],
    36: ["day", "jour", "Tag", "día"],
    37: ["evening", "soir", "Abend", "tarde"],
    38: ["night", "nuit", "Nacht", "noche"],
    # The make button; also the title of the refusals when a fee cannot be paid.
    45: ["Make", "Fabriquer", "Herstellen", "Fabricar"],
    56: ["Techniques", "Techniques", "Techniken", "Técnicas"],
    # The amount's sign: a finished job's log line ("Velsin made 2 × Riquilsa
    # Blade") and a trader's offer ("A trader asks for 7 × "Riquilsa Blade"").
    88: [" × ", " × ", " × ", " × "],
    178: ["A new member joins the workshop", "Un nouveau membre rejoint l'atelier",
          "Ein neues Mitglied kommt in die Werkstatt", "Un nuevo miembro se une al taller"],
    179: ["Task done", "Tâche accomplie", "Aufgabe erledigt", "Tarea cumplida"],
    180: ["a new member", "un nouveau membre", "ein neues Mitglied", "un nuevo miembro"],
    181: ["Tasks", "Tâches", "Aufgaben", "Tareas"],
    182: ["New area:", "Nouvelle zone :", "Neues Gebiet:", "Nueva zona:"],
    183: ["Reward:", "Récompense :", "Belohnung:", "Recompensa:"],
    184: ["a new area", "une nouvelle zone", "ein neues Gebiet", "una nueva zona"],
    # Before the name of each kind the task teaches a workshop: a piece to
    # make or an ore or herb to gather, so no word that names a piece.
    185: ["unlocks: ", "débloque : ", "neu: ", "desbloquea: "],
    # After the name of the member who grows (joined with a space in English).
    186: ["grows stronger", " se renforce", " wird stärker", " se fortalece"],
    269: [" joins the collection", " rejoint la collection", " kommt in die Sammlung", " se une a la colección"],
    284: ["a new chapter", "un nouveau chapitre", "ein neues Kapitel", "un nuevo capítulo"],
    285: ["A new chapter begins", "Un nouveau chapitre commence", "Ein neues Kapitel beginnt",
          "Empieza un nuevo capítulo"],
    298: ["Wanted", "Recherche", "Gesucht", "Se busca"],
    299: ["A trader asks for ", "Un marchand demande ", "Ein Händler sucht ", "Un mercader busca "],
    300: ["with power at least ", "d'une puissance d'au moins ", "mit einer Kraft von mindestens ",
          "con un poder de al menos "],
    301: ["with strength at least ", "d'une force d'au moins ", "mit einer Stärke von mindestens ",
          "con una fuerza de al menos "],
    # Before the element an offer asks for, right after the piece's name:
    # "Riquilsa Blade" of the element Ember.
    302: [" of the element ", " de l'élément ", " mit dem Element ", " del elemento "],
    303: ["with skill at least ", "d'une adresse d'au moins ", "mit einem Geschick von mindestens ",
          "con una destreza de al menos "],
    304: ["with spirit at least ", "d'un esprit d'au moins ", "mit einem Geist von mindestens ",
          "con un espíritu de al menos "],
    305: ["Next offer in ", "Suivante dans ", "Nächstes in ", "Siguiente en "],
    306: ["1 × ", "1 × ", "1 × ", "1 × "],
    307: ["New one in ", "Nouvelle dans ", "Neues in ", "Otra en "],
    308: ["This offer has been claimed.", "Cette offre a été réclamée.", "Dieses Angebot ist erhalten.",
          "Esta oferta ya se reclamó."],
    347: ["What it is", "Ce que c'est", "Was es ist", "Qué es"],
    350: ["late night", "nuit noire", "tiefe Nacht", "madrugada"],
    354: ["Where to find it", "Où le trouver", "Wo man es findet", "Dónde encontrarlo"],
    355: ["already obtained", "déjà obtenu", "schon erhalten", "ya obtenido"],
    356: ["not obtained yet", "pas encore obtenu", "noch nicht erhalten", "aún no obtenido"],
    357: [" ", " ", " ", " "],
    358: [" ", " ", " ", " "],
    74: ["Tap to close", "Touchez pour fermer", "Tippen zum Schließen", "Toca para cerrar"],
    90: ["The workshop opens its doors.", "L'atelier ouvre ses portes.", "Die Werkstatt öffnet ihre Tore.",
         "El taller abre sus puertas."],
    173: ["Skip", "Passer", "Überspringen", "Saltar"],
    190: ["Language", "Langue", "Sprache", "Idioma"],
    191: ["Resolution", "Résolution", "Auflösung", "Resolución"],
    192: ["Music", "Musique", "Musik", "Música"],
    193: ["Effects", "Effets", "Effekte", "Efectos"],
    194: ["Field chatter", "Bavardages", "Geplauder", "Charla"],
    195: ["Title screen", "Écran titre", "Zum Titel", "Volver"],
    196: ["Drag figures", "Déplacer les figures", "Figuren ziehen", "Arrastrar figuras"],
    # The row beside it is the switch that saves after every finished task.
    197: ["Save after each task", "Sauvegarde par tâche", "Nach Auftrag speichern",
          "Guardar tras cada tarea"],
    20: ["Reset", "Réinitialiser", "Zurücksetzen", "Restablecer"],
    198: ["Apply", "Appliquer", "Übernehmen", "Aplicar"],
    199: ["Full screen", "Plein écran", "Vollbild", "Pantalla completa"],
    200: ["Start", "Commencer", "Starten", "Empezar"],
    201: ["Settings", "Réglages", "Einstellungen", "Ajustes"],
    202: ["Quit", "Quitter", "Beenden", "Salir"],
    # A save slot's: "la ranura" in Spanish.
    203: ["Empty", "Vide", "Leer", "Vacía"],
    204: ["Play", "Jouer", "Spielen", "Jugar"],
    205: ["Delete", "Effacer", "Löschen", "Borrar"],
    206: ["Delete this save for good?", "Supprimer cette sauvegarde ?", "Diesen Spielstand löschen?",
          "¿Borrar esta partida?"],
    207: ["Delete", "Supprimer", "Löschen", "Borrar"],
    208: ["Keep", "Garder", "Behalten", "Conservar"],
    209: ["Your name", "Votre nom", "Dein Name", "Tu nombre"],
    210: ["Choose who you are", "Choisissez qui vous êtes", "Wähle, wer du bist", "Elige quién eres"],
    211: ["Who keeps you company?", "Qui vous accompagne ?", "Wer begleitet dich?", "¿Quién te acompaña?"],
    212: ["Confirm", "Valider", "Bestätigen", "Confirmar"],
    213: ["Begin", "Commencer", "Beginnen", "Comenzar"],
    270: ["A workshop of your own", "Un atelier à vous", "Eine eigene Werkstatt", "Un taller propio"],
    271: ["The town counts on your workshop now; here is its thanks for the forge.",
          "La ville compte désormais sur votre atelier ; voici ses remerciements pour la forge.",
          "Die Stadt zählt jetzt auf deine Werkstatt; hier ist ihr Dank für die Schmiede.",
          "El pueblo ya cuenta con tu taller; aquí tienes su agradecimiento por la forja."],
    328: ["Send", "Envoyer", "Senden", "Enviar"],
    329: ["Cancel", "Annuler", "Abbrechen", "Cancelar"],
    330: ["Saving...", "Sauvegarde...", "Speichern...", "Guardando..."],
    331: ["Saved.", "Partie sauvegardée.", "Gespeichert.", "Guardado."],
    332: ["Credits", "Crédits", "Mitwirkende", "Créditos"],
    333: ["Orvex Workshop: a small game of crafting, gathering and friends, made and drawn for the Orvex engine by "
          "its own makers.",
          "Orvex Workshop\u00a0: un petit jeu d'artisanat, de récolte et d'amitié, conçu et dessiné pour le moteur "
          "Orvex par ses propres auteurs.",
          "Orvex Workshop: ein kleines Spiel über Handwerk, Sammeln und Freundschaft, für die Orvex-Engine von ihren "
          "eigenen Machern gemacht und gezeichnet.",
          "Orvex Workshop: un pequeño juego de artesanía, recolección y amistad, hecho y dibujado para el motor Orvex "
          "por sus propios creadores."],
    344: ["(unreadable save)", "(sauvegarde illisible)", "(unlesbarer Spielstand)", "(partida ilegible)"],
    345: ["Thank you for playing", "Merci d'avoir joué", "Danke fürs Spielen", "Gracias por jugar"],
    353: ["Back to the title", "Retour au titre", "Zum Titel", "Volver al título"],
    361: ["My workshop", "Mon atelier", "Meine Werkstatt", "Mi taller"],
    362: ["Look how my workshop is coming along!", "Regardez mon atelier !", "Schau dir meine Werkstatt an!",
          "¡Mira cómo va mi taller!"],
    363: ["Leaderboards", "Classements", "Bestenlisten", "Clasificaciones"],
    364: ["(shown on the phone only)", "(sur le téléphone seulement)", "(nur auf dem Telefon)",
          "(solo en el teléfono)"],
    365: ["Store page", "Page du magasin", "Shopseite", "Página de la tienda"],
    366: ["Send this save to the cloud?", "Envoyer cette sauvegarde ?", "Diesen Spielstand hochladen?",
          "¿Subir esta partida?"],
    367: ["Take the cloud copy?", "Prendre la copie en ligne ?", "Die Online-Kopie nehmen?", "¿Tomar la copia en línea?"],
    # Over the two copies' lines: this device's, then the cloud's (☁).
    368: ["This device's copy, then the cloud's (☁):\n", "La copie de l'appareil, puis celle du nuage (☁) :\n",
          "Die Kopie des Geräts, dann die der Cloud (☁):\n", "La copia del dispositivo y luego la de la nube (☁):\n"],
    369: ["Saved", "Sauvé", "Gespeichert", "Guardado"],
    # the battle lanes: the status of a lane whose member was knocked out
    29: ["Knocked out", "K.-O.", "K. o.", "Fuera de combate"],
}


def add_role_texts(table):
    """Adds a screen's texts to the one text table. A text id has one role, so
    an id that another screen already gave a different text is an error: the
    two screens would show each other's words."""
    for k, v in table.items():
        if k in ROLE_TEXTS and ROLE_TEXTS[k] != v:
            raise SystemExit("text %d is given twice: %r and %r" % (k, ROLE_TEXTS[k][0], v[0]))
        ROLE_TEXTS[k] = v

# The shop, the lists, the roster and the member screens: the texts they read
# by row (ids no other screen has given a text), the shop's offers and the
# permanent upgrades. English, French, German, Spanish.
LIST_TEXTS = {
    44: ["Common kind", "Espèce commune", "Gewöhnliche Art", "Especie común"],
    47: ["Notice", "Avis", "Hinweis", "Aviso"],
    # An empty place of the member window, equipment or technique, in one word.
    48: ["(empty)", "(vide)", "(leer)", "(vacío)"],
    49: ["(none)", "(aucune)", "(keine)", "(ninguna)"],
    50: ["That technique is already in a place.", "Cette technique occupe déjà une place.",
         "Diese Technik hat schon einen Platz.", "Esa técnica ya ocupa un lugar."],
    55: ["Equipped", "Équipé", "Ausgerüstet", "Equipado"],
    63: ["Catalogue", "Catalogue", "Katalog", "Catálogo"],
    91: ["(still hidden)", "(encore caché)", "(noch geheim)", "(aún oculto)"],
    92: ["Free", "Libre", "Frei", "Libre"],
    93: ["Blade arts", "Arts de lame", "Klingenkunst", "Artes de hoja"],
    94: ["Guard arts", "Arts de garde", "Schutzkunst", "Artes de guardia"],
    95: ["Spark arts", "Arts d'étincelle", "Funkenkunst", "Artes de chispa"],
    96: ["Element arts", "Arts des éléments", "Elementkunst", "Artes de elemento"],
    # A member row's caption over where the member works, and what stands
    # under it for a member with no workshop (a workshop's name otherwise):
    # free, the word the guide's pages use for a member to put to work.
    188: ["Workplace", "Poste", "Arbeitsplatz", "Puesto"],
    189: ["Free, resting", "Libre, au repos", "Frei, ruht", "Libre, descansa"],
    282: ["Renaming", "Renommer", "Umbenennen", "Renombrar"],
    283: ["Once the shop's Upgrades sell you the Name cards, tap the name, type a new one and press the pen.",
          "Une fois les Cartes de nom achetées dans les Améliorations de la boutique, touchez le nom, "
          "tapez-en un autre et appuyez sur la plume.",
          "Sobald du im Laden unter Ausbauten die Namenskarten gekauft hast, tippe auf den Namen, "
          "gib einen neuen ein und drück die Feder.",
          "Cuando compres las Tarjetas de nombre en las Mejoras de la tienda, toca el nombre, escribe otro "
          "y pulsa la pluma."],
    # The element page reads an element's name, then one of these. French,
    # German and Spanish would name the element after the noun ("attaque de
    # braise"), which a text that follows the name cannot do: they name the
    # element, then what it stands for after a colon ("Braise : attaque").
    320: [" attack", " : attaque", ": Angriff", ": ataque"],
    321: [" resistance", " : résistance", ": Widerstand", ": resistencia"],
    322: ["Weapon", "Arme", "Waffe", "Arma"],
    351: ["Unlocked", "Débloqué", "Freigeschaltet", "Desbloqueado"],
    352: ["Locked", "Verrouillé", "Gesperrt", "Bloqueado"],
    359: ["Mastery", "Maîtrise", "Meisterschaft", "Maestría"],
}
add_role_texts(LIST_TEXTS)

# The shop's offers: rows 0-4 open a work slot of categories 0-4 (a price per
# column already open), 5 builds a storehouse, 6 raises one a level (times its
# level), 7 stands for a sold-out offer. The guided start buys offer 2 first.
# The guided start pays for the workbench, the storehouse and the gate out of
# the first tasks' rewards, and those first prices are what every later
# column asks again: a second workbench (opened + 1) x its price, every
# further storehouse its price. They are as dear as the guided road can pay
# while it never holds the 10,000 G that unlock the first award for money
# (whose pop-up would cover the guide's page): the first news pays 9,500 G,
# the workbench (4,000 G) and the storehouse (5,000 G) leave 500; the second
# news (500 G) and the blade order (8,500 G) bring 9,500 again and the gate
# takes 9,000. So a second workbench asks 8,000 G, a second gate 18,000 G
# and a storehouse 5,000 G, a task's money beside the workshops the bags buy
# (30,000 to 50,000 G). Past the guide bags
# come only as the rare drop of the first field's BAG_FOE (about one bag in
# six runs of its day, evening or night), so the guided dispatch's bags are
# the workshop's first money: at their least (GUIDED_LEAST, 180,000 G) less the
# great task (GREAT_TASK_PRICE) they still buy the gathering bench, the forge
# and the refinery (120,000 G together), so every player can make something
# in each workshop right after the guide; what the bags bring beyond their
# least (on the average 18 x 55,000 - 180,000, about 810,000 G) goes to the
# workshops' levels and the permanent upgrades.
FIRST_WORKBENCH, FIRST_GATE, FIRST_STOREHOUSE = 4000, 9000, 5000
SHOP_OFFERS = [
    (["Gathering bench", "Établi de cueillette", "Sammelbank", "Banco de recolección"],
     ["A bench for herbs and ore.", "Un établi pour herbes et minerai.", "Eine Bank für Kräuter und Erz.",
      "Un banco para hierbas y mineral."], 30000),
    (["Forge", "Forge", "Schmiede", "Forja"],
     ["Blades and guards are made here.", "On y forge lames et gardes.", "Hier entstehen Klingen und Schilde.",
      "Aquí se forjan hojas y guardias."], 40000),
    (["Workbench", "Établi", "Werkbank", "Banco de trabajo"],
     ["The first bench of every workshop.", "Le premier établi de tout atelier.", "Die erste Bank jeder Werkstatt.",
      "El primer banco de todo taller."], FIRST_WORKBENCH),
    (["Refinery", "Raffinerie", "Veredelung", "Refinería"],
     ["Owned pieces come out finer.", "Les pièces en sortent plus fines.", "Stücke kommen feiner heraus.",
      "Las piezas salen más finas."], 50000),
    (["Gate to the areas", "Porte des zones", "Tor zu den Gebieten", "Puerta a las zonas"],
     ["Members set out to fight in the areas.", "D'ici, les membres partent au combat.",
      "Mitglieder ziehen in die Gebiete.", "Los miembros salen a luchar en las zonas."], FIRST_GATE),
    (["Storehouse", "Entrepôt", "Lagerhaus", "Almacén"],
     ["Room for ten more pieces.", "De la place pour dix pièces de plus.", "Platz für zehn Stücke mehr.",
      "Sitio para diez piezas más."], FIRST_STOREHOUSE),
    (["Bigger storehouse", "Entrepôt agrandi", "Größeres Lagerhaus", "Almacén mayor"],
     ["Ten more places; each level costs more.", "Dix places de plus ; chaque niveau coûte plus.",
      "Zehn Plätze mehr; jede Stufe kostet mehr.", "Diez sitios más; cada nivel cuesta más."], 100000),
    (["Sold out", "Épuisé", "Ausverkauft", "Agotado"],
     ["Nothing more to buy here.", "Plus rien à acheter ici.", "Hier gibt es nichts mehr.", "Nada más que comprar."],
     0),
]
# The five permanent upgrades by their number (levels 0-3, each level its own
# row, prices rising) and the two single offers (20 renaming, 21 restarting).
# Haggling and Fair prices are priced by what they save or bring. A job's
# fee is its worker's mean level, a few G to a few hundred G as members
# train, and Haggling I takes a tenth off it: it asks the least of the bag
# scale, one bag's least (10,000 G), paid back by about a thousand jobs of
# trained workers. A first hour's sales bring about 150,000 G and Fair
# prices I a tenth more, so it asks 30,000 G, about two hours of selling.
UPGRADE_KINDS = [
    (["Haggling", "Marchandage", "Feilschen", "Regateo"], ["Fees drop", "Les frais baissent", "Gebühren sinken",
                                                           "Bajan las tarifas"], 10000),
    (["Quick hands", "Mains agiles", "Flinke Hände", "Manos ágiles"], ["Jobs take less time", "Les travaux vont plus vite",
                                                                      "Arbeiten gehen schneller",
                                                                      "Los trabajos tardan menos"], 125000),
    (["Good teachers", "Bons maîtres", "Gute Lehrer", "Buenos maestros"], ["Workers make finer pieces",
                                                                           "Les ouvriers font mieux",
                                                                           "Arbeiter machen feinere Stücke",
                                                                           "Los obreros hacen mejores piezas"], 150000),
    (["Fair prices", "Prix justes", "Faire Preise", "Precios justos"], ["Pieces sell for more", "Les pièces se vendent mieux",
                                                                        "Stücke bringen mehr ein",
                                                                        "Las piezas se venden mejor"], 30000),
    (["Long queues", "Longues files", "Lange Reihen", "Colas largas"], ["Two more jobs wait in line",
                                                                        "Deux travaux de plus en attente",
                                                                        "Zwei Arbeiten mehr in der Reihe",
                                                                        "Dos trabajos más en cola"], 200000),
]
UPGRADE_STEPS = [1, 2, 4, 8]
UPGRADE_SINGLES = [
    (["Name cards", "Cartes de nom", "Namenskarten", "Tarjetas de nombre"],
     ["Members may be renamed.", "Les membres peuvent être renommés.", "Mitglieder lassen sich umbenennen.",
      "Los miembros pueden cambiar de nombre."], 200000),
    (["Standing orders", "Commandes permanentes", "Daueraufträge", "Pedidos fijos"],
     ["Idle benches restart their repeated job.", "Les établis libres relancent leur travail répété.",
      "Freie Bänke beginnen ihre wiederholte Arbeit neu.", "Los bancos libres reanudan su trabajo repetido."],
     1500000),
]
LEVEL_WORDS = ["I", "II", "III", "IV"]


def shop_tables():
    rows = [[i] + names + descs + [price] for i, (names, descs, price) in enumerate(SHOP_OFFERS)]
    write("offers", ["id"] + lang_cols("name") + lang_cols("description") + ["price"], rows)
    rows = []
    for k, (names, descs, base) in enumerate(UPGRADE_KINDS):
        for j in range(4):
            rows.append([4 * k + j] + ["%s %s" % (n, LEVEL_WORDS[j]) for n in names] +
                        # The name carries the level ("Haggling II"): the
                        # description says what it does, once.
                        ["%s." % d for d in descs] +
                        [base * UPGRADE_STEPS[j], j])
    for i, (names, descs, price) in enumerate(UPGRADE_SINGLES):
        rows.append([20 + i] + names + descs + [price, 0])
    write("upgrades", ["id"] + lang_cols("name") + lang_cols("description") + ["price", "level"], rows)


# ---- the battle runs' texts, by role. A battle message joins texts, names
# and numbers with nothing between them, so a text carries its own spaces.
BATTLE_TEXTS = {
    67: [" meets ", " rencontre ", " trifft auf ", " encuentra "],
    68: [" strikes with empty hands.", " frappe à mains nues.", " schlägt mit leeren Händen zu.",
         " golpea con las manos vacías."],
    69: [" gets the first move on ", " prend l'initiative sur ", " ist schneller als ", " se adelanta a "],
    70: [" defeats ", " bat ", " besiegt ", " derrota a "],
    71: [" leaves something behind.", " laisse quelque chose.", " lässt etwas zurück.", " deja algo atrás."],
    72: ["Off into the area!", "En route pour la zone !", "Auf ins Gebiet!", "¡Rumbo a la zona!"],
    73: ["Loot", "Butin", "Beute", "Botín"],
    80: ["a gathering point.", "un point de récolte.", "eine Sammelstelle.", "un punto de recolección."],
    81: ["a hazard: ", "un danger : ", "eine Gefahr: ", "un peligro: "],
    83: [" takes ", " perd ", " erleidet ", " recibe "],
    97: ["Money bags", "Sacs d'argent", "Geldbeutel", "Bolsas de dinero"],
    98: ["The bags held ", "Les sacs contenaient ", "In den Beuteln waren ", "Las bolsas tenían "],
    99: [" springs!", " se déclenche !", " schnappt zu!", " salta!"],
    100: [" gets through unharmed.", " passe sans dommage.", " kommt unversehrt durch.", " pasa sin daño."],
    101: [" steps around it.", " l'évite.", " weicht aus.", " lo esquiva."],
    103: [" fades away.", " disparaît.", " verschwindet.", " desaparece."],
    104: [" is caught!", " est pris !", " sitzt fest!", " queda atrapado!"],
    105: [" senses the danger in time.", " sent le danger à temps.", " spürt die Gefahr rechtzeitig.",
          " percibe el peligro a tiempo."],
    106: [" knows this trick.", " connaît ce piège.", " kennt diesen Trick.", " conoce esta trampa."],
    107: [" shrugs off ", " résiste à ", " widersteht ", " resiste "],
    108: [" cannot move.", " ne peut pas bouger.", " kann sich nicht bewegen.", " no puede moverse."],
    109: [" is asleep.", " dort.", " schläft.", " está dormido."],
    110: [" is confused.", " est confus.", " ist verwirrt.", " está confundido."],
    111: [" is frozen.", " est gelé.", " ist eingefroren.", " está congelado."],
    112: [" is stunned.", " est étourdi.", " ist betäubt.", " está aturdido."],
    113: [" is charmed.", " est charmé.", " ist betört.", " está hechizado."],
    114: [" is scared stiff.", " est paralysé de peur.", " ist starr vor Angst.", " está paralizado de miedo."],
    116: ["Area cleared!", "Zone terminée !", "Gebiet geschafft!", "¡Zona superada!"],
    117: ["Defeated...", "Vaincu...", "Besiegt...", "Derrotado..."],
    118: ["Result ready", "Résultat prêt", "Ergebnis bereit", "Resultado listo"],
    119: ["On the way", "En route", "Unterwegs", "En camino"],
    120: [" learns from the defeat.", " apprend de la défaite.", " lernt aus der Niederlage.",
          " aprende de la derrota."],
    121: [" trains: ", " s'entraîne : ", " trainiert: ", " entrena: "],
    122: ["A lure draws out ", "Un appât attire ", "Ein Köder lockt ", "Un cebo atrae a "],
    123: [" counts down: ", " compte : ", " zahlt: ", " cuenta: "],
    124: [" turns left.", " tours restants.", " Runden übrig.", " turnos restantes."],
    125: [" keeps its footing.", " garde l'équilibre.", " bleibt standhaft.", " se mantiene firme."],
    126: [" shows ", " montre ", " zeigt ", " muestra "],
    127: [" heals ", " soigne ", " heilt ", " cura "],
    128: ["No damage!", "Aucun dégât !", "Kein Schaden!", "¡Sin daño!"],
    129: [" hurts itself!", " se blesse !", " verletzt sich selbst!", " se hiere a sí mismo!"],
    138: [" is struck ", " est frappe ", " wird getroffen: ", " recibe "],
    139: [" times!", " fois !", " Mal!", " golpes!"],
    140: [" reflects ", " renvoie ", " wirft zurück: ", " refleja "],
    # The loot line (a name, then its items) and the visitors' payment in the
    # log (then the sum) share this text.
    141: [" +", " +", " +", " +"],
    142: [" ends.", " cesse.", " endet.", " termina."],
    143: [" wakes up!", " se réveille !", " wacht auf!", " se despierta!"],
    144: ["The spell has no kind to take.", "Le sort n'a aucun élément.", "Der Zauber findet kein Element.",
          "El hechizo no tiene elemento."],
    145: [" takes on the kind ", " prend l'élément ", " nimmt das Element an: ", " toma el elemento "],
    146: ["Nothing happens.", "Rien ne se passe.", "Nichts geschieht.", "No pasa nada."],
    147: [" drops the kind ", " perd l'élément ", " verliert das Element ", " pierde el elemento "],
    148: [" loses some guard.", " perd de sa garde.", " verliert Deckung.", " pierde defensa."],
    149: [" loses some speed.", " perd de la vitesse.", " wird langsamer.", " pierde velocidad."],
    150: [" strikes harder!", " frappe plus fort !", " schlägt härter zu!", " golpea más fuerte!"],
    151: [" stands again!", " se relève !", " steht wieder auf!", " se levanta de nuevo!"],
    152: [" blocks!", " pare !", " blockt!", " bloquea!"],
    153: [" dodges!", " esquive !", " weicht aus!", " esquiva!"],
    154: ["The skill fails.", "La compétence échoue.", "Die Fähigkeit misslingt.", "La habilidad falla."],
    155: [" gathers strength.", " rassemble ses forces.", " sammelt Kraft.", " reúne fuerzas."],
    156: [" shakes off the poison.", " chasse le poison.", " schüttelt das Gift ab.", " se libra del veneno."],
    157: ["The last foe stands firm.", "Le dernier ennemi tient bon.", "Der letzte Gegner hält stand.",
          "El último enemigo resiste."],
    159: ["There is nothing left to take.", "Il n'y a plus rien à prendre.", "Es gibt nichts mehr zu holen.",
          "No queda nada que tomar."],
    160: [" holds back.", " se retient.", " hält sich zurück.", " se contiene."],
    175: [" turns back home.", " rentre à l'atelier.", " kehrt heim.", " vuelve a casa."],
    187: ["No loot", "Pas de butin", "Keine Beute", "Sin botín"],
    272: [" was defeated.", " a été vaincu.", " wurde besiegt.", " fue derrotado."],
    273: [" cleared the area.", " a terminé la zone.", " hat das Gebiet geschafft.", " superó la zona."],
    # Every area is a plural of fields: the article goes with it. The area
    # stands at {0}: German closes the line with its verb's prefix.
    275: [" sets out for {0}", " part pour les {0}", " bricht in die {0} auf", " parte hacia los {0}"],
    276: [" beat ", " a battu ", " besiegte ", " venció a "],
    314: ["HP", "PV", "LP", "PV"],
}
add_role_texts(BATTLE_TEXTS)

# Texts of the story stage, the battle view, the visitors and the hints.
GREETINGS = [
    ["Lovely work!", "Quel beau travail !", "Schöne Arbeit!", "¡Buen trabajo!"],
    ["Just what I needed.", "Exactement ce qu'il me fallait.", "Genau das brauchte ich.", "Justo lo que necesitaba."],
    ["Here you go.", "Voilà pour vous.", "Bitte sehr.", "Aquí tiene."],
    ["Worth every coin.", "Ça vaut chaque pièce.", "Jede Münze wert.", "Vale cada moneda."],
    ["I'll be back!", "Je reviendrai !", "Ich komme wieder!", "¡Volveré!"],
    ["Thank you kindly.", "Merci bien.", "Vielen Dank.", "Muchas gracias."],
]
STAGE_TEXTS = {
    76: [" has mastered ", " maîtrise ", " beherrscht nun ", " domina "],
    77: ["Technique mastered", "Technique maîtrisée", "Technik gemeistert", "Técnica dominada"],
    174: ["The dispatch waits until the fee can be paid.", "L'expédition attend de pouvoir payer.",
          "Der Einsatz wartet, bis die Gebühr bezahlt ist.", "La expedición espera a poder pagar."],
    # The guide's heading, in the palette's ice on the guide window's dark band.
    216: ["<color=#a8deec>Guide</color>", "<color=#a8deec>Guide</color>", "<color=#a8deec>Führung</color>",
          "<color=#a8deec>Guía</color>"],
    274: [" is back from the dispatch.", " revient de l'expédition.", " ist vom Einsatz zurück.",
          " vuelve de la expedición."],
    281: ["Tip:", "Astuce :", "Tipp:", "Consejo:"],
    334: ["The storehouse keeps what we make.", "La réserve garde ce que nous faisons.",
          "Das Lager bewahrt, was wir machen.", "El almacén guarda lo que hacemos."],
    335: ["A rested worker works faster.", "Un ouvrier reposé va plus vite.", "Ausgeruht geht es schneller.",
          "Un trabajador descansado va más rápido."],
    336: ["Try a refined piece next.", "Essaie une pièce raffinée.", "Probier als Nächstes ein veredeltes Stück.",
          "Prueba una pieza refinada."],
    337: ["Visitors love fine work.", "Les visiteurs aiment le bel ouvrage.", "Besucher lieben feine Arbeit.",
          "A los visitantes les encanta el buen trabajo."],
    338: ["Whoa, everything is so fast!", "Ouah, tout va si vite !", "Hui, alles geht so schnell!",
          "¡Vaya, todo va tan rápido!"],
    339: ["Slow down a little!", "Doucement !", "Nicht so schnell!", "¡Más despacio!"],
}
for g in range(232, 265):
    STAGE_TEXTS[g] = GREETINGS[(g - 232) % len(GREETINGS)]
add_role_texts(STAGE_TEXTS)

# The workshop menus' texts: the repeat button's two labels, the two refusals
# of a refining job, the six member stats (314 + stat; stat 0 is the hit
# points, so 314 is also the unit of the battle's heal line), the two groups' value
# names with their refined values, and the class of an id in no technique band.
MENU_TEXTS = {
    309: ["Repeat", "Répéter", "Wiederholen", "Repetir"],
    310: ["Stop repeating", "Arrêter", "Nicht mehr", "Dejar de repetir"],
    311: ["The list of owned pieces is full: the job stays in the queue.",
          "La liste des pièces est pleine : la tâche reste en file.",
          "Die Liste der Stücke ist voll: der Auftrag bleibt in der Reihe.",
          "La lista de piezas está llena: la tarea sigue en la cola."],
    312: ["Every place of the slot grid is in use: nothing was paid.",
          "Toutes les places de la grille sont prises : rien n'a été payé.",
          "Alle Plätze des Rasters sind belegt: nichts wurde bezahlt.",
          "Todos los puestos de la cuadrícula están ocupados: no se pagó nada."],
    314: ["HP", "PV", "LP", "PV"],
    315: ["Strength", "Force", "Stärke", "Fuerza"],
    316: ["Skill", "Adresse", "Geschick", "Destreza"],
    317: ["Spirit", "Esprit", "Geist", "Espíritu"],
    318: ["Guard", "Garde", "Schutz", "Guardia"],
    319: ["Fortune", "Fortune", "Glück", "Fortuna"],
    323: ["Guard value", "Valeur de garde", "Schutzwert", "Valor de guardia"],
    324: ["Strike value", "Valeur de frappe", "Schlagwert", "Valor de golpe"],
    342: ["Refined strike", "Frappe raffinée", "Veredelter Schlag", "Golpe refinado"],
    343: ["Refined guard", "Garde raffinée", "Veredelter Schutz", "Guardia refinada"],
    346: ["Trait", "Trait", "Eigenschaft", "Rasgo"],
}
add_role_texts(MENU_TEXTS)

# The low rows are the item and member screens' words: the sell buttons (1),
# the hold classes (2 + class: a kind's class is 1 or 2), the six elements
# (5-10: a refine level's name is text refine level + 4, an element page row
# or a catalogue class k reads text k + 4), the training-rate lines (11: one
# per stat, HP to Fortune, joined by "|", each in its language's own order
# with the number after it, "Strength training rate +2": the piece's growth
# factor b, a dispatch run growing that stat by run points x b x b; French
# elides "de" before a vowel), the four
# technique bands (12-15, one of each list tab 93-96) and the class of an id
# before the first band (0, as 346), the price and maker lines (16 is
# followed by the price with nothing between), the add-on button and its top
# level (19, 26), the fee line (21), the status buttons (22), the idle queue
# (23), the worker hint (stat, 24, a line break, 25, stat), the empty
# technique list's message (27) and the mastered mark (28).
LOW_TEXTS = {
    0: ["Trait", "Trait", "Eigenschaft", "Rasgo"],
    1: ["Sell", "Vendre", "Verkaufen", "Vender"],
    2: ["Not held", "Non tenu", "Nicht angelegt", "Sin equipar"],
    3: ["One-handed", "À une main", "Einhändig", "A una mano"],
    4: ["Two-handed", "À deux mains", "Zweihändig", "A dos manos"],
    11: ["|".join(lines) for lines in (
        ["HP training rate", "Strength training rate", "Skill training rate", "Spirit training rate",
         "Guard training rate", "Fortune training rate"],
        ["Taux d'entraînement des PV", "Taux d'entraînement de Force", "Taux d'entraînement d'Adresse",
         "Taux d'entraînement d'Esprit", "Taux d'entraînement de Garde", "Taux d'entraînement de Fortune"],
        ["Trainingsrate LP", "Trainingsrate Stärke", "Trainingsrate Geschick", "Trainingsrate Geist",
         "Trainingsrate Schutz", "Trainingsrate Glück"],
        ["Tasa de entrenamiento de PV", "Tasa de entrenamiento de Fuerza", "Tasa de entrenamiento de Destreza",
         "Tasa de entrenamiento de Espíritu", "Tasa de entrenamiento de Guardia", "Tasa de entrenamiento de Fortuna"],
    )],
    12: ["Blade art", "Art de lame", "Klingenkunst", "Arte de hoja"],
    13: ["Guard art", "Art de garde", "Schutzkunst", "Arte de guardia"],
    14: ["Spark art", "Art d'étincelle", "Funkenkunst", "Arte de chispa"],
    15: ["Element art", "Art des éléments", "Elementkunst", "Arte de elemento"],
    16: ["Price: ", "Prix : ", "Preis: ", "Precio: "],
    17: ["Made by", "Fait par", "Gemacht von", "Hecho por"],
    19: ["Upgrade", "Améliorer", "Ausbauen", "Mejorar"],
    21: ["Fee", "Frais", "Gebühr", "Tarifa"],
    22: ["Status", "État", "Status", "Estado"],
    23: ["Idle", "Au repos", "Untätig", "Inactivo"],
    # After the stat's name, which Spanish gives no article.
    24: [" drives this workshop.", " fait tourner cet atelier.", " treibt diese Werkstatt an.",
         ": la clave de este taller."],
    25: ["Jobs go faster and better with more ", "Le travail profite des points en ",
         "Arbeiten gelingen besser mit mehr ", "Los trabajos salen mejor con más "],
    # The upgrade button's top-level label, then what the upgrade window
    # says when it has nothing to offer or a purchase falls short, then what
    # the refinery says when it opens with no piece to refine; then what the
    # make button says with materials short, and what the members list's
    # Work button says of a worker out on a run or kept in place by the
    # guide, then what the make button says with the queue full; then the
    # gate's set-out button at a time of day past the first, before that
    # time's word: the area panel keeps the time of the last run, and the
    # button says so; then the word before a refined piece's refiner; then
    # the look page's caption; then what the Work button says of a worker
    # whose run is over and whose result waits; then what the technique
    # window's detail says when its tab has nothing to choose; then a look
    # option's words under its icon, in use or free; then, after a worker's
    # name, the warning of a stage whose foes fell that worker with one blow;
    # then what the gate's area panel says before a run met anything there;
    # then, after a storehouse's name and number, the lead to its level step;
    # then the picker's first place's word over the pieces held; part 20
    # is what a workshop that knows no piece yet says, 21 and 22 are kept; then, after a worker's name, the warning of a worker
    # who sets out with empty hands.
    26: ["|".join(lines) for lines in (
        ["Top level", "This workshop has no upgrade to offer at its level.",
         "Not enough materials for this upgrade: the red lines show what is missing.",
         "Not enough money for this upgrade: its grey price is more than you have.",
         "No piece to refine yet: the pieces you make at the forge or the workbench show in this list; tap one, "
         "then choose its gem with the arrows.",
         "Not enough materials for this piece: the red lines show what is missing.",
         "This worker is out on a run: the gate is theirs until it ends.",
         "The guide keeps this worker where they stand until the first run: tap Work for a free member.",
         "The queue is full: a job must end before another one is made.",
         "Set out: ", "Refined by",
         "Each look changes the menu bar's buttons. Tap one to use it: looks cost nothing, and new ones open as "
         "the workshop grows. The green one is in use.",
         "This worker's run is over: tap the gate (or the lane's banner in the battle view) to take its result.",
         "Nothing to choose here yet. A technique comes with a held piece that teaches it: fight with the piece to "
         "master the technique and keep it.", "In use", "Free",
         " would fall to a single blow of the foes met here. Tap Set out again to go all the same.",
         "Foes and finds show here once a run has met them.", ": level ", "Pieces",
         "This workshop knows no piece yet. Tasks on the task list teach a workshop its first pieces: hand one in, "
         "and the pieces it teaches show here.", "", "",
         " holds no weapon and strikes no blow in a fight. Make a blade at the workbench, then tap Status in "
         "this window and the first place to equip it, or tap Set out again to go all the same."],
        ["Niveau maximal", "Cet atelier n'a aucune amélioration à proposer à son niveau.",
         "Il manque des matériaux pour cette amélioration : les lignes rouges montrent ce qui manque.",
         "Pas assez d'argent pour cette amélioration : son prix en gris dépasse ce que vous avez.",
         "Aucune pièce à raffiner : les pièces faites à la forge ou à l'établi s'affichent dans cette liste ; "
         "touchez-en une, puis choisissez sa gemme avec les flèches.",
         "Il manque des matériaux pour cette pièce : les lignes en rouge montrent ce qui manque.",
         "Cet ouvrier est parti en course : il garde la porte jusqu'à la fin.",
         "Le guide garde cet ouvrier à sa place jusqu'à la première course : touchez Travail pour un membre libre.",
         "La file est pleine : un travail doit finir avant d'en lancer un autre.",
         "En route : ", "Raffiné par",
         "Chaque apparence change les boutons de la barre de menu. Touchez-en une pour l'utiliser : elles ne "
         "coûtent rien, et d'autres s'ouvrent à mesure que l'atelier grandit. Celle en vert est utilisée.",
         "La course de cet ouvrier est finie : touchez la porte (ou la bannière du couloir dans la vue du combat) "
         "pour prendre son résultat.",
         "Rien à choisir ici pour l'instant. Une technique vient d'une pièce tenue qui l'enseigne : combattez avec "
         "la pièce pour maîtriser la technique et la garder.", "Utilisée", "Gratuite",
         " tomberait au premier coup des ennemis d'ici. Touchez encore « En route » pour partir quand même.",
         "Les ennemis et les trouvailles s'affichent ici dès qu'une course les a rencontrés.", " : niveau ", "Pièces",
         "Cet atelier ne connaît encore aucune pièce. Les tâches de la liste des tâches apprennent à un atelier "
         "ses premières pièces : rendez-en une, et les pièces qu'elle enseigne s'affichent ici.", "", "",
         " n'a aucune arme et ne porte aucun coup en combat. Faites une lame à l'établi, puis touchez État dans "
         "cette fenêtre et la première place pour l'équiper, ou touchez encore « En route » pour partir quand même."],
        ["Höchste Stufe", "Diese Werkstatt hat auf ihrer Stufe keinen Ausbau zu bieten.",
         "Für diesen Ausbau fehlt Material: Die roten Zeilen zeigen, was fehlt.",
         "Nicht genug Geld für diesen Ausbau: Der graue Preis ist höher als dein Geld.",
         "Noch kein Stück zum Veredeln: Stücke aus der Schmiede oder der Werkbank stehen in dieser Liste; tippe "
         "eins an und wähle sein Juwel mit den Pfeilen.",
         "Für dieses Stück fehlt Material: Die roten Zeilen zeigen, was fehlt.",
         "Dieser Arbeiter ist unterwegs: Das Tor bleibt seins, bis der Lauf endet.",
         "Die Führung lässt diesen Arbeiter bis zum ersten Lauf an seinem Platz: Tippe bei einem freien Mitglied "
         "auf Arbeit.",
         "Die Warteschlange ist voll: Erst muss eine Arbeit fertig sein.",
         "Aufbrechen: ", "Veredelt von",
         "Jedes Aussehen ändert die Tasten der Menüleiste. Tippe eins an, um es zu nutzen: Aussehen kosten nichts, "
         "und neue kommen hinzu, wenn die Werkstatt wächst. Das grüne ist in Gebrauch.",
         "Der Lauf dieses Arbeiters ist vorbei: Tippe aufs Tor (oder in der Kampfansicht auf das Banner der Bahn), "
         "um sein Ergebnis zu nehmen.",
         "Hier gibt es noch nichts zu wählen. Eine Technik kommt mit einem gehaltenen Stück, das sie lehrt: Kämpfe "
         "mit dem Stück, um die Technik zu meistern und zu behalten.", "In Gebrauch", "Gratis",
         " fiele schon beim ersten Schlag der Gegner hier. Tippe noch einmal auf „Aufbrechen“, um trotzdem "
         "loszuziehen.", "Gegner und Funde erscheinen hier, sobald ein Lauf auf sie gestoßen ist.", ": Stufe ", "Stücke",
         "Diese Werkstatt kennt noch kein Stück. Aufträge bringen einer Werkstatt ihre ersten Stücke bei: Gib in "
         "den Aufträgen einen ab, dann erscheinen hier die Stücke, die er lehrt.", "", "",
         " trägt keine Waffe und landet im Kampf keinen Schlag. Fertige an der Werkbank eine Klinge und rüste "
         "sie dann aus: Tippe in diesem Fenster auf Status und dann auf den ersten Platz. Oder tippe noch einmal "
         "auf „Aufbrechen“, um trotzdem loszuziehen."],
        ["Nivel máximo", "Este taller no tiene ninguna mejora que ofrecer en su nivel.",
         "Faltan materiales para esta mejora: las líneas rojas muestran lo que falta.",
         "No tienes dinero suficiente para esta mejora: el precio en gris supera lo que tienes.",
         "Aún no hay piezas que refinar: las piezas que haces en la forja o en el banco de trabajo salen en esta "
         "lista; toca una y elige su gema con las flechas.",
         "Faltan materiales para esta pieza: las líneas rojas muestran lo que falta.",
         "Este trabajador ha salido en una carrera: la puerta es suya hasta que termine.",
         "La guía deja a este trabajador en su sitio hasta la primera carrera: toca Trabajo en un miembro libre.",
         "La cola está llena: un trabajo debe terminar antes de empezar otro.",
         "Partir: ", "Refinado por",
         "Cada aspecto cambia los botones de la barra de menú. Toca uno para usarlo: los aspectos no cuestan nada "
         "y se abren otros a medida que crece el taller. El verde es el que está en uso.",
         "La carrera de este trabajador ha terminado: toca la puerta (o el cartel del carril en la vista de "
         "batalla) para recoger su resultado.",
         "Aquí aún no hay nada que elegir. Una técnica llega con una pieza equipada que la enseña: lucha con la "
         "pieza para dominar la técnica y conservarla.", "En uso", "Gratis",
         " caería al primer golpe de los enemigos de aquí. Toca otra vez «Partir» para ir de todos modos.",
         "Los enemigos y los hallazgos salen aquí cuando una carrera los ha encontrado.", ": nivel ", "Piezas",
         "Este taller aún no conoce ninguna pieza. Las tareas de la lista de tareas enseñan a un taller sus "
         "primeras piezas: entrega una y las piezas que enseña saldrán aquí.", "", "",
         " no lleva ningún arma y no da ningún golpe en combate. Haz una hoja en el banco de trabajo y luego "
         "toca Estado en esta ventana y el primer hueco para equiparla, o toca otra vez «Partir» para ir de "
         "todos modos."],
    )],
    27: ["No technique has been learned yet.", "Aucune technique n'est encore apprise.",
         "Noch keine Technik gelernt.", "Aún no se ha aprendido ninguna técnica."],
    28: ["Mastered", "Maîtrisée", "Gemeistert", "Dominada"],
}
def set_top_level_part(part, lines):
    """Puts one line per language at a part of text 26, past its list."""
    for language, line in enumerate(lines):
        parts = LOW_TEXTS[26][language].split("|")
        parts += [""] * (part - len(parts))
        parts[part:part + 1] = [line]
        LOW_TEXTS[26][language] = "|".join(parts)


# Text 26's part 28, after the gate's worker's name: another member's Status
# tapped on the guide's equip step says which member the step means. The
# parts between the list above and it are other screens' words.
GATE_WORKER_MEANT = [
    " stands at the gate: the new piece is for this worker. Tap the marked Status in their row.",
    " garde la porte : la nouvelle pièce est pour cet ouvrier. Touchez le bouton État marqué sur sa ligne.",
    " steht am Tor: Das neue Stück ist für diesen Arbeiter. Tippe in seiner Zeile auf den markierten Status.",
    " está en la puerta: la pieza nueva es para ese trabajador. Toca el Estado marcado de su fila.",
]
set_top_level_part(28, GATE_WORKER_MEANT)
# Text 26's part 29: the gate's time-of-day arrows with no other time open
# that way.
NO_OTHER_TIME = [
    "Nothing is open that way yet: tasks open the other times of day.",
    "Rien n'est encore ouvert de ce côté : des tâches ouvrent les autres moments de la journée.",
    "In diese Richtung ist noch nichts offen: Aufträge öffnen die anderen Tageszeiten.",
    "Aún no hay nada abierto hacia ese lado: las tareas abren los otros momentos del día.",
]
set_top_level_part(29, NO_OTHER_TIME)
# Text 26's part 22: the guide's on arrow on the last page opened, which
# waits for what it asks to be done.
GUIDE_PAGE_WAITS = [
    "This page waits for its step: do what it says, and the next page opens by itself.",
    "Cette page attend son étape : faites ce qu'elle dit, et la page suivante s'ouvrira d'elle-même.",
    "Diese Seite wartet auf deinen Schritt: Tu, was sie sagt, dann öffnet sich die nächste Seite von selbst.",
    "Esta página espera tu paso: haz lo que dice y la siguiente página se abrirá sola.",
]
set_top_level_part(22, GUIDE_PAGE_WAITS)
# Text 26's part 26: the times of day (texts 35-38 and 350) as headings, the
# area panel's and the catalogue's tabs, ","-joined: a heading starts with a
# capital in every language, where the same words inside a sentence do not.
set_top_level_part(26, [
    "Morning,Day,Evening,Night,Late night",
    "Matin,Jour,Soir,Nuit,Nuit noire",
    "Morgen,Tag,Abend,Nacht,Tiefe Nacht",
    "Mañana,Día,Tarde,Noche,Madrugada",
])
# Text 26's part 30: after a worker's name, the warning of a worker who sets
# out with empty hands while a weapon waits in the storehouse (part 23 is the
# same warning with no weapon in stock).
set_top_level_part(30, [
    " holds no weapon and strikes no blow in a fight. A weapon waits in the storehouse: tap Status in this "
    "window, then the first place, to equip it, or tap Set out again to go all the same.",
    " n'a aucune arme et ne porte aucun coup en combat. Une arme attend dans l'entrepôt : touchez État dans "
    "cette fenêtre, puis la première place, pour l'équiper, ou touchez encore « En route » pour partir quand "
    "même.",
    " trägt keine Waffe und landet im Kampf keinen Schlag. Im Lagerhaus liegt eine Waffe bereit: Tippe in diesem "
    "Fenster auf Status und dann auf den ersten Platz, um sie auszurüsten. Oder tippe noch einmal auf "
    "„Aufbrechen“, um trotzdem loszuziehen.",
    " no lleva ningún arma y no da ningún golpe en combate. Hay un arma esperando en el almacén: toca Estado "
    "en esta ventana y luego el primer hueco para equiparla, o toca otra vez «Partir» para ir de todos modos.",
])
# Text 26's part 21: the title of the settings' help panel.
set_top_level_part(21, ["Help", "Aide", "Hilfe", "Ayuda"])
# Text 26's part 24: the guide's close asks first, since a closed guide stays
# closed for the rest of the game.
set_top_level_part(24, [
    "Close the guide? It will not come back in this game.",
    "Fermer le guide ? Il ne reviendra plus dans cette partie.",
    "Die Führung schließen? Sie kommt in diesem Spiel nicht wieder.",
    "¿Cerrar la guía? No volverá en esta partida.",
])
# Text 26's part 40: a tap on a menu-bar button the guide has not lit yet
# says why nothing opens.
set_top_level_part(40, [
    "Follow the guide first: the band says what to tap now. This button lights up when the guide comes to it.",
    "Suivez d'abord le guide : le bandeau dit quoi toucher maintenant. Ce bouton s'allumera quand le guide y "
    "arrivera.",
    "Folge zuerst der Führung: Das Band sagt, was du jetzt tippen sollst. Dieser Knopf leuchtet auf, wenn er "
    "dran ist.",
    "Sigue primero la guía: la banda dice qué tocar ahora. Este botón se encenderá cuando la guía llegue a él.",
])
# Text 26's parts 41 and 42: a battle's meeting line with a foe, which names
# the foe by its kind's own name, so it reads "Ada meets a wild Sod Mite!":
# the words before the foe's name (after text 67, " meets "), which need no
# gender of the foe's in any language, and what the line opens with (the
# Spanish opening mark; the line's end, "!", is the game's).
set_top_level_part(41, ["a wild ", "un monstre sauvage : ", "ein wildes Wesen: ", "un monstruo salvaje: "])
set_top_level_part(42, ["", "", "", "¡"])
# Text 26's parts 43 and 44: the pause menu's questions before the game is
# left (Quit, Back to the title) say what happens first.
set_top_level_part(43, [
    "Your progress is saved first, then the game closes.",
    "Votre progression est d'abord sauvegardée, puis le jeu se ferme.",
    "Dein Fortschritt wird zuerst gespeichert, dann wird das Spiel beendet.",
    "Primero se guarda tu progreso y luego se cierra el juego.",
])
set_top_level_part(44, [
    "Your progress is saved first, then the title screen opens.",
    "Votre progression est d'abord sauvegardée, puis l'écran titre s'affiche.",
    "Dein Fortschritt wird zuerst gespeichert, dann erscheint der Titelbildschirm.",
    "Primero se guarda tu progreso y luego se abre la pantalla de título.",
])
# Text 26's part 61: the guide's closing word, on the band past its last
# page, before the on arrow closes it.
set_top_level_part(61, ["The guide is done: the workshop is yours.", "Le guide est fini : l'atelier est à vous.",
                        "Die Führung ist vorbei: die Werkstatt gehört dir.", "La guía terminó: el taller es tuyo."])
# Text 26's part 60: a sale tapped before the guided start is over says
# why nothing is sold.
set_top_level_part(60, [
    "Selling opens once the guide is done: until then the tasks need what the workshop makes.",
    "La vente ouvre une fois le guide terminé\u00a0: d'ici là, les tâches ont besoin de ce que l'atelier fabrique.",
    "Verkaufen geht, sobald die Führung vorbei ist: Bis dahin brauchen die Aufgaben, was die Werkstatt herstellt.",
    "La venta se abre cuando termine la guía: hasta entonces, las tareas necesitan lo que hace el taller.",
])
# Text 26's part 45: the make button of the gathering bench, whose jobs
# gather what they yield rather than make it.
set_top_level_part(45, ["Gather", "Récolter", "Sammeln", "Recolectar"])
# Text 26's parts 46 and 47: where the share button put the picture on a
# machine whose share sheet is a folder ("{}" is the file), and what it says
# when the picture could not be written.
set_top_level_part(46, [
    "The picture of your workshop is saved as {}",
    "L'image de votre atelier est enregistrée sous {}",
    "Das Bild deiner Werkstatt ist gespeichert als {}",
    "La imagen de tu taller se ha guardado como {}",
])
set_top_level_part(47, [
    "The picture could not be saved: the folder for shared pictures cannot be written.",
    "L'image n'a pas pu être enregistrée : le dossier des images partagées n'est pas accessible en écriture.",
    "Das Bild konnte nicht gespeichert werden: Der Ordner für geteilte Bilder ist nicht beschreibbar.",
    "No se pudo guardar la imagen: no se puede escribir en la carpeta de imágenes compartidas.",
])
# Text 26's part 70: a tap on a shop offer the guided start leaves unlit
# says why nothing is bought.
set_top_level_part(70, [
    "This offer opens later: buy the one the guide names now.",
    "Cette offre s'ouvrira plus tard\u00a0: achetez maintenant celle que le guide nomme.",
    "Dieses Angebot öffnet später: Kaufe jetzt das, was die Führung nennt.",
    "Esta oferta se abre más tarde: compra ahora la que nombra la guía.",
])
# Text 26's parts 71 to 73: a tap on the slot panel's unlit Upload, Download
# and Delete says why nothing happens.
set_top_level_part(71, [
    "This slot holds no game yet: there is nothing to upload.",
    "Cet emplacement ne contient aucune partie\u00a0: rien à envoyer.",
    "Dieser Platz enthält noch kein Spiel: Es gibt nichts hochzuladen.",
    "Esta ranura aún no tiene partida: no hay nada que subir.",
])
set_top_level_part(72, [
    "The cloud holds no copy of this slot: there is nothing to download.",
    "Le nuage ne garde aucune copie de cet emplacement\u00a0: rien à télécharger.",
    "Die Cloud hat keine Kopie dieses Platzes: Es gibt nichts herunterzuladen.",
    "La nube no guarda ninguna copia de esta ranura: no hay nada que descargar.",
])
set_top_level_part(73, [
    "This slot holds no game yet: there is nothing to delete.",
    "Cet emplacement ne contient aucune partie\u00a0: rien à effacer.",
    "Dieser Platz enthält noch kein Spiel: Es gibt nichts zu löschen.",
    "Esta ranura aún no tiene partida: no hay nada que borrar.",
])
# Text 26's parts 74 and 75: a tap on a task's unlit action says what it
# still lacks: its count so far and what is left, or, for a task that counts
# nothing, where its wait is told.
set_top_level_part(74, [
    "Not ready yet: {0} of {1} so far, {2} to go.",
    "Pas encore prête\u00a0: {0} sur {1} pour l'instant, encore {2}.",
    "Noch nicht bereit: {0} von {1} bisher, es fehlen noch {2}.",
    "Aún no está lista: {0} de {1} por ahora, faltan {2}.",
])
set_top_level_part(75, [
    "Not ready yet: the task's description says what it waits for.",
    "Pas encore prête\u00a0: la description de la tâche dit ce qu'elle attend.",
    "Noch nicht bereit: Die Beschreibung des Auftrags sagt, worauf er wartet.",
    "Aún no está lista: la descripción de la tarea dice qué espera.",
])
# Text 26's part 76: a tap on the gate's number of an area not open yet says
# how the areas open.
set_top_level_part(76, [
    "This area is not open yet: the tasks whose reward is a new area open the areas.",
    "Cette zone n'est pas encore ouverte\u00a0: les tâches qui donnent une nouvelle zone ouvrent les zones.",
    "Dieses Gebiet ist noch nicht offen: Aufträge, die ein neues Gebiet geben, öffnen die Gebiete.",
    "Esta zona aún no está abierta: las tareas que dan una nueva zona abren las zonas.",
])
# Text 26's part 77: a second tap on the refinery's chosen piece chooses it
# again; the words say where its refining starts.
set_top_level_part(77, [
    "Choose its gem with the arrows, then tap Make: the refining starts there.",
    "Choisissez sa gemme avec les flèches, puis touchez Fabriquer\u00a0: le raffinage commence là.",
    "Wähle sein Juwel mit den Pfeilen und tippe dann auf Herstellen: Dort beginnt das Veredeln.",
    "Elige su gema con las flechas y luego toca Fabricar: ahí empieza el refinado.",
])
for e in range(6):
    LOW_TEXTS[5 + e] = ELEMENTS[1 + e]
# No screen reads these rows.
UNREAD_TEXTS = set()
add_role_texts(LOW_TEXTS)

# The guide's pages (labels 0-34: the guided start step by step) and the
# battle view's tips (labels 35-58).
# The guide's pages by the number the game opens them with: at each step of
# the guided start the page says what to tap next (the shop, the members'
# list, the workbench, the task list, the gate, the battle view). Pages the
# game opens in pairs read in the order the player meets them.
R = "<color=#c04020>%s</color>"
B = "<color=#2080c0>%s</color>"
GUIDE_PAGES = {
    0: ["Welcome! Open the " + R % "shop" + " with the marked button.",
        "Bienvenue ! Ouvrez la " + R % "boutique" + " avec le bouton marqué.",
        "Willkommen! Öffne den " + R % "Laden" + " mit dem markierten Knopf.",
        "¡Hola! Abre la " + R % "tienda" + " con el botón marcado."],
    1: ["Buy the " + R % "Workbench" + ": it is the offer open now.",
        "Achetez l'" + R % "établi" + " : c'est l'offre ouverte.",
        "Kaufe die " + R % "Werkbank" + ": dieses Angebot ist offen.",
        "Compra el " + R % "banco de trabajo" + ": es la oferta abierta."],
    2: ["Next buy the " + R % "storehouse" + ": it keeps your stock.",
        "Achetez ensuite l'" + R % "entrepôt" + " : il garde le stock.",
        "Kaufe dann das " + R % "Lagerhaus" + ": es hält deinen Vorrat.",
        "Compra luego el " + R % "almacén" + ": guarda tus existencias."],
    3: ["Open the " + R % "members" + " list with the marked button.",
        "Ouvrez la liste des " + R % "membres" + " (bouton marqué).",
        "Öffne die " + R % "Mitgliederliste" + " mit dem markierten Knopf.",
        "Abre la lista de " + R % "miembros" + " (botón marcado)."],
    4: ["Tap " + R % "Work" + ": the member takes the workbench.",
        "Touchez " + R % "Travail" + " : le membre prend l'établi.",
        "Tippe auf " + R % "Arbeit" + ": das Mitglied übernimmt die Werkbank.",
        "Toca " + R % "Trabajo" + ": el miembro ocupa el banco."],
    5: ["Close the list and tap the " + R % "workbench" + " on the field.",
        "Fermez la liste et touchez l'" + R % "établi" + " du champ.",
        "Schließe die Liste und tippe auf die " + R % "Werkbank" + ".",
        "Cierra la lista y toca el " + R % "banco" + " del campo."],
    6: ["Tap a piece on the left once to see it, again to " + R % "make" + " it.",
        "Touchez une pièce à gauche pour la voir, puis encore pour la " + R % "fabriquer" + ".",
        "Tippe ein Stück an, um es zu sehen, nochmal zum " + R % "Herstellen" + ".",
        "Toca una pieza para verla y otra vez para " + R % "fabricarla" + "."],
    7: ["A job costs a small fee and its materials.",
        "Chaque travail coûte ses frais et ses matériaux.",
        "Eine Arbeit kostet eine Gebühr und Material.",
        "Un trabajo cuesta una tarifa y sus materiales."],
    8: ["The job runs: the bar over the bench fills up.",
        "Le travail avance : la barre de l'établi se remplit.",
        "Die Arbeit läuft: der Balken über der Bank füllt sich.",
        "El trabajo avanza: la barra del banco se llena."],
    10: ["Your first piece is made! It waits in the storehouse.",
         "Votre première pièce est faite ! Elle attend à l'entrepôt.",
         "Dein erstes Stück ist fertig! Es liegt im Lagerhaus.",
         "¡Tu primera pieza está hecha! Espera en el almacén."],
    11: ["Open the " + R % "task list" + ": hand in the news, then the order for your blade.",
         "Ouvrez la " + R % "liste des tâches" + " : rendez les nouvelles, puis la commande de votre lame.",
         "Öffne die " + R % "Aufträge" + ": gib die Neuigkeit ab, dann die Bestellung deiner Klinge.",
         "Abre la " + R % "lista de tareas" + ": entrega la noticia y luego el encargo de tu hoja."],
    12: ["Tasks pay well. Buy the " + R % "Gate" + " in the shop; your worker will want a new blade.",
         "Les tâches paient bien. Achetez la " + R % "porte" + " ; votre ouvrier voudra une lame neuve.",
         "Aufträge zahlen gut. Kauf im Laden das " + R % "Tor" + ": dein Arbeiter braucht bald eine Klinge.",
         "Las tareas pagan bien. Compra la " + R % "puerta" + " en la tienda: tu trabajador querrá una hoja nueva."],
    # The fold comes first: once the bar is folded the next page says to
    # carry the worker, since this one is then out of sight.
    13: ["Fold the menu bar with the marked " + R % "arrow" + ": your workers can then be carried.",
         "Repliez le menu avec la " + R % "flèche" + " marquée : vos ouvriers pourront être déplacés.",
         "Klapp das Menü mit dem " + R % "Pfeil" + " ein: dann lassen sich die Arbeiter tragen.",
         "Pliega el menú con la " + R % "flecha" + " marcada: así podrás mover a tus trabajadores."],
    14: ["Drag your worker from the workbench onto the " + R % "gate" + ", then tap the marked " + R % "arrow" +
         " again.",
         "Glissez l'ouvrier de l'établi à la " + R % "porte" + ", puis touchez de nouveau la " + R % "flèche" +
         " marquée.",
         "Zieh den Arbeiter von der Werkbank aufs " + R % "Tor" + ", dann tipp wieder auf den " + R % "Pfeil" + ".",
         "Arrastra al trabajador del banco a la " + R % "puerta" + " y toca otra vez la " + R % "flecha" +
         " marcada."],
    # The new piece is for the worker at the gate: its row's Status is the
    # marked one (a member who joined since may stand first in the list).
    15: ["Open the " + R % "members" + " list: your worker at the gate gets the new piece.",
         "Ouvrez la liste des " + R % "membres" + " : votre ouvrier à la porte reçoit la pièce.",
         "Öffne die " + R % "Mitgliederliste" + ": dein Arbeiter am Tor bekommt das Stück.",
         "Abre la lista de " + R % "miembros" + ": tu trabajador de la puerta recibe la pieza."],
    16: ["Tap the marked " + R % "Status" + " (your worker at the gate), then an equipment place.",
         "Touchez le bouton " + R % "État" + " marqué (l'ouvrier à la porte), puis une place d'équipement.",
         "Tippe auf den markierten " + R % "Status" + " (Arbeiter am Tor), dann auf einen Ausrüstungsplatz.",
         "Toca el " + R % "Estado" + " marcado (tu trabajador de la puerta) y luego un hueco de equipo."],
    17: ["Tap the " + R % "first place" + ": the blade is held there.",
         "Touchez la " + R % "première place" + " : c'est celle de la lame.",
         "Tippe auf den " + R % "ersten Platz" + ": dort liegt die Klinge.",
         "Toca el " + R % "primer hueco" + ": ahí va la hoja."],
    18: ["Choose a piece to equip it.", "Choisissez une pièce à équiper.", "Wähle ein Stück zum Ausrüsten.",
         "Elige una pieza para equiparla."],
    19: ["Equipment raises the worker's stats.", "L'équipement relève les valeurs.",
         "Ausrüstung hebt die Werte.", "El equipo sube los valores."],
    20: ["The piece teaches a " + B % "technique" + ": tap a technique place.",
         "La pièce enseigne une " + B % "technique" + " : touchez sa place.",
         "Das Stück lehrt eine " + B % "Technik" + ": tippe auf ihren Platz.",
         "La pieza enseña una " + B % "técnica" + ": toca su hueco."],
    21: ["Pick a " + B % "technique" + " for your worker.", "Choisissez une " + B % "technique" + ".",
         "Wähle eine " + B % "Technik" + " für deinen Arbeiter.", "Elige una " + B % "técnica" + "."],
    # The equip step with no blade owned: a task took the only one.
    22: ["No blade to hold yet: in the " + R % "members" + " list tap " + R % "Work" +
         " for a free member, then make a blade at the workbench.",
         "Pas de lame : touchez " + R % "Travail" + " d'un membre libre, puis faites-en une à l'établi.",
         "Keine Klinge? Tipp bei einem freien Mitglied auf " + R % "Arbeit" + " und fertige eine an.",
         "Sin hoja: toca " + R % "Trabajo" + " en un miembro libre y haz una en el banco."],
    23: ["Tap the " + R % "gate" + " and send your worker out.",
         "Touchez la " + R % "porte" + " et envoyez votre ouvrier.",
         "Tippe auf das " + R % "Tor" + " und schicke deinen Arbeiter los.",
         "Toca la " + R % "puerta" + " y envía a tu trabajador."],
    # The gate's areas are the numbered buttons under its supplies; an area
    # chosen, its panel's Set out wears the marker.
    24: ["Choose an area by its number, then tap the marked " + R % "Set out" +
         ": the fee is paid when the run starts.",
         "Choisissez une zone par son numéro, puis touchez " + R % "En route" +
         " (marqué) : les frais se paient au départ.",
         "Wähle ein Gebiet per Nummer, dann tippe auf das markierte " + R % "Aufbrechen" +
         ": die Gebühr zahlst du beim Start.",
         "Elige una zona por su número y toca " + R % "Partir" + " (marcado): la tarifa se paga al salir."],
    # The third win comes while the run goes on: its bags are taken at the
    # gate once it ends, and the great task waits on the Story tab.
    32: ["Well fought! When the run ends, tap the " + R % "gate" + " for the bags, then hand in the great task on "
         "the task list's " + R % "Story" + " tab.",
         "Bien joué ! La course finie, touchez la " + R % "porte" + " pour les sacs, puis rendez la grande tâche "
         "(onglet " + R % "Histoire" + " des tâches).",
         "Gut gekämpft! Ist der Lauf vorbei, tipp aufs " + R % "Tor" + " für die Beutel, dann gib den großen "
         "Auftrag ab (Reiter " + R % "Geschichte" + ").",
         "¡Bien luchado! Al acabar la carrera, toca la " + R % "puerta" + " por las bolsas y entrega la gran tarea "
         "(pestaña " + R % "Historia" + ")."],
    # Opened with the great task's reward, three seconds before the last
    # page: the guide's closing word (text 26's part 61) comes after that.
    33: ["The great task is done: the whole town speaks of your workshop.",
         "La grande tâche est faite : toute la ville parle de votre atelier.",
         "Der große Auftrag ist erledigt: die ganze Stadt spricht von deiner Werkstatt.",
         "La gran tarea está hecha: todo el pueblo habla de tu taller."],
    # The last page: past it the on arrow (▶) closes the guide. The worker
    # who made the guided blade went to the gate; when the equip step found
    # a blade owned, no one has taken the workbench since, so the page says
    # how to staff it first.
    34: ["No one at the workbench? Tap " + R % "Work" + " for a free member. Make a piece, then tap the " +
         R % "storehouse" + " to " + R % "sell" + " it. ▶ closes the guide.",
         "Personne à l'établi ? Touchez " + R % "Travail" + " d'un membre libre. Faites une pièce et touchez l'" +
         R % "entrepôt" + " pour la " + R % "vendre" + ". ▶ ferme le guide.",
         "Werkbank leer? Tipp bei einem freien Mitglied auf " + R % "Arbeit" + ". Fertige ein Stück und " +
         R % "verkauf" + " es im " + R % "Lagerhaus" + ". ▶ schließt die Führung.",
         "¿Nadie en el banco? Toca " + R % "Trabajo" + " en un miembro libre. Haz una pieza y toca el " +
         R % "almacén" + " para " + R % "venderla" + ". ▶ cierra la guía."],
}
# The battle's pages between the dispatch and the third win (25 to 31).
# The first names how to open the battle view (its button marked); the
# others turn while the view is open.
BATTLE_PAGES = [
    ["Open the " + R % "battle view" + " with the marked button: it shows each lane's run.",
     "Ouvrez la " + R % "vue du combat" + " avec le bouton marqué : elle montre chaque couloir.",
     "Öffne die " + R % "Kampfansicht" + " mit dem markierten Knopf: sie zeigt jede Bahn.",
     "Abre la " + R % "vista de batalla" + " con el botón marcado: muestra cada carril."],
    ["Your worker walks past ten places.", "Votre ouvrier passe dix étapes.", "Dein Arbeiter geht an zehn Orten vorbei.",
     "Tu trabajador pasa por diez lugares."],
    ["Foes come one at a time.", "Les ennemis viennent un par un.", "Gegner kommen einzeln.",
     "Los enemigos llegan de uno en uno."],
    ["Gathering points drop materials.", "Les points de récolte donnent des matériaux.",
     "Sammelstellen geben Material.", "Los puntos de recogida dan materiales."],
    ["A finished run shows its result panel.", "Une course finie montre son résultat.",
     "Ein fertiger Lauf zeigt sein Ergebnis.", "Una carrera terminada muestra su resultado."],
    # The lane's banner (the battle view's ★ ★ ★ or ✕ ✕ ✕) takes the result, as its STOP does.
    ["Tap a finished lane's banner (★ ★ ★ or ✕ ✕ ✕) to take what it found.",
     "Touchez la bannière d'un couloir fini (★ ★ ★ ou ✕ ✕ ✕) pour tout prendre.",
     "Tippe auf das Banner einer fertigen Bahn (★ ★ ★ oder ✕ ✕ ✕), um alles zu nehmen.",
     "Toca el cartel de un carril terminado (★ ★ ★ o ✕ ✕ ✕) para recogerlo todo."],
    ["Win three times to move the story on.", "Gagnez trois fois pour avancer.", "Gewinne dreimal, um weiterzukommen.",
     "Gana tres veces para avanzar."],
]
for _k, _page in enumerate(BATTLE_PAGES):
    GUIDE_PAGES[25 + _k] = _page
# After the tips: the page a guided run that ended before the third win
# (lost, or turned back) leads on with: the gate, a blade under the gate
# window's Status if the worker holds none, and Set out again.
# The labels hold 59 rows (the pages and the tips), so this page's words
# are text 26's part 62; the pager opens it as page 59.
RUN_AGAIN_PAGE = [
    "The run ended before its third win. Tap the " + R % "gate" + ", give your worker a blade under " +
    R % "Status" + " if it has none, then tap " + R % "Set out" + ".",
    "La course a pris fin avant la troisième victoire. Touchez la " + R % "porte" + ", équipez une lame sous " +
    R % "État" + " s'il n'en a pas, puis " + R % "En route" + ".",
    "Der Lauf endete vor dem dritten Sieg. Tippe aufs " + R % "Tor" + ", gib ihm unter " + R % "Status" +
    " eine Klinge, falls er keine hat, dann " + R % "Aufbrechen" + ".",
    "La carrera acabó antes de la tercera victoria. Toca la " + R % "puerta" + ", equipa una hoja en " +
    R % "Estado" + " si no tiene y luego " + R % "Partir" + ".",
]
set_top_level_part(62, RUN_AGAIN_PAGE)
TIPS = [
    ["Stronger gear means shorter battles.", "Bien équipé, on gagne plus vite.", "Gute Ausrüstung kürzt Kämpfe ab.",
     "Mejor equipo acorta las batallas."],
    ["Each new dispatch costs a fee.", "Chaque départ coûte des frais.", "Jeder Einsatz kostet eine Gebühr.",
     "Cada salida cuesta una tarifa."],
    ["Techniques are mastered by fighting.", "Le combat forge les techniques.", "Techniken meistert man im Kampf.",
     "Las técnicas se dominan luchando."],
    ["Money bags hold a fortune.", "Les sacs d'argent valent une fortune.", "Geldbeutel sind ein Vermögen wert.",
     "Las bolsas valen una fortuna."],
]


def labels():
    rows = []
    for i in range(59):
        if i < 35:
            texts = GUIDE_PAGES.get(i) or ["Keep building: the workshop grows with you.",
                                           "Continuez : l'atelier grandit avec vous.",
                                           "Bau weiter: die Werkstatt wächst mit dir.",
                                           "Sigue: el taller crece contigo."]
        else:
            texts = TIPS[(i - 35) % len(TIPS)]
        rows.append([i] + texts)
    write("labels", ["id"] + lang_cols("text"), rows)


# The workshop field's texts by row: the pieces of a finished job's log line
# (member, 86 or 87, what was made, 89 and a byproduct), the full list's red
# line, the storehouse's and the full list's message windows, the lead's idle
# talk (226-231), the companions' voices (279, 280), the storehouse keeper's
# chatter (289-291 with nothing owned, 292-294 at the party limit, 295-296
# otherwise). The level-up pop-up names its stat with the menus' six stat
# names (314 + stat).
FIELD_TEXTS = {
    58: ["Nothing is stored yet.", "Rien n'est encore entreposé.", "Noch ist nichts eingelagert.",
         "Aún no hay nada guardado."],
    86: [" made ", " a fait ", " stellte her: ", " hizo "],
    87: [" refined ", " a affiné ", " verfeinerte ", " refinó "],
    89: [" and ", " et ", " und ", " y "],
    102: ["The list is full: make room first.", "La liste est pleine : faites de la place.",
          "Die Liste ist voll: erst Platz schaffen.", "La lista está llena: haz sitio primero."],
    226: ["Nice weather for work!", "Beau temps pour travailler !", "Schönes Wetter zum Arbeiten!",
          "¡Buen tiempo para trabajar!"],
    227: ["The forge is warm today.", "La forge est chaude aujourd'hui.", "Die Schmiede ist heute warm.",
          "La forja está caliente hoy."],
    228: ["Who needs a new blade?", "Qui veut une nouvelle lame ?", "Wer braucht eine neue Klinge?",
          "¿Quién necesita una hoja nueva?"],
    229: ["The crops look good.", "Les récoltes sont belles.", "Die Ernte sieht gut aus.", "La cosecha luce bien."],
    230: ["Let's keep going!", "Continuons !", "Weiter so!", "¡Sigamos!"],
    231: ["I smell something cooking.", "Ça sent bon par ici.", "Hier riecht es gut.", "Algo huele bien."],
    279: ["Squeak!", "Couic !", "Quiek!", "¡Iii!"],
    280: ["Hoot hoot!", "Hou hou !", "Schuhu!", "¡Uh uh!"],
    287: ["The list is full: the new piece waits at its workshop.",
          "La liste est pleine : la pièce attend à l'atelier.",
          "Die Liste ist voll: das neue Stück wartet in der Werkstatt.",
          "La lista está llena: la pieza espera en el taller."],
    289: ["Empty shelves...", "Étagères vides...", "Leere Regale...", "Estantes vacíos..."],
    290: ["Bring me something to keep!", "Apportez-moi quelque chose !", "Bring mir etwas zum Lagern!",
          "¡Tráeme algo que guardar!"],
    291: ["So much room in here.", "Tant de place ici.", "So viel Platz hier.", "Cuánto espacio aquí."],
    292: ["No more room!", "Plus de place !", "Kein Platz mehr!", "¡No hay más sitio!"],
    293: ["The shelves are full.", "Les étagères sont pleines.", "Die Regale sind voll.", "Los estantes están llenos."],
    294: ["Sell something, please.", "Vendez quelque chose, s'il vous plaît.", "Verkauf bitte etwas.",
          "Vende algo, por favor."],
    295: ["All in order.", "Tout est en ordre.", "Alles in Ordnung.", "Todo en orden."],
    296: ["Fine goods today.", "Belle marchandise aujourd'hui.", "Feine Ware heute.", "Buen género hoy."],
}


add_role_texts(FIELD_TEXTS)


# The remaining screens' and the battle's texts: the dispatch gate and its
# supplies, the piece details, the help pages, the battle's hit tails, taunts
# and opening moves, and the words of the smaller windows. English, French,
# German, Spanish.
REST_TEXTS = {
    30: ["Details", "Détails", "Details", "Detalles"],
    31: ["Supplies", "Provisions", "Vorrat", "Provisiones"],
    32: ["Open", "Ouvert", "Offen", "Abierto"],
    33: ["Closed", "Fermé", "Geschlossen", "Cerrado"],
    34: ["Soon", "Bientôt", "Bald", "Pronto"],
    39: ["Set out", "En route", "Aufbrechen", "Partir"],
    40: ["Provision", "Provision", "Proviant", "Provisión"],
    # The gate's provision place with no provision owned: what one is and
    # where it comes from (the gems, kinds 950 to 999, are the gathering
    # bench's).
    41: ["You own no provision yet. Provisions are gems: the Gathering bench makes them, and one goes "
         "along on a dispatch to be used when it is needed.",
         "Vous n'avez encore aucune provision. Les provisions sont des gemmes : l'Établi de cueillette les "
         "fabrique, et l'une part avec l'envoi pour servir quand il le faut.",
         "Du hast noch keinen Proviant. Proviant sind Edelsteine: Die Sammelbank stellt sie her, und einer "
         "geht mit auf die Reise und wird benutzt, wenn er gebraucht wird.",
         "Aún no tienes provisiones. Las provisiones son gemas: el Banco de recolección las hace, y una va "
         "con el envío y se usa cuando hace falta."],
    42: ["Take along", "Emporter", "Mitnehmen", "Llevar"],
    43: ["In stock", "En stock", "Auf Lager", "En almacén"],
    46: ["Ready", "Prêt", "Bereit", "Listo"],
    51: ["New", "Nouveau", "Neu", "Nuevo"],
    52: ["Sold", "Vendu", "Verkauft", "Vendido"],
    53: ["Price", "Prix", "Preis", "Precio"],
    54: ["Stock", "Réserve", "Bestand", "Existencias"],
    57: ["Owned", "Possédé", "Im Besitz", "En posesión"],
    59: ["Piece", "Pièce", "Stück", "Pieza"],
    60: ["Use", "Utiliser", "Benutzen", "Usar"],
    61: ["Busy", "Occupé", "Beschäftigt", "Ocupado"],
    62: ["Free", "Libre", "Frei", "Libre"],
    # The status window's picker found nothing owned that fits the place.
    64: ["Nothing you own fits this place.", "Rien de ce que vous possédez ne va à cette place.",
         "Nichts, was du besitzt, passt an diesen Platz.", "Nada de lo que tienes encaja en este hueco."],
    65: ["No worker", "Aucun ouvrier", "Kein Arbeiter", "Sin trabajador"],
    66: ["Put a worker in this workshop first.", "Placez d'abord un ouvrier dans cet atelier.",
         "Setze zuerst einen Arbeiter in diese Werkstatt.", "Pon primero un trabajador en este taller."],
    75: ["Training", "Entraînement", "Training", "Entrenamiento"],
    78: ["a rare guest", "un visiteur rare", "einen seltenen Gast", "un huésped raro"],
    79: ["a wandering master", "un maître errant", "einen wandernden Meister", "un maestro errante"],
    82: ["Escaped", "Enfui", "Entkommen", "Escapado"],
    84: [" damage.", " PV.", " Schaden.", " de daño."],
    85: [" damage! A critical hit!", " PV ! Coup critique !", " Schaden! Ein kritischer Treffer!",
         " de daño! ¡Golpe crítico!"],
    115: ["None of the workers can use this.", "Aucun ouvrier ne peut s'en servir.",
          "Kein Arbeiter kann das brauchen.", "Ningún trabajador puede usarlo."],
    130: ["That had to hurt.", "Ça a dû faire mal.", "Das tat bestimmt weh.", "Eso tuvo que doler."],
    131: ["What a blow!", "Quel coup !", "Was für ein Schlag!", "¡Qué golpe!"],
    132: ["It staggers back.", "Il recule en titubant.", "Es taumelt zurück.", "Retrocede tambaleando."],
    133: ["Right on target.", "En plein dans le mille.", "Genau ins Ziel.", "Justo en el blanco."],
    134: [" grumbles.", " grommelle.", " murrt.", " refunfuña."],
    135: [" stamps its feet.", " tape du pied.", " stampft auf.", " patalea."],
    136: [" looks embarrassed.", " a l'air gêné.", " schaut verlegen.", " parece avergonzado."],
    137: [" swings at thin air.", " frappe dans le vide.", " schlägt ins Leere.", " golpea el aire."],
    158: [" is fine again.", " va de nouveau bien.", " ist wieder wohlauf.", " vuelve a estar bien."],
    161: [" is poisoned.", " est empoisonné.", " ist vergiftet.", " está envenenado."],
    162: [" is burning.", " brûle.", " brennt.", " se quema."],
    163: [" is bleeding.", " saigne.", " blutet.", " sangra."],
    164: [" feels weak.", " se sent faible.", " fühlt sich schwach.", " se siente débil."],
    165: [" slows down.", " ralentit.", " wird langsamer.", " va más lento."],
    166: [" cannot see.", " n'y voit rien.", " kann nichts sehen.", " no ve nada."],
    167: [" falls silent.", " se tait.", " verstummt.", " enmudece."],
    168: [" is cursed.", " est maudit.", " ist verflucht.", " está maldito."],
    169: [" is soaked.", " est trempé.", " ist durchnässt.", " está empapado."],
    170: [" shivers.", " frissonne.", " zittert.", " tiembla."],
    171: [" is dazed.", " est hébété.", " ist benommen.", " está aturdido."],
    172: [" focuses.", " se concentre.", " konzentriert sich.", " se concentra."],
    176: ["Welcome back!", "Bon retour !", "Willkommen zurück!", "¡Hola de nuevo!"],
    177: ["The workshop grows.", "L'atelier grandit.", "Die Werkstatt wächst.", "El taller crece."],
    214: ["Workshop", "Atelier", "Werkstatt", "Taller"],
    215: ["Gate", "Porte", "Tor", "Puerta"],
    217: ["Stage", "Scène", "Bühne", "Escenario"],
    218: ["Yard", "Cour", "Hof", "Patio"],
    219: ["Tap a kind to see what it needs; tap it again to start making it.",
          "Touchez une pièce pour voir ce qu'elle demande ; touchez-la encore pour la fabriquer.",
          "Tippe eine Art an, um zu sehen, was sie braucht; tippe noch einmal, um sie herzustellen.",
          "Toca un tipo para ver lo que necesita; tócalo otra vez para fabricarlo."],
    220: ["Each workshop needs a worker. The worker's stat decides how fast and how well a job goes.",
          "Chaque atelier a besoin d'un ouvrier. Sa caractéristique décide de la vitesse et de la qualité du travail.",
          "Jede Werkstatt braucht einen Arbeiter. Sein Wert bestimmt Tempo und Güte der Arbeit.",
          "Cada taller necesita un trabajador. Su valor decide la rapidez y la calidad del trabajo."],
    221: ["Upgrades raise the workshop's level: more kinds and better results.",
          "Les améliorations élèvent le niveau de l'atelier : plus de pièces, de meilleurs résultats.",
          "Ausbauten heben die Stufe der Werkstatt: mehr Arten, bessere Ergebnisse.",
          "Las mejoras suben el nivel del taller: más tipos y mejores resultados."],
    222: ["Send a worker out from the gate to fight in an area and bring back loot.",
          "Envoyez un ouvrier par la porte combattre dans une zone et rapporter du butin.",
          "Schicke einen Arbeiter durch das Tor, um in einem Gebiet zu kämpfen und Beute zu holen.",
          "Envía a un trabajador por la puerta a luchar en una zona y traer botín."],
    223: ["A provision goes along on a dispatch and is used when it is needed.",
          "Une provision part avec l'envoi et sert quand il le faut.",
          "Proviant geht mit auf die Reise und wird benutzt, wenn er gebraucht wird.",
          "Una provisión va con el envío y se usa cuando hace falta."],
    224: ["Repeat makes the same kind again each time a job ends, as long as the money lasts.",
          "Répéter refait le même type à chaque fin de tâche, tant que l'argent suffit.",
          "Wiederholen stellt dieselbe Art nach jeder Arbeit erneut her, solange das Geld reicht.",
          "Repetir vuelve a hacer el mismo tipo al acabar cada trabajo, mientras dure el dinero."],
    225: ["Help", "Aide", "Hilfe", "Ayuda"],
    265: [" charges in!", " fonce !", " stürmt los!", " carga!"],
    266: [" lunges forward!", " se jette en avant !", " springt vor!", " se lanza!"],
    267: [" attacks!", " attaque !", " greift an!", " ataca!"],
    268: [" swings wildly!", " frappe au hasard !", " schlägt wild um sich!", " golpea a lo loco!"],
    277: [" spots the rare ", " aperçoit le rare ", " entdeckt den seltenen ", " avista al raro "],
    278: [" comes upon the master ", " tombe sur le maître ", " trifft auf den Meister ", " se topa con el maestro "],
    286: ["Chapter", "Chapitre", "Kapitel", "Capítulo"],
    288: ["There is nothing to choose here.", "Il n'y a rien à choisir ici.", "Hier gibt es nichts zu wählen.",
          "No hay nada que elegir aquí."],
    # The owned list's second button: it sells every entry of the shown kind.
    297: ["Sell all", "Tout vendre", "Alle verkaufen", "Vender todo"],
    313: ["Queue", "File", "Warteschlange", "Cola"],
    325: ["Speed", "Vitesse", "Tempo", "Velocidad"],
    326: ["Reach", "Portée", "Reichweite", "Alcance"],
    327: ["Weight", "Poids", "Gewicht", "Peso"],
    340: ["Check the guide when in doubt.", "Consultez le guide en cas de doute.", "Im Zweifel hilft der Leitfaden.",
          "Si dudas, mira la guía."],
    341: ["Upgrades pay off in the long run.", "Les améliorations paient à la longue.",
          "Ausbauten lohnen sich auf Dauer.", "Las mejoras compensan a la larga."],
    348: ["Collection", "Collection", "Sammlung", "Colección"],
    349: ["Records", "Archives", "Aufzeichnungen", "Registros"],
    360: ["Look", "Apparence", "Aussehen", "Aspecto"],
}


add_role_texts(REST_TEXTS)


def texts():
    rows = []
    for i in range(370):
        if i in ROLE_TEXTS:
            t = ROLE_TEXTS[i]
        elif i in UNREAD_TEXTS:
            t = ["", "", "", ""]
        else:
            raise SystemExit("text %d has no words" % i)
        rows.append([i] + t)
    write("texts", ["id"] + lang_cols("text"), rows)


# ---- the battle's areas
# Areas 0 to 31 are eight area groups of four tiers (group = id / 4), 32 to 39
# the eight final stages. Per row: five enemies rising with group and tier
# (ids 0 to 76; the final stages meet the eight final-stage enemies 93 to
# 100), fourteen gathering kinds, the two special enemies met at the tenth
# position (A 77, B 78; the final stages 177 and 178) with their chances in
# percent (none below tier 2), and the looks (0 to 3) of gathering points A
# and B.
def areas():
    rows = []
    for i in range(40):
        if i < 32:
            group, tier = i // 4, i % 4
            opp = [min(76, group * 9 + tier * 2 + k) for k in range(5)]
            if i == 0:
                # The first area leads with the guided foe (the guide's first
                # dispatch meets it at every fighting place).
                opp = [GUIDED_FOE, 0, 1, 3, 4]
            if i == 1:
                # The day would lead with the guided foe too (2 + 0): past the
                # guide it would pay 3 bags a meeting, about 97,000 G a run on
                # the average. It leads with the foe of the odd bag instead.
                opp = [BAG_FOE, 3, 4, 5, 6]
            specials = [77, 78]
            chances = [0, 0] if tier < 2 else [5 * (tier - 1), 3 * (tier - 1)]
        else:
            group, tier = i - 32, 4
            opp = [93 + (i - 32 + k) % 8 for k in range(5)]
            specials = [177, 178]
            chances = [20, 10]
        kinds = [1 + (i * 3 + k) % 59 for k in range(14)]
        # An area's four tiers and its final stage are one place: they share
        # its name (the dispatch panel names the area by its first tier, the
        # log by the tier the run goes to; the tier label tells them apart).
        names = [of_place(proper(group * 4 + 300), w, k) for k, w in enumerate(["Fields", "Champs", "Felder", "Campos"])]
        rows.append([i] + names + opp + kinds + specials + chances + [i % 4, (i // 4) % 4])
    write("areas", ["id"] + lang_cols("name") + ["opponent%d" % k for k in range(5)] +
          ["kind%d" % k for k in range(14)] + ["special_a", "special_b", "chance_a", "chance_b", "point_a",
                                                "point_b"], rows)


# ---- the battle's status and hazard names
STATUS_NAMES = [
    ["Fine", "Bien", "Gut", "Bien"], ["Poison", "Poison", "Gift", "Veneno"], ["Sleep", "Sommeil", "Schlaf", "Sueño"],
    ["Doze", "Somnolence", "Dösen", "Modorra"], ["Confusion", "Confusion", "Verwirrung", "Confusión"],
    ["Freeze", "Gel", "Frost", "Congelación"], ["Stun", "Étourdi", "Betäubung", "Aturdimiento"],
    ["Countdown", "Compte à rebours", "Countdown", "Cuenta atrás"], ["Charm", "Charme", "Betörung", "Hechizo"],
    ["Fear", "Peur", "Angst", "Miedo"], ["Burn", "Brûlure", "Brand", "Quemadura"],
    ["Bleed", "Saignement", "Blutung", "Sangrado"], ["Weak arm", "Bras faible", "Schwacher Arm", "Brazo débil"],
    ["Weak guard", "Garde faible", "Schwache Deckung", "Guardia débil"],
    ["Slow", "Lenteur", "Langsam", "Lentitud"], ["Blind", "Aveugle", "Blind", "Ceguera"],
    ["Silence", "Silence", "Stille", "Silencio"], ["Curse", "Malédiction", "Fluch", "Maldición"],
    ["Doom", "Fatalité", "Verhängnis", "Condena"], ["Rust", "Rouille", "Rost", "Óxido"],
    ["Soak", "Trempe", "Durchnässt", "Empapado"], ["Chill", "Froid", "Kälte", "Escalofrío"],
    ["Daze", "Hébétude", "Benommen", "Aturdido"], ["Focus", "Concentration", "Fokus", "Concentración"],
    ["Guard", "Garde", "Schutz", "Guardia"], ["Haste", "Célérité", "Eile", "Prisa"],
    ["Regen", "Régénération", "Regeneration", "Regeneración"], ["Barrier", "Barrière", "Barriere", "Barrera"],
    ["Mirror", "Miroir", "Spiegel", "Espejo"], ["Might", "Puissance", "Macht", "Poderío"],
    ["Fury", "Fureur", "Wut", "Furia"], ["Zeal", "Ferveur", "Eifer", "Fervor"],
    ["Clumsy", "Maladresse", "Ungeschick", "Torpeza"], ["Stone skin", "Peau de pierre", "Steinhaut", "Piel de piedra"],
    ["Luck", "Chance", "Glück", "Suerte"]]
HAZARD_PLACES = [["Loose ", "", "", ""],
                 ["Hidden ", "", "", ""],
                 ["Old ", "", "", ""],
                 ["Sharp ", "", "", ""],
                 ["Deep ", "", "", ""],
                 ["Hot ", "", "", ""],
                 ["Cold ", "", "", ""],
                 ["Rotten ", "", "", ""],
                 ["Sticky ", "", "", ""],
                 ["Falling ", "", "", ""],
                 ["Thorny ", "", "", ""]]
HAZARD_KINDS = [["rock", "Rocher", "Felsen", "Roca"], ["pit", "Fosse", "Grube", "Foso"],
                ["bramble", "Ronces", "Dornen", "Zarzas"]]


HAZARD_AFTER = [['branlant', 'caché', 'vieux', 'tranchant', 'profond', 'brûlant', 'glacé', 'pourri', 'collant', 'qui tombe', 'épineux'], ['lockerer', 'versteckter', 'alter', 'scharfer', 'tiefer', 'heißer', 'kalter', 'morscher', 'klebriger', 'fallender', 'dorniger'], ['suelto', 'oculto', 'viejo', 'afilado', 'profundo', 'ardiente', 'helado', 'podrido', 'pegajoso', 'que cae', 'espinoso']]


def hazard_name(i):
    """English puts the word before the kind; French, German and Spanish after it."""
    place, kind = i % 11, i // 11
    return [HAZARD_PLACES[place][0] + HAZARD_KINDS[kind][0]] + \
        [HAZARD_KINDS[kind][k] + " (" + HAZARD_AFTER[k - 1][place] + ")" for k in range(1, 4)]


def battle_names():
    rows = [[i] + STATUS_NAMES[i] for i in range(35)]
    write("statuses", ["id"] + lang_cols("text"), rows)


# The foe of the guide's first dispatch, met at every fighting place of the
# first area while the guide runs: two hit points, which one strike of a
# new worker's weapon fells, and no accuracy, so it never lands a strike of
# its own; three wins over it move the story on. Every drop of it is a money
# bag: the first dispatch meets it at the six fighting places of the guided
# lineup (places 0, 2, 4, 6, 8 and 9 of ten), three rolls each, eighteen bags,
# which a result pays as eighteen times one draw of 10000 to 99999: at least
# GUIDED_LEAST, of which the great task that follows asks a third, so it is
# always within reach of the guided road and leaves the rest to build the
# workshop with; past the great task a bag it drops starts the next story
# event instead. Its own name, so that no
# member shares it.
GUIDED_FOE = 2
# The levels of the foes made for members fresh from the guide: the first
# area's morning to evening (areas 0 to 2; the late night, area 3, meets
# level 4 too, the areas beyond stronger ones).
FIELD_LEVELS = 3
GUIDED_LEAST = 6 * 3 * 10000
# The great task's price: a third of the bags' least, so that what is left
# at the least still buys the three workshops the guide does not.
GREAT_TASK_PRICE = GUIDED_LEAST // 3
# Past the guide the first field pays its money bags through one foe of
# its day, evening and night (areas 1 to 3), whose rare drop (9 in 100 of a
# roll) is a bag: a place there holds it at 10/34 x 1/5 = 1/17, so a run of
# ten places meets it 10/17 times and finds 10/17 x 3 x 9/100 = 27/170 of a
# bag, on the average about 8,700 G (27/170 x 54,999.5); about one run in
# seven pays a bag, one draw of 10,000 to 99,999, of the order of the next
# purchases (a storehouse level 100,000 G, a workshop's level II 150,000 G).
BAG_FOE = 7
GUIDED_FOE_NAMES = ["Sod Mite", "Mite des mottes", "Sodenmilbe", "Ácaro del césped"]


def units():
    rows = []
    for i in range(278):
        lvl = 1 + i // 3
        # A foe of an element is named by it: "Ember Mimon", "Mimon de braise"
        # ("Kragik d'aube" before a vowel), "Glut-Mimon", "Mimon de brasa".
        e = ELEMENTS[i % 7]
        own = foe_name(i)
        of_fr = " d'" if e[1][0] in "AEIOU" else " de "
        names = [own if not i % 7 else
                 [e[0] + " " + own, own + of_fr + e[1].lower(), e[2] + "-" + own, own + " de " + e[3].lower()][k]
                 for k in range(4)]
        if i == GUIDED_FOE:
            names = list(GUIDED_FOE_NAMES)
        el = 0 if i == GUIDED_FOE else i % 7
        descs = [UNIT_DESC[k].format(n=names[k], a=english_article(names[0])) for k in range(4)]
        hp = 30 + lvl * 12
        stats = [hp, 5 + lvl * 2, 4 + lvl, 3 + lvl, 2 + lvl * 2, 1 + lvl // 2]
        trait_cells = [str(273 + i % 20) if i % 4 == 0 else "", str(309 + (i % 8)) if i % 5 == 0 else "", "", "", ""]
        # Three materials: a foe's rare third drop is another of the herbs
        # and finer ores (never the second's), so every find of a run lands
        # in the stock a player reads; a made piece is never dropped.
        drops, attack, defence = [1 + i % 59, 60 + i % 60, 60 + (i * 7 + 3) % 60], 6 + lvl * 3, 2 + lvl
        power = 4 + lvl * 2
        if lvl <= FIELD_LEVELS:
            # The first fields' foes (levels 1 to 3) are for members fresh
            # from the guide: they aim as before, but a level-1 foe has no
            # strike, each level after it adds one to its strike, guard and
            # element and three hit points.
            s = lvl - 1
            hp, attack, defence, power = 3 + lvl * 3, s, s // 2, s
            stats = [hp, s, 4 + lvl, 0, s, 1 + lvl // 2]
        if i == GUIDED_FOE:
            attack, defence, stats = 1, 0, [2, 1, 0, 1, 0, 0]
            drops = [MONEY_BAG, MONEY_BAG, MONEY_BAG]
        if i == BAG_FOE:
            drops[2] = MONEY_BAG
        rows.append([i] + names + descs + [lvl] + drops + [attack, defence, el,
                                           power if el else 0, (10 + lvl) if el else 0] + stats + trait_cells +
                    ["%.1f" % (1.0 + (i % 4) * 0.5)])
    write("units", ["id"] + lang_cols("name") + lang_cols("description") +
          ["level", "drop1", "drop2", "drop3", "attack", "defence", "element", "element_power", "affinity", "hp",
           "attack_stat", "accuracy", "power", "defence_stat", "luck", "trait1", "trait2", "trait3", "trait4",
           "trait5", "skill_weight"], rows)


LINES = [["Another day at the bench.", "Encore un jour à l'établi.", "Wieder ein Tag an der Werkbank.",
          "Otro día en el banco."],
         ["Have you seen my hammer?", "As-tu vu mon marteau ?", "Hast du meinen Hammer gesehen?",
          "¿Has visto mi martillo?"],
         ["The fire burns well today.", "Le feu brûle bien.", "Das Feuer brennt gut.", "El fuego arde bien hoy."]]


def characters():
    rows = []
    for i in range(164):
        names = [proper(i + 900)] * 4
        # HP first: a member starts with 16 to 27 hit points, enough for a
        # morning in the first fields; the five trained stats follow.
        misc = [16 + i % 12, 1 + i % 3, 1 + i % 2, i % 5, i % 4, i % 6]
        lines = [LINES[(j + i) % 3][k] for j in range(3) for k in range(4)]
        rows.append([i] + names + misc + lines)
    write("characters", ["id"] + lang_cols("name") + ["sprite", "speed", "size", "voice", "kind", "mood"] +
          [c for j in range(3) for c in lang_cols("line%d" % (j + 1))], rows)


# The first tasks make known what the gathering bench and the forge can make
# as soon as they are built: entry 5 the first blade's two materials (kinds
# 7 and 15, which need nothing to grow), entry 3 FIRST_FORGED, the first
# forge weapon made of those same two.
FIRST_FORGED = 179


# The entry list's tasks. Entry 0 the character shown (the character table's
# row and the portrait), 1-4 subtitle, 5-8 description, 9 the requirement, 10
# a story event or empty, 11 the entries it opens, 12 those it marks done, 13
# the reward, 14 the tab. Entries 0, 1, 2 and 10 move the story on; 76 opens
# only once 75 and 8 are done. A recruit ("S") names one of the 60 members.
# A task's title and body say what it wants, in words drawn from its
# requirement: the item, foe or technique it names by name, the amount, and
# for money that the task takes it.
def written_name(table, row, lang, first=1):
    return WRITTEN[table][row][first + lang]


TASK_TITLES = {
    "C": ["Town fund: {n} G", "Caisse de la ville : {n} G", "Stadtkasse: {n} G", "Fondo del pueblo: {n} G"],
    "G": ["Wanted: {x}", "Demande : {x}", "Gesucht: {x}", "Se busca: {x}"],
    "W": ["Order: {x}", "Commande : {x}", "Bestellung: {x}", "Encargo: {x}"],
    "K": ["Hunt: {x}", "Chasse : {x}", "Jagd: {x}", "Caza: {x}"],
    "S": ["Mastery: {x}", "Maîtrise : {x}", "Meisterschaft: {x}", "Maestría: {x}"],
}
# A story task's title by its condition (as TASK_SPECIAL below): it names
# what the workshop must reach, as the other titles name what to hand in.
TASK_SPECIAL_TITLES = [
    ["News from town", "Nouvelles de la ville", "Neues aus der Stadt", "Noticias del pueblo"],
    ["Goal: a long task done", "But : une longue tâche finie", "Ziel: ein langer Auftrag erledigt",
     "Meta: una tarea larga hecha"],
    ["Goal: a bench and a forge", "But : un établi et une forge", "Ziel: Sammelbank und Schmiede",
     "Meta: un banco y una forja"],
    ["Goal: the next chapter", "But : le chapitre suivant", "Ziel: das nächste Kapitel", "Meta: el próximo capítulo"],
    ["Goal: lit workshops", "But : des ateliers illuminés", "Ziel: erleuchtete Werkstätten",
     "Meta: talleres iluminados"],
    ["Goal: a forge past level 1", "But : une forge au-delà du niveau 1", "Ziel: eine Schmiede über Stufe 1",
     "Meta: una forja más allá del nivel 1"],
]
TASK_BODIES = {
    "C": ["Give {n} G to the town's fund: the task takes the money.",
          "La tâche prend {n} G pour la caisse de la ville.",
          "Gib {n} G an die Stadtkasse: der Auftrag nimmt das Geld.",
          "La tarea toma {n} G para el fondo del pueblo."],
    # A task's thing is named by its kind's name, which would need its gender
    # for an article in French, German and Spanish: the bodies read as a
    # list's line ("À rendre : Minerai de Holast ×3") in place of a sentence
    # whose noun lacks its article.
    "G": ["Hand in {x} ×{n} from your stock.", "À rendre de votre stock : {x} ×{n}.",
          "Aus deinem Lager abzugeben: {x} ×{n}.", "A entregar de tus existencias: {x} ×{n}."],
    "W": ["Hand in {x} ×{n}{c}.", "Rendre : {x} ×{n}{c}.", "Abzugeben: {x} ×{n}{c}.", "A entregar: {x} ×{n}{c}."],
    "K": ["Beat {x} ×{n} on your dispatches.", "À battre en expédition : {x} ×{n}.",
          "Auf deinen Auszügen zu besiegen: {x} ×{n}.", "A vencer en tus expediciones: {x} ×{n}."],
    "S": ["Master the technique {x} in battle.", "Maîtrisez la technique {x} au combat.",
          "Meistere die Technik {x} im Kampf.", "Domina la técnica {x} en combate."],
}
# The special conditions by number: 0 always open, 1 one of three long tasks
# done, 2 column 0 with a gathering bench and a forge, 3 a later chapter, 4
# the upgrade that lights the slots, 5 a forge past level 1.
TASK_SPECIAL = [
    ["Come by: the town has news for the workshop.", "Passez : la ville a des nouvelles pour l'atelier.",
     "Komm vorbei: die Stadt hat Neuigkeiten für die Werkstatt.", "Pasa: el pueblo tiene noticias para el taller."],
    ["Ready once one of the town's long tasks is done.", "Prête quand une des longues tâches de la ville est faite.",
     "Bereit, sobald einer der langen Aufträge der Stadt erledigt ist.",
     "Lista cuando una de las tareas largas del pueblo esté hecha."],
    ["Ready once the first column has a gathering bench and a forge.",
     "Prête quand la première colonne a un établi de cueillette et une forge.",
     "Bereit, sobald die erste Spalte eine Sammelbank und eine Schmiede hat.",
     "Lista cuando la primera columna tenga un banco de recolección y una forja."],
    ["Ready later in the story.", "Prête plus tard dans l'histoire.", "Bereit später in der Geschichte.",
     "Lista más adelante en la historia."],
    ["Ready once an upgrade lights up the workshops.", "Prête quand une amélioration illumine les ateliers.",
     "Bereit, sobald eine Verbesserung die Werkstätten erleuchtet.",
     "Lista cuando una mejora ilumine los talleres."],
    ["Ready once a forge is raised past its first level.", "Prête quand une forge dépasse son premier niveau.",
     "Bereit, sobald eine Schmiede über ihre erste Stufe hinaus ist.",
     "Lista cuando una forja pase de su primer nivel."],
]
# The conditions on a made piece: its element, its power and its skill.
TASK_ELEMENT = [" of the {e} kind", " de type {e}", ", Art {e}", " de tipo {e}"]
TASK_POWER = [", power ≥ {n}", ", puissance ≥ {n}", ", Kraft ≥ {n}", ", poder ≥ {n}"]
TASK_SKILL = [", skill ≥ {n}", ", adresse ≥ {n}", ", Geschick ≥ {n}", ", destreza ≥ {n}"]


def task_texts(requirement):
    """The title and the body of a task, by language, from its requirement."""
    tokens = requirement.split("@")
    letter, a = tokens[0][0], int(tokens[0][1:])
    b = int(tokens[1][1:]) if len(tokens) > 1 else 0
    titles, bodies = [], []
    for k in range(4):
        if letter == "Z":
            c = a if a < len(TASK_SPECIAL) else 0
            titles.append(TASK_SPECIAL_TITLES[c][k])
            bodies.append(TASK_SPECIAL[c][k])
            continue
        if letter == "C":
            x, n = "", grouped(a, k)
        elif letter in "GW":
            x, n = written_name("items", a, k, 2), b
        elif letter == "K":
            x, n = written_name("units", a, k), b
        else:
            x, n = written_name("traits", a, k), b
        conditions = ""
        for t in tokens[2:]:
            v = int(t[1:])
            if t[0] == "M":
                conditions += TASK_ELEMENT[k].format(e=ELEMENTS[v][k])
            elif t[0] == "A":
                conditions += TASK_POWER[k].format(n=v)
            elif t[0] == "I":
                conditions += TASK_SKILL[k].format(n=v)
        titles.append(TASK_TITLES[letter][k].format(x=x, n=n))
        body = TASK_BODIES[letter][k]
        if letter == "W" and n == 1 and k == 1:
            # French, the longest, leaves out a count of one, so that a
            # piece with two bounds keeps inside its row.
            body = body.replace(" ×{n}", "")
        bodies.append(body.format(x=x, n=n, c=conditions))
    return titles, bodies


# The great task pays the ores of the first pieces a player makes right
# after the guide: the workbench's blade on the guide's last page, then,
# with the one ore the gathering bench's first job brings in, the forge's
# first blade, the workbench's blade again and the refinery's first refine
# (eight of each ore). The great task opens the late-night stage, whose foes hit hard; it also
# teaches the workbench a charm that trains HP, made of two materials the
# morning fields drop (7 and 12), so that a member can grow the hit points
# that stage asks for.
FIRST_HP_PIECE = 810
# The guide ends with two members, and each workshop needs a worker of its
# own: the first task after it (Holast Ore, three drops of the first
# morning) brings a third, Fenra, who works a tenth faster, and the Hutho
# Herb that task teaches the gathering bench brings a fourth with task 8, so
# the four workshops run side by side early in free play. No other task
# recruits them.
THIRD_MEMBER, FOURTH_MEMBER = 7, 8
FIXED_ENTRIES = {
    # id: (character, requirement, story event, opens, done marks, reward, tab)
    0: (0, "Z0", "", "E3@E4@E5", "", "C9500@S2@R%d@G7^4@G15^4" % FIRST_BLADE, 0),
    1: (2, "W%d@N1" % FIRST_BLADE, "", "E2@E6@E7@E8", "", "C8500@S3@A0", 0),
    2: (1, "C%d" % GREAT_TASK_PRICE, "", "E10", "", "A32@G7^8@G15^8@R%d" % FIRST_HP_PIECE, 4),
    3: (4, "C500", "", "E9@E11", "", "C750@G5^2@R%d" % FIRST_FORGED, 0),
    # The first field's day and evening open with two of the first tasks
    # after the guide, each asking for what its morning foes drop (Holast Ore
    # from the Stone Zulung, Hutho Herb from the Ember Skarub): no other task
    # opens them; the day's first foe is the guided one, whose bags start a
    # story event once the guide is over.
    4: (5, "G5@N3", "", "E12", "", "A1@R61@S%d" % THIRD_MEMBER, 0),
    5: (6, "Z0", "", "E1", "", "C500@R7@R15", 0),
    8: (2, "G61@N10", "", "E76", "", "C10000@I@A2@S%d" % FOURTH_MEMBER, 1),
    # The story task of a forge raised past its first level pays back a good
    # part of that level's price.
    10: (1, "Z5", "", "", "", "C100000", 4),
    75: (8, "K78@N10@N99", "", "E76", "", "R688", 2),
    76: (2, "S40@N3", "", "E77", "E75", "C5000@I", 2),
}


# Entry 2 is the great task the guide's last steps name.
GREAT_TASK = ["The great task: {n} G", "La grande tâche : {n} G", "Der große Auftrag: {n} G", "La gran tarea: {n} G"]
GREAT_TASK_DESC = ["The town's great order: give {n} G, and the guide ends.",
                   "Commande de la ville : versez {n} G pour finir le guide.",
                   "Großer Stadtauftrag: zahl {n} G, dann endet die Führung.",
                   "Gran encargo del pueblo: aporta {n} G y la guía termina."]


# The tasks past the guide are paid and asked in the money of the bags: a
# town fund takes TASK_FUND_STEP to twenty times it (10,000 to 200,000 G, one
# bag's least to the dearest first level of an upgrade), and a task's money
# is TASK_PAY_STEP to thirty times it (1,000 to 30,000 G, one of the
# cheapest pieces to about three bags' least), so about ten tasks, an
# hour's handing in, pay for a workshop's next level.
TASK_FUND_STEP, TASK_PAY_STEP = 10000, 1000


def entry_requirement(i):
    k = i % 8
    if k == 0:
        return "C%d" % (TASK_FUND_STEP * (1 + i % 20))
    if k == 1:
        return "G%d@N%d" % (1 + i % 59, 1 + i % 9)
    if k == 2:
        return "W%d@N%d@M%d" % (120 + i % 400, 1 + i % 3, 1 + i % 6)
    if k == 3:
        return "W%d@N1@A%d@I%d" % (120 + (i * 7) % 400, 5 + i % 20, 3 + i % 10)
    if k == 4:
        counter = (78, 178, 150, 120)[i % 4]
        return "K%d@N%d@N99" % (counter, 10 + i % 40)
    if k == 5:
        return "K%d@N%d@N%d" % (100 + i % 50, 5 + i % 20, 1 + i % 3)
    if k == 6:
        return "S%d@N%d" % (40 + i % 100, i % 5)
    return "Z%d" % (i % 6)


def entry_reward(i):
    money = "C%d" % (TASK_PAY_STEP * (1 + i % 30))
    k = i % 7
    if i % 23 == 0:
        return "S%d@%s" % (3 + i % 57, money)
    return [money, "G%d^%d@%s" % (1 + i % 59, 1 + i % 4, money), "I@" + money, "R%d" % (60 + (i * 13) % 940),
            "D%d@%s" % (1 + i % 5, money), "A%d" % (3 + i % 29), money + "@G%d^1" % (1 + (i * 3) % 59)][k]


def entries():
    rows = []
    for i in range(309):
        if i in FIXED_ENTRIES:
            character, requirement, story, opens, done, reward, tab = FIXED_ENTRIES[i]
        else:
            requirement = entry_requirement(i)
            reward = entry_reward(i)
            # A growth reward grows the entry's character, who must be a
            # member: character 2 joins with entry 1.
            character = 2 if reward.startswith("I") else 1 + i % 163
            story = str(1 + i % 68) if i % 37 == 6 else ""
            follow = [j for j in (i + 1, i + 7) if j < 309 and j not in FIXED_ENTRIES]
            opens = "@".join("E%d" % j for j in follow)
            done = "E%d" % (i - 1) if i % 50 == 49 else ""
            tab = i % 5
        subtitles, descs = task_texts(requirement)
        if i == 2:
            subtitles = [t.format(n=grouped(int(requirement[1:]), k)) for k, t in enumerate(GREAT_TASK)]
            descs = [d.format(n=grouped(int(requirement[1:]), k)) for k, d in enumerate(GREAT_TASK_DESC)]
        rows.append([i, character] + subtitles + descs + [requirement, story, opens, done, reward, tab])
    write("entries", ["id", "character"] + lang_cols("subtitle") + lang_cols("description") +
          ["requirement", "event", "opens", "done", "reward", "tab"], rows)


# The name pieces of an owned entry (the prefix table). A name is stars, the
# refined prefix, the grade word and the kind's name joined with nothing
# between, so every word carries its own trailing space. Rows 0-9 name the
# ordinary grades (0 the best, 9 below the kind's base value); rows 30-53 the
# special kinds' grades 30 + variant + 6 x step (the variant is the stat the
# piece raises); row 10 is the refined prefix of a refinement below the
# refined base. The refined column of rows 0-29 names refine label
# element + 6 x band (element = refine level - 1, band 0-4 rising).
GRADE_WORDS = [
    ["Masterwork", "Chef-d'œuvre", "Meisterhafter|Meisterhafte|Meisterhaftes", "Magistral"],
    ["Superb", "Superbe", "Prächtiger|Prächtige|Prächtiges", "Soberbio|Soberbia"],
    ["Excellent", "Excellent|Excellente", "Ausgezeichneter|Ausgezeichnete|Ausgezeichnetes", "Excelente"],
    ["Fine", "Fin|Fine", "Feiner|Feine|Feines", "Fino|Fina"],
    ["Sturdy", "Solide", "Stabiler|Stabile|Stabiles", "Sólido|Sólida"],
    ["Good", "Bon|Bonne", "Guter|Gute|Gutes", "Bueno|Buena"],
    ["Decent", "Correct|Correcte", "Ordentlicher|Ordentliche|Ordentliches", "Decente"],
    ["Plain", "Simple", "Schlichter|Schlichte|Schlichtes", "Sencillo|Sencilla"],
    ["Rough", "Grossier|Grossière", "Grober|Grobe|Grobes", "Tosco|Tosca"],
    ["Crude", "Rudimentaire", "Roher|Rohe|Rohes", "Basto|Basta"],
]
STEP_WORDS = [["", "", "", ""], ["Very ", "Très ", "Sehr ", "Muy "], ["Truly ", "Vraiment ", "Wahrhaft ", "Realmente "],
              ["Wondrously ", "Merveilleusement ", "Wunderbar ", "Maravillosamente "]]
VARIANT_WORDS = [["Hearty", "Robuste", "Kräftiger|Kräftige|Kräftiges", "Robusto|Robusta"],
                 ["Strong", "Fort|Forte", "Starker|Starke|Starkes", "Fuerte"],
                 ["Deft", "Habile", "Geschickter|Geschickte|Geschicktes", "Hábil"],
                 ["Wise", "Sage", "Weiser|Weise|Weises", "Sabio|Sabia"],
                 ["Stout", "Ferme", "Fester|Feste|Festes", "Firme"],
                 ["Lucky", "Chanceux|Chanceuse", "Glücklicher|Glückliche|Glückliches", "Afortunado|Afortunada"]]
REFINE_BANDS = [["-touched", "", "", ""], ["-blessed", " vive", "glanz", " viva"],
                ["-forged", " ardente", "kraft", " ardiente"], ["-bound", " royale", "bund", " real"],
                ["-crowned", " divine", "krone", " divina"]]
# A refinement below the refined base is a light one: it names no element
# and adds no star, so it reads as a word on how far the piece was refined.
WEAK_REFINE = ["Lightly refined", "Peu affiné|Peu affinée", "leicht veredelt", "Poco refinado|Poco refinada"]


# A word before the kind's name agrees with the kind's noun: where its forms
# differ it holds them joined by "|", masculine, feminine, then neuter, and
# the name picks the form of its kind's gender (the items' genders column).
# After a step word ("Very ") the form is written small.
def with_space(word):
    return "|".join(w + " " for w in word.split("|"))


def stepped(step, word):
    if not step:
        return word
    return "|".join(step + w[0].lower() + w[1:] for w in word.split("|"))


def prefix_row(i):
    if i < 10:
        words = GRADE_WORDS[i]
    elif i == 10:
        words = WEAK_REFINE
    elif i >= 30:
        v, h = (i - 30) % 6, (i - 30) // 6
        words = [stepped(STEP_WORDS[h][k], VARIANT_WORDS[v][k]) for k in range(4)]
    else:
        words = None
    refined = [ELEMENTS[1 + i % 6][k] + REFINE_BANDS[i // 6][k] + " " for k in range(4)] if i < 30 else ["", "", "", ""]
    return ([with_space(w) for w in words] if words else ["", "", "", ""]) + refined


# The opening, row by row: the narrator's lines 0-7 (one every four seconds
# while the stars drift), then the balloons: 12 and 13 are the companion's
# calls on its two walks through the empty workshop, 14-17 the voice of the
# one who comes at its knocking (the player's own character, who then walks
# in); lines 8-11 close the opening.
OPENING = [
    ["At the edge of the wild lands stood a small town.", "Au bord des terres sauvages se tenait une petite ville.",
     "Am Rand der wilden Lande lag eine kleine Stadt.", "Al borde de las tierras salvajes había un pueblo."],
    ["Its workshop made tools, blades and guards for all.", "Son atelier forgeait outils, lames et gardes pour tous.",
     "Ihre Werkstatt fertigte Werkzeug, Klingen und Schilde.",
     "Su taller hacía herramientas, hojas y escudos para todos."],
    ["Then the old master left, and the workshop fell quiet.", "Puis le vieux maître partit, et l'atelier se tut.",
     "Dann ging der alte Meister, und die Werkstatt verstummte.",
     "Luego el viejo maestro se fue y el taller calló."],
    ["Dust settled on the benches. The forge went cold.", "La poussière couvrit les établis. La forge s'éteignit.",
     "Staub legte sich auf die Bänke. Die Esse erkaltete.",
     "El polvo cubrió los bancos. La forja se enfrió."],
    ["The town waited for someone to open its doors again.", "La ville attendait qu'on rouvre ses portes.",
     "Die Stadt wartete, dass jemand die Türen wieder öffnet.",
     "El pueblo esperaba que alguien abriera sus puertas."],
    ["One night a small companion came looking for a master.",
     "Une nuit, un petit compagnon vint chercher un maître.",
     "Eines Nachts suchte ein kleiner Gefährte einen Meister.",
     "Una noche, un compañerito vino a buscar a un maestro."],
    ["It had heard of someone with skilful hands…", "Il avait entendu parler de mains habiles…",
     "Er hatte von geschickten Händen gehört …", "Había oído hablar de unas manos hábiles…"],
    ["…someone who would make the workshop live again.", "…de quelqu'un qui ferait revivre l'atelier.",
     "… von jemandem, der die Werkstatt neu beleben würde.",
     "…de alguien que haría revivir el taller."],
    ["And so the workshop opened its doors once more.", "Ainsi l'atelier rouvrit ses portes.",
     "So öffnete die Werkstatt ihre Türen aufs Neue.", "Y así el taller abrió de nuevo sus puertas."],
    ["Together they lit the forge and swept the benches.", "Ensemble, ils rallumèrent la forge et balayèrent les établis.",
     "Gemeinsam entfachten sie die Esse und fegten die Bänke.",
     "Juntos encendieron la forja y barrieron los bancos."],
    ["Soon the whole town would hear of them.", "Bientôt toute la ville parlerait d'eux.",
     "Bald würde die ganze Stadt von ihnen hören.", "Pronto todo el pueblo hablaría de ellos."],
    ["Your story begins now.", "Votre histoire commence maintenant.", "Deine Geschichte beginnt jetzt.",
     "Tu historia empieza ahora."],
    ["Is anyone here?", "Il y a quelqu'un ?", "Ist hier jemand?", "¿Hay alguien?"],
    ["Hello? The door is open…", "Ohé ? La porte est ouverte…", "Hallo? Die Tür ist offen …",
     "¿Hola? La puerta está abierta…"],
    ["Who is knocking at this hour?", "Qui frappe à cette heure ?", "Wer klopft um diese Zeit?",
     "¿Quién llama a estas horas?"],
    ["A little visitor? Come in from the cold.", "Un petit visiteur ? Entre, il fait froid.",
     "Ein kleiner Besuch? Komm herein aus der Kälte.", "¿Un visitante pequeño? Entra, hace frío."],
    ["The old workshop… you want me to open it?", "Le vieil atelier… tu veux que je l'ouvre ?",
     "Die alte Werkstatt … ich soll sie öffnen?", "El viejo taller… ¿quieres que lo abra?"],
    ["Then let us begin. Show me the way!", "Alors commençons. Montre-moi le chemin !",
     "Dann fangen wir an. Zeig mir den Weg!", "Entonces empecemos. ¡Muéstrame el camino!"],
]


def rest():
    battle_names()
    write("opening", ["id"] + lang_cols("text"), [[i] + OPENING[i] for i in range(len(OPENING))])
    labels()
    shop_tables()
    rows = [[i] + prefix_row(i) for i in range(54)]
    write("prefixes", ["id"] + lang_cols("word") + lang_cols("refined"), rows)
    entries()
    rows = [[i] + hazard_name(i) + [5 + 3 * i, i % 8] for i in range(33)]
    write("hazards", ["id"] + lang_cols("text") + ["damage", "status"], rows)
    rows = [[i, i if i != 63 else "", story_cast(i)] + [story_script(i, k) for k in range(4)] for i in range(69)]
    write("events", ["id", "outcome", "cast"] + lang_cols("script"), rows)
    areas()
    write("achievements", ["id"] + lang_cols("name") + lang_cols("description") + ["threshold"], achievements())


# Achievement names by the ladders and tables that unlock them: (first id,
# thresholds, name stem by language, description by language with {n}).
LADDERS = [
    (0, [10000, 100000, 1000000, 10000000], ["Coffers", "Coffres", "Schatztruhe", "Arcas"],
     ["Hold {n} G at once.", "Posséder {n} G d'un coup.", "Besitze {n} G auf einmal.", "Reúne {n} G a la vez."]),
    (30, [10, 100, 1000, 2000, 5000], ["Monster Tamer", "Dompteur", "Bändiger", "Domador"],
     ["Defeat {n} enemies.", "Vaincre {n} ennemis.", "Besiege {n} Gegner.", "Derrota a {n} enemigos."]),
    (35, [10, 100, 1000, 5000, 10000], ["Forager", "Cueilleur", "Sammler", "Recolector"],
     ["Gather {n} times.", "Récolter {n} fois.", "Sammle {n} Mal.", "Recolecta {n} veces."]),
    (40, [10, 100, 1000, 5000, 10000], ["Road Warden", "Garde des routes", "Wegwächter", "Guardián del camino"],
     ["Win {n} battle runs.", "Gagner {n} expéditions.", "Gewinne {n} Züge.", "Gana {n} expediciones."]),
    (45, [1, 10, 100, 500, 1000], ["Busy Hands", "Mains agiles", "Fleißige Hände", "Manos ocupadas"],
     ["Complete {n} tasks.", "Terminer {n} tâches.", "Erledige {n} Aufgaben.", "Completa {n} tareas."]),
    (71, [100, 1000, 10000], ["Coin Catcher", "Attrape-pièces", "Münzfänger", "Cazamonedas"],
     ["Pick up {n} coins.", "Ramasser {n} pièces.", "Sammle {n} Münzen auf.", "Recoge {n} monedas."]),
]
ROMAN = ["I", "II", "III", "IV", "V"]


def grouped(n, lang):
    """n in groups of three with the language's mark: 10,000 / 10 000 (a
    no-break space) / 10.000 / 10.000."""
    return "{:,}".format(n).replace(",", [",", "\u00a0", ".", "."][lang])


# What each goal asks, where a goal is reached by one thing: a stat level
# (4-8), all five stats at their top (9), a piece made (61-64, 66-69, by the
# kinds the workshop's completion names), a foe defeated (by the battle's
# table of foes and goals) and a technique mastered.
STAT_GOAL = ["Raise one of a member's stats to {}.", "Porter une caractéristique d'un membre à {}.",
             "Bring einen Wert eines Mitglieds auf {}.", "Sube una estadística de un miembro a {}."]
ALL_STATS_GOAL = ["Raise all five of a member's stats to 999.", "Porter les cinq caractéristiques d'un membre à 999.",
                  "Bring alle fünf Werte eines Mitglieds auf 999.", "Sube las cinco estadísticas de un miembro a 999."]
MADE_GOALS = {61: 331, 62: 516, 63: 581, 64: 631, 66: 332, 67: 517, 68: 582, 69: 632}
MADE_GOAL = ["Make the piece {}.", "Fabriquer la pièce {}.", "Fertige das Stück {}.", "Fabrica la pieza {}."]
FOE_GOALS = {10: 7, 11: 8, 12: 18, 18: 21, 13: 25, 19: 28, 14: 32, 20: 35, 15: 39, 21: 42, 16: 52, 22: 59, 26: 60,
             17: 65, 23: 71, 25: 72, 24: 73, 27: 77, 28: 78, 29: 178, 123: 214, 124: 221, 125: 228, 126: 235,
             127: 242, 128: 259, 129: 272, 130: 277}
FOE_AWARD = ["Bane of {}", "Fléau : {}", "Bezwinger: {}", "Azote: {}"]
TECHNIQUE_AWARD = ["Adept: {}", "Adepte : {}", "Meister: {}", "Adepto: {}"]
FOE_GOAL = ["Defeat the foe {}.", "Vaincre l'ennemi {}.", "Besiege den Gegner {}.", "Derrota al enemigo {}."]
FOE_GOAL_OF_LEVEL = ["Defeat the level-{1} foe {0}.", "Vaincre l'ennemi {0} de niveau {1}.",
                     "Besiege den Gegner {0} der Stufe {1}.", "Derrota al enemigo {0} de nivel {1}."]
TECHNIQUE_GOALS = {51: 201, 54: 202, 55: 203, 53: 204, 50: 206, 52: 107, 56: 123, 58: 269, 60: 293, 59: 298,
                   57: 431}
TECHNIQUE_GOAL = ["Master the technique {}.", "Maîtriser la technique {}.", "Meistere die Technik {}.",
                  "Domina la técnica {}."]


# The award of each task whose completion unlocks one (award: task).
TASK_AWARDS = {119: 10, 93: 17, 78: 24, 79: 28, 84: 34, 80: 50, 87: 55, 114: 64, 109: 79, 89: 87, 97: 95, 92: 99,
               88: 110, 115: 114, 101: 121, 83: 127, 77: 130, 91: 136, 85: 141, 116: 146, 113: 152, 90: 165,
               81: 169, 75: 182, 112: 185, 102: 192, 74: 205, 111: 208, 103: 211, 76: 214, 95: 217, 118: 221,
               108: 225, 105: 234, 104: 239, 98: 244, 99: 247, 117: 251, 100: 255, 106: 259, 94: 265, 86: 269,
               82: 273, 107: 277, 110: 281, 96: 285, 120: 291, 121: 304, 122: 307}


def french_of(name):
    """ "de" before a name, elided before a vowel: "de Tatas", "d'Ulmo"."""
    return ("d'" if name[0] in "AEIOUÉ" else "de ") + name


def german_genitive(name):
    """A German name's genitive: "Velsins", "Tatas'"."""
    return name + ("'" if name[-1] in "sxzß" else "s")


THANKS = [lambda n: n + "'s Thanks", lambda n: "Merci " + french_of(n), lambda n: german_genitive(n) + " Dank",
          lambda n: "Gratitud de " + n]
TASK_GOAL = ['Finish "{}" for {}.', "Terminer « {} » pour {}.", "Erledige „{}“ für {}.", "Termina «{}» para {}."]
TASK_GOAL_AGAIN = ['Finish "{}" for {} once more.', "Terminer encore « {} » pour {}.",
                   "Erledige „{}“ für {} noch einmal.", "Termina otra vez «{}» para {}."]


def achievements():
    rows = {}
    for first, thresholds, stem, desc in LADDERS:
        for k, n in enumerate(thresholds):
            rows[first + k] = [stem[l] + " " + ROMAN[k] for l in range(4)] + \
                              [desc[l].format(n=grouped(n, l)) for l in range(4)] + [n]
    # The master of each group: its name and the four steps it crowns, each
    # language naming the group's stem.
    groups = [(61, ["Smith", "Forgeron", "Schmied", "Herrero"],
               ["Smith Master", "Maître Forgeron", "Schmiedemeister", "Maestro Herrero"],
               ["All four Smith steps done.", "Les quatre étapes de Forgeron faites.",
                "Alle vier Schmied-Stufen geschafft.", "Los cuatro pasos de Herrero hechos."]),
              (66, ["Scholar", "Érudit", "Gelehrter", "Erudito"],
               ["Scholar Master", "Maître Érudit", "Gelehrtenmeister", "Maestro Erudito"],
               ["All four Scholar steps done.", "Les quatre étapes d'Érudit faites.",
                "Alle vier Gelehrten-Stufen geschafft.", "Los cuatro pasos de Erudito hechos."])]
    for first, stem, master, crowned in groups:
        for k in range(4):
            piece = WRITTEN["items"][MADE_GOALS[first + k]]
            rows[first + k] = [stem[l] + " " + ROMAN[k] for l in range(4)] + \
                              [MADE_GOAL[l].format(piece[2 + l]) for l in range(4)] + [1]
        rows[first + 4] = list(master) + list(crowned) + [4]
    # A task's award thanks the one who asks for the task and names the
    # task; a later award of an asker of the same name counts on (II,
    # III...), and the same task of that name again says so.
    asked = {}
    for award in sorted(TASK_AWARDS, key=lambda a: TASK_AWARDS[a]):
        task = WRITTEN["entries"][TASK_AWARDS[award]]
        asker = WRITTEN["characters"][int(task[1])]
        titles = [task[2 + l] for l in range(4)]
        seen = asked.setdefault(asker[1], [])
        again = titles[0] in seen
        seen.append(titles[0])
        count = "" if len(seen) == 1 else " " + (ROMAN + ["VI", "VII", "VIII", "IX", "X"])[len(seen) - 1]
        rows[award] = [THANKS[l](asker[1 + l]) + count for l in range(4)] + \
                      [(TASK_GOAL_AGAIN if again else TASK_GOAL)[l].format(titles[l], asker[1 + l]) for l in range(4)] + [1]
    for k, n in enumerate([50, 100, 200, 500, 999]):
        rows[4 + k] = [w + " " + ROMAN[k] for w in ["Trainer", "Entraîneur", "Trainer", "Entrenador"]] + \
                      [STAT_GOAL[l].format(grouped(n, l)) for l in range(4)] + [1]
    rows[9] = ["Peak of Form", "Forme parfaite", "Bestform", "Plena forma"] + list(ALL_STATS_GOAL) + [1]
    # A single goal's award is named after what it asks: the foe's bane,
    # the technique's adept.
    # Foes of one name (a far stronger one of a later level) keep awards
    # apart: the stronger one's counts on and names its level.
    for goal, foe in FOE_GOALS.items():
        unit = WRITTEN["units"][foe]
        namesakes = sorted(int(WRITTEN["units"][f][9]) for f in FOE_GOALS.values()
                           if WRITTEN["units"][f][1] == unit[1])
        rank = namesakes.index(int(unit[9]))
        count = " " + ROMAN[rank] if rank else ""
        goals = FOE_GOAL_OF_LEVEL if rank else FOE_GOAL
        rows[goal] = [FOE_AWARD[l].format(unit[1 + l]) + count for l in range(4)] + \
                     [goals[l].format(unit[1 + l], unit[9]) for l in range(4)] + [1]
    for goal, technique in TECHNIQUE_GOALS.items():
        trait = WRITTEN["traits"][technique]
        rows[goal] = [TECHNIQUE_AWARD[l].format(trait[1 + l]) for l in range(4)] + \
                     [TECHNIQUE_GOAL[l].format(trait[1 + l]) for l in range(4)] + [1]
    out = []
    for i in range(131):
        if i not in rows:
            rows[i] = [proper(i + 700) + " " + w for w in ["Badge", "Insigne", "Abzeichen", "Insignia"]] + \
                      ["A goal of the workshop.", "Un but de l'atelier.", "Ein Ziel der Werkstatt.",
                       "Una meta del taller."] + [1]
        out.append([i] + rows[i])
    return out


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    items()
    traits()
    texts()
    units()
    characters()
    rest()
