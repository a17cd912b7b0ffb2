[Vertex_Shader]
[Pixel_Shader]void main() {}
