#include "game/menus/windows/UIManager.h"
#include "audio/Audio.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleSeam.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/entries/EntryListView.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSpeedSelector.h"
#include "game/scene/GameSystem.h"
#include "game/story/StorySeam.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventTrigger.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::GameObject;
using OrvexEngine::Input;
using OrvexEngine::Time;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using System::String;

namespace
{
void SetActive(const Ref<GameObject>& go, bool on)
{
    go->SetActive(on);
}
} // namespace

Vector2 AnimateButton::GetShownPosition() const
{
    return (PlatformServices::Instance != nullptr && PlatformServices::Instance->isNotchScreen) ? notchShownPosition
                                                                                                : shownPosition;
}

Vector2 AnimateButton::GetHiddenPosition() const
{
    return (PlatformServices::Instance != nullptr && PlatformServices::Instance->isNotchScreen) ? notchHiddenPosition
                                                                                                : hiddenPosition;
}

// ---- set-up and menu look

void UIManager::Setup()
{
    // A scene that carries only part of the window layer (the game core's
    // own scene before the field and the menus join it) sets up the parts
    // it has.
    for (const Ref<GameObject>& w : {menuWindow, rosterWindow, menuSubWindow, statusWindow, itemListWindow, listWindow})
        if (OrvexEngine::Object::IsAlive(w))
            SetActive(w, false);
    if (OrvexEngine::Object::IsAlive(fieldSpawnerObject))
        if (Ref<FieldObjectSpawner> spawner = fieldSpawnerObject->GetComponent<FieldObjectSpawner>();
            spawner != nullptr)
            spawner->RebuildAll();
    if (menuIcons != nullptr && GameState::assets != nullptr)
        ApplyMenuLook();
    balloonList = zaltro::New<Objects>();
    for (const Ref<GameObject>& m : {guideMarker1, guideMarker2, guideMarker3, guideMarker4, guideMarker5})
        if (OrvexEngine::Object::IsAlive(m))
            SetActive(m, false);
    SlotGridController::CollectTaggedEntries();
    StartCoroutine(ShowButtonsRoutine().AsEnumerator());
}

void UIManager::ApplyMenuLook()
{
    // Icon k shows entry look[k] of one of the asset holder's seven lists;
    // icons 4 to 6 share list 5, icons 7 and 8 share look value 7.
    static constexpr int32_t kLookIndex[9] = {0, 1, 2, 3, 4, 5, 6, 7, 7};
    static constexpr int32_t kList[9] = {1, 2, 3, 4, 5, 5, 5, 6, 7};
    Ref<SaveTables::Ints> looks = SaveTables::MenuLook();
    SceneAssets* assets = GameState::assets.get();
    const Ref<SceneAssets::Sprites> lists[7] = {assets->menuIcons1, assets->menuIcons2, assets->menuIcons3,
                                                assets->menuIcons4, assets->menuIcons5, assets->menuIcons6,
                                                assets->menuIcons7};
    // A menu bar with fewer icons, or a look list the scene does not fill
    // yet, keeps the icons it has as they are.
    for (int32_t k = 0; k < 9 && k < menuIcons->Count(); ++k)
    {
        const Ref<SceneAssets::Sprites>& list = lists[kList[k] - 1];
        const int32_t look = (*looks)[kLookIndex[k]];
        if (list != nullptr && look >= 0 && look < list->Count())
            (*menuIcons)[k]->SetSprite((*list)[look]);
    }
}

// ---- per frame and the save routine

bool UIManager::GuideOn()
{
    return !GuidePager::SwitchedOff();
}

void UIManager::FrameUpdate()
{
    MarkWhatThePageNames();
    if (SaveTables::StoryProgress() <= 49 && GuideOn())
        return; // no shortcut works during the guided start
    if (StoryEventPlayer::EventPlaying())
        return;
    if (Input::GetKeyDown(System::String::FromUtf8(kKeyBattleView)) || Input::GetMouseButtonDown(2))
    {
        if (GameState::battleMode)
            CloseBattleView();
        else
            OpenBattleView();
    }
    if (Input::GetMouseButtonDown(1))
        CloseTopWindow();
    if (Input::GetKeyDown(KeyCodes::kEscape))
        HandleEscape();
    if (Input::GetKeyDown(KeyCodes::kF5) && !pauseMenu->get_activeSelf())
    {
        if (GameState::saveSlot->IsSaving())
            return;
        StartCoroutine(SaveRoutine().AsEnumerator());
    }
    for (int32_t speed = 1; speed <= 3; ++speed)
    {
        if (!Input::GetKeyDown(KeyCodes::kDigit0 + speed))
            continue;
        Time::set_timeScale(float(speed));
        // The speed panel comes up to ring the speed the key chose (it hides
        // itself again after a while), so a key press is seen.
        if (Ref<GameObject> panel = speedIndicator->get_gameObject(); !panel->get_activeSelf())
            panel->SetActive(true);
        speedIndicator->RefreshButtons();
        GameState::gameSystem->gameSpeed = speed;
    }
}

