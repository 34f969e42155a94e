texture Image;
sampler2D S = sampler_state { Texture = <Image>; MinFilter = LINEAR; MagFilter = POINT; MipFilter = NONE;
                              AddressU = CLAMP; AddressV = WRAP; AddressW = MIRROR; BorderColor = 0x00FF00FF;
                              MaxAnisotropy = 4; MipMapLodBias = 0.5; MaxMipLevel = 1; SRGBTexture = FALSE; };
sampler2D T;
float4 vSize;
float4 Main(float2 t : TEXCOORD0) : COLOR0 { return tex2D(S, t) * vSize + tex2D(T, t.yx); }
float4 Flat() : COLOR0 { return float4(0.25, 0.5, 0.75, 1); }
technique TShader {
  pass P0 {
    ZEnable = TRUE; ZWriteEnable = FALSE; ZFunc = LESSEQUAL; CullMode = CW; FillMode = SOLID; ShadeMode = FLAT;
    AlphaBlendEnable = TRUE; SrcBlend = SRCALPHA; DestBlend = INVSRCALPHA; BlendOp = ADD;
    AlphaTestEnable = TRUE; AlphaFunc = GREATER; AlphaRef = 16; ColorWriteEnable = 7;
    StencilEnable = TRUE; StencilFunc = ALWAYS; StencilPass = INCRSAT; StencilRef = 1; StencilMask = 255;
    Sampler[1] = <T>;
    PixelShader = compile ps_2_0 Main();
  }
  pass P1 {
    AlphaBlendEnable = FALSE; CullMode = NONE; DitherEnable = TRUE; FogEnable = FALSE; TextureFactor = 0x80808080;
    ScissorTestEnable = FALSE; SeparateAlphaBlendEnable = FALSE; SRGBWriteEnable = FALSE;
    PixelShader = compile ps_3_0 Flat();
  }
}
technique Fixed { pass P0 { PixelShader = NULL; ZEnable = FALSE; Lighting = FALSE; SpecularEnable = TRUE; } }
