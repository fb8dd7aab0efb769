// Scripts drive cameras through the API: a script moves its camera and sets
// its fields, and the conversions between screen and world come back as
// worked out by hand for an orthographic view; the camera lists, the main
// camera, the display list and the cursor follow the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "System/Exception.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "core/objects/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/camera/ImageEffects.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/RenderTexture.h"
#include "graphics/Camera.h"
#include "graphics/GeometryUtility.h"
#include "graphics/Renderer.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

namespace GraphicsApiTests
{
using OrvexEngine::Color;
using OrvexEngine::Ray;
using OrvexEngine::Rect;
using OrvexEngine::Vector3;

// A script that points its camera somewhere else and reads the view back.
class CameraDriver : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CameraDriver)
public:
    Vector3 worldAtScreen;
    Vector3 screenOfOrigin;
    Ray rayFromCorner;
    Rect pixelRectBefore;
    Rect pixelRectAfter;
    Vector3 viewportPoint;

    void Drive()
    {
        Ref<OrvexEngine::Camera> camera = GetComponent<OrvexEngine::Camera>();
        get_transform()->set_position(Vector3{2, 1, -10});
        camera->set_orthographicSize(4.0f);
        camera->set_depth(3.0f);
        camera->set_cullingMask(1 << 8 | 1);
        camera->set_clearFlags(2);
        camera->set_backgroundColor(Color{0.25f, 0.5f, 0.75f, 1.0f});
        worldAtScreen = camera->ScreenToWorldPoint(Vector3{768, 576, 10});
        screenOfOrigin = camera->WorldToScreenPoint(Vector3{0, 0, 0});
        rayFromCorner = camera->ScreenPointToRay(Vector3{0, 0, 0});
        pixelRectBefore = camera->get_pixelRect();
        Rect right{};
        right.ctor(0.5f, 0.0f, 0.5f, 1.0f);
        camera->set_rect(right);
        pixelRectAfter = camera->get_pixelRect();
        viewportPoint = camera->ScreenToViewportPoint(Vector3{768, 384, 5});
    }
};

// An image effect: it records the textures the camera hands it.
class NegativeEffect : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(NegativeEffect)
public:
    int32_t calls;
    void OnRenderImage(Ref<OrvexEngine::RenderTexture> source, Ref<OrvexEngine::RenderTexture> destination)
    {
        ++calls;
        s_Source = reinterpret_cast<System::Object*>(source.get());
        s_Destination = reinterpret_cast<System::Object*>(destination.get());
    }
    static System::Object* s_Source;
    static System::Object* s_Destination;
};
System::Object* NegativeEffect::s_Source = nullptr;
System::Object* NegativeEffect::s_Destination = nullptr;
class OpaqueNegativeEffect : public NegativeEffect
{
    ZALTRO_DECLARE(OpaqueNegativeEffect)
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::NegativeEffect, "GraphicsApiTests", "NegativeEffect", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using GraphicsApiTests::NegativeEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("calls", &NegativeEffect::calls);
    c.Method<&NegativeEffect::OnRenderImage>("OnRenderImage");
}

ZALTRO_CLASS_NAMED(GraphicsApiTests::OpaqueNegativeEffect, "GraphicsApiTests", "OpaqueNegativeEffect",
                   "GraphicsApiTests.dll", zaltro::TypeAttr::Public)
{
    using GraphicsApiTests::NegativeEffect;
    c.Base<NegativeEffect>();
    c.Method<&NegativeEffect::OnRenderImage>("OnRenderImage")
        .Attr<OrvexEngine::ImageEffectOpaque>()
        .Attr<OrvexEngine::ImageEffectTransformsToLDR>();
}

ZALTRO_CLASS_NAMED(GraphicsApiTests::CameraDriver, "GraphicsApiTests", "CameraDriver", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using GraphicsApiTests::CameraDriver;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("worldAtScreen", &CameraDriver::worldAtScreen);
    c.Field("screenOfOrigin", &CameraDriver::screenOfOrigin);
    c.Field("rayFromCorner", &CameraDriver::rayFromCorner);
    c.Field("pixelRectBefore", &CameraDriver::pixelRectBefore);
    c.Field("pixelRectAfter", &CameraDriver::pixelRectAfter);
    c.Field("viewportPoint", &CameraDriver::viewportPoint);
    c.Method<&CameraDriver::Drive>("Drive");
}

