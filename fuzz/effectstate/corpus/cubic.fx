
float4 vSize;   // texture width, height in texels
float4 d2u;     // two texels along u

sampler s0 : register(s0);

struct PS_IN {
    float2 t0 : TEXCOORD0; float2 t1 : TEXCOORD1; float2 t2 : TEXCOORD2; float2 t3 : TEXCOORD3;
    float2 t4 : TEXCOORD4; float2 t5 : TEXCOORD5; float2 t6 : TEXCOORD6; float2 t7 : TEXCOORD7;
};

// Catmull-Rom weights of the four taps for a fraction f, as cubic polynomials in f.
float4 Weights(float f)
{
    return ((float4(-0.5, 1.5, -1.5, 0.5) * f + float4(1.0, -2.5, 2.0, -0.5)) * f + float4(-0.5, 0.0, 0.5, 0.0)) * f +
           float4(0.0, 1.0, 0.0, 0.0);
}

float4 Row(float2 a, float2 b, float4 wx)
{
    float2 right = float2(d2u.x, 0);
    return tex2D(s0, a) * wx.x + tex2D(s0, b) * wx.y + tex2D(s0, a + right) * wx.z + tex2D(s0, b + right) * wx.w;
}

float4 Main(PS_IN In) : COLOR
{
    float2 f = frac(In.t5 * vSize.xy);
    float4 wx = Weights(f.x);
    float4 wy = Weights(f.y);
    return Row(In.t0, In.t4, wx) * wy.x + Row(In.t1, In.t5, wx) * wy.y +
           Row(In.t2, In.t6, wx) * wy.z + Row(In.t3, In.t7, wx) * wy.w;
}

technique TShader
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = compile ps_2_0 Main();
    }
}
