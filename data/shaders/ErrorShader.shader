// What a shader that cannot run draws with: flat magenta, so the fault shows.
#! shader "Hidden/Internal-ErrorShader"
#! tag RenderType Opaque
#! pass "ERROR"
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
