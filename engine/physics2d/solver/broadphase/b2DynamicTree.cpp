/*
 * Keeps widened boxes in a binary tree whose nodes live in one growable array and refer to each
 * other by index. Creating or moving a proxy widens its box and inserts it as a leaf; insertion
 * and removal then walk from the changed spot up to the root, letting Balance rotate uneven nodes
 * and rebuilding boxes and heights on the way. Unused nodes form a free list inside the same
 * array. Because the array can be reallocated, a node index survives growth but a pointer into the
 * array does not.
 */
#include "engine/physics2d/solver/broadphase/b2DynamicTree.h"

#include <cstring>

b2DynamicTree::b2DynamicTree()
{
    m_root = b2_nullNode;
    m_nodeCapacity = 16;
    m_nodeCount = 0;
    m_nodes = static_cast<b2TreeNode*>(b2Alloc(m_nodeCapacity * static_cast<int32>(sizeof(b2TreeNode))));
    std::memset(static_cast<void*>(m_nodes), 0, m_nodeCapacity * sizeof(b2TreeNode));
    // Chains the nodes into the free list, 0 to 1 and so on up to 15, which ends it. A height of
    // -1 marks a node as free.
    for (int32 i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].next = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
    m_insertionCount = 0;
}

b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_nodes);
}

int32 b2DynamicTree::AllocateNode()
{
    // An empty free list means that every slot is taken, so m_nodeCount equals the old capacity.
    // With 16 used, the array doubles to 32, 16 nodes are copied, and slots 16 to 31 become the
    // new free list.
    if (m_freeList == b2_nullNode)
    {
        b2TreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<b2TreeNode*>(b2Alloc(m_nodeCapacity * static_cast<int32>(sizeof(b2TreeNode))));
        std::memcpy(static_cast<void*>(m_nodes), oldNodes, m_nodeCount * sizeof(b2TreeNode));
        b2Free(oldNodes);
        for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].next = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }
    int32 nodeId = m_freeList;
    // next must be read before parent is written, since the two share storage.
    m_freeList = m_nodes[nodeId].next;
    m_nodes[nodeId].parent = b2_nullNode;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = b2_nullNode;
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

void b2DynamicTree::FreeNode(int32 nodeId)
{
    // Overwrites parent, so callers read the links they need from the node before freeing it.
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

// The returned id is the leaf's index and stays the same until DestroyProxy, even when the proxy
// moves or the array grows.
int32 b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    int32 proxyId = AllocateNode();
    b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int32 proxyId)
{
    // RemoveLeaf reads the leaf's parent, which FreeNode replaces with the free-list link, so this
    // order is required.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool b2DynamicTree::MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;
    // Removal frees the leaf's parent node and reinsertion takes a node back, so a move never
    // grows the array. A leaf that is the root frees nothing, but needs no new parent either.
    RemoveLeaf(proxyId);
    b2AABB b = aabb;
    b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;
    // Stretches only the sides the proxy is heading for. With d = (3, -1), upperBound.x grows by 3
    // and lowerBound.y drops by 1, while the other two sides keep just the margin.
    b2Vec2 d = b2_aabbMultiplier * displacement;
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;
    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

// Walks down to the cheapest sibling, puts a new parent above that sibling and the leaf, then
// repairs the path to the root.
void b2DynamicTree::InsertLeaf(int32 leaf)
{
    ++m_insertionCount;
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }
    // A copy, because AllocateNode below may move the node array.
    b2AABB leafAABB = m_nodes[leaf].aabb;
    int32 index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;
        float32 area = m_nodes[index].aabb.GetPerimeter();
        b2AABB combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        float32 combinedArea = combinedAABB.GetPerimeter();
        // cost is the price of pairing the leaf with this node; inheritanceCost is what the node's
        // own growth adds to any choice further down. If its perimeter goes from 12 to 16, cost is
        // 32 and inheritanceCost is 8. A leaf child whose union measures 10 then costs 18, and an
        // inner child growing from 10 to 14 costs 12, so the walk enters the inner child.
        float32 cost = 2.0f * combinedArea;
        float32 inheritanceCost = 2.0f * (combinedArea - area);
        auto childCost = [&](int32 child)
        {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child].aabb);
            if (m_nodes[child].IsLeaf())
                return aabb.GetPerimeter() + inheritanceCost;
            return aabb.GetPerimeter() - m_nodes[child].aabb.GetPerimeter() + inheritanceCost;
        };
        float32 cost1 = childCost(child1);
        float32 cost2 = childCost(child2);
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }
    int32 sibling = index;
    int32 oldParent = m_nodes[sibling].parent;
    int32 newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].height = m_nodes[sibling].height + 1;
    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    index = m_nodes[leaf].parent;
    while (index != b2_nullNode)
    {
        // Balance may lift a child into this position, so the walk goes on from the index it
        // returns. It compares the children's heights, which are already up to date because the
        // walk runs bottom-up.
        index = Balance(index);
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        index = m_nodes[index].parent;
    }
}

