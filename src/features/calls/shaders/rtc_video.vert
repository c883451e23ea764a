#version 440
// A video picture over its tile: the picture's coordinates pass through, and
// the point in the tile goes on to the fragment stage for the rounded edge.
layout(location = 0) in vec4 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 point;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float cornerRadius;
};

void main()
{
    texCoord = vertexTexCoord;
    point = vertexPosition.xy;
    gl_Position = qt_Matrix * vertexPosition;
}
