// A colour lit by the scene's lights: the main directional light and the
// object's harmonics in the base pass, each further pixel light in an
// additive pass (none for a mixed light on a lightmapped object: the
// lightmap holds its light), with the light's shadows where the renderer
// receives them (a screen-space mask, the light's own shadow map, or a point
// light's cube of distances; soft shadows take four taps; all fade out
// towards the shadow distance), and a caster pass that writes the object's
// depth into shadow maps, or its distance from a point light into the light's
// cube. Under the scene's fog (linear, exponential or exponential squared, by
// view depth) the base pass fades towards the fog colour and each additive
// pass towards black, so that their sum fades as one.
//
// The deferred paths draw it too: its G-buffer pass writes the albedo, the
// normal and the ambient light (encoded as 2^-light in a low-dynamic-range
// target, where lights multiply in), and with the shadow mask kept in the
// G-buffer a baked object's occlusion (its lightmap's shadow mask, or the
// light probes' occlusion); its light pre-pass passes write the
// normal, then draw the colour times the light buffer's light and the
// ambient. Its meta pass gives the global illumination its albedo in
// lightmap space. A second sub-shader lights it per vertex for the
// vertex-lit path.
#! shader "Lit/Diffuse"
#! property _Color color 1 1 1 1
#! tag RenderType Opaque
#! pass "FORWARD"
#! tag LightMode ForwardBase
#! keywords
#! keywords FOG_LINEAR
#! keywords FOG_EXP
#! keywords FOG_EXP2
#! keywords SHADOWS_SCREEN
#! keywords SHADOWS_SCREEN FOG_LINEAR
#! keywords SHADOWS_SCREEN FOG_EXP
#! keywords SHADOWS_SCREEN FOG_EXP2
#! keywords SHADOWS_DEPTH
#! keywords SHADOWS_DEPTH FOG_LINEAR
#! keywords SHADOWS_DEPTH FOG_EXP
#! keywords SHADOWS_DEPTH FOG_EXP2
#! keywords SHADOWS_DEPTH SHADOWS_SOFT
#! keywords SHADOWS_DEPTH SHADOWS_SOFT FOG_LINEAR
#! keywords SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP
#! keywords SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP2
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
#define ORVEX_FOG 1
#endif
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
varying vec3 v_world;
varying vec3 v_screen;
#ifdef ORVEX_FOG
uniform mat4 orvex_MatrixV;
varying float v_fogDepth;
#endif
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * world;
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
    v_world = world.xyz;
    v_screen = gl_Position.xyw;
#ifdef ORVEX_FOG
    v_fogDepth = -(orvex_MatrixV * world).z;
#endif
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
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 orvex_SHAr;
uniform vec4 orvex_SHAg;
uniform vec4 orvex_SHAb;
uniform vec4 orvex_SHBr;
uniform vec4 orvex_SHBg;
uniform vec4 orvex_SHBb;
uniform vec4 orvex_SHC;
#ifdef SHADOWS_SCREEN
uniform highp sampler2D _ShadowMapTexture;
#endif
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform vec4 _LightShadowData;
// How far the shadows have faded out towards the shadow distance: 0 in
// full, 1 gone. The distance is the view depth, or the distance from the
// centre of the sphere shadows are kept in when the type (w) is 1.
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
// The share of the light reaching the point through the map: one tap, or
// soft, the mean of four taps half a texel off on each diagonal.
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
#ifdef ORVEX_FOG
// The share of the surface's own colour left at view depth z: linear from
// the start (1) to the end (0), or exponential in the density.
uniform vec4 orvex_FogColor;
uniform vec4 orvex_FogParams;
varying float v_fogDepth;
float FogFactor(float z)
{
#if defined(FOG_LINEAR)
    float f = z * orvex_FogParams.z + orvex_FogParams.w;
#elif defined(FOG_EXP)
    float f = exp2(-orvex_FogParams.y * z);
#else
    float e = orvex_FogParams.x * z;
    float f = exp2(-e * e);
#endif
    return clamp(f, 0.0, 1.0);
}
#endif
varying vec3 v_normal;
varying vec3 v_world;
varying vec3 v_screen;
void main()
{
    vec3 n = normalize(v_normal);
    vec4 n1 = vec4(n, 1.0);
    vec4 nn = n.xyzz * n.yzzx;
    vec3 ambient = vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)) +
                   vec3(dot(orvex_SHBr, nn), dot(orvex_SHBg, nn), dot(orvex_SHBb, nn)) +
                   orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
    float shadow = 1.0;
