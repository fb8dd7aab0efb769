// A lit colour that also reflects its surroundings: the main directional
// light and the object's harmonics as the diffuse shader has them, plus the
// two reflection probes the object blends, read along the reflected view ray
// (box-projected for a probe that asks for it), decoded by each probe's
// intensity, mixed by the blend factor and tinted by the reflection colour.
#! shader "Lit/Reflective"
#! property _Color color 1 1 1 1
#! property _ReflectColor color 1 1 1 1
#! tag RenderType Opaque
#! pass "FORWARD"
#! tag LightMode ForwardBase
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * world;
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
    v_world = world.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _ReflectColor;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 orvex_SHAr;
uniform vec4 orvex_SHAg;
uniform vec4 orvex_SHAb;
uniform vec4 orvex_SHBr;
uniform vec4 orvex_SHBg;
uniform vec4 orvex_SHBb;
uniform vec4 orvex_SHC;
uniform samplerCube orvex_SpecCube0;
uniform samplerCube orvex_SpecCube1;
uniform vec4 orvex_SpecCube0_HDR;
uniform vec4 orvex_SpecCube1_HDR;
uniform vec4 orvex_SpecCube0_BoxMin;
uniform vec4 orvex_SpecCube0_BoxMax;
uniform vec4 orvex_SpecCube0_ProbePosition;
uniform vec4 orvex_SpecCube1_BoxMin;
uniform vec4 orvex_SpecCube1_BoxMax;
uniform vec4 orvex_SpecCube1_ProbePosition;
varying vec3 v_normal;
varying vec3 v_world;
// The ray from the probe to where the reflected ray leaves the probe's box,
// when the probe asks for box projection (w of its position); else the ray.
vec3 BoxProject(vec3 r, vec4 probe, vec4 boxMin, vec4 boxMax)
{
    if (probe.w <= 0.0)
        return r;
    vec3 toMax = (boxMax.xyz - v_world) / r;
    vec3 toMin = (boxMin.xyz - v_world) / r;
    vec3 far = max(toMax, toMin);
    float t = min(min(far.x, far.y), far.z);
    return v_world + r * t - probe.xyz;
}
void main()
{
    vec3 n = normalize(v_normal);
    vec4 n1 = vec4(n, 1.0);
    vec4 nn = n.xyzz * n.yzzx;
    vec3 ambient = vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)) +
                   vec3(dot(orvex_SHBr, nn), dot(orvex_SHBg, nn), dot(orvex_SHBb, nn)) +
                   orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
    vec3 light = ambient + _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 r = reflect(normalize(v_world - _WorldSpaceCameraPos.xyz), n);
    vec3 r0 = BoxProject(r, orvex_SpecCube0_ProbePosition, orvex_SpecCube0_BoxMin, orvex_SpecCube0_BoxMax);
    vec3 r1 = BoxProject(r, orvex_SpecCube1_ProbePosition, orvex_SpecCube1_BoxMin, orvex_SpecCube1_BoxMax);
    vec3 c0 = textureCube(orvex_SpecCube0, r0).rgb * orvex_SpecCube0_HDR.x;
    vec3 c1 = textureCube(orvex_SpecCube1, r1).rgb * orvex_SpecCube1_HDR.x;
    vec3 reflection = mix(c1, c0, orvex_SpecCube0_BoxMin.w) * _ReflectColor.rgb;
    gl_FragColor = vec4(_Color.rgb * max(light, vec3(0.0)) + reflection, 1.0);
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