zaltro::Iterator UIManager::SaveRoutine()
{
    // Runs to its end in its first step.
    if (GameState::saveSlot->IsSaving())
        co_return;
    savingIndicator->SetActive(true);
    GameState::saveSlot->Save();
    savingIndicator->SetActive(false);
}

// ---- back and escape

int32_t UIManager::LowestOpenWindow()
{
    for (int32_t i = 0; i < windows->Count(); ++i)
        if ((*windows)[i]->get_activeSelf())
            return i;
    return -1;
}

void UIManager::CloseWindow(int32_t index)
{
    // The entry detail panel (window 2), the battle result (window 8) and
    // the task list close themselves, tidying what they show.
    if (index == 2)
        itemListWindow->GetComponent<EntryDetailPanel>()->Close();
    else if (index == 8)
        (*windows)[8]->GetComponent<BattleResultPanel>()->Dismiss();
    else if (Ref<EntryListView> list = (*windows)[index]->GetComponentInChildren<EntryListView>(); list != nullptr)
        // The task list closes as its Close button does, its rows removed.
        list->Close();
    else
        (*windows)[index]->SetActive(false);
}

bool UIManager::NoWindowOpen()
{
    return LowestOpenWindow() < 0;
}

void UIManager::CloseTopWindow()
{
    const int32_t open = LowestOpenWindow();
    if (open >= 0)
        CloseWindow(open);
}

void UIManager::CloseMenuWindows()
{
    // The battle result stays: it is dismissed by its own buttons, which
    // hand out what the run brought.
    for (int32_t i = 0; i < windows->Count(); ++i)
        if (i != 8 && (*windows)[i]->get_activeSelf())
            CloseWindow(i);
}

void UIManager::HandleEscape()
{
    const int32_t open = LowestOpenWindow();
    if (open >= 0)
    {
        CloseWindow(open);
        return;
    }
    if (!pauseMenu->get_activeSelf())
        pauseMenu->SetActive(true);
    else if (!pauseDialog->get_activeSelf())
    {
        // Resumed: the time scale from the game speed (0 gives 1), then the menu hides.
        const int32_t speed = GameState::gameSystem->gameSpeed;
        OrvexEngine::Time::set_timeScale(float(speed == 0 ? 1 : speed));
        pauseMenu->SetActive(false);
    }
}

// ---- guided state and collapse

void UIManager::SetButtonInteractable(Ref<GameObject> button, bool on)
{
    button->GetComponent<OrvexEngine::UI::UIButton>()->SetInteractable(on);
}

namespace
{
// A tap on a guided button: while the guided start leaves it unlit, the
// guide's band says why nothing opens.
void SayWhyUnlit(const Ref<OrvexEngine::UI::UIButton>& button)
{
    if (button == nullptr || button->GetInteractable())
        return;
    UIManager::SayOnGuideBand(GameState::TextPart(TextIds::kTopLevel, TextIds::kGuideNotLitYet));
}
} // namespace

void UIManager::SayOnGuideBand(Ref<String> text)
{
    if (GuidePager::SwitchedOff())
        return;
    Ref<GameSystem> system = GameState::gameSystem;
    if (!OrvexEngine::Object::IsAlive(system) || !system->GuideBandShown() ||
        !OrvexEngine::Object::IsAlive(system->popupWindow))
        return;
    system->popupWindow->ShowNotice(text);
}

