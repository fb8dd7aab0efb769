// Marks a light's volume in the stencil before the light draws: no colour,
// no depth writes; the stencil state is the caller's.
#! shader "Hidden/Internal-StencilWrite"
#! pass "MARK"
#! colormask 0
#! zwrite off
#! ztest lequal
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
void main()
{
    gl_FragColor = vec4(0.0);
}
#endif
