// Sprites: the sprite's texture times its vertex colour and a tint, blended
// over what is behind; PIXELSNAP_ON rounds positions to whole pixels.
// INSTANCING_ON draws many sprites of one mesh in one draw: each instance
// brings its object-to-world rows (mirroring folded in) in texture
// coordinates 1 to 3 and its colour as the vertex colour.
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
#! keywords INSTANCING_ON
#! keywords INSTANCING_ON PIXELSNAP_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
#ifdef INSTANCING_ON
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
attribute vec4 _glesMultiTexCoord3;
#endif
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _Color;
uniform vec4 _ScreenParams;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
#ifdef INSTANCING_ON
    vec4 world = vec4(dot(_glesMultiTexCoord1, _glesVertex), dot(_glesMultiTexCoord2, _glesVertex),
                      dot(_glesMultiTexCoord3, _glesVertex), 1.0);
    vec4 p = orvex_MatrixVP * world;
#else
    vec4 p = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
#endif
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