#ifdef SHADOWS_SCREEN
    // The collection wrote the light's attenuation here, strength included.
    shadow = texture2D(_ShadowMapTexture, ScreenUV(v_screen.xy / v_screen.z)).r;
#endif
#ifdef SHADOWS_DEPTH
    shadow = SampleShadowDepth(v_world);
#endif
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
    shadow = mix(shadow, 1.0, ShadowFade(v_world));
#endif
    vec3 light = ambient + _LightColor0.rgb * (max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * shadow);
    vec3 colour = _Color.rgb * max(light, vec3(0.0));
#ifdef ORVEX_FOG
    colour = mix(orvex_FogColor.rgb, colour, FogFactor(v_fogDepth));
#endif
    gl_FragColor = vec4(colour, 1.0);
}
#endif
#! pass "FORWARD_DELTA"
#! tag LightMode ForwardAdd
#! blend One One
#! zwrite off
#! ztest lequal
#! keywords POINT LIGHTMAP_ON LIGHTMAP_SHADOW_MIXING
#! keywords SPOT LIGHTMAP_ON LIGHTMAP_SHADOW_MIXING
#! keywords DIRECTIONAL LIGHTMAP_ON LIGHTMAP_SHADOW_MIXING
#! keywords POINT
#! keywords POINT FOG_LINEAR
#! keywords POINT FOG_EXP
#! keywords POINT FOG_EXP2
#! keywords POINT SHADOWS_CUBE
#! keywords POINT SHADOWS_CUBE FOG_LINEAR
#! keywords POINT SHADOWS_CUBE FOG_EXP
#! keywords POINT SHADOWS_CUBE FOG_EXP2
#! keywords POINT SHADOWS_CUBE SHADOWS_SOFT
#! keywords POINT SHADOWS_CUBE SHADOWS_SOFT FOG_LINEAR
#! keywords POINT SHADOWS_CUBE SHADOWS_SOFT FOG_EXP
#! keywords POINT SHADOWS_CUBE SHADOWS_SOFT FOG_EXP2
#! keywords SPOT
#! keywords SPOT FOG_LINEAR
#! keywords SPOT FOG_EXP
#! keywords SPOT FOG_EXP2
#! keywords SPOT SHADOWS_DEPTH
#! keywords SPOT SHADOWS_DEPTH FOG_LINEAR
#! keywords SPOT SHADOWS_DEPTH FOG_EXP
#! keywords SPOT SHADOWS_DEPTH FOG_EXP2
#! keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT
#! keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT FOG_LINEAR
#! keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP
#! keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP2
#! keywords DIRECTIONAL
#! keywords DIRECTIONAL FOG_LINEAR
#! keywords DIRECTIONAL FOG_EXP
#! keywords DIRECTIONAL FOG_EXP2
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
#define ORVEX_FOG 1
#endif
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
varying vec3 v_world;
#ifdef ORVEX_FOG
uniform mat4 orvex_MatrixV;
varying float v_fogDepth;
#endif
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * world;
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
    v_world = world.xyz;
#ifdef ORVEX_FOG
    v_fogDepth = -(orvex_MatrixV * world).z;
