// One flat colour, no lighting.
#! shader "Unlit/Color"
#! property _Color color 1 1 1 1 "Main Color"
#! tag RenderType Opaque
#! pass "UNLIT"
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
// Its depth, for shadow maps and the camera's depth texture.
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#! keywords
#! keywords SHADOWS_CUBE
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _WorldSpaceLightPos0;
// x depth bias, y 1 for a directional light (bias in depth units) or 0 (bias
// along the light's rays).
uniform vec4 orvex_LightShadowBias;
#ifdef SHADOWS_CUBE
varying vec3 v_world;
#endif
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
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
    // Depth maps and the camera's depth texture have no colour to write.
    gl_FragColor = vec4(0.0);
#endif
}
#endif
