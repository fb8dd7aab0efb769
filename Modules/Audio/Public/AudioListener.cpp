// The audio listener: the current one (first in the manager's list) is what
// every source measures against; each update it hands its position,
// velocity and orientation to the kit.
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(AudioListener, "AudioListener", "", kClassID_AudioListener, false, true)

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_ListenerMatrix(Matrix4x4f::identity), m_ExtensionProperties(label)
{
}

AudioListener::~AudioListener() = default;

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    // The listener adds no fields of its own to the transferred data.
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(AudioListener)

void AudioListener::Reset()
{
    Super::Reset();
    m_ExtensionProperties.clear();
}

Vector3f AudioListener::GetPosition() const
{
    // A listener without a game object or transform counts as being at the origin.
    Transform* t = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

void AudioListener::AddToManager()
{
    // Starting from the present position makes the DoUpdate call below compute a velocity of zero,
    // and not a jump from wherever the listener was when last active.
    m_PreviousPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    if (AudioManager* m = GetAudioManagerPtr())
        m->AddListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    // Takes the listener out of the list and no more; the filter units stay until
    // ReleaseFilterDSPs.
    m_ListNode.Unlink();
}

void AudioListener::Update()
{
    // The automatic mode is settled once, by whichever of Update and FixedUpdate runs first. After
    // that one of the two does the work, so the previous position advances once per step of the
    // chosen kind.
    if (m_VelocityUpdateMode == kVelocityUpdateAuto)
        m_VelocityUpdateMode = ChooseVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUpdateAuto)
        m_VelocityUpdateMode = ChooseVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* t = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    if (!t)
        return;
    Vector3f position = t->GetPosition();
    m_ListenerMatrix = t->GetWorldToLocalMatrix();
    AudioHostServices& host = GetAudioHostServices();
    float inverseDelta = host.inverseDeltaTime ? host.inverseDeltaTime() : 1.0f;
    // Distance moved times the inverse of the step time: 0.5 units at an inverse of 50 gives 25
    // units per second. With no host function the factor is 1 and the velocity is the plain
    // displacement.
    m_Velocity = (position - m_PreviousPosition) * inverseDelta;
    Quaternionf rotation = t->GetRotation();
    // A vector of almost no length would be divided by nearly zero, so it becomes the zero vector
    // instead.
    auto unit = [](Vector3f v) { return Magnitude(v) > 1e-5f ? Normalize(v) : Vector3f(0, 0, 0); };
    Vector3f up = unit(RotateVectorByQuat(rotation, Vector3f(0, 1, 0)));
    Vector3f forward = unit(RotateVectorByQuat(rotation, Vector3f(0, 0, 1)));
    AudioManager* m = GetAudioManagerPtr();
    if (m && m->GetFMODSystem())
    {
        AudioKit::Vector p{position.x, position.y, position.z}, v{m_Velocity.x, m_Velocity.y, m_Velocity.z},
            f{forward.x, forward.y, forward.z}, u{up.x, up.y, up.z};
        ReportKitResult(m->GetFMODSystem()->set3DListenerAttributes(0, &p, &v, &f, &u),
                        "Modules/Audio/Public/AudioListener", __LINE__,
                        "GetAudioManager().GetFMODSystem()->set3DListenerAttributes(0, &pos, &vel, &forward, &up)");
    }
    // Stored even when there is no kit system, so the next velocity covers a single step and not
    // the whole time without sound.
    m_PreviousPosition = position;
}

// Puts the script filters of the game object's components on the effects channel group, in
// component order, and makes filters that do not exist yet. Without that group or a game object it
// does nothing.
void AudioListener::ApplyFilters()
{
    GameObject* go = GetGameObjectPtr();
    AudioManager* m = GetAudioManagerPtr();
    if (!go || !m || !m->GetChannelGroup_FX_IgnoreVolume())
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        auto* behaviour = dynamic_object_cast<Behaviour>(go->GetComponentAtIndex(i));
        if (!behaviour || behaviour == this)
            continue;
        AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, true);
        AudioKit::DSP* dsp = filter ? filter->GetDSP() : nullptr;
        if (!dsp)
            continue;
        // A unit serves either a source or a listener. One already claimed by a source is left
        // where it is and a warning is logged.
        if (filter->m_OwningSource)
        {
            LogReport("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                      "lowpass are instantiated separately, the custom script DSP filter components may only be used "
                      "by either the AudioSource or AudioListener at a time. In this case it was attached to the "
                      "AudioListener first, so it remains connected to this.",
                      0, "", 0, kLogModeScriptingWarning, GetInstanceID());
            continue;
        }
        filter->m_OwningListener = this;
        const char* file = "Modules/Audio/Public/AudioListener";
        // Taken out of its present place first, so a repeated call moves the unit and does not add
        // one that is still connected.
        ReportKitResult(dsp->remove(), file, __LINE__, "dsp->remove()");
        ReportKitResult(m->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), file, __LINE__,
                        "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
        // Sets the bypass from the behaviour's present state, because a newly created unit starts
        // bypassed.
        dsp->setBypass(!behaviour->GetEnabled());
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    // Looks filters up with create off, so releasing does not make new ones. A component that is
    // no behaviour casts to null, which the lookup answers with null. The filter objects stay in
    // their map and can make a new unit later.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (AudioCustomFilter* filter =
                GetAudioCustomFilter(dynamic_object_cast<Behaviour>(go->GetComponentAtIndex(i)), false))
            filter->Cleanup();
}

void AudioListener::ClearExtensionProperties(int32_t extensionName)
{
    ClearExtensionPropertiesOf(m_ExtensionProperties, extensionName);
}