#endif
}
#endif
#ifdef FRAGMENT
#if defined(ORVEX_NATIVE_SHADOW_COMPARE) && defined(SHADOWS_DEPTH)
#extension GL_EXT_shadow_samplers : require
#endif
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
#if defined(SPOT) || defined(POINT)
uniform mat4 orvex_WorldToLight;
#endif
#ifdef SPOT
uniform sampler2D _LightTexture0;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform vec4 _LightShadowData;
// How far the shadows have faded out towards the shadow distance: 0 in
// full, 1 gone. The distance is the view depth, or the distance from the
// centre of the sphere shadows are kept in when the type (w) is 1.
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
// The share of the light reaching the point through the map: one tap, or
// soft, the mean of four taps half a texel off on each diagonal.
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
// The map holds each direction's nearest caster distance over the range,
// spread over four 8-bit channels or as a float in red (the same sum reads
// it: a float map's alpha of 1 adds only 1 / 16581375).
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
#ifdef ORVEX_FOG
// The share of the surface's own colour left at view depth z: linear from
// the start (1) to the end (0), or exponential in the density.
uniform vec4 orvex_FogColor;
uniform vec4 orvex_FogParams;
varying float v_fogDepth;
float FogFactor(float z)
{
#if defined(FOG_LINEAR)
    float f = z * orvex_FogParams.z + orvex_FogParams.w;
#elif defined(FOG_EXP)
    float f = exp2(-orvex_FogParams.y * z);
#else
    float e = orvex_FogParams.x * z;
    float f = exp2(-e * e);
#endif
    return clamp(f, 0.0, 1.0);
}
#endif
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    vec3 n = normalize(v_normal);
    float atten = 1.0;
#ifdef DIRECTIONAL
    vec3 toLight = _WorldSpaceLightPos0.xyz;
#else
    vec3 toLight = _WorldSpaceLightPos0.xyz - v_world;
#endif
#ifdef SPOT
    // The cone's cookie through the light's projection, the distance fade
    // from the matrix's 1 / range scale.
    vec4 lc = orvex_WorldToLight * vec4(v_world, 1.0);
    float cookie = lc.z > 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a : 0.0;
    atten = cookie / (1.0 + 25.0 * dot(lc.xyz, lc.xyz));
#endif
#ifdef POINT
    // The light matrix scales by 1 / range: the squared distance over the squared range.
    vec3 lc = (orvex_WorldToLight * vec4(v_world, 1.0)).xyz;
    atten = 1.0 / (1.0 + 25.0 * dot(lc, lc));
#endif
#ifdef SHADOWS_DEPTH
    atten *= mix(SampleShadowDepth(v_world), 1.0, ShadowFade(v_world));
#endif
#ifdef SHADOWS_CUBE
    atten *= mix(SampleShadowCube(v_world), 1.0, ShadowFade(v_world));
#endif
    float diffuse = max(0.0, dot(n, normalize(toLight)));
#if defined(LIGHTMAP_ON) && defined(LIGHTMAP_SHADOW_MIXING)
    // A mixed light's light and shadows are in the lightmap already.
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
#else
    vec3 colour = _Color.rgb * _LightColor0.rgb * (diffuse * atten);
#ifdef ORVEX_FOG
    colour *= FogFactor(v_fogDepth);
#endif
    gl_FragColor = vec4(colour, 1.0);
