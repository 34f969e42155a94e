// Cubic magnification with Catmull-Rom weights (B = 0, C = 0.5), one 4x4 texel
// neighbourhood per pixel. The vertices carry eight coordinate sets: the left two columns
// (-1.5 and -0.5 texels) by the four rows (-1.5, -0.5, +0.5, +1.5 texels); the right two
// columns are "d2u" (two texels) further along u. The sampler on stage 0 is set by the
// application to point filtering with clamped addressing, so every tap reads one texel.

float4 vSize;  // (texture width, texture height, 0, 0) in texels
float4 d2u;    // (2 / texture width, 0, 0, 0)

sampler s0 : register(s0);

// Catmull-Rom weights of the taps at -1, 0, +1, +2 texels for the phase f:
// ((-f^3 + 2f^2 - f), (3f^3 - 5f^2 + 2), (-3f^3 + 4f^2 + f), (f^3 - f^2)) / 2.
float4 CubicWeights(float f)
{
    float f2 = f * f;
    float f3 = f2 * f;
    float4 w = f3 * float4(-0.5, 1.5, -1.5, 0.5);
    w += f2 * float4(1.0, -2.5, 2.0, -0.5);
    w += f * float4(-0.5, 0.0, 0.5, 0.0);
    w += float4(0.0, 1.0, 0.0, 0.0);
    return w;
}

// One row of four taps, weighted along u.
float4 CubicRow(float2 left, float2 inner, float4 wu)
{
    float4 row = wu.x * tex2D(s0, left);
    row += wu.y * tex2D(s0, inner);
    row += wu.z * tex2D(s0, left + d2u.xy);
    row += wu.w * tex2D(s0, inner + d2u.xy);
    return row;
}

float4 CubicPS(float2 t0 : TEXCOORD0, float2 t1 : TEXCOORD1, float2 t2 : TEXCOORD2, float2 t3 : TEXCOORD3,
               float2 t4 : TEXCOORD4, float2 t5 : TEXCOORD5, float2 t6 : TEXCOORD6, float2 t7 : TEXCOORD7) : COLOR0
{
    // t5 sits half a texel up and left of the sample point: in texels it is the sample
    // point measured from the centre of texel 0, so its fraction is the filter phase.
    float2 phase = frac(t5 * vSize.xy);
    float4 wu = CubicWeights(phase.x);
    float4 wv = CubicWeights(phase.y);

    // Rows are weighted along v as they are filtered, so few values are live at once.
    float4 colour = wv.x * CubicRow(t0, t4, wu);
    colour += wv.y * CubicRow(t1, t5, wu);
    colour += wv.z * CubicRow(t2, t6, wu);
    colour += wv.w * CubicRow(t3, t7, wu);
    return colour;
}

technique TShader
{
    pass P0
    {
        PixelShader = compile ps_2_0 CubicPS();
    }
}
