#version 440
// The picture cut to the tile's rounded box: coverage from the distance to the
// box, so the corners are smooth in the one pass that draws the picture.
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 point;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float cornerRadius;
};
layout(binding = 1) uniform sampler2D picture;

void main()
{
    vec2 beyondCorner = abs(point - 0.5 * size) - (0.5 * size - vec2(cornerRadius));
    float outside = length(max(beyondCorner, 0.0)) + min(max(beyondCorner.x, beyondCorner.y), 0.0) - cornerRadius;
    float coverage = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = vec4(texture(picture, texCoord).rgb, 1.0) * (qt_Opacity * coverage);
}
