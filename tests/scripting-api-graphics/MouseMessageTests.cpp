// The pointer turned into mouse messages to scripts on 2D colliders: a
// camera looks at two boxes, a scripted pointer moves, presses and releases,
// and the scripts on the boxes hear enter, hover, press, drag, release and
// exit in the order the rules give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "graphics/SendMouseEvents.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/metadata.h"

namespace GraphicsApiTests
{
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// A script that writes down every mouse message its object receives.
class MouseProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MouseProbe)
public:
    void Note(const char* message) { Heard().push_back(get_gameObject()->get_name()->ToUtf8() + ":" + message); }
    void OnMouseDown() { Note("Down"); }
    void OnMouseUp() { Note("Up"); }
    void OnMouseUpAsButton() { Note("UpAsButton"); }
    void OnMouseDrag() { Note("Drag"); }
    void OnMouseOver() { Note("Over"); }
    void OnMouseEnter() { Note("Enter"); }
    void OnMouseExit() { Note("Exit"); }
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::MouseProbe, "GraphicsApiTests", "MouseProbe", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using GraphicsApiTests::MouseProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&MouseProbe::OnMouseDown>("OnMouseDown");
    c.Method<&MouseProbe::OnMouseUp>("OnMouseUp");
    c.Method<&MouseProbe::OnMouseUpAsButton>("OnMouseUpAsButton");
    c.Method<&MouseProbe::OnMouseDrag>("OnMouseDrag");
    c.Method<&MouseProbe::OnMouseOver>("OnMouseOver");
    c.Method<&MouseProbe::OnMouseEnter>("OnMouseEnter");
    c.Method<&MouseProbe::OnMouseExit>("OnMouseExit");
}

namespace
{
using graphicsapitest::ScriptedPointer;
using graphicsapitest::Wrap;
using GraphicsApiTests::Heard;
using Events = std::vector<std::string>;

// Screen points of the boxes for an orthographic camera of size 5 centred on
// the origin of a 1024 x 768 screen: 384 pixels per 5 units.
const Vector3f kOverA = {512.0f, 384.0f, 0.0f};          // box A at (0, 0)
const Vector3f kOverB = {512.0f + 230.4f, 384.0f, 0.0f}; // box B at (3, 0)
const Vector3f kOverNothing = {100.0f, 700.0f, 0.0f};

class MouseMessages : public physics2dtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        ScriptedPointer() = {};
        Heard().clear();
        for (const char* name : {"A", "B"})
        {
            GameObject* box = MakeObject(name, {name[0] == 'A' ? 0.0f : 3.0f, 0.0f, 0.0f}, false, true);
            Wrap<OrvexEngine::GameObject>(box)->AddComponent<GraphicsApiTests::MouseProbe>();
        }
        m_Camera = AddCamera("View", 0.0f);
    }
    Camera* AddCamera(const char* name, float depth)
    {
        GameObject* go = MakeObject(name, {0, 0, -10}, false, false);
        Camera* camera = static_cast<Camera*>(AddComponent(*go, &Camera::s_TypeRecord, nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetFar(100.0f);
        camera->SetDepth(depth);
        return camera;
    }
    // One frame of the pointer: where it is and what the first button does,
    // then the player loop's mouse-message step.
    Events Frame(Vector3f at, bool held, bool pressed = false)
    {
        ScriptedPointer() = {at, held, pressed};
        Heard().clear();
        GetFrameStepServices().doSendMouseEvents(1);
        return Heard();
    }
    Camera* m_Camera = nullptr;
};

TEST_F(MouseMessages, PressDragAndReleaseFollowThePressedObject)
{
    struct Step
    {
        Vector3f at;
        bool held, pressed;
        Events expected;
    } steps[] = {
        {kOverA, false, false, {"A:Enter", "A:Over"}},
        {kOverA, false, false, {"A:Over"}},
        {kOverA, true, true, {"A:Down", "A:Over"}},
        // Held while moving to B: the pressed object drags, A is left, B entered.
        {kOverB, true, false, {"A:Drag", "A:Exit", "B:Enter", "B:Over"}},
        {kOverNothing, true, false, {"A:Drag", "B:Exit"}},
        // Released away from A: release only, no release-as-button.
        {kOverNothing, false, false, {"A:Up"}},
        {kOverB, true, true, {"B:Down", "B:Enter", "B:Over"}},
        {kOverB, false, false, {"B:UpAsButton", "B:Up", "B:Over"}},
    };
    int index = 0;
    for (const Step& s : steps)
        EXPECT_EQ(Frame(s.at, s.held, s.pressed), s.expected) << "step " << index++;
}

TEST_F(MouseMessages, AFrameAfterTheGuiUsedTheMouseHitsNothing)
{
    Frame(kOverA, false);
    OrvexEngine::SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(kOverA, false), (Events{"A:Exit"}));
    // The flag lasts one frame.
    EXPECT_EQ(Frame(kOverA, false), (Events{"A:Enter", "A:Over"}));
}

TEST_F(MouseMessages, ALaterCameraThatClearsAndSeesNothingHidesEarlierHits)
{
    struct Case
    {
        uint32_t clearFlags;
        Events expected;
    } cases[] = {{2, {}}, {1, {}}, {3, {"A:Enter", "A:Over"}}};
    for (const Case& c : cases)
    {
        Camera* blind = AddCamera("Blind", 1.0f);
        blind->SetCullingMask(0);
        blind->SetClearFlags(c.clearFlags);
        EXPECT_EQ(Frame(kOverA, false), c.expected) << c.clearFlags;
        // Leave the object again before the next case.
        Frame(kOverNothing, false);
        blind->SetEnabled(false);
    }
    // Outside every camera's viewport nothing is hit: the viewport test is exclusive at the far edge.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(Frame(kOverA, false), Events{});
}
} // namespace
