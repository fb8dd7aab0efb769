// Light halos: the strip's vertex colour times the halo falloff texture's
// alpha, added over what is drawn.
#! shader "Hidden/Internal-Halo"
#! tag Queue Transparent
#! pass "HALO"
#! blend One One
#! zwrite off
#! ztest lequal
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _HaloFalloff;
varying vec4 v_color;
varying vec2 v_uv;
void main() { gl_FragColor = v_color * texture2D(_HaloFalloff, v_uv).a; }
#endif
