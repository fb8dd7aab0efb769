// Sprites that can glow in a colour: the sprite's texture times its vertex
// colour and a tint, and while _HighlightOn is set (the field's colour
// setter sets it per renderer) its shading is carried over into
// _HighlightColor by _HighlightAmount (1 half-way, 2 and above whole), so a
// refined item's icon shows its gem's colour and keeps its outline and light.
#! shader "Sprites/Highlight"
#! property _MainTex texture white "Sprite Texture"
#! property _Color color 1 1 1 1 "Tint"
#! property _HighlightOn float 0 "Highlight"
#! property _HighlightColor color 1 1 1 1 "Highlight Colour"
#! property _HighlightAmount float 1 "Highlight Amount"
#! tag Queue Transparent
#! tag RenderType Transparent
#! tag IgnoreProjector True
#! pass "SPRITE"
#! blend One OneMinusSrcAlpha
#! zwrite off
#! ztest always
#! cull off
#! keywords
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _Color;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor * _Color;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform float _HighlightOn;
uniform vec4 _HighlightColor;
uniform float _HighlightAmount;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    vec4 c = texture2D(_MainTex, v_uv) * v_color;
    float light = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 glow = _HighlightColor.rgb * (0.35 + 0.9 * light);
    float k = step(0.5, _HighlightOn) * clamp(_HighlightAmount * 0.5, 0.0, 1.0);
    vec3 rgb = mix(c.rgb, min(glow, vec3(1.0)), k);
    gl_FragColor = vec4(rgb * c.a, c.a);
}
#endif
