// The peer solver's side of the benchmark, built as a module of its own and
// loaded at run time, so that its symbols never meet the engine's solver.
#include <box2d/box2d.h>

#include "bench/physics2d/Scenes.h"

namespace
{

// Builds one of three Box2D worlds and lets a caller step it, cast rays into it and read a summary
// number through plain C functions. The world travels as an opaque pointer: peer2d_make hands it
// out, the other calls cast it back, and peer2d_free ends its life. Counts, start positions, rays
// and step settings come from bench2d rather than being fixed here. Unmangled names let the
// functions be looked up after loading.
b2World* MakePyramid()
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2PolygonShape groundBox;
    // SetAsBox takes half extents: the ground is 80 wide and 1 tall, centred at y = -0.5, so its
    // top lies at 0. A default body definition is static.
    groundBox.SetAsBox(40.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    ground->CreateFixture(&groundBox, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int row = 0; row < bench2d::kPyramidRows; ++row)
    {
        int count = bench2d::kPyramidRows - row;
        for (int i = 0; i < count; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            // Centres the row on x = 0 with boxes side by side: a row of 4 runs from -1.5 to 1.5,
            // the row of 3 above it from -1 to 1, so each box straddles two below.
            def.position.Set(-0.5f * static_cast<float>(count - 1) + static_cast<float>(i),
                             0.5f + static_cast<float>(row));
            b2Body* body = world->CreateBody(&def);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.density = 1.0f;
            fd.friction = 0.6f;
            body->CreateFixture(&fd);
        }
    }
    return world;
}

b2World* MakePile()
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* container = world->CreateBody(&groundDef);
    b2PolygonShape wall;
    // The floor reaches x = -21 and 21, the outer faces of the walls, whose inner faces stand at
    // -20 and 20. CreateFixture clones the shape, so wall can be reused.
    wall.SetAsBox(21.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 30.0f, b2Vec2(-20.5f, 30.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 30.0f, b2Vec2(20.5f, 30.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    for (int i = 0; i < bench2d::kPileBodies; ++i)
    {
        float x, y;
        bench2d::PileStart(i, &x, &y);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        // Tilts run from 0 to 0.6 radians; body 10 gets 0.3. With three shapes and seven tilts,
        // the combinations repeat every 21 bodies.
        def.angle = 0.1f * static_cast<float>(i % 7);
        b2Body* body = world->CreateBody(&def);
        b2FixtureDef fd;
        fd.density = 1.0f;
        fd.friction = 0.5f;
        // Both shapes are declared outside the switch because fd.shape points at one of them until
        // CreateFixture has copied it.
        b2CircleShape circle;
        b2PolygonShape polygon;
        switch (i % 3)
        {
        case 0:
            circle.m_radius = 0.4f;
            fd.shape = &circle;
            break;
        case 1:
            polygon.SetAsBox(0.4f, 0.3f);
            fd.shape = &polygon;
            break;
        default:
        {
            b2Vec2 tri[3] = {b2Vec2(-0.4f, -0.3f), b2Vec2(0.4f, -0.3f), b2Vec2(0.0f, 0.4f)};
            polygon.Set(tri, 3);
            fd.shape = &polygon;
        }
        break;
        }
        body->CreateFixture(&fd);
    }
    return world;
}

b2World* MakeRayScene()
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    for (int j = 0; j < bench2d::kRayShapes; ++j)
    {
        float x, y;
        bool isCircle;
        bench2d::RayShape(j, &x, &y, &isCircle);
        b2BodyDef def;
        def.position.Set(x, y);
        b2Body* body = world->CreateBody(&def);
        if (isCircle)
        {
            b2CircleShape circle;
            circle.m_radius = 0.4f;
            body->CreateFixture(&circle, 0.0f);
        }
        else
        {
            b2PolygonShape box;
            box.SetAsBox(0.4f, 0.4f);
            body->CreateFixture(&box, 0.0f);
        }
    }
    // Every body here is static, so the step moves nothing; it lets the world process the new
    // fixtures before rays are cast.
    world->Step(bench2d::kTimeStep, bench2d::kVelocityIterations, bench2d::kPositionIterations);
    return world;
}

// Fixtures are not reported in order of distance. Returning fraction clips the ray at this hit, so
// later reports can only be nearer and the last one stored wins: after 0.6 a hit at 0.3 replaces
// px, while after 0.3 the one at 0.6 is not kept.
struct Nearest : b2RayCastCallback
{
    float ReportFixture(b2Fixture*, const b2Vec2& point, const b2Vec2&, float fraction) override
    {
        hit = true;
        px = point.x;
        return fraction;
    }
    bool hit = false;
    float px = 0.0f;
};

} // namespace

extern "C"
{

    // Any value other than 0 or 1 gives the ray scene. The caller owns the result.
    void* peer2d_make(int scene)
    {
        switch (scene)
        {
        case 0:
            return MakePyramid();
        case 1:
            return MakePile();
        default:
            return MakeRayScene();
        }
    }

    void peer2d_step(void* world, int steps)
    {
        b2World* w = static_cast<b2World*>(world);
        for (int i = 0; i < steps; ++i)
            w->Step(bench2d::kTimeStep, bench2d::kVelocityIterations, bench2d::kPositionIterations);
    }

    // Casts every ray once; returns the number of hits and sums the hit x.
    int peer2d_rays(void* world, float* checksum)
    {
        b2World* w = static_cast<b2World*>(world);
        int hits = 0;
        for (int k = 0; k < bench2d::kRays; ++k)
        {
            float x1, y1, x2, y2;
            bench2d::Ray(k, &x1, &y1, &x2, &y2);
            // A fresh callback for each ray, so a hit cannot carry over to the next.
            Nearest cb;
            w->RayCast(&cb, b2Vec2(x1, y1), b2Vec2(x2, y2));
            if (cb.hit)
            {
                // The sum is added to what checksum already holds; the caller sets its starting
                // value.
                ++hits;
                *checksum += cb.px;
            }
        }
        return hits;
    }

    // Sums body origins, not fixture centres. The ground and container sit at y = 0 and add
    // nothing; an unstepped pyramid of three rows would give 3 * 0.5 + 2 * 1.5 + 2.5 = 7.
    float peer2d_height(void* world)
    {
        float sum = 0.0f;
        for (b2Body* b = static_cast<b2World*>(world)->GetBodyList(); b; b = b->GetNext())
            sum += b->GetPosition().y;
        return sum;
    }

    void peer2d_free(void* world)
    {
        // Deleting the world also frees its bodies and fixtures, so no pointer into it may be used
        // afterwards. The cast back to b2World is needed for its destructor to run.
        delete static_cast<b2World*>(world);
    }
}
