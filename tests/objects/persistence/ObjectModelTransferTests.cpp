/*
 * Checks how game objects and transforms go through the transfer system: the type trees they
 * describe, the references a walk reports, reads converted from other layouts, and a whole
 * hierarchy written to a file and loaded again. Results are compared with layouts spelled out as
 * text, with literal values, or with the live originals. The fixture gives each test a fresh
 * persistent manager and afterwards clears away the objects and field renames left behind. The
 * file test swaps that manager halfway, so the reference hook it installs serves the writing and
 * not the loading.
 */
#include <map>

#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/support/SerializedFileFixture.h"

namespace
{
class ObjectModelTransferTest : public SerializedFileFixture
{
protected:
    void SetUp() override
    {
        SerializedFileFixture::SetUp();
        CreatePersistentManager();
    }
    // Tests may leave their objects behind, loaded ones included: what still derives from Object
    // is destroyed here, while the persistent manager still exists. Renames are global, so one
    // left in place would change how later tests read.
    void TearDown() override
    {
        dynamic_array<Object*> rest;
        Object::FindAllObjectsOfType(&Object::s_TypeRecord, rest, false);
        for (Object* o : rest)
            Object::DestroyObject(o);
        DestroyPersistentManager();
        ClearFieldRenames();
        SerializedFileFixture::TearDown();
    }
    // A null parent leaves the object a root. Children are listed in the order in which they are
    // made, which the tests below count on.
    static GameObject* Make(const char* name, const char* transformClass, Transform* parent)
    {
        GameObject* go = CreateGameObject(name, transformClass, nullptr);
        if (parent)
            go->GetTransformPtr()->SetParent(parent, kLocalPositionStays);
        return go;
    }
};

// Records every reference the walk hands over, with its meta flags.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Hands back the same id, so a walk that writes the results back changes nothing.
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags meta) override
    {
        seen.push_back({id, meta});
        return id;
    }
    // Kept in visiting order, since the expected lists are compared element by element.
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
};
} // namespace

// Each line gives depth, field name, type name, byte size and the flags in hex, with an A after
// array nodes. The fields here take 16 + 12 + 12 = 40 bytes, which is the size of the whole
// Transform when its references are skipped.
const char* const kTransformFields =
    "1 m_LocalRotation Quaternionf 16 0\n2 x float 4 0\n2 y float 4 0\n2 z float 4 0\n2 w float 4 0\n"
    "1 m_LocalPosition Vector3f 12 200000\n2 x float 4 200000\n2 y float 4 200000\n2 z float 4 200000\n"
    "1 m_LocalScale Vector3f 12 200000\n2 x float 4 200000\n2 y float 4 200000\n2 z float 4 200000\n";
// A reference is a 4-byte file id and an 8-byte path id, 12 bytes together.
const char* const kOwner = "1 m_GameObject PPtr<GameObject> 12 41\n2 m_FileID int 4 41\n2 m_PathID SInt64 8 41\n";
// The size -1 stands for a variable length, which also makes the whole object -1. The children's
// references carry the flags 41 but the father's carries 0, and the reference walk test below
// meets the same two values.
const char* const kLinks = "1 m_Children vector -1 8041\n2 Array Array -1 4041 A\n3 size int 4 41\n"
                           "3 data PPtr<Transform> 12 41\n4 m_FileID int 4 41\n4 m_PathID SInt64 8 41\n"
                           "1 m_Father PPtr<Transform> 12 0\n2 m_FileID int 4 1\n2 m_PathID SInt64 8 1\n";

