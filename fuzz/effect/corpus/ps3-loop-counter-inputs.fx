int n = 3;
float4 main(float4 t[3] : TEXCOORD0, float4 c : COLOR0) : COLOR {
    float4 s = c;
    for (int i = 0; i < n; i++) s += t[i] * (i + 1);
    return s;
}
technique T { pass P { PixelShader = compile ps_3_0 main(); } }
