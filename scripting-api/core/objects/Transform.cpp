/*
 * Implements Transform as a thin layer over the engine, which holds the actual pose and hierarchy.
 * Two macros generate the repetitive accessors and space conversions, passing vectors and
 * quaternions by address. Translate, Rotate and LookAt by target are composed from those
 * accessors, so they read the current pose from the engine and write or pass on a new one. The
 * rest forwards single calls for parenting and children, followed by placed instantiation and the
 * runtime registrations.
 */
#include "core/objects/Transform.h"

#include "core/app/Debug.h"
#include "zaltro/icall.h"

namespace OrvexEngine
{
// Generates a getter and setter pair. Adjacent literals join into the engine's signature: position
// with "Vector3" gives "OrvexEngine.Transform::INTERNAL_get_position(OrvexEngine.Vector3&)". The &
// in the string is matched by a pointer in the cast: the getter passes a local for the engine to
// fill, the setter the address of its own by-value copy.
#define ORVEX_TRANSFORM_VALUE(Type, Managed, name)                                                                     \
    Type Transform::get_##name()                                                                                       \
    {                                                                                                                  \
        Type value;                                                                                                    \
        ZALTRO_ICALL("OrvexEngine.Transform::INTERNAL_get_" #name "(OrvexEngine." Managed "&)",                        \
                     void (*)(Transform*, Type*))                                                                      \
        (this, &value);                                                                                                \
        return value;                                                                                                  \
    }                                                                                                                  \
    void Transform::set_##name(Type value)                                                                             \
    {                                                                                                                  \
        ZALTRO_ICALL("OrvexEngine.Transform::INTERNAL_set_" #name "(OrvexEngine." Managed "&)",                        \
                     void (*)(Transform*, Type*))                                                                      \
        (this, &value);                                                                                                \
    }
// The type is given twice because the C++ type and the managed name in the signature are separate
// macro parameters. They must denote the same layout, since the engine reads and writes through
// the pointer.
ORVEX_TRANSFORM_VALUE(Vector3, "Vector3", position)
ORVEX_TRANSFORM_VALUE(Vector3, "Vector3", localPosition)
ORVEX_TRANSFORM_VALUE(Quaternion, "Quaternion", rotation)
ORVEX_TRANSFORM_VALUE(Quaternion, "Quaternion", localRotation)
ORVEX_TRANSFORM_VALUE(Vector3, "Vector3", localScale)
#undef ORVEX_TRANSFORM_VALUE

void Transform::set_parent(Ref<Transform> value)
{
    // A UI rectangle keeps its world pose this way, which is rarely wanted.
    if (klass->name == "RectTransform" && klass->namespaze == "OrvexEngine")
        Debug::LogWarning(System::String::FromUtf8("Parent of RectTransform is being set with parent property. "
                                                   "Consider using the SetParent method instead, with the "
                                                   "worldPositionStays argument set to false. This will retain "
                                                   "local orientation and scale rather than world orientation "
                                                   "and scale, which can prevent common UI scaling issues."),
                          Ref<Object>(this));
    // Reached whether or not the warning was logged, so the warning never blocks the change. The
    // test above compares the exact class name, so a class derived from RectTransform would not
    // trigger it.
    set_parentInternal(value);
}
Ref<Transform> Transform::get_parentInternal()
{
    return ZALTRO_ICALL("OrvexEngine.Transform::get_parentInternal()", Transform * (*)(Transform*))(this);
}
void Transform::set_parentInternal(Ref<Transform> value)
{
    ZALTRO_ICALL("OrvexEngine.Transform::set_parentInternal(OrvexEngine.Transform)", void (*)(Transform*, Transform*))
    (this, value.get());
}
void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays)
{
    // The flag is passed on as given: true asks the engine to keep the world pose under the new
    // parent, false to keep the local one.
    ZALTRO_ICALL("OrvexEngine.Transform::SetParent(OrvexEngine.Transform,System.Boolean)",
                 void (*)(Transform*, Transform*, bool))
    (this, parent.get(), worldPositionStays);
}
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 m{};
    ZALTRO_ICALL("OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix(OrvexEngine.Matrix4x4&)",
                 void (*)(Transform*, Matrix4x4*))
    (this, &m);
    return m;
}

void Transform::TranslateRelative(Vector3 translation, Space relativeTo)
{
    // The sum below is made in world space whichever mode is asked for, so the world position is
    // the starting point.
    const Vector3 p = get_position();
    // Self means the transform's own axes, not the parent's, so the offset is turned into a world
    // direction first. World uses it as is: from (1, 2, 3), an offset of (0, 0, 2) leads to (1, 2,
    // 5).
    if (relativeTo == Space::Self)
        translation = TransformDirection(translation);
    set_position(p + translation);
}

void Transform::Rotate(Vector3 eulers, Space relativeTo)
{
    const Quaternion r = Quaternion::FromEulerDegrees(eulers.x, eulers.y, eulers.z);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right applies r about the object's own axes, before the existing
        // local rotation. Swapping the operands would turn it about the parent's axes instead.
        set_localRotation(get_localRotation() * r);
        return;
    }
    const Quaternion q = get_rotation();
    // Inverse(q) * r * q is the world-axis rotation r expressed in the object's own axes. With q
    // in front, the product reduces to r * q for a unit quaternion, which is a turn about the
    // world axes. The rotation is not written until the end, so the repeated reads return the same
    // value as q.
    set_rotation(q * ((Quaternion::Inverse(get_rotation()) * r) * get_rotation()));
}

