/*
 * Holds the fixed tables of the human body and the operations that run on them. Muscle values
 * become local bone rotations through BoneMuscleTable and the finger layout, and the reverse path
 * reads the same tables, so both directions agree on which value drives which axis. The other half
 * works on global poses: part centres are weighted by mass into a body position, and hips,
 * shoulders and spine direction give its orientation. Bones a human lacks have a negative node
 * index, and the functions here skip them, replace them or read them as the origin.
 * FoldAbsentBoneMuscles has to run before the conversion to a skeleton pose if the muscles of
 * absent bones are to count.
 */
#include "engine/animation/skeleton/HumanBody.h"

#include <cmath>

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/MuscleSpace.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
// Indexed by HumanBone, so the order has to follow the enum.
const char* const kBoneNames[kHumanBoneCount] = {
    "Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg",
    "LeftFoot",      "RightFoot",    "Spine",         "Chest",         "UpperChest",
    "Neck",          "Head",         "LeftShoulder",  "RightShoulder", "LeftUpperArm",
    "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",      "RightHand",
    "LeftToes",      "RightToes",    "LeftEye",       "RightEye",      "Jaw"};

// The position in this list is the muscle's index in m_DoFArray and in BoneMuscleTable: entry 21
// is "Left Upper Leg Front-Back", the first muscle of kLeftUpperLeg. Moving an entry breaks that
// pairing without any compile error.
const char* const kMuscleNames[kHumanMuscleCount] = {"Spine Front-Back",
                                                     "Spine Left-Right",
                                                     "Spine Twist Left-Right",
                                                     "Chest Front-Back",
                                                     "Chest Left-Right",
                                                     "Chest Twist Left-Right",
                                                     "UpperChest Front-Back",
                                                     "UpperChest Left-Right",
                                                     "UpperChest Twist Left-Right",
                                                     "Neck Nod Down-Up",
                                                     "Neck Tilt Left-Right",
                                                     "Neck Turn Left-Right",
                                                     "Head Nod Down-Up",
                                                     "Head Tilt Left-Right",
                                                     "Head Turn Left-Right",
                                                     "Left Eye Down-Up",
                                                     "Left Eye In-Out",
                                                     "Right Eye Down-Up",
                                                     "Right Eye In-Out",
                                                     "Jaw Close",
                                                     "Jaw Left-Right",
                                                     "Left Upper Leg Front-Back",
                                                     "Left Upper Leg In-Out",
                                                     "Left Upper Leg Twist In-Out",
                                                     "Left Lower Leg Stretch",
                                                     "Left Lower Leg Twist In-Out",
                                                     "Left Foot Up-Down",
                                                     "Left Foot Twist In-Out",
                                                     "Left Toes Up-Down",
                                                     "Right Upper Leg Front-Back",
                                                     "Right Upper Leg In-Out",
                                                     "Right Upper Leg Twist In-Out",
                                                     "Right Lower Leg Stretch",
                                                     "Right Lower Leg Twist In-Out",
                                                     "Right Foot Up-Down",
                                                     "Right Foot Twist In-Out",
                                                     "Right Toes Up-Down",
                                                     "Left Shoulder Down-Up",
                                                     "Left Shoulder Front-Back",
                                                     "Left Arm Down-Up",
                                                     "Left Arm Front-Back",
                                                     "Left Arm Twist In-Out",
                                                     "Left Forearm Stretch",
                                                     "Left Forearm Twist In-Out",
                                                     "Left Hand Down-Up",
                                                     "Left Hand In-Out",
                                                     "Right Shoulder Down-Up",
                                                     "Right Shoulder Front-Back",
                                                     "Right Arm Down-Up",
                                                     "Right Arm Front-Back",
                                                     "Right Arm Twist In-Out",
                                                     "Right Forearm Stretch",
                                                     "Right Forearm Twist In-Out",
                                                     "Right Hand Down-Up",
                                                     "Right Hand In-Out"};