void UIManager::SetGuidedMenuState(int32_t mode)
{
    if (!GuideOn())
        mode = 8;
    guidedModeSet = mode + 1;
    // A tap on a button the guided start leaves unlit says why nothing opens:
    // the button itself takes no tap, a trigger beside it hears the click.
    auto sayWhyUnlit = [](const Ref<GameObject>& button)
    {
        using namespace OrvexEngine::EventSystems;
        if (button->GetComponent<EventTrigger>() != nullptr)
            return;
        Ref<EventTrigger> trigger = button->AddComponent<EventTrigger>();
        Ref<TriggerEntry> click = zaltro::New<TriggerEntry>();
        click->eventKindId = int32_t(TriggerKind::Click);
        Ref<OrvexEngine::UI::UIButton> face = button->GetComponent<OrvexEngine::UI::UIButton>();
        click->response->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<Ref<EventDataBase>>>(
            [face](Ref<EventDataBase>) { SayWhyUnlit(face); }));
        trigger->get_triggers()->Add(click);
    };
    for (int32_t entry : kGuidedEntries)
    {
        sayWhyUnlit((*menuButtons)[entry]);
        SetButtonInteractable((*menuButtons)[entry], false);
    }
    sayWhyUnlit(fieldButton);
    SetButtonInteractable(fieldButton, false);
    for (const Ref<GameObject>& m :
         {guideMarker1, guideMarker2, guideMarker3, guideMarker4, guideMarker5, guideMarker6})
        m->SetActive(false);
    auto all = [&]
    {
        for (int32_t entry : kGuidedEntries)
            SetButtonInteractable((*menuButtons)[entry], true);
        SetButtonInteractable(fieldButton, true);
    };
    switch (mode)
    {
    case 0:
        SetButtonInteractable((*menuButtons)[4], true);
        break;
    case 1:
        SetButtonInteractable((*menuButtons)[2], true);
        break;
    case 3:
        SetButtonInteractable((*menuButtons)[5], true);
        break;
    case 4:
        SetButtonInteractable(fieldButton, true);
        break;
    case 5:
        SetButtonInteractable((*menuButtons)[6], true);
        break;
    case 6:
        // The guide's last pages (the great task handed in) speak of the
        // storehouse on the yard, no button of the bar: none is marked.
        all();
        break;
    case 7:
        SetButtonInteractable((*menuButtons)[6], true);
        break;
    case 8:
        all();
        break;
    default: // 2 and unknown modes: everything guided stays off
        break;
    }
    if (Ref<GameObject> marker = GuidedMarker(mode); marker != nullptr)
        marker->SetActive(true);
    foldedMarkers = 0;
    FoldBarMarkers();
}

Ref<GameObject> UIManager::GuidedMarker(int32_t mode) const
{
    switch (mode)
    {
    case 0:
        return guideMarker1;
    case 1:
        return guideMarker4;
    case 3:
        return guideMarker2;
    case 4:
        return guideMarker5;
    case 7:
        return guideMarker6;
    default:
        return nullptr;
    }
}

int32_t UIManager::FieldWorkshopOfPage(int32_t page)
{
    // "Close the list and tap the workbench", "make a blade at the
    // workbench"; "Tap the gate and send your worker out", "tap the gate for
    // the bags".
    switch (page)
    {
    case 5:
    case 22:
        return 2;
    case 23:
    case 32:
        return 4;
    default:
        return -1;
    }
}

namespace
{
// The copy of the bar's marker named `name` under `parent`, made the first
// time it is wanted; none when it is not there and not wanted.
Ref<GameObject> MarkerUnder(const Ref<GameObject>& original, const Ref<OrvexEngine::Transform>& parent,
                            const char* name, bool make)
{
    if (parent == nullptr)
        return nullptr;
    if (Ref<OrvexEngine::Transform> found = parent->Find(String::FromUtf8(name)); found != nullptr)
        return found->get_gameObject();
    if (!make || !OrvexEngine::Object::IsAlive(original))
        return nullptr;
    Ref<GameObject> copy = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        Ref<OrvexEngine::Object>(original.get()), Vector3::get_zero(), OrvexEngine::Quaternion::get_identity()));
    copy->set_name(String::FromUtf8(name));
    copy->get_transform()->SetParent(parent, false);
    return copy;
}

// A button's marker: above its middle, the tip down on its top edge, as
// the bar's markers stand over their buttons; shown while `wanted`.
void MarkButton(const Ref<GameObject>& original, const Ref<OrvexEngine::Transform>& button, const char* name,
                bool wanted)
{
    Ref<GameObject> marker = MarkerUnder(original, button, name, wanted);
    if (marker == nullptr)
        return;
    if (wanted)
    {
        Ref<OrvexEngine::RectTransform> rect = zaltro::IsInst<OrvexEngine::RectTransform>(button);
        Ref<OrvexEngine::RectTransform> own = zaltro::IsInst<OrvexEngine::RectTransform>(marker->get_transform());
        if (rect != nullptr && own != nullptr)
        {
            // A window's canvas has units of its own: the marker is sized by
            // the button it stands on, as tall as most of it.
            const Vector2 size = rect->get_sizeDelta();
            const float side = size.y * UIManager::kButtonMarkerSize;
            own->set_anchorMin({0, 0});
            own->set_anchorMax({0, 0});
            own->set_pivot({0, 0});
            own->set_sizeDelta({side, side});
            own->set_anchoredPosition({(size.x - side) / 2, size.y});
        }
    }
    if (marker->get_activeSelf() != wanted)
        marker->SetActive(wanted);
}
} // namespace

