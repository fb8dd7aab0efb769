/*
 * Drives fields of a managed object from float curves in two stages. Binding walks a dotted
 * attribute path through the class metadata once and reduces it to a byte offset, a field kind and
 * a curve. Evaluating then needs only a base address and a time, with no lookups by name. Offsets
 * come from the class of the object given at bind time, so the memory passed later must have that
 * same layout, header included.
 */
#include "engine/animation/clips/AnimatedPropertyEvaluator.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
constexpr int32_t kKindBoolean = 2;
constexpr int32_t kKindSingle = 12;
constexpr int32_t kKindDouble = 13;
// Managed objects start with a header the fields of a value type count in
// their offsets, and an outer field does not repeat.
constexpr int32_t kObjectHeader = 16;

// The first field of that name, own fields first, up to the engine's
// behaviour and asset bases.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const std::string& name)
{
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    std::vector<ScriptingFieldPtr> fields;
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        if (k == core.playableBehaviour || k == core.scriptableObject)
            break;
        fields.clear();
        ScriptingClassGetFields(k, fields);
        for (ScriptingFieldPtr f : fields)
            if (name == ScriptingFieldGetName(f))
                return f;
    }
    return nullptr;
}
} // namespace

AnimatedPropertyEvaluator::~AnimatedPropertyEvaluator()
{
    for (AnimatedPropertyBinding* b : m_Bindings)
        DeleteWithLabel(b, kMemAnimation);
}

bool AnimatedPropertyEvaluator::BindAnimatedProperty(const FloatCurve& curve, ScriptingObjectPtr object)
{
    if (object == nullptr)
        return false;
    std::vector<std::string> names;
    const char* text = curve.attribute.c_str();
    for (const char* p = text;;)
    {
        const char* dot = std::strchr(p, '.');
        const std::string piece = dot ? std::string(p, size_t(dot - p)) : std::string(p);
        // Empty pieces are skipped, so "a..b" finds the same field as "a.b", and a text of dots
        // alone yields no names and fails below.
        if (!piece.empty())
            names.push_back(piece);
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    if (names.empty())
        return false;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    int32_t offset = 0;
    int32_t kind = 0;
    for (size_t i = 0; i < names.size(); ++i)
    {
        ScriptingFieldPtr field = klass ? FindField(klass, names[i]) : nullptr;
        if (field == nullptr)
            return false;
        // Only the first offset is measured from the object's real start. An outer field at 24
        // with an inner one at 20 gives 24 + 20 - 16 = 28.
        offset += ScriptingFieldGetOffset(field) - (i > 0 ? kObjectHeader : 0);
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        kind = ScriptingTypeGetKind(type);
        klass = ScriptingClassFromType(type);
    }
    // Only the last field's kind survives the loop, so a path that stops at a struct is refused
    // here, before anything is allocated.
    if (kind != kKindBoolean && kind != kKindSingle && kind != kKindDouble)
        return false;
    AnimatedPropertyBinding* b = NewWithLabel(AnimatedPropertyBinding, kMemAnimation);
    b->fieldKind = kind;
    b->fieldOffset = offset;
    b->curve = curve.curve;
    m_Bindings.push_back(b);
    return true;
}

void AnimatedPropertyEvaluator::Evaluate(void* objectMemory, float time)
{
    if (objectMemory == nullptr)
        return;
    uint8_t* base = static_cast<uint8_t*>(objectMemory);
    for (AnimatedPropertyBinding* b : m_Bindings)
    {
        // A single key holds for all times, so its value is taken as it is.
        const float value = b->curve.GetKeyCount() == 1 ? b->curve.GetKey(0).value : b->curve.Evaluate(time);
        uint8_t* at = base + b->fieldOffset;
        switch (b->fieldKind)
        {
        case kKindSingle:
            std::memcpy(at, &value, sizeof value);
            break;
        case kKindDouble:
        {
            const double d = value;
            std::memcpy(at, &d, sizeof d);
            break;
        }
        // A dead band around zero: 0.0005 writes 0, while 0.5 and -0.5 both write 1.
        case kKindBoolean:
            *at = (value > 0.001f || value < -0.001f) ? 1 : 0;
            break;
        default:
            break;
        }
    }
}

AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>& curves,
                                                           ScriptingObjectPtr object)
{
    if (curves.empty())
        return nullptr;
    AnimatedPropertyEvaluator* e = NewWithLabel(AnimatedPropertyEvaluator, kMemAnimation);
    // A curve that fails to bind is passed over, so the evaluator can come back with fewer
    // bindings than curves, or with none.
    for (const FloatCurve& c : curves)
        e->BindAnimatedProperty(c, object);
    return e;
}
