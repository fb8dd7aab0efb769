// Canvas graphics: texture times vertex colour times tint, alpha blended,
// with the stencil state masks write and test (properties the canvas sets).
// Canvas vertices are in canvas space, so the clip rectangle (x0, y0, x1, y1)
// is tested against the incoming position. The depth test is the global
// orvex_GUIZTestMode: always over a display, less or equal inside a camera.
#! shader "UI/Default"
#! property _MainTex texture white "Sprite Texture"
#! property _Color color 1 1 1 1 "Tint"
#! property _StencilComp float 8 "Stencil Comparison"
#! property _Stencil float 0 "Stencil ID"
#! property _StencilOp float 0 "Stencil Operation"
#! property _StencilWriteMask float 255 "Stencil Write Mask"
#! property _StencilReadMask float 255 "Stencil Read Mask"
#! property _ColorMask float 15 "Color Mask"
#! property _ClipRect vector -1e30 -1e30 1e30 1e30 "Clip Rect"
#! property _TextureSampleAdd vector 0 0 0 0 "Texture Sample Add"
#! tag Queue Transparent
#! tag RenderType Transparent
#! tag IgnoreProjector True
#! pass "DEFAULT"
#! blend SrcAlpha OneMinusSrcAlpha
#! zwrite off
#! ztest [orvex_GUIZTestMode]
#! cull off
#! colormask [_ColorMask]
#! stencil [_Stencil] [_StencilComp] [_StencilOp] [_StencilReadMask] [_StencilWriteMask]
#! keywords
#! keywords ORVEX_UI_ALPHACLIP
#! keywords ORVEX_UI_CLIP_RECT
#! keywords ORVEX_UI_ALPHACLIP ORVEX_UI_CLIP_RECT
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _Color;
varying vec4 v_color;
varying vec2 v_uv;
varying highp vec2 v_canvas;
void main()
{
    v_canvas = _glesVertex.xy;
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor * _Color;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _TextureSampleAdd;
#ifdef ORVEX_UI_CLIP_RECT
uniform highp vec4 _ClipRect;
#endif
varying vec4 v_color;
varying vec2 v_uv;
varying highp vec2 v_canvas;
void main()
{
    vec4 c = (texture2D(_MainTex, v_uv) + _TextureSampleAdd) * v_color;
#ifdef ORVEX_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_canvas) * step(v_canvas, _ClipRect.zw);
    c.a *= inside.x * inside.y;
    if (c.a < 0.001)
        discard;
#endif
#ifdef ORVEX_UI_ALPHACLIP
    if (c.a < 0.001)
        discard;
#endif
    gl_FragColor = c;
}
#endif
