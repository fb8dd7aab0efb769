// Screen-space textured quads (the start-up splash): texture times twice the
// vertex colour, so a colour of 0.5 draws the texture as it is.
#! shader "Hidden/Internal-GUITexture"
#! property _MainTex texture white "Texture"
#! tag Queue Overlay
#! pass "GUITEXTURE"
#! blend SrcAlpha OneMinusSrcAlpha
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
    v_color = _glesColor * 2.0;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec4 v_color;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv) * v_color; }
#endif
