// A mesh drawn at its lightmap coordinates (the baked set when "_StaticUV1"
// is 1, else the real-time set) through the builtin scale-offsets, in one
// colour: the lightmap layout for the GI debug view.
#! shader "Hidden/GIDebug/UV1sAsPositions"
#! property _Color color 1 1 1 1
#! property _StaticUV1 float 0
#! pass "UV"
#! zwrite off
#! ztest always
#! cull off
#! blend SrcAlpha OneMinusSrcAlpha
#ifdef VERTEX
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LightmapST;
uniform vec4 orvex_DynamicLightmapST;
uniform float _StaticUV1;
void main()
{
    vec2 uv = _StaticUV1 > 0.5 ? _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw
                               : _glesMultiTexCoord2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    // y grows downwards in the overlay's projection.
    gl_Position = orvex_MatrixVP * vec4(uv.x, 1.0 - uv.y, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