TEST_F(ObjectModelTransferTest, TypeTreesFollowTheStoredLayouts)
{
    GameObject* go = Make("A", "RectTransform", nullptr);
    Transform* plain = Make("B", "Transform", nullptr)->GetTransformPtr();
    // The five rect fields share one shape, two floats in 8 bytes, so they differ by name alone.
    // The list has to follow the stored order.
    std::string rectFields;
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
        rectFields += std::string("1 ") + name + " Vector2f 8 200000\n2 x float 4 200000\n2 y float 4 200000\n";
    struct Case
    {
        Object* object;
        TransferFlags flags;
        std::string expected;
    };
    // Skipping hierarchy references takes m_Component out of a game object, and the owner, the
    // children and the father out of a transform. A RectTransform has the complete Transform
    // layout first and its own fields after it.
    const Case cases[] = {
        {go, 0,
         "0 Base GameObject -1 8000\n"
         "1 m_Component vector -1 8041\n2 Array Array -1 4041 A\n3 size int 4 41\n"
         "3 data ComponentPair 12 41\n4 component PPtr<Component> 12 41\n5 m_FileID int 4 41\n5 m_PathID SInt64 8 41\n"
         "1 m_Layer unsigned int 4 0\n"
         "1 m_Name string -1 c000\n2 Array Array -1 4001 A\n3 size int 4 1\n3 data char 1 1\n"
         "1 m_Tag UInt16 2 0\n1 m_IsActive bool 1 4000\n"},
        {go, kTransferSkipHierarchyReferences,
         "0 Base GameObject -1 8000\n1 m_Layer unsigned int 4 0\n"
         "1 m_Name string -1 c000\n2 Array Array -1 4001 A\n3 size int 4 1\n3 data char 1 1\n"
         "1 m_Tag UInt16 2 0\n1 m_IsActive bool 1 4000\n"},
        {plain, 0, std::string("0 Base Transform -1 8000\n") + kOwner + kTransformFields + kLinks},
        {plain, kTransferSkipHierarchyReferences, std::string("0 Base Transform 40 0\n") + kTransformFields},
        {go->GetTransformPtr(), 0,
         std::string("0 Base RectTransform -1 8000\n") + kOwner + kTransformFields + kLinks + rectFields},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeTree(BuildTree(*c.object, c.flags)), c.expected)
            << c.object->GetTypeRecord()->className << " flags " << c.flags;
}

TEST_F(ObjectModelTransferTest, ReferenceWalkVisitsHierarchyReferences)
{
    GameObject* root = Make("Root", "Transform", nullptr);
    GameObject* a = Make("A", "Transform", root->GetTransformPtr());
    GameObject* b = Make("B", "RectTransform", root->GetTransformPtr());
    Transform* rootT = root->GetTransformPtr();
    Transform* aT = a->GetTransformPtr();
    typedef std::vector<std::pair<InstanceID, TransferMetaFlags>> Seen;
    struct Case
    {
        Object* object;
        TransferFlags flags;
        Seen expected;
    };
    // References come in field order: owner, children in sibling order, then father. A root's
    // missing father is still reported, as id 0, while an empty child list adds nothing. The flags
    // are those of the type tree, 0x41 for owner and children and 0 for the father.
    const Case cases[] = {
        {root, 0, {{rootT->GetInstanceID(), 0x41}}},
        {root, kTransferSkipHierarchyReferences, {}},
        {rootT,
         0,
         {{root->GetInstanceID(), 0x41},
          {aT->GetInstanceID(), 0x41},
          {b->GetTransformPtr()->GetInstanceID(), 0x41},
          {0, 0}}},
        {aT, 0, {{a->GetInstanceID(), 0x41}, {rootT->GetInstanceID(), 0}}},
        {aT, kTransferSkipHierarchyReferences, {}},
    };
    for (const Case& c : cases)
    {
        RecordingFunctor functor;
        ReferenceRemapTransfer remap(c.flags, functor, true);
        c.object->TransferRemap(remap);
        EXPECT_EQ(functor.seen, c.expected) << c.object->GetName() << " flags " << c.flags;
    }
    // A write-back walk leaves the links alone.
    EXPECT_EQ(aT->GetParent(), rootT);
    EXPECT_EQ(root->GetComponentAtIndex(0), rootT);
}

namespace
{
// Describes an older stored layout by hand. The same Run drives the tree builder and the binary
// writer, so the tree and the bytes cannot disagree on the fields or their order.
struct OldTransform
{
    PPtr<GameObject> owner;
    // Already of unit length (0.36 + 0.64 = 1), so normalising it would not change the values
    // checked after the read.
    Quaternionf rotation{0, 0, 0.6f, 0.8f};
    Vector3f position{1, 2, 3};
    template <class T> void Run(T& t)
    {
        t.Transfer(owner, "m_GameObject");
        t.Transfer(rotation, "m_LocalRotation");
        t.Transfer(position, "m_Position");
    }
};
} // namespace

