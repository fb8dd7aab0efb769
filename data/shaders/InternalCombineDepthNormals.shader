// The depth-normals texture of the deferred shading path, made from what the
// G-buffer holds: at every pixel the G-buffer pass drew, its normal in view
// space, projected onto xy (n.xy / (n.z + 1), scaled by 1 / 1.7777 into
// 0..1: a surface facing the camera is (0.5, 0.5)), and its depth along the
// view over the far distance in two 8-bit parts (zw). Elsewhere the clear
// stays: (0.5, 0.5, 1, 1).
#! shader "Hidden/Internal-CombineDepthNormals"
#! pass "COMBINE"
#! zwrite off
#! ztest always
#! cull off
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
uniform vec4 _ProjectionParams;
// The texel of a screen-sized target under the pixel at clip position ndc.
vec2 ScreenUV(vec2 ndc)
{
    return vec2(ndc.x, ndc.y * _ProjectionParams.x) * 0.5 + 0.5;
}
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform mat4 _CameraInverseVP;
uniform mat4 _CameraWorldToView;
uniform float _CameraFar;
// The world point under the pixel: its stored depth back into clip depth,
// which runs -1..1 where the device's depth range is OpenGL's and 0..1
// elsewhere (the inverse view-projection is the device's own).
vec3 WorldFromDepth(vec2 ndc, float depth)
{
#ifdef ORVEX_CLIP_DEPTH_ZERO_TO_ONE
    vec4 w = _CameraInverseVP * vec4(ndc, depth, 1.0);
#else
    vec4 w = _CameraInverseVP * vec4(ndc, depth * 2.0 - 1.0, 1.0);
#endif
    return w.xyz / w.w;
}
varying vec3 v_screen;
void main()
{
    vec2 ndc = v_screen.xy / v_screen.z;
    vec2 uv = ScreenUV(ndc);
    float depth = texture2D(_CameraDepthTexture, uv).r;
    vec3 view = (_CameraWorldToView * vec4(WorldFromDepth(ndc, depth), 1.0)).xyz;
    vec3 n = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 vn = normalize((_CameraWorldToView * vec4(n, 0.0)).xyz);
    vec2 enc = vn.xy / (vn.z + 1.0) / 1.7777 * 0.5 + 0.5;
    float d = clamp(-view.z / _CameraFar, 0.0, 1.0);
    vec2 parts = fract(vec2(1.0, 255.0) * d);
    parts.x -= parts.y / 255.0;
    gl_FragColor = vec4(enc, parts);
}
#endif