void Transform::LookAt(Ref<Transform> target, Vector3 worldUp)
{
    // IsAlive is false for a null reference and for a destroyed target, so both leave the rotation
    // unchanged and get_position is not called on them.
    if (Object::IsAlive(Ref<Object>(target.get())))
        LookAt(target->get_position(), worldUp);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    // Both vectors are by-value parameters, so the addresses handed over point at copies that last
    // for the call, and the caller's values stay untouched.
    ZALTRO_ICALL("OrvexEngine.Transform::INTERNAL_CALL_LookAt(OrvexEngine.Transform,OrvexEngine.Vector3&,"
                 "OrvexEngine.Vector3&)",
                 void (*)(Transform*, Vector3*, Vector3*))
    (this, &worldPosition, &worldUp);
}

// Generates a conversion that passes input and output by address. Signatures of the INTERNAL_CALL_
// kind list the transform as an explicit first argument, unlike the INTERNAL_get_ ones above,
// though the C++ pointer type starts with Transform* in both.
#define ORVEX_TRANSFORM_CONVERSION(name)                                                                               \
    Vector3 Transform::name(Vector3 value)                                                                             \
    {                                                                                                                  \
        Vector3 result;                                                                                                \
        ZALTRO_ICALL("OrvexEngine.Transform::INTERNAL_CALL_" #name                                                     \
                     "(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",                              \
                     void (*)(Transform*, Vector3*, Vector3*))                                                         \
        (this, &value, &result);                                                                                       \
        return result;                                                                                                 \
    }
// TranslateRelative depends on this one for offsets along the object's own axes.
ORVEX_TRANSFORM_CONVERSION(TransformDirection)
ORVEX_TRANSFORM_CONVERSION(TransformPoint)
ORVEX_TRANSFORM_CONVERSION(InverseTransformPoint)
#undef ORVEX_TRANSFORM_CONVERSION

int32_t Transform::get_childCount()
{
    return ZALTRO_ICALL("OrvexEngine.Transform::get_childCount()", int32_t(*)(Transform*))(this);
}
void Transform::SetAsFirstSibling()
{
    ZALTRO_ICALL("OrvexEngine.Transform::SetAsFirstSibling()", void (*)(Transform*))(this);
}
Ref<Transform> Transform::Find(Ref<System::String> name)
{
    return ZALTRO_ICALL("OrvexEngine.Transform::Find(System.String)",
                        Transform * (*)(Transform*, System::String*))(this, name.get());
}
bool Transform::IsChildOf(Ref<Transform> parent)
{
    return ZALTRO_ICALL("OrvexEngine.Transform::IsChildOf(OrvexEngine.Transform)",
                        bool (*)(Transform*, Transform*))(this, parent.get());
}
Ref<Transform> Transform::GetChild(int32_t index)
{
    // The index is forwarded as given; the enumerator keeps it below get_childCount by testing
    // MoveNext first.
    return ZALTRO_ICALL("OrvexEngine.Transform::GetChild(System.Int32)", Transform * (*)(Transform*, int32_t))(this,
                                                                                                               index);
}
Ref<System::Collections::IEnumerator> Transform::GetEnumerator()
{
    // The enumerator starts before the first child, so MoveNext has to be called before the
    // current child is read. It is created as its concrete class and handed out through the
    // interface.
    Ref<Enumerator> e = zaltro::New<Enumerator>(Ref<Transform>(this));
    return Ref<System::Collections::IEnumerator>(e.get());
}

Ref<Object> InstantiateAt(Ref<Object> original, Vector3 position, Quaternion rotation)
{
    // Same check and text as Object::Instantiate, so both ways of cloning report a null source
    // alike.
    Object::RequireArgument(original.get(), System::String::FromUtf8("The Object you want to instantiate is null."));
    return ZALTRO_ICALL("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OrvexEngine.Object,"
                        "OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                        Object * (*)(Object*, Vector3*, Quaternion*))(original.get(), &position, &rotation);
}

ZALTRO_ENUM(Space, "OrvexEngine", "Space", "OrvexEngine.CoreModule.dll")
{
    // These values repeat the enum class in the header and must change with it.
    c.Value("World", 0);
    c.Value("Self", 1);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Transform, "OrvexEngine", "Transform", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    // The base and interface given here mirror the C++ declaration, so that managed casts and
    // foreach see the same hierarchy as native code.
    c.Base<OrvexEngine::Component>();
    c.Implements<System::Collections::IEnumerable>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::Transform::Enumerator, "", "Enumerator", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::NestedPrivate | zaltro::TypeAttr::Sealed)
{
    // A nested type carries no namespace of its own, hence the empty one above; this link to
    // Transform is what places it.
    c.DeclaredIn<OrvexEngine::Transform>();
    c.Implements<System::Collections::IEnumerator>();
    c.Field("outer", &OrvexEngine::Transform::Enumerator::outer).Private();
    c.Field("currentIndex", &OrvexEngine::Transform::Enumerator::currentIndex).Private();
}
