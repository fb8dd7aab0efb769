#include "tests/scripts/GuideFollower.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ScriptBoard.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/EquipPlaceButton.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "game/story/StoryEventPlayer.h"
#include "game/yard/CharacterSpriteAnimator.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotGridController.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/Sprite.h"
#include "tests/scripts/ScreenBox.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using OrvexEngine::Transform;
using OrvexEngine::UI::UIButton;
using OrvexEngine::UI::UIDrawable;
using OrvexEngine::UI::UIImage;
using OrvexEngine::UI::UIText;

template <class T> std::vector<Ref<T>> All()
{
    std::vector<Ref<T>> out;
    Ref<zaltro::Array<Ref<Object>>> found = Object::FindObjectsOfType(System::Type::GetTypeFromClass(T::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        if (Ref<T> t = zaltro::Cast<T>((*found)[i]); t.get() && t->get_isActiveAndEnabled())
            out.push_back(t);
    return out;
}

std::string PathOf(Ref<Transform> t)
{
    std::string path;
    for (int depth = 0; t.get() && depth < 32; ++depth, t = t->get_parent())
        path = zaltro::ToUtf8(t->get_name()) + (path.empty() ? "" : "/") + path;
    return path;
}

// The text as read: markup tags and line breaks taken out.
std::string Words(const Ref<UIText>& text)
{
    Ref<System::String> s = text.get() ? text->GetText() : nullptr;
    const std::string raw = s.get() ? zaltro::ToUtf8(s) : std::string();
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '<')
        {
            const size_t end = raw.find('>', i);
            if (end != std::string::npos)
            {
                i = end;
                continue;
            }
        }
        out += raw[i] == '\n' ? ' ' : raw[i];
    }
    // The wrapping broke lines at spaces or inside words: one space each.
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += c;
    return squeezed;
}

using Box = screenbox::Box;