namespace
{
using graphicsapitest::Wrap;
using GraphicsApiTests::CameraDriver;
using OrvexEngine::Vector3;

template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

void ExpectVector(Vector3 v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

class CameraApi : public testing::Test
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        m_Objects.clear();
    }
    // An orthographic camera at (0, 0, -10) looking along +Z, size 5.
    Camera* MakeCamera(const char* name, float depth, uint16_t tag = 0)
    {
        GameObject* go = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Objects.push_back(go);
        go->GetTransformPtr()->SetPosition({0, 0, -10});
        if (tag != 0)
            go->SetTag(tag);
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetFar(100.0f);
        camera->SetDepth(depth);
        return camera;
    }
    std::vector<GameObject*> m_Objects;
};

TEST_F(CameraApi, AScriptMovesItsCameraSetsItsFieldsAndConvertsPoints)
{
    Camera* native = MakeCamera("View", 0.0f);
    Ref<OrvexEngine::GameObject> go = Wrap<OrvexEngine::GameObject>(native->GetGameObjectPtr());
    Ref<CameraDriver> driver = go->AddComponent<CameraDriver>();
    ASSERT_TRUE(driver);
    go->SendMessage(System::String::FromUtf8("Drive"));

    // The engine sees what the script set.
    const Vector3f p = native->GetGameObjectPtr()->GetTransformPtr()->GetPosition();
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(native->GetDepth(), 3.0f);
    EXPECT_EQ(native->GetCullingMask(), (1u << 8) | 1u);
    EXPECT_EQ(native->GetClearFlags(), 2u);
    EXPECT_EQ(native->GetOrthographicSize(), 4.0f);
    EXPECT_EQ(native->GetBackgroundColor().b, 0.75f);

    // Size 4 on a 1024 x 768 screen: 4 units up, 16/3 units right of the
    // centre, which the script moved to (2, 1).
    ExpectVector(driver->worldAtScreen, 2.0f + 8.0f / 3.0f, 3.0f, 0.0f);
    // The origin lies 2 units left (192 pixels) and 1 unit down (96 pixels), 10 units ahead.
    ExpectVector(driver->screenOfOrigin, 320.0f, 288.0f, 10.0f);
    // Rays of an orthographic view start on the near plane (0.3) and run along the view.
    ExpectVector(driver->rayFromCorner.m_Origin, 2.0f - 16.0f / 3.0f, -3.0f, -9.7f);
    ExpectVector(driver->rayFromCorner.m_Direction, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(driver->pixelRectBefore.m_Width, 1024.0f);
    EXPECT_EQ(driver->pixelRectBefore.m_Height, 768.0f);
    // The right half of the screen.
    EXPECT_EQ(driver->pixelRectAfter.m_XMin, 512.0f);
    EXPECT_EQ(driver->pixelRectAfter.m_Width, 512.0f);
    ExpectVector(driver->viewportPoint, 0.5f, 0.5f, 5.0f);

    // Reads come back through the same calls.
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(native);
    EXPECT_EQ(camera->get_depth(), 3.0f);
    EXPECT_EQ(camera->get_cullingMask(), (1 << 8) | 1);
    EXPECT_EQ(camera->get_clearFlags(), 2);
    EXPECT_EQ(camera->get_orthographicSize(), 4.0f);
    EXPECT_EQ(camera->get_backgroundColor().g, 0.5f);
    EXPECT_NEAR(camera->get_nearClipPlane(), 0.3f, 1e-6f);
    EXPECT_EQ(camera->get_farClipPlane(), 100.0f);
    EXPECT_EQ(camera->get_targetDisplay(), 0);
    EXPECT_EQ(camera->get_targetTexture().get(), nullptr);
    EXPECT_EQ(camera->get_rect().m_XMin, 0.5f);
    // The view matrix takes the camera's position to the origin.
    const OrvexEngine::Matrix4x4 view = camera->get_worldToCameraMatrix();
    EXPECT_NEAR(view.m03, -2.0f, 1e-5f);
    EXPECT_NEAR(view.m13, -1.0f, 1e-5f);
    // An orthographic projection of half height 4: y scale 1/4, no perspective divide.
    const OrvexEngine::Matrix4x4 projection = camera->get_projectionMatrix();
    EXPECT_NEAR(projection.m11, 0.25f, 1e-5f);
    EXPECT_EQ(projection.m32, 0.0f);
}

TEST_F(CameraApi, CameraListsFollowDepthAndTheMainCameraIsTheEnabledTaggedOne)
{
    Camera* front = MakeCamera("Front", 3.0f);
    Camera* back = MakeCamera("Back", -1.0f, kMainCameraTag);
    using CameraArray = zaltro::Array<Ref<OrvexEngine::Camera>>;
    EXPECT_EQ(OrvexEngine::Camera::get_allCamerasCount(), 2);

    // A longer array gets the cameras in depth order and nulls after them.
    Ref<CameraArray> cameras = CameraArray::New(4);
    (*cameras)[3] = Wrap<OrvexEngine::Camera>(front);
    EXPECT_EQ(OrvexEngine::Camera::GetAllCameras(cameras), 2);
    EXPECT_EQ((*cameras)[0].get(), Wrap<OrvexEngine::Camera>(back).get());
    EXPECT_EQ((*cameras)[1].get(), Wrap<OrvexEngine::Camera>(front).get());
    EXPECT_EQ((*cameras)[2].get(), nullptr);
    EXPECT_EQ((*cameras)[3].get(), nullptr);
    EXPECT_EQ(Raised([] { OrvexEngine::Camera::GetAllCameras(CameraArray::New(1)); }),
              "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.");
    EXPECT_EQ(Raised([] { OrvexEngine::Camera::GetAllCameras(nullptr); }), "NullReferenceException: (null)");

    EXPECT_EQ(OrvexEngine::Camera::get_main().get(), Wrap<OrvexEngine::Camera>(back).get());
    // A disabled camera on the tagged object is not the main camera.
    back->SetEnabled(false);
    EXPECT_EQ(OrvexEngine::Camera::get_main().get(), nullptr);

    // A destroyed camera's wrapper raises the empty null-reference exception.
    Ref<OrvexEngine::Camera> gone = Wrap<OrvexEngine::Camera>(front);
    DestroyObjectWithChecks(front);
    EXPECT_EQ(Raised([&] { gone->get_depth(); }), "NullReferenceException: ");
}

TEST_F(CameraApi, RaysFromACameraFindNothingWithoutALengthOrADirection)
{
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(MakeCamera("View", 0.0f));
    OrvexEngine::Ray ray{};
    ray.m_Direction = Vector3{0, 0, 1};
    // No 3D physics in this player; a zero distance or direction never casts.
    EXPECT_EQ(camera->RaycastTry(ray, 100.0f, -1).get(), nullptr);
    EXPECT_EQ(camera->RaycastTry2D(ray, 0.0f, -1).get(), nullptr);
    ray.m_Direction = Vector3{0, 0, 0};
    EXPECT_EQ(camera->RaycastTry2D(ray, 100.0f, -1).get(), nullptr);
}

// ---- displays and the cursor

struct DisplayCalls
{
    std::vector<intptr_t> sizeQueries;
    int32_t mouseX = 0, mouseY = 0;
};
DisplayCalls s_DisplayCalls;

void RenderingExt(intptr_t display, int32_t* width, int32_t* height)
{
    s_DisplayCalls.sizeQueries.push_back(display);
    *width = 100 + int32_t(display);
    *height = 200 + int32_t(display);
}
// The player answers the cursor's lock mode from its screen manager.
int32_t CursorLockState()
{
    return 1;
}
int32_t RelativeMouseAt(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    s_DisplayCalls.mouseX = x;
    s_DisplayCalls.mouseY = y;
    *rx = x - 1;
    *ry = y - 2;
    return 1;
}

TEST(DisplayApi, ThePlaceholderDisplayThenTheEnginesListAndTheCursor)
{
    RegisterInternalCall("OrvexEngine.Display::GetRenderingExtImpl", reinterpret_cast<const void*>(&RenderingExt));
    RegisterInternalCall("OrvexEngine.Display::RelativeMouseAtImpl", reinterpret_cast<const void*>(&RelativeMouseAt));
    RegisterInternalCall("OrvexEngine.Cursor::get_lockState", reinterpret_cast<const void*>(&CursorLockState));
    using OrvexEngine::Display;

    // Before the engine lists its displays: one placeholder over pointer 0.
    ASSERT_EQ(Display::get_displays()->get_Length(), 1);
    EXPECT_EQ(Display::get_main()->nativeDisplay, 0);
    EXPECT_EQ(Display::get_main()->get_renderingWidth(), 100);
    EXPECT_EQ(s_DisplayCalls.sizeQueries, std::vector<intptr_t>{0});

    Ref<zaltro::Array<intptr_t>> pointers = zaltro::Array<intptr_t>::New(3);
    (*pointers)[0] = 7;
    (*pointers)[1] = 8;
    (*pointers)[2] = 9;
    Ref<Display> placeholder = Display::get_main();
    Display::RecreateDisplayList(pointers);
    ASSERT_EQ(Display::get_displays()->get_Length(), 3);
    EXPECT_EQ((*Display::get_displays())[2]->nativeDisplay, 9);
    EXPECT_EQ(Display::get_main()->nativeDisplay, 7);
    EXPECT_NE(Display::get_main().get(), placeholder.get());
    EXPECT_EQ(Display::get_main()->get_renderingHeight(), 207);

    // An empty list replaces the displays, then raises; main stays as it was.
    EXPECT_EQ(Raised([] { Display::RecreateDisplayList(zaltro::Array<intptr_t>::New(0)); })
                  .rfind("IndexOutOfRangeException", 0),
              0u);
    EXPECT_EQ(Display::get_displays()->get_Length(), 0);
    EXPECT_EQ(Display::get_main()->nativeDisplay, 7);

    // The screen point's coordinates are truncated; the result carries the display index.
    const Vector3 relative = Display::RelativeMouseAt(Vector3{10.7f, 20.2f, 5.0f});
    EXPECT_EQ(s_DisplayCalls.mouseX, 10);
    EXPECT_EQ(s_DisplayCalls.mouseY, 20);
    ExpectVector(relative, 9.0f, 18.0f, 1.0f);

    EXPECT_EQ(OrvexEngine::Cursor::get_lockState(), 1);
}
} // namespace