void UIManager::MarkWhatThePageNames()
{
    Ref<GameSystem> system = GameState::gameSystem;
    if (!OrvexEngine::Object::IsAlive(guideMarker1) || !OrvexEngine::Object::IsAlive(system))
        return;
    // The pause menu's dim lies over the yard and the bar: the markers go
    // with what they point at, and come back as they were once it closes.
    const bool paused = OrvexEngine::Object::IsAlive(pauseMenu) && pauseMenu->get_activeSelf();
    KeepMarkersUnderThePause(paused);
    const int32_t page = !paused && GuideOn() && system->GuideBandShown() ? system->ShownGuidePage() : -1;

    // The field's workshop: the marker stands on the bar's layer, over the
    // top of the workshop's picture, wherever the camera shows it.
    Ref<OrvexEngine::Transform> bar = guideMarker1->get_transform()->get_parent();
    Ref<OrvexEngine::Transform> layer = bar != nullptr ? bar->get_parent() : nullptr;
    const int32_t category = FieldWorkshopOfPage(page);
    Ref<OrvexEngine::SpriteRenderer> picture;
    if (category >= 0)
    {
        // The yard's gate goes by a tag of its own (the battle view's lanes
        // wear the workshops' tag). The page means the workshop its worker
        // stands at, else the first there.
        Ref<OrvexEngine::SpriteRenderer> drawn;
        {
            Ref<zaltro::Array<Ref<GameObject>>> slots = GameObject::FindGameObjectsWithTag(
                String::FromUtf8(category == 4 ? FieldTexts::kTagWorkSlot4 : WorkshopTexts::kTagWorkSlot));
            for (int32_t i = 0; slots != nullptr && i < slots->get_Length() && picture == nullptr; ++i)
                if (Ref<SlotGridController> slot = (*slots)[i]->GetComponent<SlotGridController>();
                    slot != nullptr && slot->category == category && (*slots)[i]->get_activeInHierarchy())
                    if (Ref<OrvexEngine::SpriteRenderer> r = (*slots)[i]->GetComponent<OrvexEngine::SpriteRenderer>();
                        r != nullptr)
                    {
                        if (OrvexEngine::Object::IsAlive(slot->workerObject))
                            picture = r;
                        else if (drawn == nullptr)
                            drawn = r;
                    }
        }
        if (picture == nullptr)
            picture = drawn;
    }
    if (Ref<GameObject> marker = MarkerUnder(guideMarker1, layer, kFieldMarkerName, picture != nullptr);
        marker != nullptr)
    {
        if (picture != nullptr)
        {
            if (Ref<OrvexEngine::RectTransform> own =
                    zaltro::IsInst<OrvexEngine::RectTransform>(marker->get_transform());
                own != nullptr)
                own->set_pivot({0.5f, 0});
            // As large as the bar's markers, its tip on the drawn top of the
            // workshop, which stands in the lower part of its picture.
            marker->get_transform()->set_localScale(bar->get_localScale());
            const OrvexEngine::Bounds at = picture->get_bounds();
            marker->get_transform()->set_position(Vector3{at.m_Center.x,
                                                          at.m_Center.y + at.m_Extents.y * kFieldMarkerDrop,
                                                          marker->get_transform()->get_position().z});
        }
        if (marker->get_activeSelf() != (picture != nullptr))
            marker->SetActive(picture != nullptr);
    }

    // The status's first equipment place ("Tap the first place": the blade
    // is held there) and its first technique place that takes a tap.
    Ref<UIStatusPanel> status =
        OrvexEngine::Object::IsAlive(statusWindow) ? statusWindow->GetComponent<UIStatusPanel>() : nullptr;
    if (status != nullptr && status->guidedButtonsB != nullptr && status->guidedButtonsB->Count() > 0 &&
        statusWindow->get_activeInHierarchy())
        if (Ref<OrvexEngine::UI::UIButton> first = (*status->guidedButtonsB)[0]; first != nullptr)
            MarkButton(guideMarker1, first->get_transform(), kEquipMarkerName,
                       page == 17 && first->get_isActiveAndEnabled() && first->GetInteractable());
    if (status != nullptr && status->guidedButtonsA != nullptr && statusWindow->get_activeInHierarchy())
    {
        const bool open = page == 20;
        bool marked = false;
        for (int32_t i = 0; i < status->guidedButtonsA->Count(); ++i)
            if (Ref<OrvexEngine::UI::UIButton> place = (*status->guidedButtonsA)[i]; place != nullptr)
            {
                const bool wanted = open && !marked && place->get_isActiveAndEnabled() && place->GetInteractable();
                marked = marked || wanted;
                MarkButton(guideMarker1, place->get_transform(), kPlaceMarkerName, wanted);
            }
    }

    // The technique picker's Set (its confirm button).
    if (OrvexEngine::Object::IsAlive(listWindow) && listWindow->get_activeInHierarchy())
    {
        Ref<zaltro::Array<Ref<OrvexEngine::UI::UIButton>>> buttons =
            listWindow->GetComponentsInChildren<OrvexEngine::UI::UIButton>(true);
        for (int32_t i = 0; buttons != nullptr && i < buttons->get_Length(); ++i)
            if (Ref<OrvexEngine::UI::UIButton> set = (*buttons)[i];
                String::Equals(set->get_gameObject()->get_name(), String::FromUtf8(kListConfirmName)))
                MarkButton(guideMarker1, set->get_transform(), kSetMarkerName,
                           page == 21 && set->get_isActiveAndEnabled() && set->GetInteractable());
    }
}