TEST_F(ObjectModelTransferTest, ConvertingReadOfATransformWithRenamedAndMissingFields)
{
    // An older layout: the position under another name, no scale, no links.
    OldTransform old;
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        // Opens the root node that the fields hang under, and needs the matching EndTransfer. The
        // binary write below has no such pair of calls.
        build.BeginTransfer("Base", "Transform", nullptr, 0);
        old.Run(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        old.Run(write);
        write.GetWriter().CompleteWriting();
    }
    std::vector<uint8_t> bytes = WriterBytes(writer);
    // Maps the stored name to the current one. It has to be in place before the read, or the
    // position would count as missing.
    RegisterFieldRename("Transform", "m_Position", "m_LocalPosition");

    auto t = MakeObject<Transform>();
    // Set to something other than the usual unit scale, so that a read which reset the missing
    // field would show.
    t->SetLocalScale({2, 2, 2});
    ConvertRead(*t, tree, bytes);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(t->GetLocalRotation().z, 0.6f);
    EXPECT_FLOAT_EQ(t->GetLocalRotation().w, 0.8f);
    EXPECT_EQ(t->GetLocalScale(), Vector3f(2, 2, 2)); // not stored: kept
    // The transform waits for its link step even though neither children nor father were stored,
    // so that step has to cope with empty links.
    EXPECT_TRUE(t->HasLoadedLinks());
    t->LinkLoadedHierarchy(); // nothing stored to link
    EXPECT_EQ(t->GetParent(), nullptr);
    EXPECT_EQ(t->GetChildrenCount(), 0u);
}

TEST_F(ObjectModelTransferTest, ARectTransformStoredWithItsOldPositionNameReadsIntoTheAnchoredPosition)
{
    // The class's own registration, as at start-up (the fixture clears renames after each test).
    RegisterAllNativeClasses();
    GameObject* go = Make("Old", "RectTransform", nullptr);
    auto* stored = static_cast<UI::RectTransform*>(go->GetTransformPtr());
    stored->SetAnchoredPosition({7, -3});
    std::vector<uint8_t> bytes = WriteObject(*stored);
    TypeTree tree = BuildTree(*stored);
    // The same layout with the field under its older name.
    bool renamed = false;
    // Changes nothing but the name the node points to. Its type, size and place in the tree stay,
    // so the tree still fits the bytes written above.
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        if (strcmp(TypeTreeIterator(&tree, i).Name(), "m_AnchoredPosition") == 0)
        {
            uint32_t offset = tree.InternString("m_Position");
            tree.GetNode(i).fieldNameOffset = offset;
            renamed = true;
        }
    // Without a renamed node the read would succeed under the current name and the test would
    // prove nothing.
    ASSERT_TRUE(renamed);

    auto read = MakeObject<UI::RectTransform>();
    ConvertRead(*read, tree, bytes);
    EXPECT_EQ(read->GetAnchoredPosition(), Vector2f(7, -3));
}

namespace
{
// Shared by the test, which fills it, and the hook below, which is a plain function and has no
// other way to the ids.
std::map<InstanceID, int64_t> s_LocalIDs;
// Both outputs are set in either case. File id 0 goes with each reference, as the objects written
// here refer to others in the same file; an id not in the map gives local id 0 and false.
bool TestLocalReference(InstanceID id, int32_t* fileID, int64_t* localID)
{
    auto it = s_LocalIDs.find(id);
    *fileID = 0;
    *localID = it == s_LocalIDs.end() ? 0 : it->second;
    return it != s_LocalIDs.end();
}
} // namespace

