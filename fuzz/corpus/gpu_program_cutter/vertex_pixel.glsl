[Vertex_Shader]
#version 330
in vec4 morva_Position;
uniform mat4 morva_ModelViewProjectionMatrix;
void main() { gl_Position = morva_ModelViewProjectionMatrix * morva_Position; }
[Pixel_Shader]
#version 330
out vec4 color;
void main() { color = vec4(1.0); }
