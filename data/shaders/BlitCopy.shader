// Copies a texture onto a full-screen quad, unblended.
#! shader "Hidden/BlitCopy"
#! property _MainTex texture white "Texture"
#! pass "BLIT"
#! zwrite off
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv); }
#endif