void UIManager::KeepMarkersUnderThePause(bool paused)
{
    const Ref<GameObject> all[6] = {guideMarker1, guideMarker2, guideMarker3, guideMarker4, guideMarker5, guideMarker6};
    for (int32_t i = 0; i < 6; ++i)
    {
        if (!OrvexEngine::Object::IsAlive(all[i]))
            continue;
        const int32_t bit = 1 << (kPausedMarkerBits + i);
        if (paused && all[i]->get_activeSelf())
        {
            foldedMarkers |= bit;
            all[i]->SetActive(false);
        }
        else if (!paused && (foldedMarkers & bit) != 0)
            all[i]->SetActive(true);
    }
    if (!paused)
        foldedMarkers &= (1 << kPausedMarkerBits) - 1;
}

void UIManager::ShowGuidedMarker()
{
    Ref<GameObject> marker = GuidedMarker(guidedModeSet - 1);
    if (!OrvexEngine::Object::IsAlive(marker))
        return;
    marker->SetActive(true);
    // Folded away with the bar while it is folded.
    FoldBarMarkers();
}

void UIManager::FoldBarMarkers()
{
    const Ref<GameObject> bar[4] = {guideMarker1, guideMarker2, guideMarker3, guideMarker4};
    for (int32_t i = 0; i < 4; ++i)
    {
        if (!OrvexEngine::Object::IsAlive(bar[i]))
            continue;
        if (GameState::menuCollapsed)
        {
            if (bar[i]->get_activeSelf())
                foldedMarkers |= 1 << i;
            bar[i]->SetActive(false);
        }
        else if ((foldedMarkers & (1 << i)) != 0)
            bar[i]->SetActive(true);
    }
    if (!GameState::menuCollapsed)
        foldedMarkers &= ~((1 << kPausedMarkerBits) - 1);
}

void UIManager::ToggleMenuCollapse()
{
    if (GameState::menuCollapsed)
    {
        if (SaveTables::StoryProgress() == 6)
        {
            Ref<String> blocker = (*SaveTables::FacilityRow(0))[10];
            if (String::Equals(blocker, ZSTR(u"0")) && GuideOn())
                return;
            SaveTables::StoryProgress() = 7;
            GameState::gameSystem->OpenPopup(15);
            SetGuidedMenuState(1);
        }
        GameState::menuCollapsed = false;
        collapseButtonImage->SetSprite((*collapseIcons)[0]);
    }
    else
    {
        if (SaveTables::StoryProgress() == 6)
            GameState::gameSystem->OpenPopup(14);
        GameState::menuCollapsed = true;
        collapseButtonImage->SetSprite((*collapseIcons)[1]);
    }
    const bool shown = !GameState::menuCollapsed;
    for (int32_t i = 0; i < collapsibleParts->Count(); ++i)
        (*collapsibleParts)[i]->get_gameObject()->SetActive(shown);
    for (int32_t i = 0; i < menuButtons->Count(); ++i)
        (*menuButtons)[i]->SetActive(shown);
    FoldBarMarkers();
}

// ---- opening handlers and field characters

void UIManager::ShowExtraPanelA()
{
    extraPanelA->SetActive(true);
}

void UIManager::ShowExtraPanelB()
{
    if (!StoryEventPlayer::EventPlaying())
        extraPanelB->SetActive(true);
}

void UIManager::ShowExtraPanelC()
{
    extraPanelC->SetActive(true);
}

void UIManager::ShowPauseMenu()
{
    pauseMenu->SetActive(true);
}

