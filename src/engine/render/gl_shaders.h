#pragma once
// GLSL of the two programs: lit meshes and coloured or text quads. The bodies are written in the
// common subset of GLSL 3.30 and GLSL ES 3.00; a flavour's header line goes first.
namespace sf::shaders {

#ifdef __EMSCRIPTEN__
// WebGL2 (GL ES 3.0): floats at full precision, as the desktop has them.
inline constexpr const char* kHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
// Desktop OpenGL 3.3 core.
inline constexpr const char* kHeader = "#version 330 core\n";
#endif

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
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vUV = aUV;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFS = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
uniform vec4 uColor;
uniform int uUnlit;
uniform int uHasTex;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 frag;
void main() {
    vec4 base = uColor;
    if (uHasTex == 1) base *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
    vec3 c = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float d = max(dot(n, -uLightDir), 0.0);
        vec3 amb = uAmbient * (0.85 + 0.15 * n.y);
        c = base.rgb * (amb + uLightColor * d);
        if (uFog == 1) {
            float f = uFogDensity * length(vWorld - uCamPos);
            c = mix(uFogColor, c, clamp(exp(-f * f), 0.0, 1.0));
        }
    }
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

// Mode 0: colour times texture. Mode 1: signed-distance text, with an outline below `uOutline`.
inline constexpr const char* kQuadFS = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;
uniform float uOutline;
uniform vec4 uOutlineColor;
uniform float uSoft;
out vec4 frag;
void main() {
    if (uMode == 0) {
        frag = vColor * texture(uTex, vUV);
    } else {
        float d = texture(uTex, vUV).r;
        float w = max(fwidth(d) * 0.7, uSoft);
        float fill = smoothstep(0.5 - w, 0.5 + w, d);
        float edge = 0.5 - uOutline;
        float outer = smoothstep(edge - w, edge + w, d);
        vec4 c = uOutline > 0.0 ? mix(uOutlineColor, vColor, fill) : vColor;
        frag = vec4(c.rgb, c.a * (uOutline > 0.0 ? outer : fill));
    }
    if (frag.a <= 0.002) discard;
}
)";

}  // namespace sf::shaders
