// Seeds for the newer grammar: switch, cbuffer, derived and uniform structs, texture
// objects, multi-dimensional and unsized arrays, casts, overloads and gradients.
struct A { float4 x; float2x2 m; };
struct B : A { float y[2]; };
cbuffer C : register(b0) { B b; float k; };
Texture2D t;
SamplerState s;
static const int N = 2 * 2;
float f(int a) { return 1; }
float f(uint a) { return 2; }
float4 main(float4 p : SV_Position) : SV_Target {
    float a[N][2] = {1, 2, 3, 4, 5, 6, 7, 8};
    float c[] = {1, 2, 3};
    float4 r = 0;
    switch ((int)k) {
    case 0:
    case 1: r = t.Sample(s, p.xy) + (float4)(B)0; break;
    default: r = tex2Dgrad(s, p.xy, ddx(p.xy), ddy(p.xy)); break;
    }
    r.x += a[k][1] + c[p.x] + f((uint)1) + determinant(b.m) + refract(r, b.x, k).x;
    return (p.x > 0 ? float1x1(r.x) : float1x1(r.y)) + r;
}
technique T { pass P { PixelShader = compile ps_3_0 main(); } }
