// Screen-space motion since the last frame, in two channels: how far (in
// texture coordinates) each pixel moved. Pass 0 draws objects from their
// last and current world matrices; passes 1 and 2 the camera's own motion
// from the scene depth, drawn over the camera's depth or over a depth of the
// texture's own.
#! shader "Hidden/Internal-MotionVectors"
#! pass "MOTIONVECTORS"
#! tag LightMode MotionVectors
#! ztest lequal
#! zwrite on
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform mat4 _PreviousM;
uniform mat4 _PreviousVP;
uniform mat4 _NonJitteredVP;
uniform float _MotionVectorDepthBias;
varying highp vec4 v_current;
varying highp vec4 v_previous;
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * world;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    v_current = _NonJitteredVP * world;
    v_previous = _PreviousVP * (_PreviousM * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform float _ForceNoMotion;
varying highp vec4 v_current;
varying highp vec4 v_previous;
void main()
{
    vec2 motion = (v_current.xy / v_current.w - v_previous.xy / v_previous.w) * 0.5;
    if (_ForceNoMotion > 0.5)
        motion = vec2(0.0);
    gl_FragColor = vec4(motion, 0.0, 1.0);
}
#endif
#! pass "CAMERA"
#! ztest always
#! zwrite off
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying highp vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mat4 _PreviousVP;
uniform mat4 _NonJitteredInverseVP;
// The stored depth back into the camera's clip depth (-1..1: the matrix is
// the camera's own, not the device's); where depth is reversed the device
// keeps it 1 near to 0 far.
float ClipDepth(float depth)
{
#ifdef ORVEX_REVERSED_DEPTH
    return 1.0 - 2.0 * depth;
#else
    return depth * 2.0 - 1.0;
#endif
}
varying highp vec2 v_uv;
void main()
{
    float depth = texture2D(_CameraDepthTexture, v_uv).r;
    vec2 screen = v_uv * 2.0 - 1.0;
    vec4 world = _NonJitteredInverseVP * vec4(screen, ClipDepth(depth), 1.0);
    world /= world.w;
    vec4 previous = _PreviousVP * world;
    gl_FragColor = vec4((screen - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
#! pass "CAMERAOWNDEPTH"
#! ztest always
#! zwrite off
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying highp vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mat4 _PreviousVP;
uniform mat4 _NonJitteredInverseVP;
// The stored depth back into the camera's clip depth (-1..1: the matrix is
// the camera's own, not the device's); where depth is reversed the device
// keeps it 1 near to 0 far.
float ClipDepth(float depth)
{
#ifdef ORVEX_REVERSED_DEPTH
    return 1.0 - 2.0 * depth;
#else
    return depth * 2.0 - 1.0;
#endif
}
varying highp vec2 v_uv;
void main()
{
    float depth = texture2D(_CameraDepthTexture, v_uv).r;
    vec2 screen = v_uv * 2.0 - 1.0;
    vec4 world = _NonJitteredInverseVP * vec4(screen, ClipDepth(depth), 1.0);
    world /= world.w;
    vec4 previous = _PreviousVP * world;
    gl_FragColor = vec4((screen - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
