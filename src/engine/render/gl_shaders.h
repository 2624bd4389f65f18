#pragma once
// GLSL of the programs: meshes and coloured or text quads. The bodies are written in the common
// subset of GLSL 3.30 and GLSL ES 3.00; a flavour's header line goes first, then a variant's defines.
namespace sf::shaders {

#ifdef __EMSCRIPTEN__
// WebGL2 (GL ES 3.0): floats at full precision, as the desktop has them.
inline constexpr const char* kHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
// Desktop OpenGL 3.3 core.
inline constexpr const char* kHeader = "#version 330 core\n";
#endif

// Mesh programs come in variants chosen by defines (LIT, TEXTURED, FOG): a software rasteriser runs
// both sides of every branch on a uniform, so per-pixel work the material does not use is left out.
inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
#ifdef LIT
    // The cofactor matrix is the inverse transpose times the determinant; the pixel normalizes, so
    // only the determinant's sign matters (mirrored scale).
    mat3 m = mat3(aModel);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = (dot(m[0], cof[0]) < 0.0 ? -1.0 : 1.0) * (cof * aNormal);
#else
    vNormal = aNormal;
#endif
    vUV = aUV;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFS = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 frag;
void main() {
    vec4 base = uColor;
#ifdef TEXTURED
    base *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
#endif
    vec3 c = base.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float d = max(dot(n, -uLightDir), 0.0);
    vec3 amb = uAmbient * (0.85 + 0.15 * n.y);
    c = base.rgb * (amb + uLightColor * d);
#ifdef FOG
    vec3 v = vWorld - uCamPos;
    c = mix(uFogColor, c, exp(-uFogDensity * uFogDensity * dot(v, v)));
#endif
#endif
    frag = vec4(c, base.a);
}
)";

inline constexpr const char* kQuadVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uMVP;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uMVP * vec4(aPos, 1.0);
}
)";

// Quads: colour times texture, or with TEXT a signed-distance glyph with an outline below `uOutline`.
inline constexpr const char* kQuadFS = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uOutline;
uniform vec4 uOutlineColor;
uniform float uSoft;
out vec4 frag;
void main() {
#ifndef TEXT
    frag = vColor * texture(uTex, vUV);
#else
    float d = texture(uTex, vUV).r;
    float w = max(fwidth(d) * 0.7, uSoft);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = 0.5 - uOutline;
    float outer = smoothstep(edge - w, edge + w, d);
    vec4 c = uOutline > 0.0 ? mix(uOutlineColor, vColor, fill) : vColor;
    frag = vec4(c.rgb, c.a * (uOutline > 0.0 ? outer : fill));
#endif
    if (frag.a <= 0.002) discard;
}
)";

}  // namespace sf::shaders
