#version 440
// A layer with its corners rounded: coverage from the distance to a rounded
// box, so the edge is smooth without a mask texture.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float cornerRadius;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 point = qt_TexCoord0 * size;
    vec2 beyondCorner = abs(point - 0.5 * size) - (0.5 * size - vec2(cornerRadius));
    float outside = length(max(beyondCorner, 0.0)) + min(max(beyondCorner.x, beyondCorner.y), 0.0) - cornerRadius;
    float coverage = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * (qt_Opacity * coverage);
}
