// A texture as it is, no lighting, with its tiling and offset.
#! shader "Unlit/Texture"
#! property _MainTex texture white "Base"
#! tag RenderType Opaque
#! pass "UNLIT"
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
