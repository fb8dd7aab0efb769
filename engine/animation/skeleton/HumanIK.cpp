/*
 * Turns a skeleton's local pose towards a look-at target and four limb goals, in a fixed order:
 * body, head, eyes, limb positions and hints, then end rotations. Turns about a pivot come from
 * LookAtRotation, and TurnGlobal applies them to one node's global rotation and derives its local
 * one. Globals further down the chain are then stale, so the stages recompute a chain from local
 * before they read it. Goal rotations come last because they are set against the parents' final
 * globals.
 */
#include "engine/animation/skeleton/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/LimbIK.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
constexpr float kPi = 3.14159265f;

V4 V3(const float3& v)
{
    return {v.x, v.y, v.z, 0};
}
V4 Cross(const V4& a, const V4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
float Dot3(const V4& a, const V4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length3(const V4& v)
{
    return std::sqrt(Dot3(v, v));
}

// The shortest turn from u onto v. Zero vectors give no turn; opposite ones a
// half turn about an axis across u.
V4 FromTo(const V4& u, const V4& v)
{
    // The cross product and dot plus lengths are the half-angle quaternion before normalising. For
    // u = (1,0,0) and v = (0,1,0) this is (0,0,1,1), which normalises to a quarter turn about z.
    const V4 c = Cross(u, v);
    const V4 q{c.x, c.y, c.z, Dot3(u, v) + Length3(u) * Length3(v)};
    const float d = Dot(q, q);
    if (d > 1e-20f)
        return Normalize(q);
    // Both lengths must be above zero before an axis is built, or the division below would be by
    // zero. The negated test also catches NaN.
    if (!(Length3(u) > 0) || !(Length3(v) > 0))
        return {0, 0, 0, 1};
    // Any axis across u will do for a half turn. Crossing with x fails when u lies along x, so y
    // is tried then; the threshold scales with u so that short vectors are judged alike.
    V4 axis = Cross(u, V4{1, 0, 0, 0});
    if (!(Length3(axis) > 1e-6f * Length3(u)))
        axis = Cross(u, V4{0, 1, 0, 0});
    axis = axis * (1 / Length3(axis));
    return {axis.x, axis.y, axis.z, 0};
}

const Axes* AxesOf(const Skeleton* skeleton, int32_t node)
{
    // A negative or out-of-range axes id means the node has no joint frame; PostQ then uses the
    // identity.
    const int32_t a = skeleton->m_Node[uint32_t(node)].m_AxesId;
    return a < 0 || uint32_t(a) >= skeleton->m_AxesCount ? nullptr : &skeleton->m_AxesArray[uint32_t(a)];
}

V4 PostQ(const Skeleton* skeleton, int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    return axes ? Of(axes->m_PostQ) : V4{0, 0, 0, 1};
}

// A node's joint frame in the skeleton's space.
V4 Frame(const Skeleton* skeleton, const SkeletonPose* global, int32_t node)
{
    // The joint frame is the global rotation times the post rotation on the right, so multiplying
    // by the post rotation's conjugate on the right gets back to the bone's global rotation.
    return Normalize(QuatMul(Of(global->m_X[uint32_t(node)].q), PostQ(skeleton, node)));
}

xform& At(SkeletonPose* pose, int32_t node)
{
    return pose->m_X[uint32_t(node)];
}

// Pre-multiplies the node's global rotation by r and derives its local one.
void TurnGlobal(const Skeleton* skeleton, SkeletonPose* local, SkeletonPose* global, int32_t node, const V4& r)
{
    // Only this node's entry changes. The globals of its descendants stay as they were until a
    // caller runs SkeletonChainLocalToGlobal.
    At(global, node).q = To4(Normalize(QuatMul(r, Of(At(global, node).q))));
    SkeletonChainLocalRotation(skeleton, global, local, node, node);
}

// Between the eyes (from their default places under the head) when both
// exist, else the head itself.
V4 EyeCentre(const Human& human, const SkeletonPose* global)
{
    const int32_t head = HumanBoneNode(human, kHead);
    const int32_t left = HumanBoneNode(human, kLeftEye), right = HumanBoneNode(human, kRightEye);
    const xform& h = global->m_X[uint32_t(head)];
    // One missing eye is enough to fall back to the head's own position. The head itself must
    // exist, as its node is used as an index unchecked.
    if (left < 0 || right < 0)
        return V3(h.t);
    const SkeletonPose* defaults = human.skeletonPose.Get();
    const V4 mid = (V3(defaults->m_X[uint32_t(left)].t) + V3(defaults->m_X[uint32_t(right)].t)) * 0.5f;
    return V3(h.t) + Rotate(Of(h.q), V3(h.s) * mid);
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The target pulled into the cone of half angle (1 - clamp) * 90 degrees
// about the head's current look.
V4 ClampLookAtTarget(const Human& human, const SkeletonPose* global, const V4& target, float clampWeight)
{
    const Skeleton* skeleton = human.skeleton.Get();
    const V4 e = EyeCentre(human, global);
    const V4 d = target - e;
    const float distance = Length3(d);
    if (!(distance > 0))
        return target;
    // The head looks along its frame's negative y. The vector is as long as the target is far, so
    // both ends of the turn are at the same distance from the eyes.
    const V4 u = Rotate(Frame(skeleton, global, HumanBoneNode(human, kHead)), V4{0, -distance, 0, 0});
    V4 q = FromTo(u, d);
    // q and -q are the same turn; a non-negative w can be read as the cosine of half the turn
    // angle.
    if (q.w < 0)
        q = q * -1.0f;
    // The limit is compared with half the turn: a clamp weight of 0.5 gives cos 45 degrees, so
    // turns up to 90 degrees pass unchanged.
    const float c = std::cos((1 - clampWeight) * kPi / 2);
    if (c > q.w)
    {
        // f grows from 0 at the limit to 1 at a half turn, where the target lands straight ahead
        // on the current look. c is above q.w, which is not negative, so the division is never by
        // zero.
        const float f = (c - q.w) / c;
        q = V4{q.x * (1 - f), q.y * (1 - f), q.z * (1 - f), c + (1 - c) * f};
    }
    const V4 r = e + Rotate(q, u);
    return {r.x, r.y, r.z, 0};
}

void LookWithBody(const Human& human, SkeletonPose* local, SkeletonPose* global, const float3& target, float y)
{
    const Skeleton* skeleton = human.skeleton.Get();
    const int32_t head = HumanBoneNode(human, kHead);
    const int32_t chest = HumanBoneNode(human, kChest);
    const int32_t upper = chest >= 0 ? HumanBoneNode(human, kUpperChest) : -1;
    // The last bone present takes the full weight and those before it half: y = 0.8 gives 0.4,
    // 0.4, 0.8 with all three bones, and 0.4, 0.8 without the upper chest. Each later step works
    // on the error left by the earlier ones.
    const struct
    {
        int32_t node;
        float weight;
    } steps[] = {{HumanBoneNode(human, kSpine), chest >= 0 ? y / 2 : y}, {chest, upper >= 0 ? y / 2 : y}, {upper, y}};
    int32_t previous = -1;
    for (const auto& step : steps)
    {
        // The bones form a chain, so the first missing one ends the walk.
        if (step.node < 0)
            break;
        // The previous turn moved this bone and the head; without the refresh the step would aim
        // from old positions.
        if (previous >= 0)
            SkeletonChainLocalToGlobal(skeleton, local, global, head, previous);
        const float4 r = LookAtRotation(At(global, step.node).t, At(global, head).t, To4(Frame(skeleton, global, head)),
                                        float3{0, 1, 0, 0}, target, step.weight);
        TurnGlobal(skeleton, local, global, step.node, Of(r));
        previous = step.node;
    }
}

void LookWithHead(const Human& human, SkeletonPose* local, SkeletonPose* global, const float3& target, float z)
{
    const Skeleton* skeleton = human.skeleton.Get();
    const int32_t head = HumanBoneNode(human, kHead), neck = HumanBoneNode(human, kNeck);
    // The body steps leave globals stale below the last bone they turned, so the chain is rebuilt
    // from the spine up to the head.
    SkeletonChainLocalToGlobal(skeleton, local, global, head, HumanBoneNode(human, kSpine));
    auto step = [&](int32_t node, float weight)
    {
        const float4 r = LookAtRotation(At(global, node).t, To3(EyeCentre(human, global)),
                                        To4(Frame(skeleton, global, head)), float3{0, 1, 0, 0}, target, weight);
        TurnGlobal(skeleton, local, global, node, Of(r));
    };
    // The neck's turn is not carried into the head's global: the head's own
    // steps aim it from where it was.
    if (neck >= 0)
        step(neck, z / 2);
    // Turning the head swings the eye centre about the head's pivot, so one pass does not aim
    // exactly; each further pass starts from the moved eyes. With z = 0.5 the neck gets 0.25 and
    // each head pass 0.25.
    for (int i = 0; i < 3; ++i)
    {
        step(head, z * z);
        SkeletonChainLocalToGlobal(skeleton, local, global, head, head);
    }
}

void LookWithEyes(const Human& human, SkeletonPose* local, SkeletonPose* global, const float3& target, float w)
{
    const Skeleton* skeleton = human.skeleton.Get();
    for (int32_t bone : {kLeftEye, kRightEye})
    {
        const int32_t eye = HumanBoneNode(human, bone);
        if (eye < 0)
            continue;
        // The eye hangs below everything turned so far, so its whole chain is rebuilt first.
        SkeletonChainLocalToGlobal(skeleton, local, global, eye, HumanBoneNode(human, kSpine));
        // Pivot and source are the same point, so only direction counts. LookAtRotation looks
        // against the axis it is given, so -x here means the eye looks along its frame's +x.
        const float4 r = LookAtRotation(At(global, eye).t, At(global, eye).t, To4(Frame(skeleton, global, eye)),
                                        float3{-1, 0, 0, 0}, target, w);
        TurnGlobal(skeleton, local, global, eye, Of(r));
    }
}

struct Limb
{
    // Skeleton node indices, not human bone ids.
    int32_t top, middle, end;
};

Limb LimbOf(const Human& human, int32_t goal)
{
    const int32_t* bones = GetLimbGoalBones(goal);
    return {HumanBoneNode(human, bones[1]), HumanBoneNode(human, bones[2]), HumanBoneNode(human, bones[3])};
}
} // namespace

float4 LookAtRotation(const float3& c, const float3& b, const float4& d, const float3& r, const float3& a, float w)
{
    // u runs from the pivot to the end of the look line, v from the pivot to the target. With
    // pivot and source at the origin, d the identity, r = (0,1,0) and the target at (3,0,0), u is
    // (0,-3,0) and the result a quarter turn about z.
    const float distance = Length3(V3(a) - V3(b));
    const V4 u = V3(b) - Rotate(Of(d), V3(r) * distance) - V3(c);
    const V4 v = V3(a) - V3(c);
    const V4 q = FromTo(u, v);
    // Scaling the vector part scales the tangent of the half angle, not the angle: a 90 degree
    // turn at w = 0.5 becomes about 53 degrees. At an exact half turn q.w is 0, so a weight above
    // 0 still gives the whole turn.
    return To4(Normalize(V4{w * q.x, w * q.y, w * q.z, q.w}));
}

void SetEndBoneRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose* local,
                        SkeletonPose* global, SkeletonPose* scratch)
{
    const Skeleton* skeleton = human.skeleton.Get();
    const Limb limb = LimbOf(human, goal);
    const int32_t parent = skeleton->m_Node[uint32_t(limb.end)].m_ParentId;
    // The parent's global must be current, as the local rotation is derived from it. An end bone
    // without a parent is measured against the identity.
    const V4 above = parent >= 0 ? Of(At(global, parent).q) : V4{0, 0, 0, 1};
    At(local, limb.end).q = To4(Normalize(QuatMul(Conjugate(above), Of(target))));
    MoveEndTwistToMiddle(skeleton, local, scratch, limb.middle, limb.end, 0.05f);
}

void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
                  SkeletonPose* scratch)
{
    const Skeleton* skeleton = human.skeleton.Get();
    const float4& weights = pose.m_LookAtWeight;
    const float clampWeight = Clamp01(weights.x), body = Clamp01(weights.y);
    const float head = Clamp01(weights.z), eyes = Clamp01(weights.w);

    float3 target = pose.m_LookAtPosition;
    // The clamp is measured once, from the look before any bone turns, so that body, head and eyes
    // all share one target.
    if (clampWeight > 0)
        target = To3(ClampLookAtTarget(human, global, V3(target), clampWeight));
    if (body > 0)
        LookWithBody(human, local, global, target, body);
    if (head > 0)
        LookWithHead(human, local, global, target, head);
    if (eyes > 0)
        LookWithEyes(human, local, global, target, eyes);

    const int32_t hips = HumanBoneNode(human, kHips);
    for (int32_t i = 0; i < kHumanGoalCount; ++i)
    {
        const HumanGoal& goal = pose.m_GoalArray[i];
        const Limb limb = LimbOf(human, i);
        if (goal.m_WeightT > 0)
        {
            const float wt = Clamp01(goal.m_WeightT);
            const float stretch = i < 2 ? human.legStretch : human.armStretch;
            SkeletonChainLocalToGlobal(skeleton, local, global, limb.end, hips);
            const V4 end = V3(At(global, limb.end).t);
            // The stretch aims at a point already blended by the weight, while SolveLimb gets the
            // raw goal and the weight itself.
            const float3 blended = To3(end + (V3(goal.m_X.t) - end) * wt);
            StretchLimb(skeleton, limb.top, limb.middle, limb.end, blended, wt * stretch, local, global);
            // The stretch alters the limb, so its globals are rebuilt before the bend is solved.
            SkeletonChainLocalToGlobal(skeleton, local, global, limb.end, limb.top);
            SolveLimb(skeleton, limb.top, limb.middle, limb.end, goal.m_X.t, local, global, wt);
        }
        // The hint does not depend on the position weight: a limb with only a hint is still
        // oriented.
        if (goal.m_HintWeightT > 0)
        {
            SkeletonChainLocalToGlobal(skeleton, local, global, limb.end, limb.top);
            OrientLimbToHint(skeleton, limb.top, limb.middle, limb.end, goal.m_HintT, local, global,
                             Clamp01(goal.m_HintWeightT), 0.05f);
        }
    }
    // A second loop, after every limb has its position, so that later solving cannot disturb an
    // end rotation.
    for (int32_t i = 0; i < kHumanGoalCount; ++i)
    {
        const HumanGoal& goal = pose.m_GoalArray[i];
        if (!(goal.m_WeightR > 0))
            continue;
        const float wr = Clamp01(goal.m_WeightR);
        const Limb limb = LimbOf(human, i);
        SkeletonChainLocalToGlobal(skeleton, local, global, limb.end, hips);
        const V4 c = Frame(skeleton, global, limb.end);
        // The goal is flipped to the same sign as the current frame, so that the blend takes the
        // short way round.
        const V4 g = SameHemisphere(c, Of(goal.m_X.q));
        const V4 blended = Normalize(c + (g - c) * wr);
        // The goal speaks of the joint frame, so the post rotation is taken off again to get the
        // bone's own global rotation.
        const float4 target = To4(Normalize(QuatMul(blended, Conjugate(PostQ(skeleton, limb.end)))));
        SetEndBoneRotation(human, target, i, local, global, scratch);
    }
}
