sampler2D s;
struct O { float4 c0 : COLOR0; float4 c1 : COLOR1; float d : DEPTH; };
O P(float4 t : TEXCOORD0, float4 col : COLOR0) { O o; o.c0 = tex2D(s, t.xy) * col; o.c1 = t.wzyx; o.d = t.z; return o; }
technique TShader { pass P0 { PixelShader = compile ps_2_0 P(); } }
