/*
 * Stores boxes in a tree that callers search through callback objects. Query and RayCast both go
 * down from the root with an explicit stack, skip each subtree whose box fails the test, and pass
 * the index of each surviving leaf to the callback. The private methods keep the links, boxes and
 * heights consistent, and the public ones hand out node indices as proxy ids.
 */
#pragma once
// Dynamic AABB tree of fat boxes: the broad phase's proxies and the
// acceleration structure of the world queries.

#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/common/b2GrowableStack.h"

constexpr int32 b2_nullNode = -1;

struct b2TreeNode
{
    // Testing child1 is enough, since an inner node has two children.
    bool IsLeaf() const { return child1 == b2_nullNode; }
    b2AABB aabb;
    void* userData;
    // A node is either in the tree, using parent, or in the free list, using next.
    union
    {
        int32 parent;
        int32 next;
    };
    int32 child1;
    int32 child2;
    int32 height;
};

class b2DynamicTree
{
public:
    b2DynamicTree();
    ~b2DynamicTree();
    // The destructor frees m_nodes, so a copied tree would free it twice.
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    int32 CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32 proxyId);
    // False when the fat box still holds the new box.
    bool MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    void* GetUserData(int32 proxyId) const { return m_nodes[proxyId].userData; }
    // The reference points into the node array, so it must not be kept across CreateProxy, which
    // may reallocate it.
    const b2AABB& GetFatAABB(int32 proxyId) const { return m_nodes[proxyId].aabb; }

    template <typename T> void Query(T* callback, const b2AABB& aabb) const;
    template <typename T> void RayCast(T* callback, const b2RayCastInput& input) const;

    int32 GetHeight() const { return m_root == b2_nullNode ? 0 : m_nodes[m_root].height; }
    int32 GetNodeCapacity() const { return m_nodeCapacity; }
    int32 GetNodeCount() const { return m_nodeCount; }
    // Counts moves that reinsert a proxy as well as creations.
    int32 GetInsertionCount() const { return m_insertionCount; }
    int32 GetRoot() const { return m_root; }
    const b2TreeNode* GetNodes() const { return m_nodes; }

private:
    int32 AllocateNode();
    void FreeNode(int32 node);
    void InsertLeaf(int32 node);
    void RemoveLeaf(int32 node);
    int32 Balance(int32 index);

    int32 m_root;
    b2TreeNode* m_nodes;
    int32 m_nodeCount;
    int32 m_nodeCapacity;
    int32 m_freeList;
    int32 m_insertionCount;
};

template <typename T> inline void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    b2GrowableStack<int32, 256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        // Skips the null index pushed as the root of an empty tree.
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (b2TestOverlap(node->aabb, aabb))
        {
            if (node->IsLeaf())
            {
                // A false result ends the whole query.
                if (!callback->QueryCallback(nodeId))
                    return;
            }
            else
            {
                stack.Push(node->child1);
                stack.Push(node->child2);
            }
        }
    }
}

template <typename T> inline void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    b2Vec2 p1 = input.p1;
    b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    r.Normalize();
    // v is perpendicular to the ray and serves as a separating axis for the boxes.
    b2Vec2 v = b2Cross(1.0f, r);
    b2Vec2 abs_v = b2Abs(v);
    float32 maxFraction = input.maxFraction;
    b2AABB segmentAABB;
    {
        b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }
    b2GrowableStack<int32, 256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;
        b2Vec2 c = node->aabb.GetCenter();
        b2Vec2 h = node->aabb.GetExtents();
        // The distance from the box centre to the ray's line, less the box's reach along v. A ray
        // along x at height 3 and a box centred at height 0 with half height 1 give 2, so the box
        // is missed.
        float32 separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(abs_v, h);
        if (separation > 0.0f)
            continue;
        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            float32 value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            // A positive value shortens the ray, so boxes beyond it are culled from here on. Zero
            // stops the cast, and a negative value leaves the ray as it was.
            if (value > 0.0f)
            {
                maxFraction = value;
                b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