float Overlap(const Box& a, const Box& b)
{
    return std::max(0.f, std::min(a.x1, b.x1) - std::max(a.x0, b.x0)) *
           std::max(0.f, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
}

// The screen box (pixels from the bottom left) of a drawable's rectangle;
// false where no camera draws its canvas.
bool BoxOf(const Ref<UIDrawable>& d, Box& out)
{
    if (!screenbox::ScreenBox(d->GetCanvas(), d->get_transform(), out))
        return false;
    const float x0 = out.x0, y0 = out.y0, x1 = out.x1, y1 = out.y1;
    const float w = float(OrvexEngine::Screen::get_width()), h = float(OrvexEngine::Screen::get_height());
    return x1 > 1.f && y1 > 1.f && x0 < w - 1.f && y0 < h - 1.f;
}

// Where a drawable draws among the others (later draws over earlier): the
// screen overlay last, then the sorting layer, the canvas's order, the
// canvas's render order and the place in the hierarchy.
std::vector<int32_t> DrawOrder(const Ref<UIDrawable>& d)
{
    std::vector<int32_t> order;
    for (Ref<Transform> t = d->get_transform(); t.get();)
    {
        Ref<Transform> parent = t->get_parent();
        int32_t index = 0;
        if (parent.get())
            for (int32_t i = 0; i < parent->get_childCount(); ++i)
                if (parent->GetChild(i).get() == t.get())
                    index = i;
        order.insert(order.begin(), index);
        t = parent;
    }
    Ref<OrvexEngine::Canvas> canvas = d->GetCanvas();
    Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
    Ref<OrvexEngine::Canvas> sorter = root;
    for (Ref<OrvexEngine::Canvas> c = canvas; c.get() && c.get() != root.get();)
    {
        if (c->get_overrideSorting())
        {
            sorter = c;
            break;
        }
        Ref<Transform> up = c->get_transform()->get_parent();
        c = up.get() ? up->get_gameObject()->GetComponentInParent<OrvexEngine::Canvas>() : nullptr;
    }
    order.insert(order.begin(), root.get() ? root->get_renderOrder() : 0);
    order.insert(order.begin(), sorter.get() ? sorter->get_sortingOrder() : 0);
    order.insert(order.begin(),
                 sorter.get() ? OrvexEngine::SortingLayer::GetLayerValueFromID(sorter->get_sortingLayerID()) : 0);
    order.insert(order.begin(), root.get() && root->get_renderMode() == 0 ? 1 : 0);
    return order;
}

bool Under(Ref<Transform> t, const Ref<Transform>& ancestor)
{
    for (; t.get(); t = t->get_parent())
        if (t.get() == ancestor.get())
            return true;
    return false;
}

bool Open(const Ref<GameObject>& go)
{
    return Object::IsAlive(go) && go->get_activeInHierarchy();
}

// The first drawable over the box (more than `part` of it) drawn after
// `self` and not inside `own`: what hides it from the player.
std::string CoveredBy(const Ref<UIDrawable>& self, const Box& box, const Ref<Transform>& own, float part)
{
    const std::vector<int32_t> mine = DrawOrder(self);
    for (const Ref<UIImage>& image : All<UIImage>())
    {
        if (Under(image->get_transform(), own) || image->GetColor().a < 0.5f)
            continue;
        Box b;
        if (!BoxOf(image, b) || Overlap(b, box) <= part * box.Area())
            continue;
        if (DrawOrder(image) > mine)
            return PathOf(image->get_transform());
    }
    return {};
}

// A tap at a screen point (pixels from the bottom left): its place in view
// points (half the screen's pixels, from the top left) goes on the script
// board under "follow-tap", where the run's script takes it for its next tap
// ("touch down 0 @follow-tap 0", "touch up 0 @ 0"). The list is emptied once the
// touch has come in, so the script's later taps touch nothing.
bool tapWaiting = false;
// A carry posted on the board ("follow-drag": the press, ten moves, the
// last point held): its list stands while the finger is down, since each
// move reads it; it is emptied once the finger is lifted.
int32_t dragWaiting = 0; // 1 posted, 2 its press has come in

float ViewScale()
{
    return float(OrvexEngine::Screen::get_width()) / 667.f;
}

std::string ViewPoint(float sx, float sy)
{
    const float scale = ViewScale();
    return std::to_string(sx / scale) + " " + std::to_string((float(OrvexEngine::Screen::get_height()) - sy) / scale);
}

// A carry from one screen point to another: pressed, moved in six steps
// and held at its end for four moves, so the dropped body meets what lies
// under it before the finger lets go.
void Carry(float fx, float fy, float tx, float ty, const std::string& what)
{
    dragWaiting = 1;
    std::string list = ViewPoint(fx, fy);
    for (int i = 1; i <= 10; ++i)
    {
        const float k = std::min(1.f, float(i) / 6.f);
        list += ";" + ViewPoint(fx + (tx - fx) * k, fy + (ty - fy) * k);
    }
    const float scale = ViewScale();
    std::printf("follow carry %d %d to %d %d %s\n", int(fx / scale),
                int((float(OrvexEngine::Screen::get_height()) - fy) / scale), int(tx / scale),
                int((float(OrvexEngine::Screen::get_height()) - ty) / scale), what.c_str());
    std::fflush(stdout);
    plat::SetBoardValue("follow-drag", list);
}

void Tap(float sx, float sy, const std::string& what)
{
    tapWaiting = true;
    const float scale = float(OrvexEngine::Screen::get_width()) / 667.f;
    const float x = sx / scale, y = (float(OrvexEngine::Screen::get_height()) - sy) / scale;
    std::printf("follow tap %d %d %s\n", int(x), int(y), what.c_str());
    std::fflush(stdout);
    plat::SetBoardValue("follow-tap", std::to_string(x) + " " + std::to_string(y));
}

void Fault(const std::string& why)
{
    std::printf("follow fault: %s\n", why.c_str());
    std::fflush(stdout);
}

// What a page's words ask, one act at a time.
enum class Act
{
    Marked,    // the marked button; `what` names what it opens or does
    Label,     // the button showing `what`, in a row that shows `row`
    Known,     // the menu button a marker showed before for the window `what` names
    Field,     // the workshop of category `category` on the field
    FirstKind, // the first piece of the open workshop's list, on the left
    CloseOpen, // the close ("Close" or "x") of the window that is up, if one is
    Carry,     // the worker at the workshop of category `category` carried onto the one of `to`
    Place,     // the first enabled place of the open status: `category` 0 equipment, 1 technique
    GuideOn,   // the guide's own on arrow (▶)
    RunEnded,  // nothing: until a lane on the field shows its run's end (cleared or defeated)
    ResultUp,  // nothing: until a run's result panel is up (then the page's next step takes it)
    StatusUp,  // the members' status window's Close, if that window is up over the page's
    PieceMade, // nothing: until the owned list holds one piece more than when the page showed
    Store,     // the storehouse on the field
    Sell,      // the "Sell" button once the storehouse's list is up; the money must then grow
    // Past the guide:
    Earn,       // with less money than `category` thousands: a run from the gate first (area 1, Set out, its
                // end, the gate's tap for the bags), then looked at again
    BuyIfShown, // the "Buy" button by `row` if the shop shows one (what is owned is not offered)
    WorkAll,    // "Work" by "Free" in the members list, again while one is shown
    DoAll,      // each "Do it" button shown, the lowest first
    JobDone,    // nothing: until the log shows a new line holding `what` (a finished job's words)
    // The open workshop of category `category` shows a piece whose material
    // lines read short ("owned / needed"): the worker is carried to the
    // gathering bench, which makes what is short, and back, and the piece is
    // looked at again.
    GatherShort,
    MakeNamed,  // in the open workshop, the piece whose detail is named `what`, made `category` times
    QueueEmpty, // nothing: until the workshop of category `category` has no job left
    // The page asks whether anyone works at the workshop of category
    // `category`: when a worker stands there the next `to` steps (what the
    // page says to do when no one does) are passed by.
    SkipIfStaffed
};
// A text as each language shows it: English, French.
struct Say
{
    const char* en;
    const char* fr;
    const char* In(int32_t language) const { return language == 1 ? fr : en; }
};
struct Step
{
    Act act;
    Say what;
    Say row;
    int32_t category;
    int32_t to = 0;
    // The page's words name what the step taps: it must wear the guide's
    // marker, and the tap goes where the marker points.
    bool named = false;
};
struct PageWords
{
    Say words; // a part of the page's text that names what to do
    std::vector<Step> steps;
    int32_t waitFrames; // how long the page may take to change once its steps are done
    bool last;          // the end of the table: once its steps are done the guide closes
};

constexpr Say kNone{"", ""};
constexpr Say kBuy{"Buy", "Acheter"}, kDoIt{"Do it", "Faire"}, kClose{"Close", "Fermer"};

// The pages in the guide's order, each by the words it acts on in each
// language. The battle's first page (25) asks for the battle view; the
// others (26 to 31) and the closing ones only tell: they turn by themselves
// (the battle's while the view is open).
const std::vector<PageWords>& Table()
{
    static const std::vector<PageWords> table = {
        {{"Open the shop with the marked button.", "Ouvrez la boutique avec le bouton marqué."},
         {{Act::Marked, {"shop", "shop"}, kNone, 0}},
         600,
         false},
        {{"Buy the Workbench: it is the offer open now.", "Achetez l'établi\u00a0: c'est l'offre ouverte."},
         {{Act::Label, kBuy, {"Workbench", "Établi"}, 0}},
         600,
         false},
        {{"Next buy the storehouse: it keeps your stock.", "Achetez ensuite l'entrepôt\u00a0: il garde le stock."},
         {{Act::Label, kBuy, {"Storehouse", "Entrepôt"}, 0}},
         600,
         false},
        {{"Open the members list with the marked button.", "Ouvrez la liste des membres (bouton marqué)."},
         {{Act::Marked, {"members", "members"}, kNone, 0}},
         600,
         false},
        {{"Tap Work: the member takes the workbench.", "Touchez Travail\u00a0: le membre prend l'établi."},
         {{Act::Label, {"Work", "Travail"}, {"Free", "Libre"}, 0}},
         600,
         false},
        {{"Close the list and tap the workbench on the field.", "Fermez la liste et touchez l'établi du champ."},
         {{Act::Label, kClose, kNone, 0}, {Act::Field, {"workbench", "workbench"}, kNone, 2, 0, true}},
         600,
         false},
        {{"Tap a piece on the left once to see it, again to make it.",
          "Touchez une pièce à gauche pour la voir, encore pour la fabriquer."},
         {{Act::FirstKind, kNone, kNone, 0}, {Act::FirstKind, kNone, kNone, 0}},
         600,
         false},
        {{"A job costs a small fee and its materials.", "Un travail coûte des frais et ses matériaux."},
         {},
         1800,
         false},
        {{"The job runs: the bar over the bench fills up.",
          "Le travail avance\u00a0: la barre de l'établi se remplit."},
         {},
         1800,
         false},
        {{"Your first piece is made!", "Votre première pièce est faite\u00a0!"}, {}, 900, false},
        {{"Open the task list: hand in the news, then the order for your blade.",
          "Ouvrez la liste des tâches\u00a0: rendez les nouvelles, puis la commande de votre lame."},
         {{Act::Marked, {"task list", "task list"}, kNone, 0},
          {Act::Label, kDoIt, {"News", "Nouvelle"}, 0},
          {Act::Label, kDoIt, {"Order", "Commande"}, 0}},
         600,
         false},
        {{"Tasks pay well. Buy the Gate in the shop", "Les tâches paient bien. Achetez la porte"},
         {{Act::CloseOpen, kNone, kNone, 0},
          {Act::Known, {"shop", "shop"}, kNone, 0},
          {Act::Label, kBuy, {"Gate", "Porte"}, 0}},
         600,
         false},
        {{"Fold the menu bar with the marked arrow", "Repliez le menu avec la flèche marquée"},
         {{Act::Marked, {"fold", "fold"}, kNone, 0}},
         600,
         false},
        {{"Drag your worker from the workbench onto the gate, then tap the marked arrow again.",
          "Glissez l'ouvrier de l'établi à la porte, puis touchez de nouveau la flèche marquée."},
         {{Act::Carry, kNone, kNone, 2, 4}, {Act::Marked, {"unfold", "unfold"}, kNone, 0}},
         600,
         false},
        {{"Open the members list: your worker at the gate gets the new piece.",
          "Ouvrez les membres\u00a0: votre ouvrier à la porte reçoit la pièce."},
         {{Act::Marked, {"members", "members"}, kNone, 0}},
         600,
         false},
        {{"Tap the marked Status (your worker at the gate), then an equipment place.",
          "Touchez le bouton État marqué (l'ouvrier à la porte), puis une place d'équipement."},
         {{Act::Label, {"Status", "État"}, {"Gate", "Porte"}, 0}},
         600,
         false},
        {{"Tap the first place: the blade is held there.", "Touchez la première place\u00a0: c'est celle de la lame."},
         {{Act::Place, kNone, kNone, 0, 0, true}},
         600,
         false},
        // No blade owned (the task took it): a free member to work, a blade
        // made at the workbench; once it is made the guide goes back to the
        // members list.
        {{"No blade to hold yet: in the members list tap Work for a free member, then make a blade at the workbench.",
          "Pas de lame\u00a0: touchez Travail d'un membre libre, puis faites-en une à l'établi."},
         {{Act::CloseOpen, kNone, kNone, 0},
          {Act::Label, {"Work", "Travail"}, {"Free", "Libre"}, 0},
          {Act::Label, kClose, kNone, 0},
          {Act::Field, {"workbench", "workbench"}, kNone, 2, 0, true},
          {Act::FirstKind, kNone, kNone, 0},
          {Act::FirstKind, kNone, kNone, 0},
          {Act::Label, {"x", "x"}, kNone, 0}},
         1800,
         false},
        {{"Choose a piece to equip it.", "Choisissez une pièce à équiper."},
         {{Act::Label, {"Use", "Utiliser"}, kNone, 0}},
         600,
         false},
        {{"The piece teaches a technique: tap a technique place.",
          "La pièce enseigne une technique\u00a0: touchez sa place."},
         {{Act::Place, kNone, kNone, 1, 0, true}},
         600,
         false},
        {{"Pick a technique for your worker.", "Choisissez une technique."},
         {{Act::Label, {"Set", "Choisir"}, kNone, 0, 0, true}},
         600,
         false},
        {{"Tap the gate and send your worker out.", "Touchez la porte et envoyez votre ouvrier."},
         {{Act::CloseOpen, kNone, kNone, 0},
          {Act::CloseOpen, kNone, kNone, 0},
          {Act::CloseOpen, kNone, kNone, 0},
          {Act::Field, {"gate", "gate"}, kNone, 4, 0, true}},
         600,
         false},
        // (A status window left up over the gate's menu, where a blade was
        // given, is closed first.)
        {{"Choose an area by its number, then tap the marked Set out: the fee is paid when the run starts.",
          "Choisissez une zone par son numéro, puis touchez En route (marqué)\u00a0: les frais se paient au départ."},
         {{Act::StatusUp, kNone, kNone, 0},
          {Act::Label, {"1", "1"}, kNone, 0},
          {Act::Marked, {"run", "run"}, kNone, 0}},
         600,
         false},
        {{"Open the battle view with the marked button", "Ouvrez la vue du combat avec le bouton marqué"},
         {{Act::Marked, {"battle view", "battle view"}, kNone, 0}},
         900,
         false},
        {{"Your worker walks past ten places.", "Votre ouvrier passe dix étapes."}, {}, 900, false},
        {{"Foes come one at a time.", "Les ennemis viennent un par un."}, {}, 900, false},
        {{"Gathering points drop materials.", "Les points de récolte donnent des matériaux."}, {}, 900, false},
        {{"A finished run shows its result panel.", "Une course finie montre son résultat."}, {}, 900, false},
        {{"Tap a finished lane's banner (★ ★ ★ or ✕ ✕ ✕) to take what it found.",
          "Touchez la bannière d'un couloir fini (★ ★ ★ ou ✕ ✕ ✕) pour tout prendre."},
         {},
         900,
         false},
        {{"Win three times to move the story on.", "Gagnez trois fois pour avancer."}, {}, 3600, false},
        // A guided run that ended before its third win: the run's result
        // taken once its panel is up (its Close, beside Repeat), the battle
        // view closed,
        // the gate, whose menu shows the area page again.
        {{"The run ended before its third win. Tap the gate, give your worker a blade under Status if it has none, "
          "then tap Set out.",
          "La course a pris fin avant la troisième victoire. Touchez la porte, équipez une lame sous État s'il n'en "
          "a pas, puis En route."},
         {{Act::CloseOpen, kNone, kNone, 0},
          {Act::Field, {"gate", "gate"}, kNone, 4},
          {Act::ResultUp, kNone, kNone, 0},
          {Act::Label, kClose, {"Repeat", "Répéter"}, 0},
          {Act::CloseOpen, kNone, kNone, 0},
          {Act::Field, {"gate", "gate"}, kNone, 4},
          // The worker's hands empty (the page stays up over the gate's
          // menu): a blade under the gate window's Status.
          {Act::Label, {"Status", "État"}, kNone, 0},
          {Act::Place, kNone, kNone, 0},
          {Act::Label, {"Use", "Utiliser"}, kNone, 0}},
         600,
         false},
        {{"Well fought! When the run ends, tap the gate for the bags, then hand in the great task on the task list's "
          "Story tab.",
          "Bien joué\u00a0! La course finie, touchez la porte pour les sacs, puis rendez la grande tâche (onglet "
          "Histoire "
          "des tâches)."},
         {{Act::RunEnded, kNone, kNone, 4},
          {Act::CloseOpen, kNone, kNone, 0},
          {Act::Field, {"gate", "gate"}, kNone, 4, 0, true},
          {Act::Marked, {"task list", "task list"}, kNone, 0},
          {Act::Label, {"Story", "Histoire"}, kNone, 0},
          {Act::Label, kDoIt, {"The great task", "La grande tâche"}, 0}},
         600,
         false},
        // The great task's page, opened as it is handed in: the last page
        // comes by itself three seconds later.
        {{"The great task is done: the whole town speaks of your workshop.",
          "La grande tâche est faite\u00a0: toute la ville parle de votre atelier."},
         {},
         600,
         false},
        // The closing word, on the last page's on arrow, whose next tap
        // closes the guide (see `ClosingSteps`).
        {{"The guide is done: the workshop is yours.", "Le guide est fini\u00a0: l'atelier est à vous."},
         {},
         600,
         false},
        // No one at the workbench when the equip step found a blade owned:
        // its worker went to the gate and no page since sent another.
        {{"No one at the workbench? Tap Work for a free member. Make a piece, then tap the storehouse to sell it.",
          "Personne à l'établi\u00a0? Touchez Travail d'un membre libre. Faites une pièce et touchez l'entrepôt pour "
          "la "
          "vendre."},
         {{Act::CloseOpen, kNone, kNone, 0},
          {Act::SkipIfStaffed, {"workbench", "workbench"}, kNone, 2, 3},
          {Act::Known, {"members", "members"}, kNone, 0},
          {Act::WorkAll, {"Work", "Travail"}, {"Free", "Libre"}, 0},
          {Act::CloseOpen, kNone, kNone, 0},
          {Act::Field, {"workbench", "workbench"}, kNone, 2},
          {Act::FirstKind, kNone, kNone, 0},
          {Act::FirstKind, kNone, kNone, 0},
          {Act::Label, {"x", "x"}, kNone, 0},
          {Act::PieceMade, kNone, kNone, 0},
          {Act::Store, kNone, kNone, 0},
          {Act::Sell, {"Sell", "Vendre"}, kNone, 0},
          {Act::CloseOpen, kNone, kNone, 0},
          {Act::GuideOn, kNone, kNone, 0}},
         600,
         true},
    };
    return table;
}

// Another order a player may take: a second piece made at the workbench
// before the tasks are handed in, or after them and before the gate. The
// steps go before the page's own.
const std::vector<Step>& SecondPiece()
{
    static const std::vector<Step> steps = {{Act::CloseOpen, kNone, kNone, 0},
                                            {Act::Field, {"workbench", "workbench"}, kNone, 2},
                                            {Act::FirstKind, kNone, kNone, 0},
                                            {Act::FirstKind, kNone, kNone, 0},
                                            {Act::Label, {"x", "x"}, kNone, 0}};
    return steps;
}

// The page (by its English words) before whose own steps the order makes
// its second piece.
const char* SecondPieceBefore(int32_t order)
{
    return order == 1   ? "Open the task list: hand in the news"
           : order == 2 ? "Tasks pay well. Buy the Gate in the shop"
                        : nullptr;
}

// The order "stopped-run": the guided run stopped on its lane (STOP in the
// battle view) as the page after the first battle page shows, once.
const char* const kStopRunAt = "Your worker walks past ten places.";
const std::vector<Step>& StopTheRun()
{
    static const std::vector<Step> steps = {{Act::Label, {"STOP", "ARRÊT"}, kNone, 0}};
    return steps;
}

// The order "unarmed-run": the first time the area page shows, the blade
// taken off under the gate window's Status before the page's own steps,
// and Set out tapped again past the warning of empty hands after them.
const char* const kUnarmAt = "Choose an area by its number, then tap the marked Set out";
const std::vector<Step>& TakeTheBladeOff()
{
    static const std::vector<Step> steps = {{Act::Label, {"Status", "État"}, kNone, 0},
                                            {Act::Label, {"x", "x"}, {"Blade", "Lame"}, 0},
                                            {Act::CloseOpen, kNone, kNone, 0}};
    return steps;
}
const std::vector<Step>& SetOutAllTheSame()
{
    static const std::vector<Step> steps = {{Act::Marked, {"run", "run"}, kNone, 0}};
    return steps;
}

// Past the guide's last page (the order "past-guide"): the money earned
// at the gate where it falls short, the three workshops the shop offers
// bought, every free member put to work, then a piece made in each of the
// four workshops, each job seen done in the log. The refinery last: it
// refines a piece owned, with the stock the gathering bench brings in.
const std::vector<Step>& PastTheGuide()
{
    static const std::vector<Step> steps = {
        {Act::CloseOpen, kNone, kNone, 0},
        {Act::CloseOpen, kNone, kNone, 0},
        {Act::Earn, kNone, kNone, 125},
        {Act::CloseOpen, kNone, kNone, 0},
        {Act::Known, {"shop", "shop"}, kNone, 0},
        {Act::BuyIfShown, kBuy, {"Gathering bench", "Établi de cueillette"}, 0},
        {Act::BuyIfShown, kBuy, {"Forge", "Forge"}, 0},
        {Act::BuyIfShown, kBuy, {"Refinery", "Raffinerie"}, 0},
        {Act::CloseOpen, kNone, kNone, 0},
        // No member is free: the workbench's worker goes from workshop to
        // workshop, each job seen done before the next carry (a carry
        // cancels the job under way).
        {Act::Carry, kNone, kNone, 2, 0},
        {Act::Field, {"gathering bench", "gathering bench"}, kNone, 0},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::Label, {"x", "x"}, kNone, 0},
        {Act::JobDone, {" made ", " a fait "}, kNone, 0},
        {Act::Carry, kNone, kNone, 0, 1},
        // The forge knows no piece yet and says so: the tasks on the task
        // list teach a workshop its first pieces. Each task is handed in,
        // the lowest first, then the forge is opened again.
        {Act::Field, {"forge", "forge"}, kNone, 1},
        {Act::CloseOpen, kNone, kNone, 0},
        {Act::Known, {"task list", "task list"}, kNone, 0},
        {Act::DoAll, kDoIt, kNone, 0},
        {Act::CloseOpen, kNone, kNone, 0},
        {Act::Field, {"forge", "forge"}, kNone, 1},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::GatherShort, kNone, kNone, 1},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::Label, {"x", "x"}, kNone, 0},
        {Act::JobDone, {" made ", " a fait "}, kNone, 0},
        {Act::Carry, kNone, kNone, 1, 2},
        {Act::Field, {"workbench", "workbench"}, kNone, 2},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::GatherShort, kNone, kNone, 2},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::Label, {"x", "x"}, kNone, 0},
        {Act::JobDone, {" made ", " a fait "}, kNone, 0},
        {Act::Carry, kNone, kNone, 2, 3},
        {Act::Field, {"refinery", "refinery"}, kNone, 3},
        {Act::FirstKind, kNone, kNone, 0},
        {Act::GatherShort, kNone, kNone, 3},
        // The refinery refines by its Make button, with the gem its arrows show.
        {Act::Label, {"Make", "Faire"}, kNone, 0},
        {Act::Label, {"x", "x"}, kNone, 0},
        {Act::JobDone, {" refined ", " a affiné "}, kNone, 0},
    };
    return steps;
}

