[Pixel_Shader]
void main() {}
[Vertex_Shader]
void main() {}