TEST_F(ObjectModelTransferTest, HierarchyWrittenToAFileLoadsThroughThePersistentManager)
{
    // Root (tag 5) -> A -> C (inactive) ; Root -> B (rect transform); D's
    // transform claims Root as its father though Root does not list it.
    GameObject* root = Make("Root", "Transform", nullptr);
    root->SetTag(5);
    root->SetLayer(3);
    GameObject* a = Make("A", "Transform", root->GetTransformPtr());
    GameObject* b = Make("B", "RectTransform", root->GetTransformPtr());
    GameObject* c = Make("C", "Transform", a->GetTransformPtr());
    GameObject* d = Make("D", "Transform", nullptr);
    c->SetActive(false);
    a->GetTransformPtr()->SetLocalTRS({1, 2, 3}, {0, 0.6f, 0, 0.8f}, {2, 2, 2});
    c->GetTransformPtr()->SetLocalPosition({-4, 5, 0.5f});
    static_cast<UI::RectTransform*>(b->GetTransformPtr())->SetSizeDelta({40, 30});
    std::vector<GameObject*> gos{root, a, b, c, d};

    s_LocalIDs.clear();
    int64_t next = 1;
    for (GameObject* go : gos)
    {
        // Ids are handed out in pairs, game object then transform: Root 1 and 2, A 3 and 4, B 5
        // and 6, C 7 and 8, D 9 and 10. The lookups after loading use the odd ones.
        s_LocalIDs[go->GetInstanceID()] = next++;
        s_LocalIDs[go->GetTransformPtr()->GetInstanceID()] = next++;
    }
    ObjectPersistenceHooks hooks;
    hooks.instanceIDToLocalReference = TestLocalReference;
    // Has to be installed before the first object is written, because the writes below turn
    // references into local ids.
    SetObjectPersistenceHooks(hooks);

    std::vector<TypeTree> trees;
    // The file's types keep pointers into this vector, so it must not grow beyond its reserve.
    // Three is enough: GameObject, Transform and RectTransform.
    trees.reserve(3);
    SerializedFileBuilder file;
    std::map<int32_t, uint32_t> typeIndex;
    // Adds one type entry per class, described by the first object of that class, and writes the
    // object as it is at this moment. Changes made to it later do not reach the stored bytes.
    auto add = [&](Object& o)
    {
        int32_t classID = o.GetTypeRecord()->classID;
        if (!typeIndex.count(classID))
        {
            trees.push_back(BuildTree(o));
            SerializedFileBuilder::Type t;
            t.classID = classID;
            t.tree = &trees.back();
            file.types.push_back(t);
            typeIndex[classID] = static_cast<uint32_t>(file.types.size() - 1);
        }
        SerializedFileBuilder::ObjectEntry e;
        e.localID = s_LocalIDs[o.GetInstanceID()];
        e.typeIndex = typeIndex[classID];
        e.bytes = WriteObject(o, kTransferFileReferences);
        file.objects.push_back(e);
    };
    for (GameObject* go : gos)
    {
        // A game object goes in just before its transform, so Root's transform has index 1 in
        // file.objects, which the rewrite after the loop relies on.
        add(*go);
        if (go == d)
        {
            // D's transform names Root's transform as its father.
            Transform* dt = d->GetTransformPtr();
            // The link exists just long enough for D's transform to be written with it.
            dt->SetParent(root->GetTransformPtr(), kLocalPositionStays);
            add(*dt);
            dt->SetParent(nullptr, kLocalPositionStays);
            root->GetTransformPtr()->SetParent(nullptr);
        }
        else
            add(*go->GetTransformPtr());
    }
    // Root's transform is written again after D left it, so it does not list D.
    file.objects[1].bytes = WriteObject(*root->GetTransformPtr(), kTransferFileReferences);
    std::string path = WriteFile("hierarchy", file.Build());
    // The real manager's hooks come back with a fresh manager.
    DestroyPersistentManager();
    CreatePersistentManager();

    PersistentManager& pm = GetPersistentManager();
    // False means that the load succeeded.
    ASSERT_FALSE(pm.LoadAndAwakeFile(path.c_str()));
    auto loaded = [&](int64_t localID) { return PPtrToObject(pm.InstanceIDForPathAndLocalID(path.c_str(), localID)); };
    GameObject* root2 = dynamic_object_cast<GameObject>(loaded(1));
    GameObject* a2 = dynamic_object_cast<GameObject>(loaded(3));
    GameObject* b2 = dynamic_object_cast<GameObject>(loaded(5));
    GameObject* c2 = dynamic_object_cast<GameObject>(loaded(7));
    GameObject* d2 = dynamic_object_cast<GameObject>(loaded(9));
    // The checks below dereference these pointers, so the test stops here if one is missing.
    ASSERT_TRUE(root2 && a2 && b2 && c2 && d2);

    struct Expect
    {
        GameObject* original;
        GameObject* copy;
        GameObject* parent;
        std::vector<GameObject*> children;
        bool active;
    };
    // The parent's child list decides the links: D stores Root as its father, but comes back as a
    // root because Root does not name it.
    const Expect expects[] = {
        {root, root2, nullptr, {a2, b2}, true},
        {a, a2, root2, {c2}, true},
        {b, b2, root2, {}, true},
        {c, c2, a2, {}, false},
        {d, d2, nullptr, {}, true}, // its stored father does not list it
    };
    // Read from a file of assets (as a prefab is), they keep their own flags
    // but are in no scene, so none is active in the hierarchy: `active`
    // below is each one's own flag.

    for (const Expect& e : expects)
    {
        SCOPED_TRACE(e.original->GetName());
        EXPECT_STREQ(e.copy->GetName(), e.original->GetName());
        EXPECT_EQ(e.copy->GetTag(), e.original->GetTag());
        EXPECT_EQ(e.copy->GetLayer(), e.original->GetLayer());
        EXPECT_EQ(e.copy->IsSelfActive(), e.original->IsSelfActive());
        // Also compared with a literal, so the test does not rest on the original's flag alone.
        EXPECT_EQ(e.copy->IsSelfActive(), e.active);
        EXPECT_FALSE(e.copy->IsActive());
        ASSERT_EQ(e.copy->GetComponentCount(), 1u);
        Transform* t = e.copy->GetTransformPtr();
        ASSERT_NE(t, nullptr);
        // B's transform must come back as a RectTransform and not as a plain one.
        EXPECT_EQ(t->GetTypeRecord(), e.original->GetTransformPtr()->GetTypeRecord());
        EXPECT_EQ(&t->GetGameObject(), e.copy);
        EXPECT_EQ(t->GetParent() ? t->GetParent()->GetGameObjectPtr() : nullptr, e.parent);
        std::vector<GameObject*> children;
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            children.push_back(t->GetChild(i).GetGameObjectPtr());
        // Sibling order counts too: Root must list A before B.
        EXPECT_EQ(children, e.children);
        Transform* o = e.original->GetTransformPtr();
        EXPECT_EQ(t->GetLocalPosition(), o->GetLocalPosition());
        EXPECT_EQ(t->GetLocalScale(), o->GetLocalScale());
        // For unit quaternions a dot product of 1 means the same rotation with the same sign; the
        // negated quaternion would give -1.
        EXPECT_NEAR(Dot(t->GetLocalRotation(), o->GetLocalRotation()), 1.0f, 1e-6f);
        // The world pose goes through the rebuilt block.
        Vector3f wp = t->GetPosition(), wo = o->GetPosition();
        if (e.copy != d2)
        {
            // C is the deepest case. Its (-4, 5, 0.5) is doubled by A's scale to (-8, 10, 1),
            // turned about y to (-1.28, 10, 7.96) and moved by (1, 2, 3) to (-0.28, 12, 10.96)
            // relative to Root. The tolerance allows for rounding on the way.
            EXPECT_NEAR(Magnitude(wp - wo), 0.0f, 1e-5f);
        }
    }
    EXPECT_EQ(static_cast<UI::RectTransform*>(b2->GetTransformPtr())->GetSizeDelta(), Vector2f(40, 30));
    // Linked transforms share one hierarchy block; a child left in a block of its own would fail
    // here.
    EXPECT_EQ(a2->GetTransformPtr()->GetTransformAccess().hierarchy,
              root2->GetTransformPtr()->GetTransformAccess().hierarchy);
}
