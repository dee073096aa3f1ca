// Live video colour: a full-range YCbCr sample (BT.601) to RGB.
precision mediump float;

varying highp vec2 texCoordVarying;

uniform sampler2D SamplerY;
uniform sampler2D SamplerUV;

void main()
{
    mediump vec3 ycbcr;
    ycbcr.x = texture2D(SamplerY, texCoordVarying).r;
    // Chroma is centred on 128 of 255.
    ycbcr.yz = texture2D(SamplerUV, texCoordVarying).rg - vec2(128.0 / 255.0);
    // Columns of the matrix: the contributions of Y, Cb and Cr.
    mediump vec3 rgb = mat3(1.0, 1.0, 1.0,
                            0.0, -0.344136, 1.772,
                            1.402, -0.714136, 0.0) * ycbcr;
    gl_FragColor = vec4(rgb, 1.0);
}
