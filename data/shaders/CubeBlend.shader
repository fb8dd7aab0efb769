// Mixes two cube maps, level by level: A at _value 0, B at 1 (the level
// reached as in the copy: a bias of _Level - _TargetLevel).
#! shader "Hidden/CubeBlend"
#! property _TexA cube black "Cube A"
#! property _TexB cube black "Cube B"
#! property _value float 0 "Blend"
#! property _Level float 0 "Level"
#! property _TargetLevel float 0 "Target level"
#! pass "BLEND"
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
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform float _value;
uniform float _Level;
uniform float _TargetLevel;
varying vec3 v_dir;
void main() { gl_FragColor = mix(textureCube(_TexA, v_dir, _Level - _TargetLevel), textureCube(_TexB, v_dir, _Level - _TargetLevel), _value); }
#endif
