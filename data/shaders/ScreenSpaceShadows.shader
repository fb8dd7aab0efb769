// The screen-space collection of a directional light's cascaded shadow map:
// each pixel's world position from the camera's depth texture and its view
// ray (texture coordinate 1, the far-plane corner), its cascade by split
// spheres or view depth, and the light's attenuation (1 lit, 1 - strength
// shadowed) into red; the soft filter's pass takes four taps.
#! shader "Hidden/ScreenSpaceShadows"
#! pass "COLLECT"
#! tag ShadowmapFilter HardShadow
#! ztest always
#! zwrite off
#! cull off
#! keywords
#! keywords SHADOWS_SINGLE_CASCADE
#! keywords SHADOWS_SPLIT_SPHERES
#! keywords SHADOWS_SINGLE_CASCADE SHADOWS_SPLIT_SPHERES
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
out vec2 v_uv;
out vec3 v_ray;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
    v_ray = _glesMultiTexCoord1.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
// The map compares for itself where the device samples it as a shadow map
// (its compare follows the depth direction); else the stored depth is read
// and compared here: lit on the light's side of it, nearer in depth where
// depth runs 0 near to 1 far, greater where it is reversed.
#ifdef ORVEX_NATIVE_SHADOW_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
float Tap(vec2 uv, float z)
{
    return texture(_ShadowMapTexture, vec3(uv, z));
}
#else
uniform highp sampler2D _ShadowMapTexture;
float Tap(vec2 uv, float z)
{
#ifdef ORVEX_REVERSED_DEPTH
    return z >= texture(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
#else
    return z <= texture(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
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
// Near, far, 1 for an orthographic camera.
uniform vec4 _ShadowDepthParams;
uniform mat4 _ShadowViewToWorld;
uniform mat4 orvex_WorldToShadow0;
uniform mat4 orvex_WorldToShadow1;
uniform mat4 orvex_WorldToShadow2;
uniform mat4 orvex_WorldToShadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 orvex_ShadowSplitSpheres0;
uniform vec4 orvex_ShadowSplitSpheres1;
uniform vec4 orvex_ShadowSplitSpheres2;
uniform vec4 orvex_ShadowSplitSpheres3;
uniform vec4 orvex_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
in vec2 v_uv;
in vec3 v_ray;
out vec4 fragColor;
void main()
{
    float depth = texture(_CameraDepthTexture, v_uv).r;
#ifdef ORVEX_REVERSED_DEPTH
    depth = 1.0 - depth;
#endif
    vec3 view;
    float n = _ShadowDepthParams.x;
    float f = _ShadowDepthParams.y;
    if (_ShadowDepthParams.z > 0.5)
        view = vec3(v_ray.xy, mix(n, f, depth));
    else
        view = v_ray * (n / (f - depth * (f - n)));
    vec4 world = _ShadowViewToWorld * vec4(view, 1.0);
#ifdef SHADOWS_SINGLE_CASCADE
    vec4 weights = vec4(1.0, 0.0, 0.0, 0.0);
#else
#ifdef SHADOWS_SPLIT_SPHERES
    vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    vec4 dist = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
    vec4 weights = vec4(lessThan(dist, orvex_ShadowSplitSqRadii));
    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
    vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) * vec4(lessThan(vec4(view.z), _LightSplitsFar));
#endif
#endif
    vec4 coord = (orvex_WorldToShadow0 * world) * weights.x + (orvex_WorldToShadow1 * world) * weights.y +
                 (orvex_WorldToShadow2 * world) * weights.z + (orvex_WorldToShadow3 * world) * weights.w;
    float shadow = 1.0;
    float covered = dot(weights, vec4(1.0));
    if (depth < 1.0 && covered > 0.5 && BeforeFarPlane(coord.z))
        shadow = mix(_LightShadowData.x, 1.0, Tap(coord.xy, coord.z));
    fragColor = vec4(shadow, shadow, shadow, 1.0);
}
#endif
#! pass "COLLECT_SOFT"
#! tag ShadowmapFilter PCF_SOFT
#! ztest always
#! zwrite off
#! cull off
#! keywords
#! keywords SHADOWS_SINGLE_CASCADE
#! keywords SHADOWS_SPLIT_SPHERES
#! keywords SHADOWS_SINGLE_CASCADE SHADOWS_SPLIT_SPHERES
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
out vec2 v_uv;
out vec3 v_ray;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
    v_ray = _glesMultiTexCoord1.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
// The map compares for itself where the device samples it as a shadow map
// (its compare follows the depth direction); else the stored depth is read
// and compared here: lit on the light's side of it, nearer in depth where
// depth runs 0 near to 1 far, greater where it is reversed.
#ifdef ORVEX_NATIVE_SHADOW_COMPARE
uniform highp sampler2DShadow _ShadowMapTexture;
float Tap(vec2 uv, float z)
{
    return texture(_ShadowMapTexture, vec3(uv, z));
}
#else
uniform highp sampler2D _ShadowMapTexture;
float Tap(vec2 uv, float z)
{
#ifdef ORVEX_REVERSED_DEPTH
    return z >= texture(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
#else
    return z <= texture(_ShadowMapTexture, uv).r ? 1.0 : 0.0;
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
// Near, far, 1 for an orthographic camera.
uniform vec4 _ShadowDepthParams;
uniform mat4 _ShadowViewToWorld;
uniform mat4 orvex_WorldToShadow0;
uniform mat4 orvex_WorldToShadow1;
uniform mat4 orvex_WorldToShadow2;
uniform mat4 orvex_WorldToShadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 orvex_ShadowSplitSpheres0;
uniform vec4 orvex_ShadowSplitSpheres1;
uniform vec4 orvex_ShadowSplitSpheres2;
uniform vec4 orvex_ShadowSplitSpheres3;
uniform vec4 orvex_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
in vec2 v_uv;
in vec3 v_ray;
out vec4 fragColor;
void main()
{
    float depth = texture(_CameraDepthTexture, v_uv).r;
#ifdef ORVEX_REVERSED_DEPTH
    depth = 1.0 - depth;
#endif
    vec3 view;
    float n = _ShadowDepthParams.x;
    float f = _ShadowDepthParams.y;
    if (_ShadowDepthParams.z > 0.5)
        view = vec3(v_ray.xy, mix(n, f, depth));
    else
        view = v_ray * (n / (f - depth * (f - n)));
    vec4 world = _ShadowViewToWorld * vec4(view, 1.0);
#ifdef SHADOWS_SINGLE_CASCADE
    vec4 weights = vec4(1.0, 0.0, 0.0, 0.0);
#else
#ifdef SHADOWS_SPLIT_SPHERES
    vec3 d0 = world.xyz - orvex_ShadowSplitSpheres0.xyz;
    vec3 d1 = world.xyz - orvex_ShadowSplitSpheres1.xyz;
    vec3 d2 = world.xyz - orvex_ShadowSplitSpheres2.xyz;
    vec3 d3 = world.xyz - orvex_ShadowSplitSpheres3.xyz;
    vec4 dist = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
    vec4 weights = vec4(lessThan(dist, orvex_ShadowSplitSqRadii));
    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
    vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) * vec4(lessThan(vec4(view.z), _LightSplitsFar));
#endif
#endif
    vec4 coord = (orvex_WorldToShadow0 * world) * weights.x + (orvex_WorldToShadow1 * world) * weights.y +
                 (orvex_WorldToShadow2 * world) * weights.z + (orvex_WorldToShadow3 * world) * weights.w;
    float shadow = 1.0;
    float covered = dot(weights, vec4(1.0));
    if (depth < 1.0 && covered > 0.5 && BeforeFarPlane(coord.z))
    {
        // Four taps half a texel off on each diagonal: a penumbra one texel wide.
        float lit = 0.25 * (Tap(coord.xy + _ShadowOffsets0.xy, coord.z) + Tap(coord.xy + _ShadowOffsets1.xy, coord.z) +
                            Tap(coord.xy + _ShadowOffsets2.xy, coord.z) + Tap(coord.xy + _ShadowOffsets3.xy, coord.z));
        shadow = mix(_LightShadowData.x, 1.0, lit);
    }
    fragColor = vec4(shadow, shadow, shadow, 1.0);
}
#endif
