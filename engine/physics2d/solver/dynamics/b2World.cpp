// Index: construction and destruction; bodies and joints; step; discrete
// solve (islands); continuous pass; queries.
#include "engine/physics2d/solver/dynamics/b2World.h"

#include <new>

#include "engine/physics2d/solver/collision/b2TimeOfImpact.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2Island.h"

// m_stepComplete starts true so that the first Step runs the discrete solve, and m_inv_dt0 starts
// at 0 because there is no earlier step to scale impulses from.
b2World::b2World(const b2Vec2& gravity)
{
    m_destructionListener = nullptr;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_warmStarting = true;
    m_continuousPhysics = true;
    m_subStepping = false;
    m_stepComplete = true;
    m_allowSleep = true;
    m_gravity = gravity;
    m_flags = e_clearForces;
    m_inv_dt0 = 0.0f;
    m_contactManager.m_allocator = &m_blockAllocator;
    m_profile = b2Profile{};
}

// The destruction listener is not told about objects released here, unlike in DestroyBody.
b2World::~b2World()
{
    // Fixtures let go of their shapes and proxy arrays; the broad phase and the
    // allocators then return every remaining block at once.
    b2Body* b = m_bodyList;
    while (b)
    {
        b2Body* bNext = b->m_next;
        b2Fixture* f = b->m_fixtureList;
        while (f)
        {
            b2Fixture* fNext = f->m_next;
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
            f = fNext;
        }
        b = bNext;
    }
}

// Returns null while the world is stepping, for instance from inside a contact callback. New
// bodies go to the head of the list, so loops meet the newest body first.
b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
        return nullptr;
    void* mem = m_blockAllocator.Allocate(sizeof(b2Body));
    b2Body* b = new (mem) b2Body(def, this);
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    return b;
}

// Does nothing while the world is locked. Joints and contacts go before fixtures because they
// refer to them or to the body.
void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked() || !b)
        return;
    b2JointEdge* je = b->m_jointList;
    while (je)
    {
        b2JointEdge* je0 = je;
        // Step to the next edge first: the edge is stored inside the joint and disappears with it.
        je = je->next;
        // The listener hears of the joint while it is still intact, so user code can drop its
        // pointers.
        if (m_destructionListener)
            m_destructionListener->SayGoodbye(je0->joint);
        DestroyJoint(je0->joint);
        b->m_jointList = je;
    }
    b->m_jointList = nullptr;
    b2ContactEdge* ce = b->m_contactList;
    while (ce)
    {
        b2ContactEdge* ce0 = ce;
        ce = ce->next;
        m_contactManager.Destroy(ce0->contact);
    }
    b->m_contactList = nullptr;
    b2Fixture* f = b->m_fixtureList;
    while (f)
    {
        b2Fixture* f0 = f;
        f = f->m_next;
        if (m_destructionListener)
            m_destructionListener->SayGoodbye(f0);
        // Proxies leave the broad phase before Destroy frees the array that they point into.
        f0->DestroyProxies(&m_contactManager.m_broadPhase);
        f0->Destroy(&m_blockAllocator);
        f0->~b2Fixture();
        m_blockAllocator.Free(f0, sizeof(b2Fixture));
        // Keep the list head on a live fixture after each release, so that a listener walking the
        // body's list does not meet a freed one.
        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;
    if (b->m_prev)
        b->m_prev->m_next = b->m_next;
    if (b->m_next)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;
    --m_bodyCount;
    b->~b2Body();
    m_blockAllocator.Free(b, sizeof(b2Body));
}