// A run from the gate for money: area 1, Set out, the run's end, the gate's
// tap that takes the bags.
const std::vector<Step>& RunForMoney()
{
    static const std::vector<Step> steps = {
        {Act::CloseOpen, kNone, kNone, 0},       {Act::Field, {"gate", "gate"}, kNone, 4},
        {Act::Label, {"1", "1"}, kNone, 0},      {Act::Label, {"Set out", "En route"}, kNone, 0},
        {Act::RunEnded, kNone, kNone, 4},        {Act::CloseOpen, kNone, kNone, 0},
        {Act::Field, {"gate", "gate"}, kNone, 4}};
    return steps;
}

// The open workshop's material lines that read short: each line's name and
// how many more it needs ("owned / needed" under the name).
struct Short
{
    std::string name;
    int32_t more;
};
std::string Tail(const Ref<Transform>& t)
{
    return t.get() ? zaltro::ToUtf8(t->get_gameObject()->get_name()) : std::string();
}
int32_t Amount(const std::string& text)
{
    int32_t n = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    return n;
}

std::vector<Short> ShortLines()
{
    std::vector<Short> out;
    for (int32_t i = 0; i < 3; ++i)
    {
        std::string name, count;
        for (const Ref<UIText>& t : All<UIText>())
            if (Tail(t->get_transform()) == "Menu Material Name " + std::to_string(i))
                name = Words(t);
            else if (Tail(t->get_transform()) == "Menu Material Count " + std::to_string(i))
                count = Words(t);
        const size_t slash = count.find('/');
        if (name.empty() || slash == std::string::npos)
            continue;
        const int32_t owned = Amount(count.substr(0, slash)), needed = Amount(count.substr(slash + 1));
        if (owned < needed)
            out.push_back({name, needed - owned});
    }
    return out;
}
// The name the open workshop's detail shows for the piece tapped.
std::string DetailName()
{
    for (const Ref<UIText>& t : All<UIText>())
        if (Tail(t->get_transform()) == "Menu Detail Text 0")
            return Words(t);
    return {};
}

