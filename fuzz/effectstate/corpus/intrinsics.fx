sampler2D s; samplerCUBE c; sampler3D v; float4x4 m; bool b;
float4 P(float2 t : TEXCOORD0, float3 d : TEXCOORD1) : COLOR0 {
  float4 r = texCUBE(c, d) + tex3D(v, d) + mul(float4(t,0,1), m);
  r.x = pow(abs(r.x), 2.2) + frac(r.y) + exp2(r.z) + log2(abs(r.w) + 1) + rsqrt(r.x + 1);
  r.yz = normalize(r.yz) + lerp(r.x, r.y, 0.5);
  float3 q = cross(d, r.xyz); r.w = dot(q, d) + length(q) + distance(d, q) + step(0.5, t.x) + smoothstep(0, 1, t.y);
  if (b) r = saturate(r); else r = max(min(r, 1), 0) + sign(r) + floor(r) + ceil(r) + round(r) + trunc(r) + fmod(r, 3);
  return r + sin(t.x) + cos(t.y) + tan(t.x) + degrees(t.x) + radians(t.y);
}
technique TShader { pass P0 { PixelShader = compile ps_3_0 P(); } }