namespace
{
TEST_F(CameraApi, FrustumPlanesOfACameraAndBoxesAgainstThem)
{
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(MakeCamera("View", 0.0f));
    using OrvexEngine::GeometryUtility;
    Ref<zaltro::Array<OrvexEngine::Plane>> planes = GeometryUtility::CalculateFrustumPlanes(camera);
    ASSERT_EQ(planes->get_Length(), 6);
    EXPECT_NE(GeometryUtility::CalculateFrustumPlanes(camera).get(), planes.get());
    // Size 5 on a 4:3 screen: the left plane faces +x at x = -20/3; the near
    // plane faces +z at z = -10 + 0.3.
    EXPECT_NEAR((*planes)[0].m_Normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR((*planes)[0].m_Distance, 20.0f / 3.0f, 1e-3f);
    EXPECT_NEAR((*planes)[4].m_Normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR((*planes)[4].m_Distance, 9.7f, 1e-3f);

    struct Case
    {
        Vector3 center;
        bool inside;
    } cases[] = {{{0, 0, 0}, true},    {{6.5f, 0, 0}, true}, {{20, 0, 0}, false},
                 {{0, 0, -20}, false}, {{0, 0, 85}, true},   {{0, 0, 95}, false}};
    for (const Case& c : cases)
    {
        OrvexEngine::Bounds box{};
        box.m_Center = c.center;
        box.m_Extents = Vector3{0.5f, 0.5f, 0.5f};
        EXPECT_EQ(GeometryUtility::TestPlanesAABB(planes, box), c.inside) << c.center.x << " " << c.center.z;
    }
    // No planes: every box passes.
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(zaltro::Array<OrvexEngine::Plane>::New(0), OrvexEngine::Bounds{}));
    EXPECT_EQ(Raised([] { GeometryUtility::CalculateFrustumPlanes(Ref<OrvexEngine::Camera>()); })
                  .rfind("NullReferenceException", 0),
              0u);

    EXPECT_EQ(OrvexEngine::Graphics::get_maxDrawMeshInstanceCount(), 1023);
    // Gizmos are accepted and not drawn.
    OrvexEngine::Gizmos::set_color(OrvexEngine::Color{1, 0, 0, 1});
    OrvexEngine::Gizmos::DrawLine(Vector3{0, 0, 0}, Vector3{1, 1, 1});
}
} // namespace

namespace
{
TEST_F(CameraApi, RenderingCallbacksReachTheirSlotsWhenSet)
{
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(MakeCamera("View", 0.0f));
    using Callback = OrvexEngine::Camera::CameraCallback;
    std::vector<std::string> heard;
    // Unset slots are skipped.
    OrvexEngine::Camera::FireOnPreCull(camera);
    OrvexEngine::Camera::S().onPreCull = zaltro::BindLambda<Callback>(
        [&](Ref<OrvexEngine::Camera> c) { heard.push_back("cull " + c->get_name()->ToUtf8()); });
    OrvexEngine::Camera::S().onPostRender = zaltro::BindLambda<Callback>(
        [&](Ref<OrvexEngine::Camera> c) { heard.push_back("post " + c->get_name()->ToUtf8()); });
    OrvexEngine::Camera::FireOnPreCull(camera);
    OrvexEngine::Camera::FireOnPreRender(camera);
    OrvexEngine::Camera::FireOnPostRender(camera);
    EXPECT_EQ(heard, (std::vector<std::string>{"cull View", "post View"}));
    OrvexEngine::Camera::S() = OrvexEngine::Camera::Statics{};
}
// A render of the camera calls the scripts' camera callbacks in their order:
// culling, then before and after drawing, each with the camera rendered.
TEST_F(CameraApi, ARenderCallsTheScriptCallbacksInOrderWithItsCamera)
{
    // The render needs a device: the plain one does, made by the factory.
    const bool madeDevice = !IsGfxDeviceCreated();
    const GfxDeviceShellHooks savedHooks = GetGfxDeviceShellHooks();
    if (madeDevice)
    {
        GfxDeviceShellHooks hooks = savedHooks;
        hooks.selectedRenderingAPI = [] { return 1; };
        SetGfxDeviceShellHooks(hooks);
        // The plain device, direct (no client over it).
        SetGfxDeviceFactory([]() -> GfxDevice* { return NewWithLabel(GfxDevice, kMemGfxDevice); });
        SetGfxThreadingMode(0);
        ASSERT_TRUE(CreateGfxDevice());
    }
    Camera* native = MakeCamera("Seen", 0.0f);
    MakeCamera("Other", 1.0f);
    using Callback = OrvexEngine::Camera::CameraCallback;
    std::vector<std::string> heard;
    auto record = [&](const char* what)
    {
        return zaltro::BindLambda<Callback>([&heard, what](Ref<OrvexEngine::Camera> c)
                                            { heard.push_back(std::string(what) + " " + c->get_name()->ToUtf8()); });
    };
    OrvexEngine::Camera::S().onPreCull = record("cull");
    OrvexEngine::Camera::S().onPreRender = record("pre");
    OrvexEngine::Camera::S().onPostRender = record("post");
    native->ManualRenderDefault(0, nullptr, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"cull Seen", "pre Seen", "post Seen"}));
    OrvexEngine::Camera::S() = OrvexEngine::Camera::Statics{};
    if (madeDevice)
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        SetGfxDeviceShellHooks(savedHooks);
    }
}
} // namespace

