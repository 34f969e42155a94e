// Cubic magnification with Catmull-Rom weights (B = 0, C = 0.5), one 4x4 texel
// neighbourhood per pixel. The vertices carry eight coordinate sets: the left two columns
// (-1.5 and -0.5 texels) by the four rows (-1.5, -0.5, +0.5, +1.5 texels); the right two
// columns are "d2u" (two texels) further along u. The sampler on stage 0 is set by the
// application to point filtering with clamped addressing, so every tap reads one texel.

float4 vSize;  // (texture width, texture height, 0, 0) in texels
float4 d2u;    // (2 / texture width, 0, 0, 0)

sampler s0 : register(s0);

// Catmull-Rom weights of the taps at -1, 0, +1, +2 texels for the fraction f.
float4 CubicWeights(float f)
{
    float f2 = f * f;
    float f3 = f2 * f;
    float4 w;
    w.x = 0.5 * (-f3 + 2.0 * f2 - f);
    w.y = 0.5 * (3.0 * f3 - 5.0 * f2 + 2.0);
    w.z = 0.5 * (-3.0 * f3 + 4.0 * f2 + f);
    w.w = 0.5 * (f3 - f2);
    return w;
}

// One row of four taps, weighted along u.
float4 CubicRow(float2 left, float2 inner, float4 wu)
{
    float4 c0 = tex2D(s0, left);
    float4 c1 = tex2D(s0, inner);
    float4 c2 = tex2D(s0, left + d2u.xy);
    float4 c3 = tex2D(s0, inner + d2u.xy);
    return wu.x * c0 + wu.y * c1 + wu.z * c2 + wu.w * c3;
}

float4 CubicPS(float2 t0 : TEXCOORD0, float2 t1 : TEXCOORD1, float2 t2 : TEXCOORD2, float2 t3 : TEXCOORD3,
               float2 t4 : TEXCOORD4, float2 t5 : TEXCOORD5, float2 t6 : TEXCOORD6, float2 t7 : TEXCOORD7) : COLOR0
{
    // t5 sits half a texel up and left of the sample point: in texels it is the sample
    // point measured from the centre of texel 0, so its fraction is the filter phase.
    float2 phase = frac(t5 * vSize.xy);
    float4 wu = CubicWeights(phase.x);
    float4 wv = CubicWeights(phase.y);

    float4 r0 = CubicRow(t0, t4, wu);
    float4 r1 = CubicRow(t1, t5, wu);
    float4 r2 = CubicRow(t2, t6, wu);
    float4 r3 = CubicRow(t3, t7, wu);
    return wv.x * r0 + wv.y * r1 + wv.z * r2 + wv.w * r3;
}

technique TShader
{
    pass P0
    {
        PixelShader = compile ps_2_0 CubicPS();
    }
}
