// The light pre-pass path's lighting: each light, drawn as its volume or a
// quad over the screen, adds its colour times the cosine towards it and its
// falloff (no albedo: the objects' final pass multiplies) into the light
// buffer, read from the depth and the normals the objects wrote. Pass 0
// stores 2^-light in a low-dynamic-range buffer cleared to white (lights
// multiply in), pass 1 the light itself in a high-dynamic-range one.
#! shader "Hidden/LegacyDeferredLighting"
#! property _LightTexture0 texture white
#! property _ZTest float 4
#! property _CullMode float 2
#! pass "LDR"
#! blend DstColor Zero
#! zwrite off
#! ztest [_ZTest]
#! cull [_CullMode]
#! keywords DIRECTIONAL
#! keywords POINT
#! keywords SPOT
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
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform mat4 _CameraInverseVP;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
#ifdef SPOT
uniform mat4 orvex_WorldToLight;
uniform sampler2D _LightTexture0;
#endif
varying vec3 v_screen;
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ndc * 0.5 + 0.5;
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
    vec3 world = w.xyz / w.w;
    vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    float atten = 1.0;
#ifdef DIRECTIONAL
    vec3 toLight = -_LightDir.xyz;
#else
    vec3 toLight = _LightPos.xyz - world;
    atten = 1.0 / (1.0 + 25.0 * dot(toLight, toLight) * _LightPos.w);
#endif
#ifdef SPOT
    vec4 lc = orvex_WorldToLight * vec4(world, 1.0);
    atten *= lc.w < 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w).a : 0.0;
#endif
    vec3 light = _LightColor.rgb * (max(0.0, dot(n, normalize(toLight))) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
#! pass "HDR"
#! blend One One
#! zwrite off
#! ztest [_ZTest]
#! cull [_CullMode]
#! keywords DIRECTIONAL
#! keywords POINT
#! keywords SPOT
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
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform mat4 _CameraInverseVP;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
#ifdef SPOT
uniform mat4 orvex_WorldToLight;
uniform sampler2D _LightTexture0;
#endif
varying vec3 v_screen;
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ndc * 0.5 + 0.5;
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
    vec3 world = w.xyz / w.w;
    vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    float atten = 1.0;
#ifdef DIRECTIONAL
    vec3 toLight = -_LightDir.xyz;
#else
    vec3 toLight = _LightPos.xyz - world;
    atten = 1.0 / (1.0 + 25.0 * dot(toLight, toLight) * _LightPos.w);
#endif
#ifdef SPOT
    vec4 lc = orvex_WorldToLight * vec4(world, 1.0);
    atten *= lc.w < 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w).a : 0.0;
#endif
    gl_FragColor = vec4(_LightColor.rgb * (max(0.0, dot(n, normalize(toLight))) * atten), 1.0);
}
#endif
