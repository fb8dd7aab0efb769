// A colour lit by the scene: the main light and the object's harmonics
// (ambient or light probes), or, on a lightmapped renderer, its baked
// lightmap through the renderer's scale-offset and the lightmap decode
// values, or its real-time GI atlas (its third texture-coordinate set
// through the real-time scale-offset; x of the decode values 1 for
// shared-exponent texels, else the RGBM range; y the power the light is
// raised to). With DIRLIGHTMAP_COMBINED the directional texture (baked or
// real-time) turns the light with the normal. The Meta pass draws the colour and the emission colour in
// lightmap space for the GI.
#! shader "Lightmapped/Diffuse"
#! property _Color color 1 1 1 1
#! property _EmissionColor color 0 0 0 1
#! tag RenderType Opaque
#! pass "BASE"
#! tag LightMode ForwardBase
#! keywords
#! keywords LIGHTMAP_ON
#! keywords DYNAMICLIGHTMAP_ON
#! keywords LIGHTMAP_ON DIRLIGHTMAP_COMBINED
#! keywords DYNAMICLIGHTMAP_ON DIRLIGHTMAP_COMBINED
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LightmapST;
uniform vec4 orvex_DynamicLightmapST;
varying vec2 v_lightmapUV;
varying vec3 v_normal;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
#ifdef DYNAMICLIGHTMAP_ON
    v_lightmapUV = _glesMultiTexCoord2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
#else
    v_lightmapUV = _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;
#endif
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
#ifdef LIGHTMAP_ON
uniform sampler2D orvex_Lightmap;
// x scale, y exponent on alpha, w 1 when the alpha carries the range (RGBM).
uniform vec4 orvex_Lightmap_HDR;
#elif defined(DYNAMICLIGHTMAP_ON)
uniform sampler2D orvex_DynamicLightmap;
uniform vec4 orvex_DynamicLightmap_HDR;
#endif
#ifdef DIRLIGHTMAP_COMBINED
#ifdef LIGHTMAP_ON
uniform sampler2D orvex_LightmapInd;
#else
uniform sampler2D orvex_DynamicDirectionality;
#endif
// The directional texel's mean direction of arrival (rgb x 2 - 1) and its
// length (a): the light turns with the normal, half-Lambert, over the length.
// A texel of length 0 (no direction texture: black) leaves the light alone.
vec3 Directional(vec3 light, vec4 direction, vec3 normal)
{
    if (direction.w <= 0.0)
        return light;
    float halfLambert = dot(normalize(normal), direction.xyz * 2.0 - 1.0) * 0.5 + 0.5;
    return light * halfLambert / max(1e-4, direction.w);
}
#endif
#if !defined(LIGHTMAP_ON) && !defined(DYNAMICLIGHTMAP_ON)
uniform vec4 orvex_SHAr;
uniform vec4 orvex_SHAg;
uniform vec4 orvex_SHAb;
uniform vec4 orvex_SHBr;
uniform vec4 orvex_SHBg;
uniform vec4 orvex_SHBb;
uniform vec4 orvex_SHC;
#endif
varying vec2 v_lightmapUV;
varying vec3 v_normal;
void main()
{
    vec3 albedo = _Color.rgb;
#ifdef LIGHTMAP_ON
    vec4 texel = texture2D(orvex_Lightmap, v_lightmapUV);
    float range = orvex_Lightmap_HDR.w == 1.0 ? pow(texel.a, orvex_Lightmap_HDR.y) : 1.0;
    vec3 light = texel.rgb * (orvex_Lightmap_HDR.x * range);
#ifdef DIRLIGHTMAP_COMBINED
    light = Directional(light, texture2D(orvex_LightmapInd, v_lightmapUV), v_normal);
#endif
#elif defined(DYNAMICLIGHTMAP_ON)
    vec4 texel = texture2D(orvex_DynamicLightmap, v_lightmapUV);
    vec3 linearLight = orvex_DynamicLightmap_HDR.x == 1.0 ? texel.rgb : texel.rgb * (orvex_DynamicLightmap_HDR.x * texel.a);
#ifdef DIRLIGHTMAP_COMBINED
    linearLight = Directional(linearLight, texture2D(orvex_DynamicDirectionality, v_lightmapUV), v_normal);
#endif
    vec3 light = pow(max(linearLight, vec3(0.0)), vec3(orvex_DynamicLightmap_HDR.y));
#else
    vec3 n = normalize(v_normal);
    vec4 n1 = vec4(n, 1.0);
    vec4 nn = n.xyzz * n.yzzx;
    vec3 light = vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1)) +
                 vec3(dot(orvex_SHBr, nn), dot(orvex_SHBg, nn), dot(orvex_SHBb, nn)) +
                 orvex_SHC.rgb * (n.x * n.x - n.y * n.y);
    light += _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
#endif
    gl_FragColor = vec4(albedo * max(light, vec3(0.0)), 1.0);
}
#endif
#! pass "META"
#! tag LightMode Meta
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LightmapST;
uniform vec4 orvex_DynamicLightmapST;
// x: the baked lightmap coordinates, y: the real-time ones.
uniform vec4 orvex_MetaVertexControl;
void main()
{
    vec2 uv = orvex_MetaVertexControl.x > 0.0 ? _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw
                                              : _glesMultiTexCoord2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw;
    gl_Position = orvex_MatrixVP * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
// x: albedo wanted, y: emission wanted.
uniform vec4 orvex_MetaFragmentControl;
uniform float orvex_OneOverOutputBoost;
uniform float orvex_MaxOutputValue;
void main()
{
    vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
    if (orvex_MetaFragmentControl.x > 0.0)
        result.rgb = clamp(pow(_Color.rgb, vec3(clamp(orvex_OneOverOutputBoost, 0.0, 1.0))), vec3(0.0),
                           vec3(orvex_MaxOutputValue));
    if (orvex_MetaFragmentControl.y > 0.0)
        result.rgb = _EmissionColor.rgb;
    gl_FragColor = result;
}
#endif
// Its depth, for shadow maps and the camera's depth texture.
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#! keywords
#! keywords SHADOWS_CUBE
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 _WorldSpaceLightPos0;
// x depth bias, y 1 for a directional light (bias in depth units) or 0 (bias
// along the light's rays), z the normal offset.
uniform vec4 orvex_LightShadowBias;
#ifdef SHADOWS_CUBE
varying vec3 v_world;
#endif
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    vec3 n = normalize((orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);
    world.xyz -= n * orvex_LightShadowBias.z;
    if (orvex_LightShadowBias.y == 0.0)
        world.xyz += normalize(world.xyz - _WorldSpaceLightPos0.xyz) * orvex_LightShadowBias.x;
    gl_Position = orvex_MatrixVP * world;
    if (orvex_LightShadowBias.y != 0.0)
        gl_Position.z += orvex_LightShadowBias.x * gl_Position.w;
#ifdef SHADOWS_CUBE
    v_world = world.xyz;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
#ifdef SHADOWS_CUBE
// A point light's map: the distance over the range (below 1, so the clear
// colour stays farther than any caster), as it is in a float map (the
// bias's w is 1) or in four 8-bit channels.
uniform vec4 _LightPositionRange;
uniform vec4 orvex_LightShadowBias;
varying vec3 v_world;
#endif
void main()
{
#ifdef SHADOWS_CUBE
    float d = min(length(v_world - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
    if (orvex_LightShadowBias.w > 0.5)
    {
        gl_FragColor = vec4(d, 0.0, 0.0, 0.0);
        return;
    }
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    gl_FragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    // Depth maps have no colour to write.
    gl_FragColor = vec4(0.0);
#endif
}
#endif