// The open workshop's pieces on the left, from the top, each row from the left.
std::vector<std::pair<Ref<UIImage>, Box>> KindCells()
{
    std::vector<std::pair<Ref<UIImage>, Box>> cells;
    Ref<UIManager> manager = GameState::uiManager;
    Ref<MenuScreen> menu = manager.get() && Open(manager->menuWindow)
                               ? manager->menuWindow->GetComponentInChildren<MenuScreen>()
                               : Ref<MenuScreen>();
    Ref<GameObject> list =
        menu.get() && menu->inventoryView.get() ? menu->inventoryView->get_gameObject() : Ref<GameObject>();
    if (!list.get())
        return cells;
    auto buttons = list->GetComponentsInChildren<UIButton>();
    Box b;
    for (int32_t i = 0; buttons.get() && i < buttons->get_Length(); ++i)
        if (Ref<UIImage> face = (*buttons)[i]->get_gameObject()->GetComponent<UIImage>(); face.get() && BoxOf(face, b))
            cells.push_back({face, b});
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& c) {
                         return a.second.y1 > c.second.y1 || (a.second.y1 == c.second.y1 && a.second.x0 < c.second.x0);
                     });
    return cells;
}

// The steps past the guide as they stand (a run for money goes in where
// the money falls short), and the log's lines when a job's step began.
std::vector<Step> pastSteps;
// The names the gathering bench is to make (their steps point into them),
// and the piece tapped to find the one named and the jobs made of it.
std::deque<std::string> shortNames;
int32_t namedCell = -1, namedMade = 0;
std::vector<std::string> logAtStep;
bool logTaken = false;

std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    Ref<GameSystem> system = GameState::gameSystem;
    for (int32_t i = 0; system.get() && system->logLines.get() && i < system->logLines->Count(); ++i)
        if (Ref<System::String> line = (*system->logLines)[i]; line.get())
            lines.push_back(zaltro::ToUtf8(line));
    return lines;
}

const PageWords* Find(const std::string& words, int32_t language)
{
    for (const PageWords& p : Table())
        if (words.find(p.words.In(language)) != std::string::npos)
            return &p;
    return nullptr;
}

// The screen point of a workshop of a category on the field: its picture's
// middle; false where none stands.
bool FieldPoint(int32_t category, float& x, float& y)
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    for (const Ref<SlotGridController>& slot : All<SlotGridController>())
        if (slot->category == category && camera.get())
            if (Ref<OrvexEngine::SpriteRenderer> r =
                    slot->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
                r.get())
            {
                const OrvexEngine::Vector3 at = camera->WorldToScreenPoint(r->get_bounds().m_Center);
                x = at.x, y = at.y;
                return true;
            }
    return false;
}

// The screen point of the worker standing at the workshop of a category: the
// middle of its figure; false where none stands there.
bool WorkerPoint(int32_t category, float& x, float& y)
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    for (const Ref<FieldDragController>& worker : All<FieldDragController>())
    {
        Ref<SlotGridController> slot = Object::IsAlive(worker->homeSlot)
                                           ? worker->homeSlot->GetComponent<SlotGridController>()
                                           : Ref<SlotGridController>();
        Ref<OrvexEngine::SpriteRenderer> r =
            worker->get_gameObject()->GetComponentInChildren<OrvexEngine::SpriteRenderer>();
        if (slot.get() && slot->category == category && r.get() && camera.get())
        {
            const OrvexEngine::Vector3 at = camera->WorldToScreenPoint(r->get_bounds().m_Center);
            x = at.x, y = at.y;
            return true;
        }
    }
    return false;
}

