// Canvas text: the font texture's alpha shapes the glyphs, the vertex colour
// and tint colour them. The depth test is the global orvex_GUIZTestMode, as
// for the other canvas graphics: always over a display, less or equal inside
// a camera, so text in the world hides behind nearer geometry. Text inside a
// rect mask is clipped to the rectangle (x0, y0, x1, y1) in canvas space.
#! shader "UI/Default Font"
#! property _MainTex texture white "Font Texture"
#! property _Color color 1 1 1 1 "Text Color"
#! property _ClipRect vector -1e30 -1e30 1e30 1e30 "Clip Rect"
#! tag Queue Transparent
#! tag RenderType Transparent
#! tag IgnoreProjector True
#! pass "TEXT"
#! blend SrcAlpha OneMinusSrcAlpha
#! zwrite off
#! ztest [orvex_GUIZTestMode]
#! cull off
#! keywords
#! keywords ORVEX_UI_CLIP_RECT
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
varying vec4 v_color;
#ifdef ORVEX_UI_CLIP_RECT
uniform highp vec4 _ClipRect;
#endif
varying vec2 v_uv;
varying highp vec2 v_canvas;
void main()
{
    float a = v_color.a * texture2D(_MainTex, v_uv).a;
#ifdef ORVEX_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_canvas) * step(v_canvas, _ClipRect.zw);
    a *= inside.x * inside.y;
    if (a < 0.001)
        discard;
#endif
    gl_FragColor = vec4(v_color.rgb, a);
}
#endif
