float4 Main() : COLOR {
  float a = 1 +;
  return colour + float4(1,2,3) + dot(1.0);
}
#if defined(X) && X > 2
#error nope
#endif
technique T { pass P { PixelShader = compile ps_2_0 Main(); VertexShader = compile vs_2_0 Main(); } }