void UIManager::ShareScreenshot()
{
    PlatformServices::shareAnswered = &UIManager::SayWhereTheShareWent;
    PlatformServices::Instance->ShareScreenshot();
}

namespace
{
// A file's path has no spaces to wrap at, and the message window would shrink
// it past reading: it goes on lines of its own, broken after a folder's "/"
// where a line would pass about what the window holds at full size.
constexpr size_t kPathLineLength = 36;
Ref<System::String> PathOnItsOwnLines(const Ref<System::String>& file)
{
    const std::string path = file->ToUtf8();
    std::string out = "\n", line;
    for (size_t from = 0; from < path.size();)
    {
        size_t to = path.find('/', from + 1);
        to = to == std::string::npos ? path.size() : to + 1;
        const std::string part = path.substr(from, to - from);
        if (!line.empty() && line.size() + part.size() > kPathLineLength)
        {
            out += line + "\n";
            line.clear();
        }
        line += part;
        from = to;
    }
    return System::String::FromUtf8(out + line);
}
} // namespace

void UIManager::SayWhereTheShareWent(Ref<System::String> file)
{
    // A share sheet that took the picture shows itself: nothing to add.
    if (GameState::gameSystem == nullptr || (file.get() && file->get_Length() == 0))
        return;
    Ref<System::String> body = file.get() ? GameState::TextPart(TextIds::kTopLevel, TextIds::kPictureSavedAs)
                                                ->Replace(System::String::FromUtf8(" {}"), PathOnItsOwnLines(file))
                                          : GameState::TextPart(TextIds::kTopLevel, TextIds::kPictureNotSaved);
    GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kMyWorkshop), body,
                                             GameState::Text(TextIds::kClose));
}

void UIManager::LeadTalk()
{
    if (StoryEventPlayer::EventPlaying())
        return;
    Ref<SpeechBubble> bubble = GameState::gameSystem->leadCharacter->GetComponent<SpeechBubble>();
    bubble->Close();
    bubble->Show(GameState::Text(OrvexEngine::Random::RangeInteger(226, 232)), true, 1.0f);
}

void UIManager::AddCoinCount(int32_t n)
{
    AchievementManager::AddCounterB(n);
}

void UIManager::CompanionTap()
{
    if (StoryEventPlayer::EventPlaying())
        return;
    const bool smallKind = companionKind <= 3;
    // The sound entries are prefabs that destroy themselves once played: the
    // one that sounds is a clone in the scene (the asset itself is never
    // active, and playing its source only logs a refusal).
    auto playSound = [](int32_t entry)
    {
        Ref<GameObject> sound =
            zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate((*GameState::assets->soundPrefabs)[entry]));
        sound->get_transform()->set_position(
            GameState::gameSystem->companionCharacter->get_transform()->get_position());
        GameSystem::PlaySound(sound->GetComponent<OrvexEngine::AudioSource>());
    };
    const int32_t r = OrvexEngine::Random::RangeInteger(0, 100);
    if (r < 30)
    {
        const Vector3 at =
            GameState::gameSystem->companionCharacter->get_transform()->get_position() - Vector3{0, 5, 0};
        Ref<GameObject> coin = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(coinPrefab));
        coin->get_transform()->set_position(at);
        GameSystem::PlaySound(coin->GetComponent<OrvexEngine::AudioSource>());
        playSound(smallKind ? 4 : 6);
        const bool bigPurse = (*SaveTables::MemberRows())[40] != nullptr;
        const int32_t coins =
            bigPurse ? OrvexEngine::Random::RangeInteger(2, 5) : OrvexEngine::Random::RangeInteger(1, 3);
        AddCoinCount(coins);
        GameSystem::SetMoney(GameSystem::GetMoney() + coins);
    }
    else
    {
        GameState::gameSystem->companionCharacter->GetComponent<SpeechBubble>()->Show(
            GameState::Text(smallKind ? TextIds::kSqueak : TextIds::kHoot), true, 1.0f);
        playSound(smallKind ? 3 : 5);
    }
}

// ---- the animated buttons

void UIManager::SetEventMode(bool eventRunning)
{
    StartCoroutine((eventRunning ? HideButtonsRoutine() : ShowButtonsRoutine()).AsEnumerator());
}

zaltro::Iterator UIManager::ShowButtonsRoutine()
{
    return SlideButtons(true);
}

zaltro::Iterator UIManager::HideButtonsRoutine()
{
    return SlideButtons(false);
}

