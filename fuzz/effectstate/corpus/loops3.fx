sampler2D s; float4 k[4]; int n;
float4 P(float2 t : TEXCOORD0, float2 v : VPOS, float f : VFACE) : COLOR0 {
  float4 c = 0;
  for (int i = 0; i < 4; ++i) { c += tex2Dlod(s, float4(t * i, 0, i)) * k[i]; if (c.x > 2) break; }
  if (f < 0) c = -c; clip(c.w - 0.1);
  c.xy += ddx(t) + ddy(t) + v * 0.001;
  return c + tex2Dbias(s, float4(t,0,1)) + tex2Dproj(s, float4(t,1,2));
}
technique TShader { pass P0 { PixelShader = compile ps_3_0 P(); } }
