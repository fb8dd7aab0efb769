// A sky of six textures, one per cube face: the camera draws its face
// towards +Z with the first pass, then -Z, +X, -X, +Y and -Y, each pass
// sampling its own texture over the face, times the tint (0.5 leaves the
// texture as it is) and the exposure.
#! shader "Skybox/6 Sided"
#! property _Tint color 0.5 0.5 0.5 0.5 "Tint"
#! property _Exposure float 1 "Exposure"
#! property _FrontTex texture grey "+Z"
#! property _BackTex texture grey "-Z"
#! property _LeftTex texture grey "+X"
#! property _RightTex texture grey "-X"
#! property _UpTex texture grey "+Y"
#! property _DownTex texture grey "-Y"
#! tag Queue Background
#! tag RenderType Background
#! pass "FRONT"
#! zwrite off
#! ztest lequal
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
precision mediump float;
uniform sampler2D _FrontTex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec2 v_uv;
void main()
{
    vec3 c = texture2D(_FrontTex, v_uv).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
#! pass "BACK"
#! zwrite off
#! ztest lequal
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
precision mediump float;
uniform sampler2D _BackTex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec2 v_uv;
void main()
{
    vec3 c = texture2D(_BackTex, v_uv).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
#! pass "LEFT"
#! zwrite off
#! ztest lequal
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
precision mediump float;
uniform sampler2D _LeftTex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec2 v_uv;
void main()
{
    vec3 c = texture2D(_LeftTex, v_uv).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
#! pass "RIGHT"
#! zwrite off
#! ztest lequal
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
precision mediump float;
uniform sampler2D _RightTex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec2 v_uv;
void main()
{
    vec3 c = texture2D(_RightTex, v_uv).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
#! pass "UP"
#! zwrite off
#! ztest lequal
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
precision mediump float;
uniform sampler2D _UpTex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec2 v_uv;
void main()
{
    vec3 c = texture2D(_UpTex, v_uv).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
#! pass "DOWN"
#! zwrite off
#! ztest lequal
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
precision mediump float;
uniform sampler2D _DownTex;
uniform vec4 _Tint;
uniform float _Exposure;
varying vec2 v_uv;
void main()
{
    vec3 c = texture2D(_DownTex, v_uv).rgb * _Tint.rgb * (2.0 * _Exposure);
    gl_FragColor = vec4(c, 1.0);
}
#endif