namespace
{
// A camera that draws into a render texture hands scripts that texture, and
// the texture answers its size.
TEST_F(CameraApi, TheTargetTextureAnswersItsSize)
{
    Camera* native = MakeCamera("Minimap", 0.0f);
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    target->SetWidth(128);
    target->SetHeight(64);
    native->SetTargetTextureID(target->GetInstanceID());
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(native);
    Ref<OrvexEngine::RenderTexture> texture = zaltro::Cast<OrvexEngine::RenderTexture>(camera->get_targetTexture());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_width(), 128);
    EXPECT_EQ(texture->get_height(), 64);
    native->SetTargetTextureID(0);
    DestroyObjectWithChecks(target);
    EXPECT_EQ(Raised([&] { texture->get_width(); }), "NullReferenceException: ");
}
} // namespace

namespace
{
// A behaviour with OnRenderImage on a camera's game object is one of that
// camera's image effects while it is enabled; the camera's call reaches the
// script with the two textures.
TEST_F(CameraApi, OnRenderImageJoinsTheCamerasImageEffectsWhileEnabled)
{
    using GraphicsApiTests::NegativeEffect;
    Camera* native = MakeCamera("View", 0.0f);
    Ref<OrvexEngine::GameObject> go = Wrap<OrvexEngine::GameObject>(native->GetGameObjectPtr());
    Ref<NegativeEffect> plain = go->AddComponent<NegativeEffect>();
    Ref<NegativeEffect> opaque = go->AddComponent<GraphicsApiTests::OpaqueNegativeEffect>();
    ASSERT_TRUE(plain);
    ASSERT_TRUE(opaque);
    const ImageEffectChain& chain = native->GetImageEffectChain();
    ASSERT_EQ(chain.GetFinalEffects().size(), 1u);
    ASSERT_EQ(chain.GetOpaqueEffects().size(), 1u);
    const ImageEffectEntry finalEntry = chain.GetFinalEffects()[0];
    EXPECT_EQ(finalEntry.transformsToLDR, 0);
    EXPECT_EQ(chain.GetOpaqueEffects()[0].transformsToLDR, 1);

    // The camera's call: OnRenderImage with the wrappers of its two textures.
    RenderTexture* source = CreateObjectFromCode<RenderTexture>(kMemTexture);
    RenderTexture* destination = CreateObjectFromCode<RenderTexture>(kMemTexture);
    finalEntry.callback(finalEntry.component, source, destination);
    EXPECT_EQ(plain->calls, 1);
    EXPECT_EQ(NegativeEffect::s_Source, reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(source)));
    EXPECT_EQ(NegativeEffect::s_Destination,
              reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(destination)));

    plain->set_enabled(false);
    EXPECT_TRUE(chain.GetFinalEffects().empty()) << "a disabled behaviour leaves the chain";
    EXPECT_EQ(chain.GetOpaqueEffects().size(), 1u);
    Object::DestroyObject(source);
    Object::DestroyObject(destination);
}

