#include "inc.fxh"
float4 k;
float4x4 m = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1};
texture tex;
sampler2D s = sampler_state { Texture = <tex>; MinFilter = LINEAR; AddressU = CLAMP; };
struct In { float2 t : TEXCOORD0; float4 c : COLOR0; };
void Split(float2 v, out float a, inout float b) { a = v.x * 2; b += v.y; }
float4 Main(In i, uniform float scale) : COLOR {
    float a; float b = 0.5;
    Split(i.t, a, b);
    float4 r = 0;
    for (int n = 0; n < 3; n++) { if (i.t.x > n * 0.25) r.x += 0.1; else break; }
    r.yz = i.t.yx * TWICE(scale);
    r += mul(float4(i.t, 0, 1), m) + tex2D(s, i.t) * k + IncludedColour();
    clip(r.w - 0.1);
    return lerp(r, i.c, saturate(dot(r.xyz, float3(a, b, 1)))) + sin(r) * smoothstep(0, 1, r.x) + pow(abs(r), 2);
}
technique T { pass P { CullMode = NONE; AlphaBlendEnable = TRUE; VertexShader = NULL; PixelShader = compile ps_2_0 Main(2.0); } }
technique U { pass P { PixelShader = compile ps_3_0 Main(1.0); } }