const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[kPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
// The four values stored for each finger, in storage order: value v of finger f is at 4 * f + v in
// the hand pose.
const char* const kFingerValueNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// One row per HumanBone; the columns feed the z, y and x axis of the joint in that order. Lower
// legs and forearms have -1 in the middle so that their twist stays in the x column. Each of the
// 55 muscles appears exactly once, so reading a pose back never writes the same muscle twice.
const int32_t BoneMuscleTable[kHumanBoneCount][3] = {
    {-1, -1, -1}, {21, 22, 23}, {29, 30, 31}, {24, -1, 25}, {32, -1, 33}, {26, 27, -1}, {34, 35, -1},
    {0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {12, 13, 14}, {37, 38, -1}, {46, 47, -1},
    {39, 40, 41}, {48, 49, 50}, {42, -1, 43}, {51, -1, 52}, {44, 45, -1}, {53, 54, -1}, {28, -1, -1},
    {36, -1, -1}, {15, 16, -1}, {17, 18, -1}, {19, 20, -1}};

// The stretch value of each phalanx among its finger's four values (the
// proximal phalanx also takes "Spread", value 1).
const int PhalanxValueTable[kPhalanxCount] = {0, 2, 3};

// Each row is the bone that moves, then the bone whose frame it moves in. The table is the same
// for every human, so either bone may be one that a given avatar lacks.
const int32_t TDoFBoneTable[8][2] = {
    {kSpine, kHips},        {kChest, kSpine},        {kUpperChest, kChest},        {kNeck, kUpperChest},
    {kLeftUpperLeg, kHips}, {kRightUpperLeg, kHips}, {kLeftShoulder, kUpperChest}, {kRightShoulder, kUpperChest}};

// Rows 0 and 1 are the feet, 2 and 3 the hands; ComputeHintPosition relies on that split. The goal
// bone and the end bone are the same in every row.
const int32_t LimbGoalTable[4][4] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                     {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                     {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                     {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};

// 0.70710701 as the table has it (0x3F3504F7), not the rounded root of one half.
constexpr float kTableHalfRoot = 0.70710701f;
// Quaternions as x, y, z, w, one per goal in the order of LimbGoalTable. Both feet share one
// offset, while the hands differ.
const float4 kGoalRotationOffsets[4] = {{0.5f, -0.5f, 0.5f, 0.5f},
                                        {0.5f, -0.5f, 0.5f, 0.5f},
                                        {kTableHalfRoot, 0, kTableHalfRoot, 0},
                                        {0, kTableHalfRoot, 0, kTableHalfRoot}};

bool Present(const Human& human, int32_t bone)
{
    return human.humanBoneIndex[bone] >= 0;
}

// A bone's global position; a bone the human lacks reads as the origin
// (the body's required bones are always present in a made human).
V4 P(const Human& human, const SkeletonPose* global, int32_t bone)
{
    const int32_t node = human.humanBoneIndex[bone];
    // A node beyond the pose's count is treated like an absent bone, so a pose shorter than the
    // skeleton is not read past its end.
    if (node < 0 || uint32_t(node) >= global->m_Count)
        return V4{};
    const float3& t = global->m_X[uint32_t(node)].t;
    return V4{t.x, t.y, t.z, 0};
}

// A zero vector stays zero instead of becoming NaN, which ComputeBodyOrientation depends on when
// bones coincide. The w component is dropped.
V4 Normalize3(const V4& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? V4{v.x / l, v.y / l, v.z / l, 0} : V4{};
}

V4 Cross(const V4& a, const V4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// A table entry of -1 reads as 0, so an axis without a muscle gets a neutral value.
float MuscleValue(const HumanPose& pose, int32_t muscle)
{
    return muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
}
} // namespace

const char* GetBoneName(int32_t bone)
{
    return kBoneNames[bone];
}
const char* GetMuscleName(int32_t muscle)
{
    return kMuscleNames[muscle];
}
const char* GetFingerName(int32_t finger)
{
    return kFingerNames[finger];
}
const char* GetPhalanxName(int32_t phalanx)
{
    return kPhalanxNames[phalanx];
}
const char* GetFingerValueName(int32_t value)
{
    return kFingerValueNames[value];
}

const int32_t* GetBoneMuscles(int32_t bone)
{
    return BoneMuscleTable[bone];
}

int32_t GetTDoFBone(int32_t row)
{
    // The unsigned cast folds both bounds into one comparison: -1 becomes a huge number and fails
    // it too.
    return uint32_t(row) < 8u ? TDoFBoneTable[row][0] : -1;
}

int32_t GetTDoFFrameBone(int32_t row)
{
    return uint32_t(row) < 8u ? TDoFBoneTable[row][1] : -1;
}

const int32_t* GetLimbGoalBones(int32_t goal)
{
    return LimbGoalTable[goal];
}

float4 GetGoalRotationOffset(int32_t goal)
{
    return kGoalRotationOffsets[goal];
}

// Moves the muscle values of absent bones onto a neighbour that can still show them, changing the
// pose in place. Sources are zeroed afterwards, so a second call adds nothing more.
void FoldAbsentBoneMuscles(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    // Both arguments are the first index of three consecutive muscles, which holds for spine,
    // chest, upper chest, neck and head. Other bones do not all have such a triple.
    auto fold = [&](int32_t to, int32_t from, float share)
    {
        for (int i = 0; i < 3; ++i)
            m[to + i] += share * m[from + i];
        for (int i = 0; i < 3; ++i)
            m[from + i] = 0;
    };
    if (!Present(human, kNeck))
        fold(12, 9, 1.0f);
    // The upper chest must fold before the chest. With both absent, an upper chest value of 1 puts
    // 0.5 on the chest, and the next step carries that 0.5 on to the spine; in the other order it
    // would be stranded on the absent chest.
    if (!Present(human, kUpperChest))
        fold(3, 6, 0.5f);
    if (!Present(human, kChest))
        fold(0, 3, 1.0f);
    // A shoulder's two muscles go to its arm's first two, in the shares the
    // arm takes of the shoulder's range.
    auto shoulder = [&](int32_t bone, int32_t first, int32_t arm)
    {
        if (Present(human, bone))
            return;
        // A shoulder Down-Up of 0.4 adds 0.06 to the arm's Down-Up.
        m[arm] += 0.15f * m[first];
        m[arm + 1] += 0.28125f * m[first + 1];
        m[first] = 0;
        m[first + 1] = 0;
    };
    shoulder(kLeftShoulder, 37, 39);
    shoulder(kRightShoulder, 46, 48);
}

// Leaves the pose untouched when the human lacks the bone. Its muscles are then simply lost unless
// they were folded beforehand.
void BoneMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose* local, int32_t bone)
{
    const int32_t node = human.humanBoneIndex[bone];
    if (node < 0)
        return;
    const int32_t* muscles = BoneMuscleTable[bone];
    // The columns go in reversed, third to x and first to z: for kLeftUpperLeg x is muscle 23, y
    // is 22 and z is 21. SkeletonPoseToMuscles must undo exactly this order.
    const float4 m{MuscleValue(pose, muscles[2]), MuscleValue(pose, muscles[1]), MuscleValue(pose, muscles[0]), 0};
    MusclesToBoneRotation(human.skeleton.Get(), local, m, node);
}

// Each phalanx stretches about z, and only the proximal one also spreads about y; x is always 0.
// For the index finger's distal phalanx, f is 1 and p is 2, so the node is entry 5 and the stretch
// is value 4 + 3 = 7.
void HandMusclesToSkeletonPose(const Hand& hand, const Skeleton* skeleton, const HandPose& pose, SkeletonPose* local)
{
    for (int f = 0; f < kFingerCount; ++f)
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            const int32_t node = hand.handBoneIndex[kPhalanxCount * f + p];
            if (node < 0)
                continue;
            const float spread = p == 0 ? pose.m_DoFArray[4 * f + 1] : 0.0f;
            const float4 m{0, spread, pose.m_DoFArray[4 * f + PhalanxValueTable[p]], 0};
            MusclesToBoneRotation(skeleton, local, m, node);
        }
}

void MusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose* local)
{
    // Starts past the hips, which have no muscles; including them would overwrite their rotation
    // with the one for all-zero muscles.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        BoneMusclesToSkeletonPose(human, pose, local, bone);
    // The flag and the pointer are both tested, so a human flagged as having a hand but carrying
    // no hand data is skipped.
    if (human.hasLeftHand && human.leftHand.Get() != nullptr)
        HandMusclesToSkeletonPose(*human.leftHand, human.skeleton.Get(), pose.m_LeftHandPose, local);
    if (human.hasRightHand && human.rightHand.Get() != nullptr)
        HandMusclesToSkeletonPose(*human.rightHand, human.skeleton.Get(), pose.m_RightHandPose, local);
}

// Inverts MusclesToSkeletonPose bone by bone. Whatever a joint turns about an axis without a
// muscle is dropped, so a pose that did not come from muscles may not survive the round trip
// unchanged.
void SkeletonPoseToMuscles(const Human& human, const SkeletonPose* local, HumanPose& pose)
{
    const Skeleton* skeleton = human.skeleton.Get();
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.humanBoneIndex[bone];
        if (node < 0)
            continue;
        const float4 m = BoneRotationToMuscles(skeleton, local, node);
        // Puts the axes back into column order, first muscle from z and third from x. For a
        // forearm the middle part has no muscle and is discarded by the test below.
        const float parts[3] = {m.z, m.y, m.x};
        for (int k = 0; k < 3; ++k)
            if (BoneMuscleTable[bone][k] >= 0)
                pose.m_DoFArray[BoneMuscleTable[bone][k]] = parts[k];
    }
    auto hand = [&](bool has, const Hand* h, HandPose& values)
    {
        if (!has || h == nullptr)
            return;
        for (int f = 0; f < kFingerCount; ++f)
            for (int p = 0; p < kPhalanxCount; ++p)
            {
                const int32_t node = h->handBoneIndex[kPhalanxCount * f + p];
                if (node < 0)
                    continue;
                const float4 m = BoneRotationToMuscles(skeleton, local, node);
                // The x part is ignored for all phalanges, and y is kept only for the proximal
                // one, matching what HandMusclesToSkeletonPose feeds in.
                values.m_DoFArray[4 * f + PhalanxValueTable[p]] = m.z;
                if (p == 0)
                    values.m_DoFArray[4 * f + 1] = m.y;
            }
    };
    hand(human.hasLeftHand, human.leftHand.Get(), pose.m_LeftHandPose);
    hand(human.hasRightHand, human.rightHand.Get(), pose.m_RightHandPose);
}

