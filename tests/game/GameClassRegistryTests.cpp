// Every game class's metadata agrees with its C++ layout: declared fields in
// order cover the object, and raw construction leaves nothing but zeroes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "zaltro/metadata.h"

TEST(GameClasses, MetadataCoversTheLayout)
{
    int checked = 0;
    for (zaltro::Class* k : zaltro::CompiledClasses())
    {
        if (!k->image || k->image->fileName != "Game.dll")
            continue;
        zaltro::EnsureClass(k);
        SCOPED_TRACE(k->FullName());
        ++checked;
        int32_t at = k->parent ? k->parent->cppSize : 16;
        for (const zaltro::Field* f : k->fields)
        {
            if (f->flags & zaltro::FieldAttr::Static)
                continue;
            int32_t size =
                f->type->byRef || !f->type->klass->IsValueType() ? 8 : zaltro::EnsureClass(f->type->klass)->valueSize;
            EXPECT_GE(f->offset, at) << f->name << " is out of order";
            EXPECT_LT(f->offset - at, 8) << "unregistered bytes before " << f->name;
            at = f->offset + size;
        }
        EXPECT_LT(k->cppSize - at, 8) << "unregistered bytes at the end";
        if (k->placementConstruct)
        {
            alignas(16) unsigned char buffer[1024];
            ASSERT_LE(size_t(k->cppSize), sizeof(buffer));
            std::memset(buffer, 0, sizeof(buffer));
            k->placementConstruct(buffer);
            for (int32_t b = 16; b < k->cppSize; ++b)
                ASSERT_EQ(buffer[b], 0) << "byte " << b;
        }
    }
    EXPECT_GE(checked, 15);
}
