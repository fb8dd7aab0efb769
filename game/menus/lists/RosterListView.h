#pragma once
// RosterListView: the party list, one PartyMemberView row per member row of
// the save tables, in one of six orders chosen by the roster window's tabs.
// PartyMemberView: one row: portrait, name, the levels of stats 1 to 4 and
// the member's work place; it opens the member's status and assigns the
// member to a free work slot or takes the member off it.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;
} // namespace OrvexEngine::UI
class RosterEntry;

class RosterListView final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RosterListView)
    using Objects = System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>;

    Ref<OrvexEngine::GameObject> cellPrefab;
    Ref<OrvexEngine::GameObject> scrollbarObject;
    Ref<OrvexEngine::GameObject> rowParent;
    Ref<Objects> cells;

    void Rebuild(int32_t mode);
    void RefreshRows();

    // The records of every member in the order of the mode (exposed for the
    // rows' tests and the benchmark's plain loop).
    static Ref<System::Collections::Generic::List<Ref<RosterEntry>>> Records(int32_t mode);
    static constexpr int32_t kVisibleRows = 7;
    // The member at a workshop's gate place (the first one found), 0 for
    // none: the worker the guide's equip step means.
    static int32_t GateWorker();
    // The open members list's rows again (the guide's page changed under it).
    static void RefreshOpenList();
};

class PartyMemberView final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PartyMemberView)
    int32_t memberIndex;
    Ref<OrvexEngine::UI::UIImage> portrait;
    // 0 name, 1 to 4 the levels of stats 1 to 4, 5 the work place, 6 its caption.
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>> labels;
    Ref<RosterEntry> record;
    Ref<OrvexEngine::GameObject> captionObject;
    // The guide's marker on the Status button, up on the equip step's row of
    // the gate's worker; the one on the Work button, up on a free member's
    // row while the step's page says to set one to work for a new blade.
    Ref<OrvexEngine::GameObject> guideMarker;
    Ref<OrvexEngine::GameObject> workMarker;
    bool isAssigned;
    int32_t assignedKind;

    void Refresh();
    void Setup();
    void HandleEvent();
    // Why the Work button leaves a working member where it stands: out on
    // a run, or kept in place by the guide.
    void SayWhy(int32_t part);
};
