// Immediate-mode GUI backgrounds and images: the texture tinted by the vertex
// colour, cut to the visible rectangle by the GUI clip texture.
#! shader "Hidden/Internal-GUITextureClip"
#! property _MainTex texture white "Texture"
#! tag Queue Overlay
#! pass "GUICLIP"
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
uniform mat4 _GUIClipTextureMatrix;
varying vec4 v_color;
varying vec2 v_uv;
// highp like the canvas clip position: the clipped GUI and canvas draws then
// pass their varyings in one layout, which the rasterizer sets up once.
varying highp vec2 v_clipUV;
void main()
{
    vec4 gui = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * gui;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
    v_clipUV = (_GUIClipTextureMatrix * gui).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
varying vec4 v_color;
varying vec2 v_uv;
varying highp vec2 v_clipUV;
void main()
{
    vec4 c = texture2D(_MainTex, v_uv) * v_color;
    c.a *= texture2D(_GUIClipTexture, v_clipUV).a;
    gl_FragColor = c;
}
#endif