#endif
}
#endif
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#! keywords
#! keywords SHADOWS_CUBE
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _WorldSpaceLightPos0;
// x depth bias, y 1 for a directional light (bias in depth units) or 0 (bias
// along the light's rays), z the normal offset.
uniform vec4 orvex_LightShadowBias;
#ifdef SHADOWS_CUBE
varying vec3 v_world;
#endif
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    vec3 n = normalize((orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);
    world.xyz -= n * orvex_LightShadowBias.z;
    if (orvex_LightShadowBias.y == 0.0)
        world.xyz += normalize(world.xyz - _WorldSpaceLightPos0.xyz) * orvex_LightShadowBias.x;
    gl_Position = orvex_MatrixVP * world;
    if (orvex_LightShadowBias.y != 0.0)
        gl_Position.z += orvex_LightShadowBias.x * gl_Position.w;
#ifdef SHADOWS_CUBE
    v_world = world.xyz;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
#ifdef SHADOWS_CUBE
// A point light's map: the distance over the range (below 1, so the clear
// colour stays farther than any caster), as it is in a float map (the
// bias's w is 1) or in four 8-bit channels.
uniform vec4 _LightPositionRange;
uniform vec4 orvex_LightShadowBias;
varying vec3 v_world;
#endif
void main()
{
#ifdef SHADOWS_CUBE
    float d = min(length(v_world - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
    if (orvex_LightShadowBias.w > 0.5)
    {
        gl_FragColor = vec4(d, 0.0, 0.0, 0.0);
        return;
    }
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    gl_FragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    // Depth maps have no colour to write.
    gl_FragColor = vec4(0.0);
#endif
}
#endif
#! pass "DEFERRED"
#! tag LightMode Deferred
#! keywords
#! keywords ORVEX_HDR_ON
#! keywords SHADOWS_SHADOWMASK
#! keywords SHADOWS_SHADOWMASK ORVEX_HDR_ON
#! keywords LIGHTMAP_ON SHADOWS_SHADOWMASK
#! keywords LIGHTMAP_ON SHADOWS_SHADOWMASK ORVEX_HDR_ON
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
out vec3 v_normal;
#if defined(SHADOWS_SHADOWMASK) && defined(LIGHTMAP_ON)
in vec4 _glesMultiTexCoord1;
uniform vec4 orvex_LightmapST;
out vec2 v_lightmapUV;
#endif
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
#if defined(SHADOWS_SHADOWMASK) && defined(LIGHTMAP_ON)
    v_lightmapUV = _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 orvex_SHAr;
uniform vec4 orvex_SHAg;
uniform vec4 orvex_SHAb;
uniform vec4 orvex_SHBr;
uniform vec4 orvex_SHBg;
uniform vec4 orvex_SHBb;
uniform vec4 orvex_SHC;
in vec3 v_normal;
// Albedo and occlusion, specular colour and smoothness (none), the normal
// in 0..1, and the light gathered so far.
layout(location = 0) out vec4 gbuffer0;
layout(location = 1) out vec4 gbuffer1;
layout(location = 2) out vec4 gbuffer2;
layout(location = 3) out vec4 gbuffer3;
#ifdef SHADOWS_SHADOWMASK
// The baked occlusion of the mixed lights, one channel each: the
// lightmap's shadow mask, or without a lightmap the light probes'.
layout(location = 4) out vec4 gbuffer4;
#ifdef LIGHTMAP_ON
uniform sampler2D orvex_ShadowMask;
in vec2 v_lightmapUV;
#else
uniform vec4 orvex_ProbesOcclusion;
#endif
#endif
void main()
{
    vec3 n = normalize(v_normal);
    vec4 n1 = vec4(n, 1.0);
    vec4 nn = n.xyzz * n.yzzx;
    vec3 ambient = vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)) +
                   vec3(dot(orvex_SHBr, nn), dot(orvex_SHBg, nn), dot(orvex_SHBb, nn)) +
                   orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
    vec3 light = _Color.rgb * max(ambient, vec3(0.0));
    gbuffer0 = vec4(_Color.rgb, 1.0);
    gbuffer1 = vec4(0.0);
    gbuffer2 = vec4(n * 0.5 + 0.5, 1.0);
#ifdef ORVEX_HDR_ON
    gbuffer3 = vec4(light, 1.0);
#else
    gbuffer3 = vec4(exp2(-light), 1.0);
#endif
#ifdef SHADOWS_SHADOWMASK
#ifdef LIGHTMAP_ON
    gbuffer4 = texture(orvex_ShadowMask, v_lightmapUV);
#else
    gbuffer4 = orvex_ProbesOcclusion;
#endif
#endif
}
#endif
#! pass "PREPASS"
#! tag LightMode PrePassBase
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
varying vec3 v_normal;
void main()
{
    // The world normal in 0..1; no specular power.
    gl_FragColor = vec4(normalize(v_normal) * 0.5 + 0.5, 0.0);
}
#endif
#! pass "PREPASSFINAL"
#! tag LightMode PrePassFinal
#! zwrite off
#! ztest lequal
#! keywords
#! keywords ORVEX_HDR_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
varying vec3 v_screen;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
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
uniform vec4 _Color;
uniform sampler2D _LightBuffer;
uniform vec4 orvex_SHAr;
uniform vec4 orvex_SHAg;
uniform vec4 orvex_SHAb;
uniform vec4 orvex_SHBr;
uniform vec4 orvex_SHBg;
uniform vec4 orvex_SHBb;
uniform vec4 orvex_SHC;
varying vec3 v_normal;
varying vec3 v_screen;
void main()
{
    vec3 n = normalize(v_normal);
    vec4 n1 = vec4(n, 1.0);
    vec4 nn = n.xyzz * n.yzzx;
    vec3 ambient = vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)) +
                   vec3(dot(orvex_SHBr, nn), dot(orvex_SHBg, nn), dot(orvex_SHBb, nn)) +
                   orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The lights' sum, stored as 2^-light in a low-dynamic-range buffer.
    vec3 stored = texture2D(_LightBuffer, ScreenUV(v_screen.xy / v_screen.z)).rgb;
