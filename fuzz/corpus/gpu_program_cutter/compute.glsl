// compute only
[Compute_Shader]
#version 430
layout(local_size_x = 1) in;
void main() {}
