float4 tint : DIFFUSE < string UIName = "Tint"; int steps = 3; float2 range = {0.5, 2}; > = 1;
int which = 0;
float4 A() : COLOR < string Role = "a"; > { return tint; }
float4 B() : COLOR { return tint * 0.5; }
PixelShader one = compile ps_2_0 A();
PixelShader ps[2] = { compile ps_2_0 A(), compile ps_3_0 B() };
technique T < int Level = 2; > {
    pass P0 < float Weight = 0.5; > { PixelShader = (ps[which]); }
    pass P1 { PixelShader = <one>; }
    pass P2 { PixelShader = ps[1]; }
}
