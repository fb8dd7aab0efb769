// The deferred shading path's light pass and final pass. Each light is drawn
// as its volume (or a quad over the screen) and adds, at every pixel the
// G-buffer covers, the albedo times its colour, the cosine towards it and its
// falloff: straight into a high-dynamic-range target (blend One One), or, as
// 2^-light, multiplied into a low-dynamic-range light buffer (blend DstColor
// Zero). The final pass turns that buffer back into colour where the
// G-buffer pass drew (stencil bit 7).
#! shader "Hidden/DeferredShading"
#! property _LightTexture0 texture white
#! property _SrcBlend float 1
#! property _DstBlend float 1
#! property _ZTest float 4
#! property _CullMode float 2
#! property _StencilNonBackground float 128
#! pass "LIGHT"
#! blend [_SrcBlend] [_DstBlend]
#! zwrite off
#! ztest [_ZTest]
#! cull [_CullMode]
#! keywords DIRECTIONAL
#! keywords POINT
#! keywords SPOT
#! keywords DIRECTIONAL ORVEX_HDR_ON
#! keywords POINT ORVEX_HDR_ON
#! keywords SPOT ORVEX_HDR_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_screen;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_screen = gl_Position.xyw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture0;
uniform sampler2D _CameraGBufferTexture2;
// Clip space back to world space, for the camera the G-buffer was drawn with.
uniform mat4 _CameraInverseVP;
// Position with 1 / range^2, direction (forward axis), final colour.
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
#ifdef SPOT
uniform mat4 orvex_WorldToLight;
uniform sampler2D _LightTexture0;
#endif
varying vec3 v_screen;
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ndc * 0.5 + 0.5;
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
    vec3 world = w.xyz / w.w;
    vec3 albedo = texture2D(_CameraGBufferTexture0, uv).rgb;
    vec3 n = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    float atten = 1.0;
#ifdef DIRECTIONAL
    vec3 toLight = -_LightDir.xyz;
#else
    vec3 toLight = _LightPos.xyz - world;
    // The squared distance over the squared range.
    atten = 1.0 / (1.0 + 25.0 * dot(toLight, toLight) * _LightPos.w);
#endif
#ifdef SPOT
    // The cone's cookie through the light's projection (w is minus the depth
    // along the light's axis).
    vec4 lc = orvex_WorldToLight * vec4(world, 1.0);
    atten *= lc.w < 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w).a : 0.0;
#endif
    vec3 light = albedo * _LightColor.rgb * (max(0.0, dot(n, normalize(toLight))) * atten);
#ifdef ORVEX_HDR_ON
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
#! pass "FINAL"
#! zwrite off
#! ztest always
#! cull off
#! stencil [_StencilNonBackground] equal keep [_StencilNonBackground] 0
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_screen;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_screen = gl_Position.xyw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _LightBuffer;
varying vec3 v_screen;
void main()
{
    vec3 stored = texture2D(_LightBuffer, v_screen.xy / v_screen.z * 0.5 + 0.5).rgb;
    gl_FragColor = vec4(-log2(max(stored, vec3(1.0 / 65536.0))), 1.0);
}
#endif
