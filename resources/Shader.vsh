// Live video mesh: positions in clip space, texture coordinates into the camera frame.
attribute vec4 position;
attribute vec2 texCoord;

varying vec2 texCoordVarying;

void main()
{
    // The framebuffer is read back with GL's first row as the picture's top row, so
    // the picture is drawn upside down in GL's bottom-up framebuffer.
    gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
    texCoordVarying = texCoord;
}
