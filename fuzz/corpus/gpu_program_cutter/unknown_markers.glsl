[Fragment_Shader]void main() {}
[vertex_shader]
