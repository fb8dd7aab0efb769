// The drawn clear: a quad in the given colour over the viewport, for clears
// of part of a target. Pass n clears what bits of n ask for: 1 colour,
// 2 depth (the quad lies on the far plane), 4 stencil (to 0).
#! shader "Hidden/Internal-Clear"
#! pass "CLEAR0"
#! ztest always
#! cull off
#! colormask 0
#! zwrite off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR1"
#! ztest always
#! cull off
#! colormask RGBA
#! zwrite off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR2"
#! ztest always
#! cull off
#! colormask 0
#! zwrite on
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR3"
#! ztest always
#! cull off
#! colormask RGBA
#! zwrite on
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR4"
#! ztest always
#! cull off
#! colormask 0
#! zwrite off
#! stencil 0 always replace
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR5"
#! ztest always
#! cull off
#! colormask RGBA
#! zwrite off
#! stencil 0 always replace
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR6"
#! ztest always
#! cull off
#! colormask 0
#! zwrite on
#! stencil 0 always replace
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
#! pass "CLEAR7"
#! ztest always
#! cull off
#! colormask RGBA
#! zwrite on
#! stencil 0 always replace
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
