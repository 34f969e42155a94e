// #if arithmetic at the edges of 64 bits: wraps, never overflows.
#if 9223372036854775807 + 1 < 0 && -(-9223372036854775807 - 1) < 0 && 888 * (-9223372036854775807 - 1) == 0
#define WRAPS 1
#endif
#if 8.9e25 > 0 && (1 << 62) * 4 == 0 && -1 << 3 == -8
float4 Main() : COLOR { return WRAPS; }
#endif
technique T { pass P { PixelShader = compile ps_2_0 Main(); } }
