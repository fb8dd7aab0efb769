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
