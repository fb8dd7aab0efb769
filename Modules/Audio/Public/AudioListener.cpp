// The audio listener: the current one (first in the manager's list) is what
// every source measures against; each update it hands its position,
// velocity and orientation to the kit.
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Transform.h"
#include "engine/serialize/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(AudioListener, "AudioListener", "", kAudioClassID_AudioListener, false, true)

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_ListenerMatrix(Matrix4x4f::identity), m_ExtensionProperties(label)
{
}

AudioListener::~AudioListener() = default;

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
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
    Transform* t = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

void AudioListener::AddToManager()
{
    m_PreviousPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    if (AudioManager* m = GetAudioManagerPtr())
        m->AddListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    m_ListNode.Unlink();
}

void AudioListener::Update()
{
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
    m_Velocity = (position - m_PreviousPosition) * inverseDelta;
    Quaternionf rotation = t->GetRotation();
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
    m_PreviousPosition = position;
}

void AudioListener::ApplyFilters()
{
    // Script filters on the listener's game object join the effect groups
    // through the scripting side's filter hooks; none is attached here.
}

void AudioListener::ReleaseFilterDSPs() {}

void AudioListener::ClearExtensionProperties(int32_t extensionName)
{
    ClearExtensionPropertiesOf(m_ExtensionProperties, extensionName);
}