zaltro::Iterator UIManager::SlideButtons(bool show)
{
    namespace Rects = OrvexEngine::UI::RectGeometry;
    const int32_t n = animatedButtons == nullptr ? 0 : animatedButtons->get_Length();
    float t = 0.0f;
    do
    {
        for (int32_t i = 0; i < n; ++i)
        {
            const AnimateButton& b = (*animatedButtons)[i];
            const Vector2 from = show ? b.GetHiddenPosition() : b.GetShownPosition();
            const Vector2 to = show ? b.GetShownPosition() : b.GetHiddenPosition();
            float v = buttonCurve->Evaluate(t);
            v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
            Rects::SetAnchoredPosition(b.buttonObj->get_transform(), from + (to - from) * v);
        }
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.02f);
        t += 0.1f;
    } while (t < 1.0f);
    for (int32_t i = 0; i < n; ++i)
    {
        const AnimateButton& b = (*animatedButtons)[i];
        Rects::SetAnchoredPosition(b.buttonObj->get_transform(), show ? b.GetShownPosition() : b.GetHiddenPosition());
    }
}

ZALTRO_VALUE(AnimateButton, "", "AnimateButton", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("buttonObj", &AnimateButton::buttonObj);
    c.Field("shownPosition", &AnimateButton::shownPosition);
    c.Field("hiddenPosition", &AnimateButton::hiddenPosition);
    c.Field("notchShownPosition", &AnimateButton::notchShownPosition);
    c.Field("notchHiddenPosition", &AnimateButton::notchHiddenPosition);
}

namespace
{
// The shared state's uiManager field is of this class.
const GameState::FieldType kUIManagerField{"uiManager", [] { return zaltro::TypeOf<Ref<UIManager>>(); }};
// The text on one of the window stack's objects; none without the window
// stack or the object.
Ref<OrvexEngine::UI::UIText> HolderText(Ref<OrvexEngine::GameObject> UIManager::*holder)
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!OrvexEngine::Object::IsAlive(ui) || !OrvexEngine::Object::IsAlive(ui.get()->*holder))
        return nullptr;
    return (ui.get()->*holder)->GetComponent<OrvexEngine::UI::UIText>();
}
// The game system's guided states and the guide's turn when the second member
// joins in story step 2 (guided state 2, the step-2 marker hidden) show here,
// and its state on the guide window, the money and log labels (systemRefA,
// systemRefB), UI object 25 (the companion's marker), the companion's index
// and the saving indicator.
const GameSystem::WindowEntry kGameSystemWindowCalls{{
    [](int32_t mode)
    {
        if (OrvexEngine::Object::IsAlive(GameState::uiManager))
            GameState::uiManager->SetGuidedMenuState(mode);
    },
    []
    {
        if (Ref<UIManager> ui = GameState::uiManager; OrvexEngine::Object::IsAlive(ui))
        {
            ui->SetGuidedMenuState(2);
            if (OrvexEngine::Object::IsAlive(ui->storyStep2Object))
                ui->storyStep2Object->SetActive(false);
        }
    },
    []() -> Ref<OrvexEngine::GameObject>
    {
        Ref<UIManager> ui = GameState::uiManager;
        return OrvexEngine::Object::IsAlive(ui) ? ui->guideWindow : nullptr;
    },
    [] { return HolderText(&UIManager::systemRefA); },
    [] { return HolderText(&UIManager::systemRefB); },
    [](int32_t index) -> Ref<OrvexEngine::GameObject>
    {
        // The scene may list fewer UI objects.
        Ref<UIManager> ui = GameState::uiManager;
        if (!OrvexEngine::Object::IsAlive(ui) || ui->uiObjects.get() == nullptr || index >= ui->uiObjects->Count())
            return nullptr;
        return (*ui->uiObjects)[index];
    },
    [](int32_t index)
    {
        if (Ref<UIManager> ui = GameState::uiManager; OrvexEngine::Object::IsAlive(ui))
            ui->shownPrefabIndex = index;
    },
    []() -> Ref<OrvexEngine::GameObject>
    { return OrvexEngine::Object::IsAlive(GameState::uiManager) ? GameState::uiManager->savingIndicator : nullptr; },
}};
} // namespace