// Detaches the leaf without freeing it. The leaf's parent would be left with one child, so the
// sibling takes the parent's place and the parent is freed.
void b2DynamicTree::RemoveLeaf(int32 leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }
    int32 parent = m_nodes[leaf].parent;
    int32 grandParent = m_nodes[parent].parent;
    int32 sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;
    if (grandParent != b2_nullNode)
    {
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parent = grandParent;
        FreeNode(parent);
        int32 index = grandParent;
        while (index != b2_nullNode)
        {
            index = Balance(index);
            int32 child1 = m_nodes[index].child1;
            int32 child2 = m_nodes[index].child2;
            m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
            m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
            index = m_nodes[index].parent;
        }
    }
    else
    {
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
    }
}

// Rotates the taller child above iA when the children's heights differ by more than one, and
// returns the index now at the top of this subtree. Without a rotation it changes nothing, so
// callers refresh the box and height themselves.
int32 b2DynamicTree::Balance(int32 iA)
{
    b2TreeNode* A = m_nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;
    int32 iB = A->child1;
    int32 iC = A->child2;
    b2TreeNode* B = m_nodes + iB;
    b2TreeNode* C = m_nodes + iC;
    int32 balance = C->height - B->height;
    // With B of height 0 and C of height 2, C moves up and A becomes its first child.
    if (balance > 1)
    {
        int32 iF = C->child1;
        int32 iG = C->child2;
        b2TreeNode* F = m_nodes + iF;
        b2TreeNode* G = m_nodes + iG;
        C->child1 = iA;
        C->parent = A->parent;
        A->parent = iC;
        if (C->parent != b2_nullNode)
        {
            if (m_nodes[C->parent].child1 == iA)
                m_nodes[C->parent].child1 = iC;
            else
                m_nodes[C->parent].child2 = iC;
        }
        else
        {
            m_root = iC;
        }
        // The taller grandchild stays directly under C and the shorter one goes to A. With F at 1,
        // G at 0 and B at 0, A ends at height 1 and C at 2, where the subtree was 3 high. A is
        // computed first because C's box and height depend on it.
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);
            A->height = 1 + b2Max(B->height, G->height);
            C->height = 1 + b2Max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);
            A->height = 1 + b2Max(B->height, F->height);
            C->height = 1 + b2Max(A->height, G->height);
        }
        return iC;
    }
    // Mirror case: B moves up, and A takes B's shorter child in the slot B left.
    if (balance < -1)
    {
        int32 iD = B->child1;
        int32 iE = B->child2;
        b2TreeNode* D = m_nodes + iD;
        b2TreeNode* E = m_nodes + iE;
        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;
        if (B->parent != b2_nullNode)
        {
            if (m_nodes[B->parent].child1 == iA)
                m_nodes[B->parent].child1 = iB;
            else
                m_nodes[B->parent].child2 = iB;
        }
        else
        {
            m_root = iB;
        }
        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);
            A->height = 1 + b2Max(C->height, E->height);
            B->height = 1 + b2Max(A->height, D->height);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);
            A->height = 1 + b2Max(C->height, D->height);
            B->height = 1 + b2Max(A->height, E->height);
        }
        return iB;
    }
    return iA;
}
