// A GI texture drawn for inspection: its texels decoded by "_Decode_HDR"
// (x of -1: as they are; else RGBM with range x, its alpha raised to y) and
// turned linear on request.
#! shader "Hidden/GIDebug/TextureUV"
#! property _MainTex texture white
#! property _Decode_HDR vector -1 1 0 0
#! property _ConvertToLinearSpace float 0
#! property _StaticUV1 float 0
#! pass "SHOW"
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
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Decode_HDR;
uniform float _ConvertToLinearSpace;
varying vec2 v_uv;
void main()
{
    vec4 texel = texture2D(_MainTex, v_uv);
    vec3 c = _Decode_HDR.x < 0.0 ? texel.rgb : texel.rgb * (_Decode_HDR.x * pow(texel.a, _Decode_HDR.y));
    if (_ConvertToLinearSpace > 0.0)
        c = pow(max(c, vec3(0.0)), vec3(2.2));
    gl_FragColor = vec4(c, 1.0);
}
#endif