#ifdef ORVEX_HDR_ON
    vec3 light = stored;
#else
    vec3 light = -log2(max(stored, vec3(1.0 / 65536.0)));
#endif
    gl_FragColor = vec4(_Color.rgb * (light + max(ambient, vec3(0.0))), 1.0);
}
#endif
#! pass "META"
#! tag LightMode Meta
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LightmapST;
uniform vec4 orvex_DynamicLightmapST;
// x: the baked lightmap coordinates, y: the real-time ones.
uniform vec4 orvex_MetaVertexControl;
void main()
{
    vec2 uv = orvex_MetaVertexControl.x > 0.0 ? _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw
                                              : _glesMultiTexCoord2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    gl_Position = orvex_MatrixVP * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
// x: albedo wanted, y: emission wanted (this surface emits nothing).
uniform vec4 orvex_MetaFragmentControl;
uniform float orvex_OneOverOutputBoost;
uniform float orvex_MaxOutputValue;
void main()
{
    vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (orvex_MetaFragmentControl.x > 0.0)
        result.rgb = clamp(pow(_Color.rgb, vec3(clamp(orvex_OneOverOutputBoost, 0.0, 1.0))), vec3(0.0),
                           vec3(orvex_MaxOutputValue));
    gl_FragColor = result;
}
#endif
#! subshader
#! tag RenderType Opaque
#! pass "VERTEX"
#! tag LightMode Vertex
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
// Up to eight lights in view space: position (w 1) or the direction
// towards the light (w 0), colour, spot cone (x cosine of the half angle,
// y 1 / (cosine of the quarter angle - x); -1 and 1 outside spots: no cone)
// with the attenuation factor in z and the squared range in w, and the
// spot's axis back towards the light; x of the parameters the count.
uniform vec4 orvex_LightColor[8];
uniform vec4 orvex_LightPosition[8];
uniform vec4 orvex_LightAtten[8];
uniform vec4 orvex_SpotDirection[8];
uniform vec4 orvex_VertexLightParams;
uniform vec4 glstate_lightmodel_ambient;
uniform mat4 orvex_MatrixV;
uniform vec4 _Color;
varying vec3 v_color;
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * world;
    vec3 view = (orvex_MatrixV * world).xyz;
    vec3 n = normalize((orvex_MatrixV * vec4((orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz, 0.0)).xyz);
    vec3 light = glstate_lightmodel_ambient.rgb;
    for (int i = 0; i < 8; ++i)
    {
        if (float(i) >= orvex_VertexLightParams.x)
            break;
        vec4 p = orvex_LightPosition[i];
        vec4 a = orvex_LightAtten[i];
        vec3 toLight = p.xyz - view * p.w;
        float d2 = dot(toLight, toLight);
        vec3 l = toLight * inversesqrt(max(d2, 1e-12));
        // Beyond its range a local light gives nothing.
        float atten = p.w > 0.0 && d2 > a.w ? 0.0 : 1.0 / (1.0 + d2 * a.z);
        if (a.x > -1.0)
            atten *= clamp((dot(l, orvex_SpotDirection[i].xyz) - a.x) * a.y, 0.0, 1.0);
        light += orvex_LightColor[i].rgb * (max(0.0, dot(n, l)) * atten);
    }
    v_color = _Color.rgb * light;
}
#endif
#ifdef FRAGMENT
precision highp float;
varying vec3 v_color;
void main()
{
    gl_FragColor = vec4(v_color, 1.0);
}
#endif