// Returns null when the world is locked, when the definition lacks a body, or when the factory
// yields nothing. The joint joins the world list and, through its two embedded edges, the list of
// each body.
b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked() || !def || !def->bodyA || !def->bodyB)
        return nullptr;
    b2Joint* j = b2Joint::Create(def, &m_blockAllocator);
    if (!j)
        return nullptr;
    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;
    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    // Each edge is pushed at the head of its body's list, and the old head needs its prev link set
    // before the head changes.
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList)
        j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;
    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList)
        j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;
    b2Body* bodyA = def->bodyA;
    b2Body* bodyB = def->bodyB;
    if (!def->collideConnected)
    {
        // The two bodies may already be in contact, so those contacts are flagged to be filtered
        // again under the new joint. Walking one body's list is enough, since a contact between
        // the pair appears in both.
        for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
        {
            if (edge->other == bodyA)
                edge->contact->FlagForFiltering();
        }
    }
    return j;
}

void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked() || !j)
        return;
    // Copied now because the joint is freed before the value is needed.
    bool collideConnected = j->m_collideConnected;
    if (j->m_prev)
        j->m_prev->m_next = j->m_next;
    if (j->m_next)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;
    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;
    // A sleeping body may have been held up by this joint, so both must be simulated again.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    if (j->m_edgeA.prev)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = nullptr;
    if (j->m_edgeB.prev)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = nullptr;
    b2Joint::Destroy(j, &m_blockAllocator);
    --m_jointCount;
    if (!collideConnected)
    {
        // The joint had kept the pair from colliding; with it unlinked, any contact left between
        // them must be filtered again.
        for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
        {
            if (edge->other == bodyA)
                edge->contact->FlagForFiltering();
        }
    }
}

void b2World::SetAllowSleeping(bool flag)
{
    if (flag == m_allowSleep)
        return;
    m_allowSleep = flag;
    // Bodies already asleep would not start an island, so turning sleep off has to wake them.
    if (!m_allowSleep)
    {
        for (b2Body* b = m_bodyList; b; b = b->m_next)
            b->SetAwake(true);
    }
}

// Advances the world by dt: collide, solve islands, run the continuous pass, then refresh sensors.
// With dt = 0 contacts are still updated but nothing moves.
void b2World::Step(float32 dt, int32 velocityIterations, int32 positionIterations)
{
    b2Timer stepTimer;
    // Fixtures added since the last step have no contacts yet; find their pairs now so that they
    // take part in this step.
    if (m_flags & e_newFixture)
    {
        m_contactManager.FindNewContacts();
        m_flags &= ~e_newFixture;
    }
    // From here to the end of the step, creating or destroying bodies and joints is refused, which
    // keeps the lists stable under callbacks.
    m_flags |= e_locked;
    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Scales stored impulses when the step length changes. Going from 1/60 s to 1/30 s gives 60 *
    // 1/30 = 2.
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;
    {
        b2Timer timer;
        m_contactManager.Collide();
        m_profile.collide = timer.GetMilliseconds();
    }
    // In sub-stepping mode a step can stay unfinished; the discrete solve is then skipped until
    // the continuous pass has consumed the rest.
    if (m_stepComplete && step.dt > 0.0f)
    {
        b2Timer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }
    if (m_continuousPhysics && step.dt > 0.0f)
    {
        b2Timer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }
    // A zero-length step leaves the previous value alone, so the ratio after a pause still refers
    // to the last real step.
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;
    if (m_flags & e_clearForces)
        ClearForces();
    // Sensors report the overlap of the positions the step ended with.
    b2ContactListener* listener = m_contactManager.m_contactListener;
    // Contacts whose bodies are both asleep or static are skipped, as their overlap cannot have
    // changed by motion.
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->GetNext())
    {
        if ((c->m_flags & b2Contact::e_enabledFlag) == 0)
            continue;
        b2Fixture* fA = c->GetFixtureA();
        b2Fixture* fB = c->GetFixtureB();
        if (!fA->IsSensor() && !fB->IsSensor())
            continue;
        b2Body* bA = fA->GetBody();
        b2Body* bB = fB->GetBody();
        bool activeA = bA->IsAwake() && bA->GetType() != b2_staticBody;
        bool activeB = bB->IsAwake() && bB->GetType() != b2_staticBody;
        if (!activeA && !activeB)
            continue;
        c->Update(listener);
    }
    m_profile.step = stepTimer.GetMilliseconds();
    m_flags &= ~e_locked;
}