// The guide's marker of a thing off the menu bar, by its name, if it is
// shown and on the screen; its box in `at`.
Ref<UIImage> MarkerNamed(const char* name, Box& at)
{
    for (const Ref<UIImage>& image : All<UIImage>())
        if (zaltro::ToUtf8(image->get_gameObject()->get_name()) == name && BoxOf(image, at))
            return image;
    return nullptr;
}

// The shown button whose label reads `label`, in a row (a text on the
// button's height) that holds `row`; the topmost of them.
Ref<UIButton> ButtonShowing(const std::string& label, const std::string& row, Box& box)
{
    Ref<UIButton> best;
    const std::vector<Ref<UIText>> texts = All<UIText>();
    for (const Ref<UIButton>& button : All<UIButton>())
    {
        Ref<UIText> text = button->get_gameObject()->GetComponentInChildren<UIText>();
        Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
        Box b;
        if (!text.get() || !face.get() || Words(text) != label || !button->GetInteractable() || !BoxOf(face, b))
            continue;
        // The row as the screen shows it: a text on the button's height.
        bool inRow = row.empty();
        for (size_t i = 0; !inRow && i < texts.size(); ++i)
        {
            Box t;
            if (!BoxOf(texts[i], t))
                continue;
            const float mid = (t.y0 + t.y1) / 2;
            inRow = mid >= b.y0 && mid <= b.y1 && Words(texts[i]).find(row) != std::string::npos;
        }
        if (inRow && (!best.get() || b.y1 > box.y1))
            best = button, box = b;
    }
    return best;
}
} // namespace

void GuideFollower::Awake()
{
    Object::DontDestroyOnLoad(get_gameObject());
    const char* wanted = std::getenv("ORVEX_FOLLOW_GUIDE");
    on = wanted != nullptr;
    const std::string named = wanted ? wanted : "";
    order = named == "piece-before-tasks"  ? 1
            : named == "piece-after-tasks" ? 2
            : named == "past-guide"        ? 3
            : named == "stopped-run"       ? 4
            : named == "unarmed-run"       ? 5
                                           : 0;
}

void GuideFollower::Stop()
{
    stopped = true;
    // The run's script waits for this to end the run.
    plat::SetBoardValue("follow", "stopped");
}

