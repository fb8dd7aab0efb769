// Particles: the particle texture times the vertex colour, blended over what is behind by its alpha.
// Particle quads come in world space, so the object matrix is the identity.
#! shader "Particles/Alpha Blended"
#! property _MainTex texture white "Particle Texture"
#! tag Queue Transparent
#! tag RenderType Transparent
#! tag IgnoreProjector True
#! pass "PARTICLES"
#! blend SrcAlpha OneMinusSrcAlpha
#! zwrite off
#! cull off
#! keywords
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_color = _glesColor;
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
    gl_FragColor = texture2D(_MainTex, v_uv) * v_color;
}
#endif
