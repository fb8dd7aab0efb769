// The light pre-pass path's lighting: each light, drawn as its volume or a
// quad over the screen, adds its colour times the cosine towards it and its
// falloff (no albedo: the objects' final pass multiplies) into the light
// buffer, read from the depth and the normals the objects wrote. Pass 0
// stores 2^-light in a low-dynamic-range buffer cleared to white (lights
// multiply in), pass 1 the light itself in a high-dynamic-range one. A
// shadowed light's shadows come as in the deferred shading path's light pass.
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
#! keywords DIRECTIONAL SHADOWS_SCREEN
#! keywords POINT
#! keywords POINT SHADOWS_CUBE
#! keywords POINT SHADOWS_CUBE SHADOWS_SOFT
#! keywords SPOT
#! keywords SPOT SHADOWS_DEPTH
#! keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT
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
#if defined(ORVEX_NATIVE_SHADOW_COMPARE) && defined(SHADOWS_DEPTH)
#extension GL_EXT_shadow_samplers : require
#endif
precision highp float;
uniform vec4 _ProjectionParams;
// The texel of a screen-sized target under the pixel at clip position ndc.
vec2 ScreenUV(vec2 ndc)
{
    return vec2(ndc.x, ndc.y * _ProjectionParams.x) * 0.5 + 0.5;
}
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
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
// x what the shadow leaves of the light; z and w fade the shadows out
// towards the shadow distance (the view depth, or the distance from the
// centre of the sphere shadows are kept in when the type (w) is 1).
uniform vec4 _LightShadowData;
uniform mat4 orvex_MatrixV;
uniform vec4 orvex_ShadowFadeCenterAndType;
float ShadowFade(vec3 world)
{
    float viewDepth = -(orvex_MatrixV * vec4(world, 1.0)).z;
    float sphereDistance = distance(world, orvex_ShadowFadeCenterAndType.xyz);
    float d = mix(viewDepth, sphereDistance, orvex_ShadowFadeCenterAndType.w);
    return clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
#endif
#ifdef SHADOWS_SCREEN
// The collection wrote the light's attenuation here, strength included.
uniform highp sampler2D _ShadowMapTexture;
#endif
#ifdef SHADOWS_DEPTH
// The map compares for itself where the device samples it as a shadow map
// (its compare follows the depth direction); else the stored depth is read
// and compared here: lit on the light's side of it, nearer in depth where
// depth runs 0 near to 1 far, greater where it is reversed.
#ifdef ORVEX_NATIVE_SHADOW_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
float DepthTap(vec2 uv, float z)
{
    return shadow2DEXT(_ShadowMapTexture, vec3(uv, z));
}
#else
uniform highp sampler2D _ShadowMapTexture;
float DepthTap(vec2 uv, float z)
{
#ifdef ORVEX_REVERSED_DEPTH
    return z >= texture2D(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
#else
    return z <= texture2D(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
#endif
}
#endif
// Before the map's far plane (depth 1, or 0 reversed).
bool BeforeFarPlane(float z)
{
#ifdef ORVEX_REVERSED_DEPTH
    return z > 0.0;
#else
    return z < 1.0;
#endif
}
uniform mat4 orvex_WorldToShadow0;
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
// One tap, or soft, the mean of four taps half a texel off on each diagonal.
float SampleShadowDepth(vec3 world)
{
    vec4 coord = orvex_WorldToShadow0 * vec4(world, 1.0);
    coord.xyz /= coord.w;
    if (!(coord.w > 0.0 && coord.x > 0.0 && coord.x < 1.0 && coord.y > 0.0 && coord.y < 1.0 && BeforeFarPlane(coord.z)))
        return 1.0;
#ifdef SHADOWS_SOFT
    float lit = 0.25 * (DepthTap(coord.xy + _ShadowOffsets0.xy, coord.z) + DepthTap(coord.xy + _ShadowOffsets1.xy, coord.z) +
                        DepthTap(coord.xy + _ShadowOffsets2.xy, coord.z) + DepthTap(coord.xy + _ShadowOffsets3.xy, coord.z));
#else
    float lit = DepthTap(coord.xy, coord.z);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
#endif
#ifdef SHADOWS_CUBE
// Each direction's nearest caster distance over the range, in four 8-bit
// channels or as a float in red (the same sum reads it: a float map's alpha
// of 1 adds only 1 / 16581375).
uniform highp samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
float CubeTap(vec3 direction, float distance01)
{
    vec4 c = textureCube(_ShadowMapTexture, direction);
    return distance01 <= dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)) ? 1.0 : 0.0;
}
float SampleShadowCube(vec3 world)
{
    vec3 direction = world - _LightPositionRange.xyz;
    float distance01 = length(direction) * _LightPositionRange.w;
#ifdef SHADOWS_SOFT
    float o = 0.0078125 * length(direction);
    float lit = 0.25 * (CubeTap(direction + vec3(o, o, o), distance01) + CubeTap(direction + vec3(-o, -o, o), distance01) +
                        CubeTap(direction + vec3(-o, o, -o), distance01) + CubeTap(direction + vec3(o, -o, -o), distance01));
#else
    float lit = CubeTap(direction, distance01);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
#endif
// The share of the light that reaches the pixel past the light's casters.
float LightShadow(vec3 world, vec2 uv)
{
    float shadow = 1.0;
#ifdef SHADOWS_SCREEN
    shadow = texture2D(_ShadowMapTexture, uv).r;
#endif
#ifdef SHADOWS_DEPTH
    shadow = SampleShadowDepth(world);
#endif
#ifdef SHADOWS_CUBE
    shadow = SampleShadowCube(world);
#endif
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
    shadow = mix(shadow, 1.0, ShadowFade(world));
#endif
    return shadow;
}
// The world point under the pixel: its stored depth back into clip depth,
// which runs -1..1 where the device's depth range is OpenGL's and 0..1
// elsewhere (the inverse view-projection is the device's own, so reversed
// depth needs nothing more here).
vec3 WorldFromDepth(vec2 ndc, float depth)
{
#ifdef ORVEX_CLIP_DEPTH_ZERO_TO_ONE
    vec4 w = _CameraInverseVP * vec4(ndc, depth, 1.0);
#else
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
#endif
    return w.xyz / w.w;
}
varying vec3 v_screen;
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ScreenUV(ndc);
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec3 world = WorldFromDepth(ndc, depth);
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
    atten *= LightShadow(world, uv);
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
#! keywords DIRECTIONAL SHADOWS_SCREEN
#! keywords POINT
#! keywords POINT SHADOWS_CUBE
#! keywords POINT SHADOWS_CUBE SHADOWS_SOFT
#! keywords SPOT
#! keywords SPOT SHADOWS_DEPTH
#! keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT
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
#if defined(ORVEX_NATIVE_SHADOW_COMPARE) && defined(SHADOWS_DEPTH)
#extension GL_EXT_shadow_samplers : require
#endif
precision highp float;
uniform vec4 _ProjectionParams;
// The texel of a screen-sized target under the pixel at clip position ndc.
vec2 ScreenUV(vec2 ndc)
{
    return vec2(ndc.x, ndc.y * _ProjectionParams.x) * 0.5 + 0.5;
}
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
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
// x what the shadow leaves of the light; z and w fade the shadows out
// towards the shadow distance (the view depth, or the distance from the
// centre of the sphere shadows are kept in when the type (w) is 1).
uniform vec4 _LightShadowData;
uniform mat4 orvex_MatrixV;
uniform vec4 orvex_ShadowFadeCenterAndType;
float ShadowFade(vec3 world)
{
    float viewDepth = -(orvex_MatrixV * vec4(world, 1.0)).z;
    float sphereDistance = distance(world, orvex_ShadowFadeCenterAndType.xyz);
    float d = mix(viewDepth, sphereDistance, orvex_ShadowFadeCenterAndType.w);
    return clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
#endif
#ifdef SHADOWS_SCREEN
// The collection wrote the light's attenuation here, strength included.
uniform highp sampler2D _ShadowMapTexture;
#endif
#ifdef SHADOWS_DEPTH
// The map compares for itself where the device samples it as a shadow map
// (its compare follows the depth direction); else the stored depth is read
// and compared here: lit on the light's side of it, nearer in depth where
// depth runs 0 near to 1 far, greater where it is reversed.
#ifdef ORVEX_NATIVE_SHADOW_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
float DepthTap(vec2 uv, float z)
{
    return shadow2DEXT(_ShadowMapTexture, vec3(uv, z));
}
#else
uniform highp sampler2D _ShadowMapTexture;
float DepthTap(vec2 uv, float z)
{
#ifdef ORVEX_REVERSED_DEPTH
    return z >= texture2D(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
#else
    return z <= texture2D(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
#endif
}
#endif
// Before the map's far plane (depth 1, or 0 reversed).
bool BeforeFarPlane(float z)
{
#ifdef ORVEX_REVERSED_DEPTH
    return z > 0.0;
#else
    return z < 1.0;
#endif
}
uniform mat4 orvex_WorldToShadow0;
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
// One tap, or soft, the mean of four taps half a texel off on each diagonal.
float SampleShadowDepth(vec3 world)
{
    vec4 coord = orvex_WorldToShadow0 * vec4(world, 1.0);
    coord.xyz /= coord.w;
    if (!(coord.w > 0.0 && coord.x > 0.0 && coord.x < 1.0 && coord.y > 0.0 && coord.y < 1.0 && BeforeFarPlane(coord.z)))
        return 1.0;
#ifdef SHADOWS_SOFT
    float lit = 0.25 * (DepthTap(coord.xy + _ShadowOffsets0.xy, coord.z) + DepthTap(coord.xy + _ShadowOffsets1.xy, coord.z) +
                        DepthTap(coord.xy + _ShadowOffsets2.xy, coord.z) + DepthTap(coord.xy + _ShadowOffsets3.xy, coord.z));
#else
    float lit = DepthTap(coord.xy, coord.z);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
#endif
#ifdef SHADOWS_CUBE
// Each direction's nearest caster distance over the range, in four 8-bit
// channels or as a float in red (the same sum reads it: a float map's alpha
// of 1 adds only 1 / 16581375).
uniform highp samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
float CubeTap(vec3 direction, float distance01)
{
    vec4 c = textureCube(_ShadowMapTexture, direction);
    return distance01 <= dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)) ? 1.0 : 0.0;
}
float SampleShadowCube(vec3 world)
{
    vec3 direction = world - _LightPositionRange.xyz;
    float distance01 = length(direction) * _LightPositionRange.w;
#ifdef SHADOWS_SOFT
    float o = 0.0078125 * length(direction);
    float lit = 0.25 * (CubeTap(direction + vec3(o, o, o), distance01) + CubeTap(direction + vec3(-o, -o, o), distance01) +
                        CubeTap(direction + vec3(-o, o, -o), distance01) + CubeTap(direction + vec3(o, -o, -o), distance01));
#else
    float lit = CubeTap(direction, distance01);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
#endif
// The share of the light that reaches the pixel past the light's casters.
float LightShadow(vec3 world, vec2 uv)
{
    float shadow = 1.0;
#ifdef SHADOWS_SCREEN
    shadow = texture2D(_ShadowMapTexture, uv).r;
#endif
#ifdef SHADOWS_DEPTH
    shadow = SampleShadowDepth(world);
#endif
#ifdef SHADOWS_CUBE
    shadow = SampleShadowCube(world);
#endif
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
    shadow = mix(shadow, 1.0, ShadowFade(world));
#endif
    return shadow;
}
// The world point under the pixel: its stored depth back into clip depth,
// which runs -1..1 where the device's depth range is OpenGL's and 0..1
// elsewhere (the inverse view-projection is the device's own, so reversed
// depth needs nothing more here).
vec3 WorldFromDepth(vec2 ndc, float depth)
{
#ifdef ORVEX_CLIP_DEPTH_ZERO_TO_ONE
    vec4 w = _CameraInverseVP * vec4(ndc, depth, 1.0);
#else
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
#endif
    return w.xyz / w.w;
}
varying vec3 v_screen;
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ScreenUV(ndc);
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec3 world = WorldFromDepth(ndc, depth);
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
    atten *= LightShadow(world, uv);
    gl_FragColor = vec4(_LightColor.rgb * (max(0.0, dot(n, normalize(toLight))) * atten), 1.0);
}
#endif