// A camera that joins a game object whose effect scripts already run takes
// their image effects; a disabled one stays out.
TEST_F(CameraApi, ACameraAddedAfterItsEffectScriptsTakesTheirEffects)
{
    using GraphicsApiTests::NegativeEffect;
    GameObject* native = CreateGameObject("Late camera", "Transform", nullptr);
    m_Objects.push_back(native);
    Ref<OrvexEngine::GameObject> go = Wrap<OrvexEngine::GameObject>(native);
    Ref<NegativeEffect> plain = go->AddComponent<NegativeEffect>();
    Ref<NegativeEffect> opaque = go->AddComponent<GraphicsApiTests::OpaqueNegativeEffect>();
    Ref<NegativeEffect> off = go->AddComponent<NegativeEffect>();
    ASSERT_TRUE(plain && opaque && off);
    off->set_enabled(false);
    ASSERT_NE(AddComponent(*native, &Camera::s_TypeRecord, nullptr, nullptr), nullptr);
    Camera* camera = native->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    const ImageEffectChain& chain = camera->GetImageEffectChain();
    EXPECT_EQ(chain.GetFinalEffects().size(), 1u) << "the enabled plain effect, not the disabled one";
    EXPECT_EQ(chain.GetOpaqueEffects().size(), 1u);
}
} // namespace
