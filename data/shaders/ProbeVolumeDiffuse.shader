// A colour lit by the main directional light and by light probes that vary
// across the object: with a light-probe proxy volume bound (the volume's
// params x is 1), the volume's texture of interpolated harmonics is read at
// the fragment's place in the volume (its world-to-volume matrix when the
// volume keeps local bounds, params y); each row of the texture holds the
// red, green and blue blocks of (L1 x, L1 y, L1 z, L0) and an occlusion
// block, so the place across a block is held half a texel inside it (params
// z is a texel's width) and no filtering runs into the next block. Without
// a volume the object's harmonics light it as in "Lit/Diffuse".
#! shader "Lit/ProbeVolumeDiffuse"
#! property _Color color 1 1 1 1
#! tag RenderType Opaque
#! pass "FORWARD"
#! tag LightMode ForwardBase
#! keywords
#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
out vec3 v_normal;
out vec3 v_world;
void main()
{
    vec4 world = orvex_ObjectToWorld * in_POSITION0;
    gl_Position = orvex_MatrixVP * world;
    v_normal = (orvex_ObjectToWorld * vec4(in_NORMAL0, 0.0)).xyz;
    v_world = world.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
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
uniform sampler3D orvex_ProbeVolumeSH;
uniform vec4 orvex_ProbeVolumeParams;
uniform vec4 orvex_ProbeVolumeMin;
uniform vec4 orvex_ProbeVolumeSizeInv;
uniform mat4 orvex_ProbeVolumeWorldToObject;
in vec3 v_normal;
in vec3 v_world;
out vec4 fragColor;
vec3 ObjectHarmonics(vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec4 nn = n.xyzz * n.yzzx;
    return vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)) +
           vec3(dot(orvex_SHBr, nn), dot(orvex_SHBg, nn), dot(orvex_SHBb, nn)) +
           orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec3 VolumeHarmonics(vec3 world, vec3 n)
{
    vec3 p = orvex_ProbeVolumeParams.y == 1.0 ? (orvex_ProbeVolumeWorldToObject * vec4(world, 1.0)).xyz : world;
    vec3 coord = (p - orvex_ProbeVolumeMin.xyz) * orvex_ProbeVolumeSizeInv.xyz;
    float halfTexel = 0.5 * orvex_ProbeVolumeParams.z;
    float u = clamp(coord.x * 0.25, halfTexel, 0.25 - halfTexel);
    vec4 r = texture(orvex_ProbeVolumeSH, vec3(u, coord.y, coord.z));
    vec4 g = texture(orvex_ProbeVolumeSH, vec3(u + 0.25, coord.y, coord.z));
    vec4 b = texture(orvex_ProbeVolumeSH, vec3(u + 0.5, coord.y, coord.z));
    vec4 n1 = vec4(n, 1.0);
    return vec3(dot(r, n1), dot(g, n1), dot(b, n1));
}
void main()
{
    vec3 n = normalize(v_normal);
    vec3 ambient = orvex_ProbeVolumeParams.x == 1.0 ? VolumeHarmonics(v_world, n) : ObjectHarmonics(n);
    vec3 light = ambient + _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * max(light, vec3(0.0)), 1.0);
}
#endif
// Its depth, for shadow maps and the camera's depth texture.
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
