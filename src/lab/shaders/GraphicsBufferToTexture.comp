// Fills "Result" with 256 x 256 RGBA quadruples of floats in 0..1, one per thread, when run as 32 x 32
// groups of 8 x 8: pixel (x, y), counted row by row from the bottom-left, gets
//   (x / 255, y / 255, 1 on the dark squares of a 32-pixel checkerboard else 0, 1).
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(std430, binding = 0) buffer Result {
    float result[];
};

void main() {
    uint x = gl_GlobalInvocationID.x;
    uint y = gl_GlobalInvocationID.y;
    uint k = y * 256u + x;
    result[4u * k + 0u] = float(x) / 255.0;
    result[4u * k + 1u] = float(y) / 255.0;
    result[4u * k + 2u] = float(((x / 32u) + (y / 32u)) & 1u);
    result[4u * k + 3u] = 1.0;
}
