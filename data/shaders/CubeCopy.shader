// Copies one level (_Level) of a cube map into a face of another: each pixel
// reads the level along the direction its face's corners give it. Source
// and target are of one size, so the level the sampler finds for mip
// _TargetLevel of the target is _TargetLevel itself: the bias moves it to
// _Level (fractions blend two levels under trilinear filtering).
#! shader "Hidden/CubeCopy"
#! property _MainTex cube black "Cube"
#! property _Level float 0 "Level"
#! property _TargetLevel float 0 "Target level"
#! pass "COPY"
#! zwrite off
#! ztest always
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
precision highp float;
uniform highp samplerCube _MainTex;
uniform float _Level;
uniform float _TargetLevel;
varying vec3 v_dir;
void main() { gl_FragColor = textureCube(_MainTex, v_dir, _Level - _TargetLevel); }
#endif
