/*
 * Declares the transform wrapper, its coordinate space enum, the child enumerator and placed
 * instantiation. The inline members hold no pose of their own: they convert or repackage arguments
 * and end in the accessors and internal calls defined in the source file. World and local forms
 * differ only in which rotation accessor they use, and the Translate and Rotate overloads funnel
 * into one vector form each. Iteration goes through GetEnumerator, whose object asks the engine
 * for the child count and the child at each step.
 */
#pragma once
// OrvexEngine.Transform: position, rotation and scale in world and local
// space, the parent link and the children. The engine owns the hierarchy; the
// managed side adds Euler angles, Translate and Rotate composed from the
// internal calls, and the child enumerator.

#include <cstdint>

#include "System/Collections/IEnumerator.h"
#include "core/math/Geometry.h"
#include "core/math/MathTypes.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"

namespace OrvexEngine
{
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};
ZALTRO_DECLARE_ENUM(Space)

class Transform : public Component, public System::Collections::IEnumerable
{
    ZALTRO_DECLARE(Transform)
public:
    void ctor() {}

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    // The angles are computed from the quaternion at each read, not stored. A set followed by a
    // get may return other angles for the same orientation: 370 degrees about one axis can't come
    // back as 370, since a rotation keeps no count of full turns. Avoid accumulating angles by
    // reading them back.
    Vector3 get_eulerDegrees() { return get_rotation().get_eulerDegrees(); }
    void set_eulerDegrees(Vector3 value) { set_rotation(Quaternion::FromEulerDegrees(value)); }
    Vector3 get_localEulerDegrees() { return get_localRotation().get_eulerDegrees(); }
    void set_localEulerDegrees(Vector3 value) { set_localRotation(Quaternion::FromEulerDegrees(value)); }
    // Turns the fixed forward axis by the world rotation. Scale takes no part, so the length stays
    // that of the axis.
    Vector3 get_forward() { return Quaternion::Rotate(get_rotation(), Vector3::get_forward()); }

    Ref<Transform> get_parent() { return get_parentInternal(); }
    // Unlike set_parentInternal, this may log a warning for a UI rectangle before it sets the
    // parent.
    void set_parent(Ref<Transform> value);
    Ref<Transform> get_parentInternal();
    void set_parentInternal(Ref<Transform> value);
    void SetParentKeepWorld(Ref<Transform> parent) { SetParent(parent, true); }
    void SetParent(Ref<Transform> parent, bool worldPositionStays);
    Matrix4x4 get_worldToLocalMatrix();

    // Without a space argument the offset follows the object's own axes, not the world's.
    void Translate(Vector3 translation) { TranslateRelative(translation, Space::Self); }
    void TranslateRelative(Vector3 translation, Space relativeTo);
    void Translate(float x, float y, float z) { TranslateRelative(Vector3{x, y, z}, Space::Self); }
    void TranslateRelative(float x, float y, float z, Space relativeTo)
    {
        TranslateRelative(Vector3{x, y, z}, relativeTo);
    }
    void Rotate(Vector3 eulers, Space relativeTo);
    // Angles are in degrees and, as with Translate, the default space is Self.
    void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3{xAngle, yAngle, zAngle}, Space::Self); }
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
    {
        Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo);
    }
    void LookAt(Ref<Transform> target, Vector3 worldUp);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    int32_t get_childCount();
    void SetAsFirstSibling();
    Ref<Transform> Find(Ref<System::String> name);
    bool IsChildOf(Ref<Transform> parent);
    Ref<Transform> GetChild(int32_t index);
    Ref<System::Collections::IEnumerator> GetEnumerator() override;

    class Enumerator : public System::Object, public System::Collections::IEnumerator
    {
        ZALTRO_DECLARE(Enumerator)
    public:
        Ref<Transform> outer;
        // Index of the current child; -1 means before the first, where no child can be read yet.
        int32_t currentIndex;

        void ctor(Ref<Transform> outer_)
        {
            outer = outer_;
            currentIndex = -1;
        }
        bool MoveNext() override
        {
            // The count is read anew at each step, so children added or removed during a loop move
            // its end. With two children the index goes from -1 to 0 and 1, returning true, then
            // to 2, returning false. Detaching a child doesn't move the index back, so a loop that
            // reparents children should gather them first.
            const int32_t count = outer->get_childCount();
            return ++currentIndex < count;
        }
        // Asks the engine at each call instead of caching, so the result can change if the
        // children are reordered between two reads.
        Ref<System::Object> get_Current() override { return outer->GetChild(currentIndex).get(); }
        void Reset() override { currentIndex = -1; }
    };
};

// Instantiate placed at a world position and rotation, after the copies woke.
Ref<Object> InstantiateAt(Ref<Object> original, Vector3 position, Quaternion rotation);
} // namespace OrvexEngine
