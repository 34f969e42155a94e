int n = 3;
float4 w[4];
float k[4];
float4 main() : COLOR {
    float4 s = 0;
    for (int i = 0; i < n; i++) { s += w[i] + k[i]; for (int j = 0; j < n; j++) s += w[j] * (i + 1); }
    for (int i = 0; i < n; i++) s += w[i + 1];
    return s;
}
technique T { pass P { PixelShader = compile ps_3_0 main(); } }
