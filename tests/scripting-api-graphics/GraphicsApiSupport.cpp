#include "tests/scripting-api-graphics/GraphicsApiSupport.h"

#include "Runtime/Nova/ScriptingRuntime.h"

namespace graphicsapitest
{
Pointer& ScriptedPointer()
{
    // One object for the whole program: its values last from test to test until something sets
    // them again.
    static Pointer s_Pointer;
    return s_Pointer;
}

namespace
{
void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    *out = ScriptedPointer().position;
}
bool Input_GetMouseButton(int32_t button)
{
    // Only button 0 follows the pointer; with held set, button 1 still answers false.
    return button == 0 && ScriptedPointer().held;
}
bool Input_GetMouseButtonDown(int32_t button)
{
    return button == 0 && ScriptedPointer().pressedThisFrame;
}
} // namespace

void RegisterPointerStandIns()
{
    RegisterInternalCall("OrvexEngine.Input::INTERNAL_get_mousePosition",
                         reinterpret_cast<const void*>(&Input_INTERNAL_get_mousePosition));
    RegisterInternalCall("OrvexEngine.Input::GetMouseButton", reinterpret_cast<const void*>(&Input_GetMouseButton));
    RegisterInternalCall("OrvexEngine.Input::GetMouseButtonDown",
                         reinterpret_cast<const void*>(&Input_GetMouseButtonDown));
}
} // namespace graphicsapitest

#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/scripting-api-graphics/RendererSupport.h"

ORVEX_DEFINE_OBJECT_CLASS(graphicsapitest::TestRenderer, "GraphicsApiTestRenderer", "", 909, false, false)

namespace graphicsapitest
{
void TestRenderer::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
}

void RegisterTestRendererType()
{
    // The test type uses the shared own-bounds transform update and the stock job data functions,
    // so no update code is needed here.
    GetRendererUpdateManager().RegisterRendererType(kTestRendererType, &UpdateRendererTransformsWithOwnBounds,
                                                    &CreateRendererUpdateJobData, &CreateRendererUpdateJobDataForOne,
                                                    &DestroyRendererUpdateJobData);
}
} // namespace graphicsapitest
