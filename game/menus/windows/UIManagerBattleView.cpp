// The window stack's battle view: it slides in at the origin and out one
// screen height up, switches the music set, and owns what the running
// battles spawned, which goes when it closes.

#include <cstring>

#include "System/Collections/Generic/List.h"
#include "core/app/Application.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleSeam.h"
#include "game/core/GameState.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/SoundPlayer.h"
#include "ui-library/drawables/UIImage.h"
#include "zaltro/metadata.h"

using Objects = System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>;

namespace
{
// The battle controller's list of spawned objects, found by its field name
// so that the view works whichever form of the controller is built.
Ref<Objects>* SpawnedList(const Ref<BattleController>& controller)
{
    for (zaltro::Class* k = zaltro::EnsureClass(controller->klass); k != nullptr; k = k->parent)
        for (const zaltro::Field* f : k->fields)
            if (!(f->flags & zaltro::FieldAttr::Static) && f->name == "spawnedObjects" && !f->type->byRef &&
                f->type->klass == zaltro::ClassOf<Objects>())
                return reinterpret_cast<Ref<Objects>*>(reinterpret_cast<char*>(controller.get()) + f->offset);
    return nullptr;
}

template <class F> void ForEachBattle(const Ref<UIManager>& ui, F&& f)
{
    if (!OrvexEngine::Object::IsAlive(ui->battleArea))
        return;
    Ref<BattleSlotPanel> panel = ui->battleArea->GetComponent<BattleSlotPanel>();
    if (panel == nullptr || panel->battleSlots == nullptr)
        return;
    for (int32_t i = 0; i < panel->battleSlots->Count(); ++i)
        if (Ref<BattleController> c = (*panel->battleSlots)[i]; OrvexEngine::Object::IsAlive(c))
            if (Ref<Objects>* list = SpawnedList(c); list != nullptr)
                f(*list);
}

void RefreshMusic()
{
    if (Ref<SoundPlayer> music = zaltro::IsInst<SoundPlayer>(GameState::soundPlayer); music != nullptr)
        music->PlayStateMusic();
}
} // namespace

void UIManager::ShowFoldArrow(bool shown)
{
    // The arrow's image takes the taps: put away, it is neither drawn nor
    // tapped.
    if (OrvexEngine::Object::IsAlive(collapseButtonImage))
        collapseButtonImage->set_enabled(shown);
}

void UIManager::OpenBattleView()
{
    if (GameState::battleMode)
        return;
    battleViewRoot->get_transform()->set_position(OrvexEngine::Vector3{0, 0, 0});
    GameState::battleMode = true;
    // The view lies over the menu bar: the bar's fold arrow (on the HUD,
    // over every canvas) would stand alone on the view's margin, pointing at
    // nothing, and fold a bar no one sees. It goes with the bar and comes
    // back when the view closes.
    ShowFoldArrow(false);
    // Each run gets a fresh list, into which what it spawned while the view
    // was away (the markers and effects of a place met before the player
    // looked in) moves along: left out, those would outlive the run's end and
    // the view's close and stay on the lane for good.
    ForEachBattle(this,
                  [](Ref<Objects>& list)
                  {
                      Ref<Objects> fresh = zaltro::New<Objects>();
                      for (int32_t i = 0; list != nullptr && i < list->Count(); ++i)
                          if (OrvexEngine::Object::IsAlive((*list)[i]))
                              fresh->Add((*list)[i]);
                      list = fresh;
                  });
    RefreshMusic();
}

void UIManager::CloseBattleView()
{
    if (!GameState::battleMode)
        return;
    battleViewRoot->get_transform()->set_position(OrvexEngine::Vector3{0, float(OrvexEngine::Screen::get_height()), 0});
    GameState::battleMode = false;
    ShowFoldArrow(true);
    ForEachBattle(this,
                  [](Ref<Objects>& list)
                  {
                      for (int32_t i = 0; list != nullptr && i < list->Count(); ++i)
                          if (OrvexEngine::Object::IsAlive((*list)[i]))
                              OrvexEngine::Object::Destroy((*list)[i]);
                  });
    RefreshMusic();
}
