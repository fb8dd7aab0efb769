// Textures made by engine code (builtins, system textures) come from one
// creation path: a run-time id, the defaults, then the awake.
#include <gtest/gtest.h>

#include "engine/objects/Object.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
TEST(Texture2DCreation, ACodeMadeTextureHasARuntimeIdAndItsLabel)
{
    RegisterAllNativeClasses();
    if (!TypeRegistry::FindByClassID(Texture2D::s_TypeRecord.classID))
        TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
    TypeRegistry::BuildRuntimeTypeIndices();
    const MemoryLabel labels[] = {kMemBaseObject, kMemTexture};
    for (MemoryLabel label : labels)
    {
        Texture2D* t = CreateTexture2DObject(kAwakeCreatedFromCode, label);
        ASSERT_NE(t, nullptr);
        EXPECT_LT(t->GetInstanceID(), 0) << "run-time objects carry negative ids";
        EXPECT_EQ(InstanceIDToObject(t->GetInstanceID()), t);
        EXPECT_EQ(t->GetMemoryLabel(), label);
        EXPECT_EQ(t->GetTypeRecord(), &Texture2D::s_TypeRecord);
        EXPECT_TRUE(DestroyObjectWithChecks(t));
    }
}
} // namespace
