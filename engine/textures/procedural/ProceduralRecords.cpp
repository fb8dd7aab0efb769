// Sections: values and inputs (clamping, stored forms), outputs, material data.
#include "engine/textures/procedural/ProceduralRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "engine/transfer/AllTransfers.h"

// ---------------------------------------------------------------- values and inputs

int32_t SubstanceComponentCount(int32_t internalType)
{
    // Indexed by internal type, with -1 for the image, string and unsupported kinds at 5 to 7.
    // Type 9, for example, gives 3 components; a type outside 0 to 10 also gives -1.
    static const int32_t kCounts[] = {1, 2, 3, 4, 1, -1, -1, -1, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kCounts[internalType] : -1;
}

bool IsSubstanceIntegerType(int32_t internalType)
{
    // The integer kinds are not contiguous: the single integer sits at 4, apart from the vectors
    // at 8 to 10, so one range test would also accept images and strings.
    return internalType == kSubstanceInt1 || (internalType >= kSubstanceInt2 && internalType <= kSubstanceInt4);
}

bool SubstanceUIDSet::Contains(uint32_t uid) const
{
    // The binary search relies on ascending order, so whoever fills the set other than through
    // Insert must call Normalize first.
    return std::binary_search(begin(), end(), uid);
}

void SubstanceUIDSet::Insert(uint32_t uid)
{
    uint32_t* at = std::lower_bound(begin(), end(), uid);
    if (at != end() && *at == uid)
        return;
    // The position is kept as an index because push_back may reallocate and leave `at` dangling.
    const size_t index = size_t(at - begin());
    push_back(uid);
    // Moves the appended uid into its place: inserting 7 into {2, 5, 9} gives {2, 5, 9, 7}, then
    // {2, 5, 7, 9}.
    std::rotate(begin() + index, end() - 1, end());
}

void SubstanceUIDSet::Normalize()
{
    std::sort(begin(), end());
    // The size can only shrink here, so no uninitialized element is exposed: {5, 2, 5} sorts to
    // {2, 5, 5} and is cut to {2, 5}.
    resize_uninitialized(size_t(std::unique(begin(), end()) - begin()));
}

template <class TransferFunction> void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
    transfer.Transfer(stringvalue, "stringvalue");
    transfer.Align();
}

template <class TransferFunction> void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
    transfer.Align();
}

template <class TransferFunction> void SubstanceInput::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, shared by reading and writing, so moving or
    // adding a field changes how existing data is read.
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(label, "label");
    transfer.Align();
    transfer.Transfer(group, "group");
    transfer.Align();
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Align();
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Every loaded input is pushed to the kit on the first computation.
        flags = (flags & ~kInputHinted) | kInputDirty;
        alteredTexturesUID.Normalize();
    }
}

// The template's body is visible only in this source file, so each transfer type used elsewhere
// needs an instantiation here or linking fails.
template void SubstanceInput::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void SubstanceInput::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void SubstanceInput::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void SubstanceInput::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void SubstanceInput::Transfer<ConvertingReadTransfer>(ConvertingReadTransfer&);

namespace
{
// A stored value as an integer: beyond int's range it saturates, and NaN is
// 0, where a plain conversion would have no value.
int32_t SaturatedInt(float f)
{
    // INT32_MAX has no exact float and would round up to 2147483648, so the test is against that
    // value, the first one out of range.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f >= -2147483648.0f)
        return int32_t(f);
    // Only values below the range and NaN get here. NaN fails every comparison, so it takes the 0
    // branch.
    return f < 0 ? INT32_MIN : 0;
}
} // namespace

void SubstanceInput::ClampValue(SubstanceValue& v) const
{
    // An enumeration without items falls through and is treated as a plain number of its internal
    // type.
    if (type == 7 && !enumValues.empty())
    {
        const int32_t wanted = SaturatedInt(v.scalar[0]);
        for (const SubstanceEnumItem& item : enumValues)
            if (item.value == wanted)
                return;
        // A value matching no item becomes the first item's: with items 1, 2 and 4, an input of 3
        // turns into 1.
        v.scalar[0] = float(enumValues[0].value);
        return;
    }
    // Only the components the type has are touched; for type 9, scalar[3] keeps whatever it held.
    // Non-numeric kinds return unchanged.
    const int32_t count = SubstanceComponentCount(internalType);
    if (count <= 0)
        return;
    const bool clamp = (flags & kInputClamp) != 0;
    for (int32_t i = 0; i < count; ++i)
    {
        float& s = v.scalar[i];
        if (IsSubstanceIntegerType(internalType))
        {
            // Rounded by adding one half and truncating toward zero.
            int32_t rounded = SaturatedInt(s + 0.5f);
            if (clamp)
            {
                // The bounds saturate too, so the default limits of about ±3.4e38 become the full
                // int range and restrict nothing.
                const int32_t lo = SaturatedInt(minimum), hi = SaturatedInt(maximum);
                rounded = rounded < lo ? lo : rounded > hi ? hi : rounded;
            }
            s = float(rounded);
        }
        else if (clamp)
            s = s < minimum ? minimum : s > maximum ? maximum : s;
    }
}

// ---------------------------------------------------------------- outputs

int32_t SubstanceUploadFormat(int32_t format)
{
    switch (format)
    {
    case 0:
        return 33;
    case 2:
        return 32;
    // Any stored format other than 0 and 2 ends up here, so an unknown value yields a format
    // rather than an error.
    default:
        return 4;
    }
}

// ---------------------------------------------------------------- material data

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    // The new references are taken before the old ones are dropped. If both sides share an object,
    // releasing first could destroy it while it is still needed.
    if (other.linked)
        other.linked->Retain();
    if (other.package)
        other.package->Retain();
    ReleaseLinked();
    SetPackage(nullptr);
    materialID = other.materialID;
    // Plain pointer copies: the references were already counted above, and going through
    // SetPackage would count the package twice.
    linked = other.linked;
    package = other.package;
    prototypeName = other.prototypeName;
    flags = other.flags;
    // Inputs, image pixels and outputs are copied by value, so a copy can be changed without
    // affecting its source; only the linked binary and the package are shared.
    inputs = other.inputs;
    imageInputs = other.imageInputs;
    outputs = other.outputs;
    hash = other.hash;
    loadingBehavior = other.loadingBehavior;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    ReleaseLinked();
    SetPackage(nullptr);
}

void ProceduralMaterialData::ReleaseLinked()
{
    // The pointer is cleared before Release runs, so a second call does nothing and the reference
    // cannot be dropped twice.
    if (linked)
        std::exchange(linked, nullptr)->Release();
}

void ProceduralMaterialData::SetPackage(SubstancePackageData* p)
{
    // Retaining first keeps the package alive when the same one is set again. Null is accepted and
    // just drops the current reference.
    if (p)
        p->Retain();
    if (package)
        package->Release();
    package = p;
}
