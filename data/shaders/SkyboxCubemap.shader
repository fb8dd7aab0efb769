// A sky of one cube map, sampled along each direction from the camera,
// times the tint (0.5 leaves the map as it is) and the exposure.
#! shader "Skybox/Cubemap"
#! property _Tint color 0.5 0.5 0.5 0.5 "Tint"
#! property _Exposure float 1 "Exposure"
#! property _Tex cube grey "Cubemap"
#! tag Queue Background
#! tag RenderType Background
#! pass "SKY"
#! zwrite off
#! ztest lequal
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_dir;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_dir = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform samplerCube _Tex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec3 v_dir;
void main()
{
    vec3 c = textureCube(_Tex, v_dir).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
