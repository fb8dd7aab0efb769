#pragma once
// UI::CanvasGroup: lets a whole branch of UI fade and stop taking input
// together. Its alpha multiplies into every canvas renderer below it and into
// the alpha of every canvas at or below it; the interaction and raycast flags
// are read by the managed UI library.
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_CanvasGroup;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    float GetAlpha() const { return m_Alpha; }
    // Clamped to 0 to 1; an enabled group tells the renderers below it.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value);

    // Every canvas renderer at or below the group's game object recomputes
    // its inherited alpha at its next sync.
    void AnnounceChange();

    // The product of the alphas of the enabled groups met walking from `from`
    // up to, not including, `stop`; a group that ignores parent groups ends
    // the walk after its own alpha.
    static float ComputeInheritedAlpha(Transform* from, Transform* stop);
    // "OnCanvasGroupChanged" on the renderers, the group's own transform messages.
    static void RegisterMessageHandlers();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};
} // namespace UI
