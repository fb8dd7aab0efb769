// Blurs one level of a cube map into the next smaller one: each pixel is the
// even average of a square of (_Radius + 1) x (_Radius + 1) taps of the
// level above, centred on the pixel and one texel of that level apart
// (_Texel, times _Scale), so that with point sampling every tap falls on a
// texel centre. Taps beyond a face's edge read the neighbouring face. The
// level is reached as in the copy: a bias of _Level - _TargetLevel.
#! shader "Hidden/CubeBlur"
#! property _MainTex cube black "Cube"
#! property _Level float 0 "Level"
#! property _TargetLevel float 0 "Target level"
#! property _Texel float 1 "Texel"
#! property _Scale float 1 "Scale"
#! property _Radius float 3 "Radius"
#! pass "BLUR"
#! zwrite off
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_dir;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_dir = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp samplerCube _MainTex;
uniform float _Level;
uniform float _TargetLevel;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
varying vec3 v_dir;
void main()
{
    // The direction lies on its face's plane (major coordinate +-1), where a
    // face spans 2: a texel of the level above is _Texel across.
    vec3 d = v_dir;
    vec3 m = abs(d);
    vec3 u = vec3(1.0, 0.0, 0.0);
    vec3 v = vec3(0.0, 1.0, 0.0);
    if (m.x >= m.y && m.x >= m.z)
    {
        u = vec3(0.0, 1.0, 0.0);
        v = vec3(0.0, 0.0, 1.0);
    }
    else if (m.y >= m.z)
        v = vec3(0.0, 0.0, 1.0);
    float step = _Texel * _Scale;
    float mid = 0.5 * _Radius;
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int i = 0; i <= 8; ++i)
    {
        if (float(i) > _Radius)
            break;
        for (int j = 0; j <= 8; ++j)
        {
            if (float(j) > _Radius)
                break;
            vec3 tap = d + u * ((float(i) - mid) * step) + v * ((float(j) - mid) * step);
            sum += textureCube(_MainTex, tap, _Level - _TargetLevel);
            count += 1.0;
        }
    }
    gl_FragColor = sum / count;
}
#endif
