[Vertex_Shader]
#version 150
in vec4 morva_Position;
in vec4 morva_Normal;
in vec4 morva_TexCoord0;
uniform mat4 morva_ModelMatrix;
uniform mat4 morva_ModelViewProjectionMatrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main()
{
    vec4 world = morva_ModelMatrix * morva_Position;
    v_world = world.xyz;
    v_normal = mat3(morva_ModelMatrix) * morva_Normal.xyz;
    v_uv = morva_TexCoord0.xy;
    gl_Position = morva_ModelViewProjectionMatrix * morva_Position;
}

[Pixel_Shader]
#version 150
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform sampler2D tex0;
uniform vec4 morva_light_position_0;
uniform vec4 morva_light_ambient_0;
uniform vec4 morva_light_diffuse_0;
uniform vec4 morva_light_specular_0;
uniform vec4 camera_position;
out vec4 frag_color;
void main()
{
    vec3 n = normalize(v_normal);
    vec3 l = normalize(morva_light_position_0.xyz - v_world);
    vec3 v = normalize(camera_position.xyz - v_world);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(reflect(-l, n), v), 0.0), 24.0) : 0.0;
    vec3 albedo = texture(tex0, v_uv).rgb;
    vec3 lit = albedo * (morva_light_ambient_0.rgb + morva_light_diffuse_0.rgb * diffuse)
             + morva_light_specular_0.rgb * specular;
    frag_color = vec4(lit, 1.0);
}
