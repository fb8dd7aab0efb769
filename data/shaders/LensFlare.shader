// Lens flares: each element's vertex colour times its image in the flare
// texture, added over the finished scene wherever the element lies.
#! shader "Hidden/Internal-Flare"
#! tag Queue Overlay
#! pass "FLARE"
#! blend One One
#! zwrite off
#! ztest always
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
uniform sampler2D _FlareTexture;
varying vec4 v_color;
varying vec2 v_uv;
void main() { gl_FragColor = v_color * texture2D(_FlareTexture, v_uv); }
#endif
