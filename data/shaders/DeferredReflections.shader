// The deferred shading path's reflections. Pass 0 draws one reflection
// probe (or the scene's default reflection over the whole screen) into the
// reflection target: at every pixel the G-buffer covers, the probe's cube
// read along the reflected view ray (box-projected when the probe asks for
// it), decoded by its intensity and tinted by the surface's specular colour
// and occlusion; alpha is the probe's weight there, 1 inside its box and
// fading to 0 over its blend distance outside it, so that probes blended
// over each other (SrcAlpha OneMinusSrcAlpha) cover what lies under them by
// their weight. Pass 1 adds the target to the light: straight into a
// high-dynamic-range target (One One), or as 2^-reflection multiplied into a
// low-dynamic-range light buffer (DstColor Zero).
#! shader "Hidden/Internal-DeferredReflections"
#! property _SrcBlend float 1
#! property _DstBlend float 0
#! property _ZTest float 8
#! property _CullMode float 0
#! pass "PROBE"
#! blend [_SrcBlend] [_DstBlend]
#! zwrite off
#! ztest [_ZTest]
#! cull [_CullMode]
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_screen;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_screen = gl_Position.xyw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _ProjectionParams;
// The texel of a screen-sized target under the pixel at clip position ndc.
vec2 ScreenUV(vec2 ndc)
{
    return vec2(ndc.x, ndc.y * _ProjectionParams.x) * 0.5 + 0.5;
}
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture0;
uniform sampler2D _CameraGBufferTexture1;
uniform sampler2D _CameraGBufferTexture2;
uniform mat4 _CameraInverseVP;
uniform samplerCube orvex_SpecCube0;
uniform vec4 orvex_SpecCube0_HDR;
uniform vec4 orvex_SpecCube0_BoxMin;
uniform vec4 orvex_SpecCube0_BoxMax;
uniform vec4 orvex_SpecCube0_ProbePosition;
// w: the probe's blend distance (never 0).
uniform vec4 orvex_SpecCube1_ProbePosition;
varying vec3 v_screen;
// The world point under the pixel: its stored depth back into clip depth,
// which runs -1..1 where the device's depth range is OpenGL's and 0..1
// elsewhere (the inverse view-projection is the device's own).
vec3 WorldFromDepth(vec2 ndc, float depth)
{
#ifdef ORVEX_CLIP_DEPTH_ZERO_TO_ONE
    vec4 w = _CameraInverseVP * vec4(ndc, depth, 1.0);
#else
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
#endif
    return w.xyz / w.w;
}
// The stored depth of the near plane: 0, or 1 where depth is reversed.
float NearDepth()
{
#ifdef ORVEX_REVERSED_DEPTH
    return 1.0;
#else
    return 0.0;
#endif
}
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ScreenUV(ndc);
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec3 world = WorldFromDepth(ndc, depth);
    // The view ray through the pixel, from its point on the near plane:
    // right for perspective and orthographic cameras alike.
    vec3 eye = normalize(world - WorldFromDepth(ndc, NearDepth()));
    vec3 n = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 r = reflect(eye, n);
    vec3 boxMin = orvex_SpecCube0_BoxMin.xyz;
    vec3 boxMax = orvex_SpecCube0_BoxMax.xyz;
    if (orvex_SpecCube0_ProbePosition.w > 0.0)
    {
        vec3 far = max((boxMax - world) / r, (boxMin - world) / r);
        r = world + r * min(min(far.x, far.y), far.z) - orvex_SpecCube0_ProbePosition.xyz;
    }
    vec3 outside = max(max(boxMin - world, world - boxMax), vec3(0.0));
    float weight = clamp(1.0 - length(outside) / orvex_SpecCube1_ProbePosition.w, 0.0, 1.0);
    vec3 env = textureCube(orvex_SpecCube0, r).rgb * orvex_SpecCube0_HDR.x;
    vec3 specular = texture2D(_CameraGBufferTexture1, uv).rgb;
    float occlusion = texture2D(_CameraGBufferTexture0, uv).a;
    gl_FragColor = vec4(env * specular * occlusion, weight);
}
#endif
#! pass "COMBINE"
#! blend [_SrcBlend] [_DstBlend]
#! zwrite off
#! ztest always
#! cull off
#! keywords
#! keywords ORVEX_HDR_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_screen;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_screen = gl_Position.xyw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _ProjectionParams;
// The texel of a screen-sized target under the pixel at clip position ndc.
vec2 ScreenUV(vec2 ndc)
{
    return vec2(ndc.x, ndc.y * _ProjectionParams.x) * 0.5 + 0.5;
}
uniform sampler2D _CameraReflectionsTexture;
varying vec3 v_screen;
void main()
{
    vec3 reflection = texture2D(_CameraReflectionsTexture, ScreenUV(v_screen.xy / v_screen.z)).rgb;
#ifdef ORVEX_HDR_ON
    gl_FragColor = vec4(reflection, 1.0);
#else
    gl_FragColor = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