// Estimates where a body part's mass sits from the joints around it, usually midway to the next
// joint. The weights of each case add up to one, so the result moves with the body wherever it
// stands.
float4 ComputeBonePartCentre(const Human& human, const SkeletonPose* global, int32_t bone)
{
    auto p = [&](int32_t b) { return P(human, global, b); };
    const float third = 0.33333334f;
    // All three are required together because an absent bone reads as the origin and would drag
    // the average towards it.
    const bool neckAndShoulders =
        Present(human, kNeck) && Present(human, kLeftShoulder) && Present(human, kRightShoulder);
    V4 c;
    switch (bone)
    {
    case kHips:
        c = (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * third;
        break;
    case kLeftUpperLeg:
    case kRightUpperLeg:
    case kLeftLowerLeg:
    case kRightLowerLeg:
    case kLeftShoulder:
    case kRightShoulder:
    case kLeftUpperArm:
    case kRightUpperArm:
    case kLeftLowerArm:
    case kRightLowerArm:
        // The enum interleaves left and right, so adding 2 gives the next joint on the same side:
        // kRightLowerLeg (4) leads to kRightFoot (6), kLeftShoulder (12) to kLeftUpperArm (14).
        // Inserting or reordering bones breaks this.
        c = (p(bone) + p(bone + 2)) * 0.5f;
        break;
    case kSpine:
        // Without a chest the spine part reaches up to the arms: 0.1 for the spine joint and 0.45
        // for each upper arm, which sum to 1.
        c = Present(human, kChest) ? (p(kSpine) + p(kChest)) * 0.5f
                                   : p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f;
        break;
    case kChest:
        if (Present(human, kUpperChest))
            c = (p(kChest) + p(kUpperChest)) * 0.5f;
        else if (neckAndShoulders)
            c = (p(kChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f;
        else
            c = (p(kChest) + p(kLeftUpperArm) + p(kRightUpperArm)) * third;
        break;
    case kUpperChest:
        c = neckAndShoulders ? (p(kUpperChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f
                             : (p(kUpperChest) + p(kLeftUpperArm) + p(kRightUpperArm)) * third;
        break;
    case kNeck:
        c = (p(kNeck) + p(kHead)) * 0.5f;
        break;
    default:
        // Bones with no further joint to average with, such as head, hands, feet and toes, use
        // their own position.
        c = p(bone);
        break;
    }
    return To4(c);
}

// Builds a frame from four joints instead of reading the hips' rotation, so it follows the torso
// as a whole. Up runs from the middle of the upper legs to the middle of the upper arms.
float4 ComputeBodyOrientation(const Human& human, const SkeletonPose* global)
{
    auto p = [&](int32_t b) { return P(human, global, b); };
    const V4 up =
        Normalize3((p(kLeftUpperArm) + p(kRightUpperArm)) * 0.5f - (p(kLeftUpperLeg) + p(kRightUpperLeg)) * 0.5f);
    // Adds the hip line and the shoulder line before normalizing, so the longer line has more
    // influence and a twisted torso faces somewhere in between.
    const V4 right0 = Normalize3((p(kRightUpperLeg) - p(kLeftUpperLeg)) + (p(kRightUpperArm) - p(kLeftUpperArm)));
    const V4 forward = Cross(right0, up);
    // right0 need not be perpendicular to up, so right is rebuilt from up and forward; up is the
    // axis that stays exact.
    const V4 right = Cross(up, forward);
    // Columns right, up, forward: m[r][c].
    const float m00 = right.x, m10 = right.y, m20 = right.z;
    const float m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    V4 q;
    // Converts the matrix to a quaternion, choosing the branch by signs so that the diagonal sum
    // it relies on is at least 1 and the normalization below never divides by something near zero.
    // A half turn about up has m00 = -1, m11 = 1 and m22 = -1, which takes the last branch and
    // gives y = 4 with the rest 0. If the joints coincide, all entries are 0 and the first branch
    // yields the identity.
    if (m00 >= 0)
        q = m11 + m22 >= 0 ? V4{m21 - m12, m02 - m20, m10 - m01, 1 + m00 + m11 + m22}
                           : V4{1 + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    else
        q = m11 - m22 < 0 ? V4{m02 + m20, m21 + m12, 1 - m00 - m11 + m22, m10 - m01}
                          : V4{m01 + m10, 1 - m00 + m11 - m22, m21 + m12, m02 - m20};
    // Expresses the frame relative to rootX: a body whose measured frame equals rootX.q gets the
    // identity.
    return To4(Normalize(QuatMul(Normalize(q), Conjugate(Of(human.rootX.q)))));
}

xform ComputeBodyTransform(const Human& human, const SkeletonPose* global)
{
    V4 sum;
    float mass = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Absent bones add neither position nor mass, so the centre is averaged over the bones
        // that exist. Masses 2 and 1 at heights 1 and 4 give (2 + 4) / 3 = 2.
        if (!Present(human, bone))
            continue;
        sum = sum + Of(ComputeBonePartCentre(human, global, bone)) * human.humanBoneMass[bone];
        mass += human.humanBoneMass[bone];
    }
    xform body;
    body.t = mass > 0 ? To3(sum * (1 / mass)) : float3{0, 0, 0, 0};
    body.t.w = 0;
    body.q = ComputeBodyOrientation(human, global);
    body.s = float3{1, 1, 1, 1};
    return body;
}

// The goal indexes the limb table unchecked, so it must be 0 to 3.
float4 ComputeHintPosition(const Human& human, const SkeletonPose* global, int32_t goal)
{
    const int32_t* limb = LimbGoalTable[goal];
    const V4 middle = P(human, global, limb[2]);
    if (goal >= 2)
        return To4(middle);
    const Skeleton* skeleton = human.skeleton.Get();
    const int32_t end = human.humanBoneIndex[limb[3]];
    // Without a usable foot there is no direction to move in, so the knee itself is the hint.
    if (end < 0 || uint32_t(end) >= global->m_Count)
        return To4(middle);
    const int32_t axes = skeleton->m_Node[uint32_t(end)].m_AxesId;
    // A foot without a joint frame turns as its node does.
    const V4 post = axes >= 0 && uint32_t(axes) < skeleton->m_AxesCount
                        ? Of(skeleton->m_AxesArray[uint32_t(axes)].m_PostQ)
                        : V4{0, 0, 0, 1};
    // The foot's global rotation followed by its joint frame's post rotation, so y is an axis of
    // the joint and not of the raw node.
    const V4 r = Normalize(QuatMul(Of(global->m_X[uint32_t(end)].q), post));
    // The second column of r's rotation matrix, which is the y axis turned by r. With r the
    // identity it is (0, 1, 0), and a human of scale 1 gets a hint 0.25 below the knee.
    const V4 y{2 * (r.x * r.y - r.z * r.w), 2 * (r.y * r.y + r.w * r.w) - 1, 2 * (r.y * r.z + r.x * r.w), 0};
    return To4(middle - y * (0.25f * human.scale));
}
