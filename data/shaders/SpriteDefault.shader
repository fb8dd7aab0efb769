// Sprites: the sprite's texture times its vertex colour and a tint, blended
// over what is behind; PIXELSNAP_ON rounds positions to whole pixels.
#! shader "Sprites/Default"
#! property _MainTex texture white "Sprite Texture"
#! property _Color color 1 1 1 1 "Tint"
#! tag Queue Transparent
#! tag RenderType Transparent
#! tag IgnoreProjector True
#! pass "SPRITE"
#! blend One OneMinusSrcAlpha
#! zwrite off
#! ztest always
#! cull off
#! keywords
#! keywords PIXELSNAP_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _Color;
uniform vec4 _ScreenParams;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    vec4 p = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
#ifdef PIXELSNAP_ON
    vec2 half_size = _ScreenParams.xy * 0.5;
    p.xy = floor(p.xy / p.w * half_size + 0.5) / half_size * p.w;
#endif
    gl_Position = p;
    v_color = _glesColor * _Color;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    vec4 c = texture2D(_MainTex, v_uv) * v_color;
    gl_FragColor = vec4(c.rgb * c.a, c.a);
}
#endif