void b2World::ClearForces()
{
    for (b2Body* body = m_bodyList; body; body = body->GetNext())
    {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

// Groups awake bodies into islands by a depth-first walk over contacts and joints, and solves each
// island by itself. Afterwards the moved fixtures are synchronized and new pairs sought.
void b2World::Solve(const b2TimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;
    // Sized for the case where the whole world forms a single island, so Add cannot overrun.
    b2Island island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    m_contactManager.m_contactListener);
    for (b2Body* b = m_bodyList; b; b = b->m_next)
        b->m_flags &= ~b2Body::e_islandFlag;
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        c->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* j = m_jointList; j; j = j->m_next)
        j->m_islandFlag = false;

    // A body is flagged when it is pushed, not when it is popped, so it enters the stack at most
    // once per island and m_bodyCount slots are enough.
    int32 stackSize = m_bodyCount;
    b2Body** stack = static_cast<b2Body**>(m_stackAllocator.Allocate(stackSize * static_cast<int32>(sizeof(b2Body*))));
    for (b2Body* seed = m_bodyList; seed; seed = seed->m_next)
    {
        if (seed->m_flags & b2Body::e_islandFlag)
            continue;
        // Sleeping bodies do not start an island, but an awake neighbour can still pull them in
        // below.
        if (!seed->IsAwake() || !seed->IsActive())
            continue;
        if (seed->GetType() == b2_staticBody)
            continue;
        island.Clear();
        int32 stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;
        while (stackCount > 0)
        {
            b2Body* b = stack[--stackCount];
            island.Add(b);
            // Static bodies are added so that constraints can refer to them, but the walk stops
            // there. Otherwise two separate piles on the same ground would merge into one island
            // and could not sleep independently.
            if (b->GetType() == b2_staticBody)
            {
                b->PutToSleep();
                continue;
            }
            // Reached from an awake body, so it must be awake too before it is solved.
            b->SetAwake(true);
            for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next)
            {
                b2Contact* contact = ce->contact;
                // A contact is listed by both of its bodies; the flag keeps it from being added
                // twice.
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                // Sensors detect overlap without a response, so they neither push bodies nor join
                // islands.
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                if (contact->m_fixtureA->m_body->m_type != b2_dynamicBody &&
                    contact->m_fixtureB->m_body->m_type != b2_dynamicBody)
                    continue;
                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;
                b2Body* other = ce->other;
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
            for (b2JointEdge* je = b->m_jointList; je; je = je->next)
            {
                if (je->joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                // An inactive body takes no part in the simulation, so the joint leading to it is
                // left out.
                if (!other->IsActive())
                    continue;
                island.Add(je->joint);
                je->joint->m_islandFlag = true;
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }
        b2Profile profile;
        island.Solve(&profile, step, m_gravity, m_allowSleep);
        // Timings add up over all islands of the step.
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;
        for (int32 i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* b = island.m_bodies[i];
            // Clearing the flag lets the same static body join the next island. Other bodies keep
            // theirs, which stops them from seeding a second one.
            if (b->GetType() == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }
    }
    // Must be freed before the island goes out of scope: it was allocated after the island's
    // arrays and the allocator works as a stack.
    m_stackAllocator.Free(stack);
    {
        b2Timer timer;
        for (b2Body* b = m_bodyList; b; b = b->GetNext())
        {
            // A body outside every island has not moved in this solve, so its proxies are still
            // right.
            if ((b->m_flags & b2Body::e_islandFlag) == 0)
                continue;
            if (b->GetType() == b2_staticBody)
                continue;
            b->SynchronizeFixtures();
        }
        m_contactManager.FindNewContacts();
        m_profile.broadphase = timer.GetMilliseconds();
    }
}

// Handles fast bodies that could pass through others within a step. It repeatedly finds the
// earliest impact, moves the bodies there, and solves a small island for the time that remains.
void b2World::SolveTOI(const b2TimeStep& step)
{
    b2Island island(2 * b2_maxTOIContacts, b2_maxTOIContacts, 0, &m_stackAllocator, m_contactManager.m_contactListener);
    // When resuming an unfinished step, the impact times, counters and sweep positions from the
    // earlier call must survive, so this reset is skipped.
    if (m_stepComplete)
    {
        for (b2Body* b = m_bodyList; b; b = b->m_next)
        {
            b->m_flags &= ~b2Body::e_islandFlag;
            b->m_sweep.alpha0 = 0.0f;
        }
        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        {
            c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }
    }
    for (;;)
    {
        b2Contact* minContact = nullptr;
        float32 minAlpha = 1.0f;
        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        {
            if (!c->IsEnabled())
                continue;
            // Caps the impacts handled per contact in one step, so a pair that keeps hitting
            // cannot hold the loop forever.
            if (c->m_toiCount > b2_maxSubSteps)
                continue;
            float32 alpha = 1.0f;
            // The impact time is cached until one of the bodies moves, which saves repeating the
            // costly search on each pass.
            if (c->m_flags & b2Contact::e_toiFlag)
            {
                alpha = c->m_toi;
            }
            else
            {
                b2Fixture* fA = c->GetFixtureA();
                b2Fixture* fB = c->GetFixtureB();
                if (fA->IsSensor() || fB->IsSensor())
                    continue;
                b2Body* bA = fA->GetBody();
                b2Body* bB = fB->GetBody();
                bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
                bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
                if (!activeA && !activeB)
                    continue;
                // Only bullets are swept.
                if (!bA->IsBullet() && !bB->IsBullet())
                    continue;
                float32 alpha0 = bA->m_sweep.alpha0;
                // The bodies may have been advanced to different times by earlier impacts. Bring
                // the one that lags up to the other, so both sweeps start at the same alpha0.
                if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
                {
                    alpha0 = bB->m_sweep.alpha0;
                    bA->m_sweep.Advance(alpha0);
                }
                else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
                {
                    alpha0 = bA->m_sweep.alpha0;
                    bB->m_sweep.Advance(alpha0);
                }
                b2TOIInput input;
                input.proxyA.Set(fA->GetShape(), c->GetChildIndexA());
                input.proxyB.Set(fB->GetShape(), c->GetChildIndexB());
                input.sweepA = bA->m_sweep;
                input.sweepB = bB->m_sweep;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                float32 beta = output.t;
                // beta is a fraction of the remaining interval, so it is mapped back to the full
                // step: alpha0 = 0.5 and beta = 0.4 give 0.5 + 0.5 * 0.4 = 0.7. A result other
                // than touching counts as no impact, alpha = 1.
                if (output.state == b2TOIOutput::e_touching)
                    alpha = b2Min(alpha0 + (1.0f - alpha0) * beta, 1.0f);
                else
                    alpha = 1.0f;
                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }
        // An impact this close to the end of the step is ignored. This also keeps 1 - minAlpha
        // above zero for the division by subStep.dt below.
        if (!minContact || 1.0f - 10.0f * b2_epsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }
        b2Fixture* fA = minContact->GetFixtureA();
        b2Fixture* fB = minContact->GetFixtureB();
        b2Body* bA = fA->GetBody();
        b2Body* bB = fB->GetBody();
        // Saved because the contact may turn out not to touch once the bodies are placed at the
        // impact time.
        b2Sweep backup1 = bA->m_sweep;
        b2Sweep backup2 = bB->m_sweep;
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);
        // Recomputes the contact at the new poses. The listener may also disable it, which is
        // tested next.
        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;
        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // Disabling the contact makes the scan above pass over it, so the search moves on to
            // another one. The bodies return to their saved sweeps as if nothing had happened.
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }
        bA->SetAwake(true);
        bB->SetAwake(true);
        island.Clear();
        // The impact pair goes in first and gets island indices 0 and 1, which SolveTOI receives
        // below.
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_flags |= b2Body::e_islandFlag;
        bB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;
        b2Body* bodies[2] = {bA, bB};
        for (int32 i = 0; i < 2; ++i)
        {
            b2Body* body = bodies[i];
            // Only a dynamic body passes the impact on; following a static one would draw in
            // everything that rests on it.
            if (body->m_type != b2_dynamicBody)
                continue;
            for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
            {
                // The island has fixed capacity here. Further contacts are left out, not added
                // past the end.
                if (island.m_bodyCount == island.m_bodyCapacity)
                    break;
                if (island.m_contactCount == island.m_contactCapacity)
                    break;
                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                b2Body* other = ce->other;
                // Two dynamic bodies that are not bullets are left to the discrete solver; static
                // and kinematic neighbours are still accepted.
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                b2Sweep backup = other->m_sweep;
                // A body already in the island stands at minAlpha, so it must not be advanced
                // again.
                if ((other->m_flags & b2Body::e_islandFlag) == 0)
                    other->Advance(minAlpha);
                contact->Update(m_contactManager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    // Without a touching contact the neighbour does not belong to this impact, so
                    // it goes back to its former place in time.
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }
                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                other->m_flags |= b2Body::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }
        b2TimeStep subStep;
        // Only the rest of the step is left to simulate: with minAlpha = 0.7 and dt = 0.02 s, this
        // is 0.006 s.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        // Impulses stored for the full step do not fit this shorter one, so solving starts from
        // zero.
        subStep.warmStarting = false;
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);
        for (int32 i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            // Flags are cleared for every member, so the next impact can build its island from
            // scratch.
            body->m_flags &= ~b2Body::e_islandFlag;
            if (body->m_type != b2_dynamicBody)
                continue;
            body->SynchronizeFixtures();
            // These bodies have moved, so the cached impact times of their contacts no longer hold
            // and must be computed again.
            for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
                ce->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }
        // The moved proxies may overlap new ones, and those contacts must exist before the next
        // search.
        m_contactManager.FindNewContacts();
        if (m_subStepping)
        {
            // Leaves after a single impact. The next Step sees the false flag, skips Solve and
            // carries on from here.
            m_stepComplete = false;
            break;
        }
    }
}

namespace
{

// Adapts a user callback to the broad phase, which knows only proxy ids. The user data is the
// b2FixtureProxy that CreateProxies registered, and the callback's result goes back to say whether
// to continue.
struct WorldQueryWrapper
{
    bool QueryCallback(int32 proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }
    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

// Hands over the whole proxy, so the receiver can also see which child was found.
struct WorldQueryProxyWrapper
{
    bool QueryCallback(int32 proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportProxy(proxy);
    }
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

struct WorldRayCastWrapper
{
    float32 RayCastCallback(const b2RayCastInput& input, int32 proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        int32 index = proxy->childIndex;
        b2RayCastOutput output;
        bool hit = fixture->RayCast(&output, input, index);
        if (hit)
        {
            float32 fraction = output.fraction;
            // The hit lies at that fraction of the ray: from (0, 0) to (10, 0), a fraction of 0.25
            // gives (2.5, 0).
            b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            // The returned value tells the broad phase how far to go on searching, so the callback
            // can shorten the ray to this hit.
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }
        // A miss returns the current limit, leaving the ray's length unchanged.
        return input.maxFraction;
    }
    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};

} // namespace

// Tests broad-phase boxes, not exact shapes, so a reported fixture may not truly overlap the area.
// One with several children can be reported once per matching child.
void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    WorldQueryWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    WorldQueryProxyWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    WorldRayCastWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    b2RayCastInput input;
    // A limit of 1 covers the segment from point1 to point2 and nothing beyond it.
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