void GuideFollower::LateUpdate()
{
    if (!on || stopped)
        return;
    ++frame;
    // A posted tap stands until its touch has come in; nothing else is done meanwhile.
    if (tapWaiting)
    {
        if (OrvexEngine::Input::get_touchCount() == 0 && !OrvexEngine::Input::GetMouseButton(0))
            return;
        plat::SetBoardValue("follow-tap", "");
        tapWaiting = false;
    }
    if (dragWaiting != 0)
    {
        const bool down = OrvexEngine::Input::get_touchCount() != 0 || OrvexEngine::Input::GetMouseButton(0);
        if (dragWaiting == 1 && down)
            dragWaiting = 2;
        if (dragWaiting == 1 || down)
            return;
        plat::SetBoardValue("follow-drag", "");
        dragWaiting = 0;
    }
    Ref<UIManager> ui = GameState::uiManager;
    if (!Object::IsAlive(ui) || !Object::IsAlive(GameState::gameSystem) || frame < waitUntil)
        return;
    if (pendingWindow != 0)
    {
        static const char* kNames[] = {"",           "shop",     "members list", "task list",
                                       "folded bar", "menu bar", "battle view"};
        const bool open = pendingWindow == 1   ? Open(ui->shopWindow)
                          : pendingWindow == 2 ? Open(ui->rosterWindow)
                          : pendingWindow == 3 ? GameObject::Find(ZSTR(u"Entry List")).get() != nullptr
                          : pendingWindow == 4 ? GameState::menuCollapsed
                          : pendingWindow == 6 ? GameState::battleMode
                                               : !GameState::menuCollapsed;
        if (!open)
        {
            Fault(std::string("the marked button did not open the ") + kNames[pendingWindow] + " the words of page " +
                  std::to_string(page) + " name");
            Stop();
            return;
        }
        pendingWindow = 0;
    }
    const float midX = float(OrvexEngine::Screen::get_width()) / 2, midY = float(OrvexEngine::Screen::get_height()) / 2;
    // A story event's balloons and a message ("Tap to close") each wait for a tap.
    if (StoryEventPlayer::EventPlaying())
    {
        Tap(midX, midY, "the story's balloon");
        waitUntil = frame + 30;
        return;
    }
    // (The item list's window is the piece picker: it is a choice, not a
    // message, and the page's words say what to pick.)
    for (const Ref<GameObject>& message : {GameState::gameSystem->messageWindow})
        if (Open(message))
        {
            Box b;
            Ref<UIImage> face = message->GetComponent<UIImage>();
            std::string said;
            for (const Ref<UIText>& t : All<UIText>())
                if (Under(t->get_transform(), message->get_transform()))
                    said += " \"" + Words(t) + "\"";
            if (face.get() && BoxOf(face, b))
                Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the message " + PathOf(message->get_transform()) + said);
            else
                Tap(midX, midY, "the message " + PathOf(message->get_transform()));
            waitUntil = frame + 30;
            return;
        }
    Ref<GuidePager> pager = GameState::gameSystem->popupWindow;
    const int32_t language = GameState::languageIndex == 1 ? 1 : 0;
    std::vector<Step> steps;
    const PageWords* p = nullptr;
    if (pastGuide)
    {
        steps = pastSteps;
        if (step >= int32_t(steps.size()))
        {
            std::printf("follow made a piece in every workshop: money %lld\n",
                        static_cast<long long>(GameSystem::GetMoney()));
            std::fflush(stdout);
            Stop();
            return;
        }
    }
    else if (!Object::IsAlive(pager) || !pager->get_gameObject()->get_activeInHierarchy())
    {
        // The last page's on arrow closed the guide: the road's end, or the
        // start of the play past it.
        if (closing)
        {
            std::printf("follow reached the guide's end after page %d\n", page);
            std::fflush(stdout);
            if (order != 3)
            {
                Stop();
                return;
            }
            pastGuide = true;
            pastSteps = PastTheGuide();
            step = 0;
            page = 100;
            pageSince = frame;
        }
        return;
    }
    else
    {
        const std::string words = Words(pager->bodyText);
        // The band's page must be readable whatever is open.
        Box band;
        if (!BoxOf(pager->bodyText, band))
        {
            Fault("the page is off the screen: " + words);
            Stop();
            return;
        }
        if (std::string over = CoveredBy(pager->bodyText, band, pager->get_transform(), 0.1f); !over.empty())
        {
            Fault("the page \"" + words + "\" is covered by " + over);
            Stop();
            return;
        }
        if (const size_t heard = std::hash<std::string>{}(words); pager->currentPage != page || heard != pageWords)
        {
            page = pager->currentPage;
            pageWords = heard;
            step = 0;
            pageSince = frame;
            entriesAtPage = SaveTables::EntryRows()->Count();
            std::printf("follow page %d: %s\n", page, words.c_str());
            std::fflush(stdout);
        }
        p = Find(words, language);
        if (!p)
        {
            Fault("no words of the table on page " + std::to_string(page) + ": " + words);
            Stop();
            return;
        }
        steps = p->steps;
        // The closing word on the band past the last page (the page number
        // stays the last page's): its on arrow closes the guide.
        if (p == &Table()[Table().size() - 2])
            steps = {{Act::GuideOn, kNone, kNone, 0}};
        if (const char* at = SecondPieceBefore(order); at && std::string(p->words.en).find(at) != std::string::npos)
            steps.insert(steps.begin(), SecondPiece().begin(), SecondPiece().end());
        if (order == 5 && !runStopped && std::string(p->words.en).find(kUnarmAt) != std::string::npos)
        {
            steps.insert(steps.begin(), TakeTheBladeOff().begin(), TakeTheBladeOff().end());
            steps.insert(steps.end(), SetOutAllTheSame().begin(), SetOutAllTheSame().end());
            if (step >= int32_t(steps.size()))
                runStopped = true;
        }
        if (order == 4 && !runStopped && std::string(p->words.en).find(kStopRunAt) != std::string::npos)
        {
            steps.insert(steps.begin(), StopTheRun().begin(), StopTheRun().end());
            if (step >= 1)
                runStopped = true;
        }
        if (step >= int32_t(steps.size()))
        {
            if (frame - pageSince > p->waitFrames + 60 * int32_t(steps.size()))
            {
                Fault(std::string(p->last ? "the last page's words do not close the guide: "
                                          : "the words of page " + std::to_string(page) + " do not lead on: ") +
                      words);
                Stop();
            }
            return;
        }
    }
    // Past the guide each step has its own time, from its first look.
    static int32_t stepSeen = -1;
    if (pastGuide && step != stepSeen)
    {
        stepSeen = step;
        pageSince = frame;
    }
    const Step s = steps[size_t(step)];
    ++step;
    waitUntil = frame + 40;
    switch (s.act)
    {
    case Act::Earn:
    {
        const int64_t money = GameSystem::GetMoney();
        std::printf("follow money %lld, wanted %d000\n", static_cast<long long>(money), s.category);
        for (const Ref<SlotGridController>& slot : All<SlotGridController>())
            if (slot->category == 4)
                std::printf("follow gate: busy %d progress %.2f cleared %d defeated %d\n", int(slot->busy),
                            double(slot->progress), int(Open(slot->clearedIndicator)),
                            int(Open(slot->defeatedIndicator)));
        for (const std::string& line : LogLines())
            std::printf("follow log: %s\n", line.c_str());
        std::fflush(stdout);
        if (money < int64_t(s.category) * 1000)
        {
            // A run first, then the money looked at again.
            pastSteps.insert(pastSteps.begin() + (step - 1), RunForMoney().begin(), RunForMoney().end());
            step -= 1;
            stepSeen = -1;
        }
        waitUntil = frame + 1;
        break;
    }
    case Act::BuyIfShown:
    {
        Box b;
        const std::string label = s.what.In(language), row = s.row.In(language);
        Ref<UIButton> button = ButtonShowing(label, row, b);
        if (!button.get())
        {
            std::printf("follow: the shop offers no \"%s\"\n", row.c_str());
            std::fflush(stdout);
            waitUntil = frame + 1;
            break;
        }
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "\"" + label + "\" by \"" + row + "\"");
        break;
    }
    case Act::WorkAll:
    {
        Box b;
        const std::string label = s.what.In(language), row = s.row.In(language);
        if (Ref<UIButton> button = ButtonShowing(label, row, b); button.get())
        {
            Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "\"" + label + "\" by \"" + row + "\"");
            --step; // the next free member, if one is left
            waitUntil = frame + 60;
        }
        else
            waitUntil = frame + 1;
        break;
    }
    case Act::DoAll:
    {
        // The buttons from the top; the lowest is tapped first, so a row
        // handed in moves none of those still to be tapped.
        static int32_t left = -1;
        std::vector<std::pair<float, Box>> shown;
        const std::string label = s.what.In(language);
        for (const Ref<UIButton>& button : All<UIButton>())
        {
            Ref<UIText> text = button->get_gameObject()->GetComponentInChildren<UIText>();
            Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
            Box b;
            if (text.get() && face.get() && Words(text) == label && button->GetInteractable() && BoxOf(face, b))
                shown.push_back({-b.y1, b});
        }
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (left < 0)
            left = int32_t(shown.size());
        if (left == 0 || left > int32_t(shown.size()))
        {
            left = -1;
            waitUntil = frame + 1;
            break;
        }
        const Box b = shown[size_t(left - 1)].second;
        --left;
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "\"" + label + "\" of task " + std::to_string(left + 1));
        --step;
        waitUntil = frame + 60;
        break;
    }
    case Act::JobDone:
    {
        const std::vector<std::string> lines = LogLines();
        if (!logTaken)
        {
            logAtStep = lines;
            logTaken = true;
        }
        const std::string words = s.what.In(language);
        // A job's line may read as an earlier one did ("Nonesu made ★ Rough
        // Riquilsa Blade." twice): a line is new when the log holds it more
        // often than it did when the step began.
        bool seen = false;
        for (const std::string& line : lines)
            if (line.find(words) != std::string::npos &&
                std::count(lines.begin(), lines.end(), line) > std::count(logAtStep.begin(), logAtStep.end(), line))
            {
                std::printf("follow job done: %s\n", line.c_str());
                std::fflush(stdout);
                seen = true;
                break;
            }
        if (seen)
        {
            logTaken = false;
            waitUntil = frame + 1;
            break;
        }
        if (frame - pageSince > 3 * 3600)
        {
            Fault("no job ends with \"" + words + "\" past the guide");
            for (const std::string& line : lines)
                std::printf("follow log: %s\n", line.c_str());
            Stop();
            return;
        }
        --step;
        waitUntil = frame + 30;
        break;
    }
    case Act::Marked:
    {
        std::vector<Ref<GameObject>> markers;
        // The bar's markers, and the one the area panel's Set out wears.
        for (const Ref<GameObject>& m :
             {ui->guideMarker1, ui->guideMarker2, ui->guideMarker3, ui->guideMarker4, ui->guideMarker5,
              ui->guideMarker6, GameObject::Find(System::String::FromUtf8(MenuScreen::kSetOutMarkerName))})
            if (Open(m))
                markers.push_back(m);
        if (markers.size() != 1)
        {
            Fault(std::to_string(markers.size()) + " markers on page " + std::to_string(page) + ", which names one");
            Stop();
            return;
        }
        Ref<UIImage> arrow = markers[0]->GetComponent<UIImage>();
        Box at;
        if (!arrow.get() || !BoxOf(arrow, at))
        {
            Fault("the marker of page " + std::to_string(page) + " is not on the screen");
            Stop();
            return;
        }
        // The arrow points down at its button: the button under its tip.
        const float tipX = (at.x0 + at.x1) / 2, tipY = at.y0 - 4;
        Ref<UIButton> marked;
        Box b;
        for (const Ref<UIButton>& button : All<UIButton>())
            if (Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
                face.get() && BoxOf(face, b) && b.Holds(tipX, tipY - (b.y1 - b.y0) / 2))
            {
                marked = button;
                break;
            }
        if (!marked.get())
        {
            Fault("no button under the marker of page " + std::to_string(page));
            Stop();
            return;
        }
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the marked " + PathOf(marked->get_transform()));
        // What it opens must be what the words name; looked at once the tap is in.
        const std::string opens = s.what.en;
        pendingWindow = opens == "shop"          ? 1
                        : opens == "members"     ? 2
                        : opens == "fold"        ? 4
                        : opens == "unfold"      ? 5
                        : opens == "battle view" ? 6
                        : opens == "run"         ? 0 // the battle's pages that follow show the run set out
                                                 : 3;
        if (pendingWindow >= 1 && pendingWindow <= 3)
            (pendingWindow == 1   ? shopButton
             : pendingWindow == 2 ? membersButton
                                  : tasksButton) = marked->get_gameObject();
        pendingFrame = frame + 30;
        break;
    }
    case Act::Label:
    {
        Box b;
        const std::string label = s.what.In(language), row = s.row.In(language);
        Ref<UIButton> button = ButtonShowing(label, row, b);
        if (!button.get())
        {
            Fault("no \"" + label + "\" button" + (!row.empty() ? " by \"" + row + "\"" : "") +
                  " on the screen for page " + std::to_string(page));
            // What the screen offers instead, for the one who reads the fault.
            for (const Ref<UIButton>& shown : All<UIButton>())
                if (Ref<UIText> text = shown->get_gameObject()->GetComponentInChildren<UIText>();
                    text.get() && shown->GetInteractable())
                    std::printf("follow shown: \"%s\" %s\n", Words(text).c_str(),
                                PathOf(shown->get_transform()).c_str());
            for (const Ref<UIText>& t : All<UIText>())
                std::printf("follow text: \"%s\" %s\n", Words(t).c_str(), PathOf(t->get_transform()).c_str());
            Stop();
            return;
        }
        const float x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
        if (std::string over = CoveredBy(button->get_gameObject()->GetComponent<UIImage>(),
                                         {x - 2, y - 2, x + 2, y + 2}, button->get_transform(), 0.5f);
            !over.empty())
        {
            Fault("the \"" + label + "\" button lies under " + over);
            Stop();
            return;
        }
        // The row's words read whole: no text on the button's height runs
        // out of its box (into the button beside it).
        for (const Ref<UIText>& t : All<UIText>())
        {
            Box tb;
            if (!BoxOf(t, tb) || t->GetHorizontalOverflow() != 1 || (tb.y0 + tb.y1) / 2 < b.y0 ||
                (tb.y0 + tb.y1) / 2 > b.y1)
                continue;
            if (const float width = OrvexEngine::UI::RectGeometry::SizeOf(t->get_transform(), 0);
                t->widthPreferred() > width + 1.f)
            {
                Fault("the text \"" + Words(t) + "\" runs out of its box beside the \"" + label + "\" button on page " +
                      std::to_string(page));
                Stop();
                return;
            }
        }
        if (s.named)
        {
            Box mark;
            Ref<UIImage> marker = MarkerNamed(UIManager::kSetMarkerName, mark);
            if (!marker.get() || marker->get_transform()->get_parent().get() != button->get_transform().get())
            {
                Fault("page " + std::to_string(page) + " names the \"" + label + "\" button, which wears no marker" +
                      (marker.get() ? " (it marks " + PathOf(marker->get_transform()) + ")" : ""));
                Stop();
                return;
            }
        }
        Tap(x, y, "\"" + label + "\" " + PathOf(button->get_transform()));
        break;
    }
    case Act::CloseOpen:
    {
        Box b;
        Ref<UIButton> button = ButtonShowing(kClose.In(language), "", b);
        if (!button.get())
            button = ButtonShowing("x", "", b);
        if (button.get())
            Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2,
                "\"" + Words(button->get_gameObject()->GetComponentInChildren<UIText>()) + "\" " +
                    PathOf(button->get_transform()));
        else
            waitUntil = frame + 1; // nothing is up: on at once
        break;
    }
    case Act::Known:
    {
        const std::string name = s.what.en;
        const Ref<GameObject> known = name == "shop" ? shopButton : name == "members" ? membersButton : tasksButton;
        Ref<UIImage> face = known.get() ? known->GetComponent<UIImage>() : Ref<UIImage>();
        Box b;
        if (!face.get() || !Open(known) || !BoxOf(face, b))
        {
            Fault("the " + name + "'s button, marked before, is not on the screen for page " + std::to_string(page));
            Stop();
            return;
        }
        if (std::string over = CoveredBy(
                face, {(b.x0 + b.x1) / 2 - 2, (b.y0 + b.y1) / 2 - 2, (b.x0 + b.x1) / 2 + 2, (b.y0 + b.y1) / 2 + 2},
                known->get_transform(), 0.5f);
            !over.empty())
        {
            Fault("the " + name + "'s button lies under " + over);
            Stop();
            return;
        }
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the " + name + "'s button, as marked before");
        break;
    }
    case Act::Field:
    {
        Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
        for (const Ref<SlotGridController>& slot : All<SlotGridController>())
            if (slot->category == s.category && camera.get())
                if (Ref<OrvexEngine::SpriteRenderer> r =
                        slot->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
                    r.get())
                {
                    const OrvexEngine::Bounds bounds = r->get_bounds();
                    const OrvexEngine::Vector3 at = camera->WorldToScreenPoint(bounds.m_Center);
                    if (s.named)
                    {
                        // The marker's tip (the middle of its foot) on the
                        // workshop's picture, near its top.
                        const OrvexEngine::Vector3 low = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extents);
                        const OrvexEngine::Vector3 high =
                            camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extents);
                        Box mark;
                        Ref<UIImage> marker = MarkerNamed(UIManager::kFieldMarkerName, mark);
                        const float tipX = (mark.x0 + mark.x1) / 2, tipY = mark.y0;
                        if (!marker.get() || tipX < low.x || tipX > high.x || tipY < low.y || tipY > high.y + 8.f)
                        {
                            Fault("page " + std::to_string(page) + " names the " + s.what.en +
                                  " on the field, which wears no marker" +
                                  (marker.get() ? " (the marker stands at " + ViewPoint(tipX, tipY) + ")" : ""));
                            Stop();
                            return;
                        }
                    }
                    Tap(at.x, at.y, std::string("the ") + s.what.en + " on the field");
                    return;
                }
        Fault(std::string("no ") + s.what.en + " on the field for page " + std::to_string(page));
        Stop();
        break;
    }
    case Act::SkipIfStaffed:
    {
        float x = 0, y = 0;
        if (WorkerPoint(s.category, x, y))
        {
            std::printf("follow someone works at the %s\n", s.what.en);
            step += s.to;
        }
        waitUntil = frame + 1;
        break;
    }
    case Act::Carry:
    {
        float fx = 0, fy = 0, tx = 0, ty = 0;
        if (!WorkerPoint(s.category, fx, fy) || !FieldPoint(s.to, tx, ty))
        {
            Fault("no worker at the workshop or no workshop to carry onto for page " + std::to_string(page));
            Stop();
            return;
        }
        // The carried worker hangs below the finger: the finger goes over
        // the workshop's middle.
        Carry(fx, fy, tx, ty, "the worker onto the workshop");
        waitUntil = frame + 60;
        break;
    }
    case Act::Place:
    {
        // The open status's places as the screen shows them: the first
        // (topmost, then leftmost) that takes a tap.
        Ref<UIStatusPanel> status = Open(ui->statusWindow) ? ui->StatusPanel() : Ref<UIStatusPanel>();
        Ref<UIButton> first;
        Box best, b;
        if (status.get() && s.category == 0)
        {
            for (const Ref<EquipPlaceButton>& place : All<EquipPlaceButton>())
                if (Ref<UIButton> button = place->get_gameObject()->GetComponent<UIButton>();
                    button.get() && button->GetInteractable() && place->place == 0)
                    if (Ref<UIImage> face = place->get_gameObject()->GetComponent<UIImage>();
                        face.get() && BoxOf(face, b))
                        first = button, best = b;
        }
        else if (status.get() && status->guidedButtonsA.get())
            for (int32_t i = 0; i < status->guidedButtonsA->Count(); ++i)
                if (Ref<UIButton> button = (*status->guidedButtonsA)[i];
                    button.get() && button->get_isActiveAndEnabled() && button->GetInteractable())
                    if (Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
                        face.get() && BoxOf(face, b) &&
                        (!first.get() || b.y1 > best.y1 || (b.y1 == best.y1 && b.x0 < best.x0)))
                        first = button, best = b;
        if (s.named)
        {
            // The page names an equipment or a technique place: the one its
            // marker stands on.
            Box mark;
            Ref<UIImage> marker =
                MarkerNamed(s.category == 0 ? UIManager::kEquipMarkerName : UIManager::kPlaceMarkerName, mark);
            Ref<Transform> on = marker.get() ? marker->get_transform()->get_parent() : Ref<Transform>();
            Ref<UIButton> place = on.get() ? on->get_gameObject()->GetComponent<UIButton>() : Ref<UIButton>();
            Ref<UIImage> face = place.get() ? on->get_gameObject()->GetComponent<UIImage>() : Ref<UIImage>();
            if (!place.get() || !place->GetInteractable() || !face.get() || !BoxOf(face, b))
            {
                Fault("page " + std::to_string(page) + " names " + (s.category == 0 ? "an equipment" : "a technique") +
                      " place, which wears no marker");
                Stop();
                return;
            }
            first = place, best = b;
        }
        if (!first.get())
        {
            Fault(std::string("no ") + (s.category == 0 ? "equipment" : "technique") +
                  " place to tap on the screen for page " + std::to_string(page));
            Stop();
            return;
        }
        Tap((best.x0 + best.x1) / 2, (best.y0 + best.y1) / 2,
            std::string("the first ") + (s.category == 0 ? "equipment" : "technique") + " place " +
                PathOf(first->get_transform()));
        break;
    }
    case Act::GuideOn:
    {
        Box b;
        if (!pager->nextButtonGraphic.get() || !BoxOf(pager->nextButtonGraphic, b))
        {
            Fault("the guide's on arrow is not on the screen for page " + std::to_string(page));
            Stop();
            return;
        }
        closing = true;
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the guide's on arrow");
        break;
    }
    case Act::RunEnded:
    {
        bool ended = false;
        for (const Ref<SlotGridController>& slot : All<SlotGridController>())
            ended = ended || Open(slot->clearedIndicator) || Open(slot->defeatedIndicator);
        if (!ended)
        {
            if (frame - pageSince > 3 * 3600)
            {
                Fault("no run ends for page " + std::to_string(page));
                Stop();
                return;
            }
            --step; // looked at again
            waitUntil = frame + 30;
        }
        break;
    }
    case Act::StatusUp:
    {
        Box b;
        Ref<UIButton> button = Open(ui->statusWindow) ? ButtonShowing(kClose.In(language), "", b) : Ref<UIButton>();
        if (button.get())
            Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2,
                std::string("\"") + kClose.In(language) + "\" " + PathOf(button->get_transform()));
        else
            waitUntil = frame + 1;
        break;
    }
    case Act::ResultUp:
    {
        if (!Open(ui->battleResultWindow))
        {
            if (frame - pageSince > 3600)
            {
                Fault("no run's result shows for page " + std::to_string(page));
                Stop();
                return;
            }
            --step; // looked at again
            waitUntil = frame + 10;
        }
        break;
    }
    case Act::PieceMade:
    {
        if (SaveTables::EntryRows()->Count() <= entriesAtPage)
        {
            if (frame - pageSince > 3 * 3600)
            {
                Fault("no piece is made for page " + std::to_string(page));
                Stop();
                return;
            }
            --step; // looked at again
            waitUntil = frame + 30;
        }
        break;
    }
    case Act::Store:
    {
        // The storehouse is no workshop: the building on the field whose
        // keeper answers a tap.
        Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
        for (const Ref<CharacterSpriteAnimator>& keeper : All<CharacterSpriteAnimator>())
            if (zaltro::ToUtf8(keeper->get_gameObject()->get_name()).rfind("Storehouse", 0) == 0 && camera.get())
                if (Ref<OrvexEngine::SpriteRenderer> r =
                        keeper->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
                    r.get())
                {
                    const OrvexEngine::Vector3 at = camera->WorldToScreenPoint(r->get_bounds().m_Center);
                    Tap(at.x, at.y, "the storehouse on the field");
                    return;
                }
        Fault("no storehouse on the field for page " + std::to_string(page));
        Stop();
        break;
    }
    case Act::Sell:
    {
        // The storehouse's keeper opens the list after a short reaction;
        // its "Sell" button is tapped once it is up, and the sale must pay.
        Box b;
        const std::string label = s.what.In(language);
        if (moneyBeforeSale < 0)
        {
            Ref<UIButton> button = ButtonShowing(label, "", b);
            if (!button.get())
            {
                if (frame - pageSince > 3 * 3600 + 600)
                {
                    Fault("no \"" + label + "\" button on the screen for page " + std::to_string(page));
                    Stop();
                    return;
                }
                --step;
                waitUntil = frame + 20;
                break;
            }
            moneyBeforeSale = GameSystem::GetMoney();
            Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "\"" + label + "\" " + PathOf(button->get_transform()));
            saleSince = frame;
            --step; // the money is looked at next
            break;
        }
        if (GameSystem::GetMoney() <= moneyBeforeSale)
        {
            if (frame - saleSince > 600)
            {
                Fault("the sale on page " + std::to_string(page) + " paid nothing");
                Stop();
                return;
            }
            --step;
            waitUntil = frame + 20;
            break;
        }
        std::printf("follow sold a piece: money %lld to %lld\n", static_cast<long long>(moneyBeforeSale),
                    static_cast<long long>(GameSystem::GetMoney()));
        std::fflush(stdout);
        moneyBeforeSale = -1;
        break;
    }
    case Act::FirstKind:
    {
        const std::vector<std::pair<Ref<UIImage>, Box>> cells = KindCells();
        if (cells.empty())
        {
            Fault("no piece on the left of an open workshop for page " + std::to_string(page));
            Stop();
            return;
        }
        const Box best = cells.front().second;
        Tap((best.x0 + best.x1) / 2, (best.y0 + best.y1) / 2,
            "the first piece " + PathOf(cells.front().first->get_transform()));
        break;
    }
    case Act::GatherShort:
    {
        const std::vector<Short> shortOf = ShortLines();
        waitUntil = frame + 1;
        if (shortOf.empty() || s.category == 0)
            break;
        std::vector<Step> more = {{Act::CloseOpen, kNone, kNone, 0},
                                  {Act::Carry, kNone, kNone, s.category, 0},
                                  {Act::Field, {"gathering bench", "gathering bench"}, kNone, 0}};
        for (const Short& line : shortOf)
        {
            std::printf("follow short of %s: %d more\n", line.name.c_str(), line.more);
            shortNames.push_back(line.name);
            more.push_back({Act::MakeNamed, {shortNames.back().c_str(), shortNames.back().c_str()}, kNone, line.more});
        }
        std::fflush(stdout);
        const Say there = s.category == 1   ? Say{"forge", "forge"}
                          : s.category == 2 ? Say{"workbench", "workbench"}
                                            : Say{"refinery", "refinery"};
        more.insert(more.end(), {{Act::CloseOpen, kNone, kNone, 0},
                                 {Act::QueueEmpty, kNone, kNone, 0},
                                 {Act::Carry, kNone, kNone, 0, s.category},
                                 {Act::Field, there, kNone, s.category},
                                 {Act::FirstKind, kNone, kNone, 0},
                                 {Act::GatherShort, kNone, kNone, s.category}});
        pastSteps.insert(pastSteps.begin() + step, more.begin(), more.end());
        break;
    }
    case Act::MakeNamed:
    {
        // Each piece on the left in turn until the detail names the one
        // wanted; then taps on it make it, one job a tap.
        const std::vector<std::pair<Ref<UIImage>, Box>> cells = KindCells();
        const std::string wanted = s.what.In(language);
        if (namedCell >= 0 && DetailName() == wanted && namedCell < int32_t(cells.size()))
        {
            const Box b = cells[size_t(namedCell)].second;
            Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "\"" + wanted + "\" to make it");
            if (++namedMade < s.category)
                --step;
            else
                namedCell = -1, namedMade = 0;
            break;
        }
        if (++namedCell >= int32_t(cells.size()))
        {
            Fault("the gathering bench offers no \"" + wanted + "\"");
            Stop();
            return;
        }
        const Box b = cells[size_t(namedCell)].second;
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the piece " + std::to_string(namedCell) + " to see it");
        --step;
        break;
    }
    case Act::QueueEmpty:
    {
        bool waiting = false;
        for (const Ref<SlotGridController>& slot : All<SlotGridController>())
            if (slot->category == s.category && slot->QueueLength() > 0)
                waiting = true;
        if (!waiting)
        {
            waitUntil = frame + 1;
            break;
        }
        if (frame - pageSince > 3 * 3600)
        {
            Fault("the workshop's jobs do not end past the guide");
            Stop();
            return;
        }
        --step;
        waitUntil = frame + 30;
        break;
    }
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::GuideFollower, "SampleScripts", "GuideFollower", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::GuideFollower;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GuideFollower::Awake>("Awake").Private();
    c.Method<&GuideFollower::LateUpdate>("LateUpdate").Private();
}
