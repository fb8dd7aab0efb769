// The mesh filter's stored form.
#include <gtest/gtest.h>

#include "engine/meshes/MeshFilter.h"
#include "tests/support/SerializeTestUtil.h"

TEST(MeshFilter, StoresItsMeshAfterTheComponentPart)
{
    auto filter = MakeObject<MeshFilter>();
    std::string tree = DescribeTree(BuildTree(*filter));
    // The component part, then the mesh reference as file id and path id.
    EXPECT_NE(tree.find("0 Base MeshFilter"), std::string::npos) << tree;
    size_t owner = tree.find("1 m_GameObject PPtr<GameObject>");
    size_t mesh = tree.find("1 m_Mesh PPtr<Mesh> 12");
    ASSERT_NE(owner, std::string::npos) << tree;
    ASSERT_NE(mesh, std::string::npos) << tree;
    EXPECT_LT(owner, mesh);
    EXPECT_NE(tree.find("2 m_FileID int 4", mesh), std::string::npos);
    EXPECT_NE(tree.find("2 m_PathID SInt64 8", mesh), std::string::npos);
}