ZALTRO_CLASS(UIManager, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = UIManager;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("extraPanelA", &T::extraPanelA);
    c.Field("menuWindow", &T::menuWindow);
    c.Field("menuSubWindow", &T::menuSubWindow);
    c.Field("menuPartA", &T::menuPartA);
    c.Field("menuPartB", &T::menuPartB);
    c.Field("menuPartC", &T::menuPartC);
    c.Field("rosterWindow", &T::rosterWindow);
    c.Field("statusWindow", &T::statusWindow);
    c.Field("itemListWindow", &T::itemListWindow);
    c.Field("rewardWindow", &T::rewardWindow);
    c.Field("fieldSpawnerObject", &T::fieldSpawnerObject);
    c.Field("listWindow", &T::listWindow);
    c.Field("guideWindow", &T::guideWindow);
    c.Field("sceneRefA", &T::sceneRefA);
    c.Field("shopWindow", &T::shopWindow);
    c.Field("systemRefA", &T::systemRefA);
    c.Field("systemRefB", &T::systemRefB);
    c.Field("battleArea", &T::battleArea);
    c.Field("pauseMenu", &T::pauseMenu);
    c.Field("floatingIconPrefab", &T::floatingIconPrefab);
    c.Field("menuButtons", &T::menuButtons);
    c.Field("battleViewRoot", &T::battleViewRoot);
    c.Field("battleResultWindow", &T::battleResultWindow);
    c.Field("balloonList", &T::balloonList);
    c.Field("balloonPrefab", &T::balloonPrefab);
    c.Field("menuIcons", &T::menuIcons);
    c.Field("collapsibleParts", &T::collapsibleParts);
    c.Field("fieldButton", &T::fieldButton);
    c.Field("guideMarker1", &T::guideMarker1);
    c.Field("guideMarker2", &T::guideMarker2);
    c.Field("guideMarker3", &T::guideMarker3);
    c.Field("guideMarker4", &T::guideMarker4);
    c.Field("guideMarker5", &T::guideMarker5);
    c.Field("guideMarker6", &T::guideMarker6);
    c.Field("foldedMarkers", &T::foldedMarkers).NotSerialized();
    c.Field("collapseIcons", &T::collapseIcons);
    c.Field("collapseButtonImage", &T::collapseButtonImage);
    c.Field("coinPrefab", &T::coinPrefab);
    c.Field("sceneRefD", &T::sceneRefD);
    c.Field("sceneRefE", &T::sceneRefE);
    c.Field("windows", &T::windows);
    c.Field("extraPanelB", &T::extraPanelB);
    c.Field("savingIndicator", &T::savingIndicator);
    c.Field("speedIndicator", &T::speedIndicator);
    c.Field("pauseDialog", &T::pauseDialog);
    c.Field("extraPanelC", &T::extraPanelC);
    c.Field("companionKind", &T::companionKind);
    c.Field("buttonCurve", &T::buttonCurve);
    c.Field("animatedButtons", &T::animatedButtons);
    c.Field("uiObjects", &T::uiObjects);
    c.Field("shownPrefabIndex", &T::shownPrefabIndex);
    c.Field("storyStep2Object", &T::storyStep2Object);
    c.Field("menuRoot", &T::menuRoot);
    c.Field("newEntryIndicator", &T::newEntryIndicator);
    c.Method<&T::Setup>("Start");
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::SaveRoutine>("SaveRoutine");
    c.Method<&T::NoWindowOpen>("NoWindowOpen");
    c.Method<&T::CloseTopWindow>("CloseTopWindow");
    c.Method<&T::HandleEscape>("HandleEscape");
    c.Method<&T::ApplyMenuLook>("ApplyMenuLook");
    c.Method<&T::SetGuidedMenuState>("SetGuidedMenuState");
    c.Method<&T::ToggleMenuCollapse>("ToggleMenuCollapse");
    c.Method<&T::ShowExtraPanelA>("ShowExtraPanelA");
    c.Method<&T::ShowExtraPanelB>("ShowExtraPanelB");
    c.Method<&T::ShowExtraPanelC>("ShowExtraPanelC");
    c.Method<&T::ShowPauseMenu>("ShowPauseMenu");
    c.Method<&T::ShareScreenshot>("ShareScreenshot");
    c.Method<&T::CloseMenuWindows>("CloseMenuWindows");
    c.Method<&T::OpenRoster>("OpenRoster");
    c.Method<&T::OpenCatalogue>("OpenCatalogue");
    c.Method<&T::OpenShop>("OpenShop");
    c.Method<&T::LeadTalk>("LeadTalk");
    c.Method<&T::CompanionTap>("CompanionTap");
    c.StaticMethod<&T::AddCoinCount>("AddCoinCount");
    c.Method<&T::SetEventMode>("SetEventMode");
    c.Method<&T::ShowButtonsRoutine>("ShowButtonsRoutine");
    c.Method<&T::HideButtonsRoutine>("HideButtonsRoutine");
    // The battle view: the buttons of the menu bar and of the battle view open and close it.
    c.Method<&T::OpenBattleView>("OpenBattleView");
    c.Method<&T::CloseBattleView>("CloseBattleView");
}
