// The ID3DXEffect queries beyond the demo's: annotations, array elements and struct
// members as handles, raw values, functions, shader objects held in parameters (picked by
// an int parameter) and parameters shared through an effect pool. Values are checked by
// rendering into a float target where they reach the shader.
//
// Sections: fixture; annotations; elements, members and raw values; functions and
// techniques; shader objects; pools.
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FloatTargetFixture.h"

namespace {

using d3dx9test::Float4;

// ---- fixture ----

class EffectQueryTest : public d3dx9test::FloatTargetTest {
protected:
    // The effect of src (with its own techniques); null with the errors in *errors.
    ID3DXEffect* Create(const std::string& src, std::string* errors = nullptr, ID3DXEffectPool* pool = nullptr) {
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* err = nullptr;
        // src is passed with its length, without macros or an include handler, so each effect text
        // must be complete in itself.
        HRESULT hr = D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, 0, pool, &fx, &err);
        // The text is copied into the caller's string before the buffer that owns it is released.
        // With no buffer the string is emptied, so nothing from an earlier call remains.
        if (errors) *errors = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
        if (err) err->Release();
        // Success and a non-null effect must go together. This is checked for expected failures as
        // well, so a failed creation that still returns an effect is caught.
        EXPECT_EQ(SUCCEEDED(hr), fx != nullptr);
        return fx;
    }

    // One pixel is enough, because the effects drawn through this helper give the same colour at
    // each pixel.
    Float4 DrawAndRead(ID3DXEffect* fx) {
        Draw(fx);
        return ReadFloat(1, 1);
    }
};

// ---- annotations ----

const char* const ANNOTATED = R"(
float4 tint : DIFFUSE < string UIName = "Tint"; int steps = 3; float2 range = {0.5, 2}; bool on = true;
                        float scale[2] = {4, 5}; > = {0.25, 0.5, 0.75, 1};
static const int TWO = 2;
float4 Shade() : COLOR < string Role = "sh" "ade"; > { float4 c < > = tint; return c; }
technique Fancy < string Quality = "high"; int Level = TWO, Depth = 3; row_major float2x2 m = {1, 2, 3, 4}; > {
    pass First < float Weight = 0.5; > { PixelShader = compile ps_2_0 Shade(); }
}
)";

TEST_F(EffectQueryTest, AnnotationsOfParametersTechniquesPassesAndFunctions) {
    ID3DXEffect* fx = Create(ANNOTATED);
    ASSERT_NE(fx, nullptr);
    D3DXHANDLE tint = fx->GetParameterByName(nullptr, "tint");
    D3DXPARAMETER_DESC pd;
    ASSERT_EQ(fx->GetParameterDesc(tint, &pd), D3D_OK);
    // UIName, steps, range, on and scale. The array scale counts as one annotation, whatever its
    // number of elements.
    EXPECT_EQ(pd.Annotations, 5u);

    LPCSTR text = nullptr;
    ASSERT_EQ(fx->GetString(fx->GetAnnotationByName(tint, "UIName"), &text), D3D_OK);
    EXPECT_STREQ(text, "Tint");
    INT steps = 0;
    // Indices follow the order of declaration, so 1 is steps, just after UIName.
    EXPECT_EQ(fx->GetInt(fx->GetAnnotation(tint, 1), &steps), D3D_OK);
    EXPECT_EQ(steps, 3);
    D3DXVECTOR4 range;
    // range is a float2 read through a four-component vector, and only the two components it has
    // are compared.
    EXPECT_EQ(fx->GetVector(fx->GetAnnotationByName(tint, "range"), &range), D3D_OK);
    EXPECT_EQ(range.x, 0.5f);
    EXPECT_EQ(range.y, 2.0f);
    BOOL on = FALSE;
    EXPECT_EQ(fx->GetBool(fx->GetAnnotationByName(tint, "on"), &on), D3D_OK);
    EXPECT_TRUE(on);
    float scale[2] = {};
    EXPECT_EQ(fx->GetFloatArray(fx->GetAnnotationByName(tint, "scale"), scale, 2), D3D_OK);
    EXPECT_EQ(scale[1], 5.0f);
    // An annotation's handle is accepted by GetParameterDesc like a parameter's. The flag in the
    // description is what tells the two apart.
    D3DXHANDLE uiName = fx->GetAnnotation(tint, 0);
    ASSERT_EQ(fx->GetParameterDesc(uiName, &pd), D3D_OK);
    EXPECT_EQ(pd.Type, D3DXPT_STRING);
    EXPECT_TRUE(pd.Flags & D3DX_PARAMETER_ANNOTATION);
    // With five annotations the last valid index is 4, and the first one past it gives a null
    // handle rather than an error code.
    EXPECT_EQ(fx->GetAnnotation(tint, 5), nullptr);
    EXPECT_EQ(fx->GetAnnotationByName(tint, "Missing"), nullptr);
    EXPECT_EQ(fx->GetParameterByName(nullptr, "UIName"), nullptr) << "annotations are not parameters";

    D3DXHANDLE tech = fx->GetTechniqueByName("Fancy");
    D3DXTECHNIQUE_DESC td;
    ASSERT_EQ(fx->GetTechniqueDesc(tech, &td), D3D_OK);
    // Level and Depth share one int declaration but count separately, which with Quality and m
    // makes four.
    EXPECT_EQ(td.Annotations, 4u);
    INT level = 0;
    EXPECT_EQ(fx->GetInt(fx->GetAnnotationByName(tech, "Level"), &level), D3D_OK);
    // The initializer names the constant TWO, so the compiler has to evaluate it: annotation
    // values may be constant expressions, not just literals.
    EXPECT_EQ(level, 2);
    EXPECT_EQ(fx->GetInt(fx->GetAnnotationByName(tech, "Depth"), &level), D3D_OK);
    EXPECT_EQ(level, 3);
    D3DXMATRIX m;
    EXPECT_EQ(fx->GetMatrix(fx->GetAnnotationByName(tech, "m"), &m), D3D_OK);
    // The four initializers fill the matrix row by row, 1 and 2 and then 3 and 4. The pair _12 = 2
    // and _21 = 3 would come out swapped if the matrix were transposed on the way.
    EXPECT_EQ(m._12, 2.0f);
    EXPECT_EQ(m._21, 3.0f);
    D3DXHANDLE pass = fx->GetPassByName(tech, "First");
    D3DXPASS_DESC passDesc;
    ASSERT_EQ(fx->GetPassDesc(pass, &passDesc), D3D_OK);
    EXPECT_EQ(passDesc.Annotations, 1u);
    EXPECT_NE(passDesc.pPixelShaderFunction, nullptr);
    float weight = 0;
    EXPECT_EQ(fx->GetFloat(fx->GetAnnotation(pass, 0), &weight), D3D_OK);
    EXPECT_EQ(weight, 0.5f);
    D3DXFUNCTION_DESC fd;
    ASSERT_EQ(fx->GetFunctionDesc(fx->GetFunctionByName("Shade"), &fd), D3D_OK);
    EXPECT_EQ(fd.Annotations, 1u);
    ASSERT_EQ(fx->GetString(fx->GetAnnotation(fx->GetFunctionByName("Shade"), 0), &text), D3D_OK);
    // Role is written as two adjacent literals, "sh" and "ade", which are joined into one string
    // as in C.
    EXPECT_STREQ(text, "shade");

    // The parameter's own value is untouched by its annotations.
    Float4 got = DrawAndRead(fx);
    EXPECT_EQ(got, (Float4{0.25f, 0.5f, 0.75f, 1}));
    fx->Release();
}

TEST_F(EffectQueryTest, MalformedAnnotationsAreErrors) {
    const char* const CASES[] = {
        "float4 c < int n = 3 > = 1;",            // no ';' after the value
        "float4 c < n = 3; > = 1;",               // no type
        "float4 c < int n = 3; int n = 4; > = 1;",  // the same name twice
        "float4 c < sampler s = 0; > = 1;",       // an object that is not a string
        "float4 c < int a[2] < int b = 1; > = {1, 2}; > = 1;",  // annotations do not nest
        "float4 c < static int n = 1; > = 1;",    // no storage modifiers
        "float4 c < struct S { int a; } s = {1}; > = 1;",  // no type declarations
        "float4 c < int a = 1; int b = a; > = 1;",  // no references to other annotations
        "float4 c < int n; > = 1;",               // no initializer
        "float4 c = 1; float4 G() : COLOR { float v < int a = 1; > = 0; return v; }",  // not on locals
    };
    for (const char* decl : CASES) {
        std::string errors;
        // Each decl supplies the c that F returns, and the remaining text is valid, so the marked
        // mistake is the only reason for the compile to fail.
        std::string src = std::string(decl) + "\nfloat4 F() : COLOR { return c; }\n"
                                              "technique T { pass P { PixelShader = compile ps_2_0 F(); } }\n";
        ID3DXEffect* fx = Create(src, &errors);
        EXPECT_EQ(fx, nullptr) << decl;
        // Failing is not enough: the message must carry a compiler error number, which begins with
        // X.
        EXPECT_NE(errors.find("error X"), std::string::npos) << decl << "\n" << errors;
        // Reached only when the check above has already failed. It keeps a wrongly accepted effect
        // from holding on to the device during the cases that follow.
        if (fx) fx->Release();
    }
}

// ---- elements, members and raw values ----

TEST_F(EffectQueryTest, ElementsAndMembersAreHandlesIntoTheirParameter) {
    ID3DXEffect* fx = Create(R"(
struct Light { float3 color : LIGHTCOLOR; float power; };
Light light = { {1, 1, 1}, 1 };
float4 table[3];
int count = 2;
float4 F() : COLOR { return float4(light.color * light.power, 1) * 0.5 + table[1] * count; }
technique T { pass P { PixelShader = compile ps_2_0 F(); } }
)");
    ASSERT_NE(fx, nullptr);
    D3DXHANDLE table = fx->GetParameterByName(nullptr, "table");
    D3DXHANDLE second = fx->GetParameterElement(table, 1);
    ASSERT_NE(second, nullptr);
    // Handles are compared as pointers. The path "table[1]", the element call and the index call
    // must all lead to the same handle, not just to equal values.
    EXPECT_EQ(fx->GetParameterByName(nullptr, "table[1]"), second);
    EXPECT_EQ(fx->GetParameter(table, 1), second);
    EXPECT_EQ(fx->GetParameterElement(table, 3), nullptr);
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(fx->GetParameterDesc(second, &d), D3D_OK);
    // Zero elements means "not an array": the handle describes one float4 of 4 columns and 16
    // bytes, not the table it belongs to.
    EXPECT_EQ(d.Elements, 0u);
    EXPECT_EQ(d.Columns, 4u);
    EXPECT_EQ(d.Bytes, 16u);
    D3DXVECTOR4 v(0.125f, 0.25f, 0, 0);
    ASSERT_EQ(fx->SetVector(second, &v), D3D_OK);
    float all[12];
    ASSERT_EQ(fx->GetFloatArray(table, all, 12), D3D_OK);
    // Element 1 covers floats 4 to 7 of the flattened array, so the x just written shows up at
    // index 4. Element 0 still has the zero it got for lack of an initializer.
    EXPECT_EQ(all[4], 0.125f);
    EXPECT_EQ(all[0], 0.0f);

    D3DXHANDLE light = fx->GetParameterByName(nullptr, "light");
    ASSERT_EQ(fx->GetParameterDesc(light, &d), D3D_OK);
    EXPECT_EQ(d.Class, D3DXPC_STRUCT);
    EXPECT_EQ(d.StructMembers, 2u);
    // With a parent handle the name is looked up among that struct's members, and the dotted path
    // from the top level must reach the same handle.
    D3DXHANDLE power = fx->GetParameterByName(light, "power");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(fx->GetParameterByName(nullptr, "light.power"), power);
    EXPECT_EQ(fx->GetParameter(light, 1), power);
    // The semantic is declared in capitals and asked for in lower case, so the lookup has to
    // ignore case.
    EXPECT_EQ(fx->GetParameterBySemantic(light, "lightcolor"), fx->GetParameter(light, 0));
    ASSERT_EQ(fx->SetFloat(power, 0.5f), D3D_OK);
    float whole[4];
    // The struct is packed: color takes floats 0 to 2 and power float 3, 16 bytes together, with
    // no padding.
    ASSERT_EQ(fx->GetValue(light, whole, sizeof whole), D3D_OK);
    EXPECT_EQ(whole[0], 1.0f);
    EXPECT_EQ(whole[3], 0.5f) << "the member writes its slot of the struct";

    // Raw bytes land at their offset, in the parameter's own component type.
    const float blue = 0.5f;
    // The third argument is an offset in bytes and the fourth a size. Byte 8 is the third float,
    // so this sets color.z to 0.5 and leaves its neighbours alone.
    ASSERT_EQ(fx->SetRawValue(light, &blue, 8, 4), D3D_OK);
    // The struct is 16 bytes long, so a write that starts at byte 16 has no room even for one
    // float.
    EXPECT_NE(fx->SetRawValue(light, &blue, 16, 4), D3D_OK) << "past the end";
    const INT three = 3;
    D3DXHANDLE count = fx->GetParameterByName(nullptr, "count");
    // count is an int, so the four bytes are taken as the integer 3. Reading it back as an INT
    // shows that they were not converted from a float.
    ASSERT_EQ(fx->SetRawValue(count, &three, 0, 4), D3D_OK);
    INT back = 0;
    ASSERT_EQ(fx->GetValue(count, &back, 4), D3D_OK);
    EXPECT_EQ(back, 3);

    // color (1, 1, 0.5) * power 0.5 * 0.5 + table[1] * 3
    Float4 got = DrawAndRead(fx);
    // Red is 1 * 0.5 * 0.5 = 0.25 plus 0.125 * 3 = 0.375. Green adds 0.25 * 3 = 0.75 instead. Blue
    // is 0.5 * 0.5 * 0.5 = 0.125, as table[1].z is 0, and alpha is 1 * 0.5.
    EXPECT_FLOAT_EQ(got[0], 0.25f + 0.375f);
    EXPECT_FLOAT_EQ(got[1], 0.25f + 0.75f);
    EXPECT_FLOAT_EQ(got[2], 0.125f);
    EXPECT_FLOAT_EQ(got[3], 0.5f);
    fx->Release();
}

// A pass uploads only the elements of an array that SetArrayRange leaves it; the others keep
// what the device's registers held.
TEST_F(EffectQueryTest, ArrayRangesLimitWhatAPassUploads) {
    ID3DXEffect* fx = Create(R"(
float4 a[4];
float4 F() : COLOR { return a[0] + a[2]; }
technique T { pass P { PixelShader = compile ps_2_0 F(); } }
)");
    ASSERT_NE(fx, nullptr);
    // Each vector sets a different component, so the sum a[0] + a[2] shows which upload each part
    // came from.
    D3DXVECTOR4 v[4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 0}};
    ASSERT_EQ(fx->SetVectorArray("a", v, 4), D3D_OK);
    // The first draw uploads the whole array. This matters for the next one, which depends on a[0]
    // = (1, 0, 0, 0) still being in the device's register.
    EXPECT_EQ(DrawAndRead(fx), (Float4{1, 2, 0, 0}));
    v[0] = {0, 0, 4, 0};
    v[2] = {0, 0, 0, 8};
    ASSERT_EQ(fx->SetVectorArray("a", v, 4), D3D_OK);
    // The range runs from the first index up to, but not including, the second: elements 1 and 2.
    // The new a[2] is uploaded, while the new a[0] stays in the effect only.
    ASSERT_EQ(fx->SetArrayRange("a", 1, 3), D3D_OK);
    EXPECT_EQ(DrawAndRead(fx), (Float4{1, 0, 0, 8})) << "a[0] is not uploaded again";
    ASSERT_EQ(fx->SetArrayRange("a", 0, 4), D3D_OK);
    // With the full range back, the a[0] that was stored but held back reaches the device, without
    // being set again.
    EXPECT_EQ(DrawAndRead(fx), (Float4{0, 0, 4, 8}));
    // A range whose start lies after its end is refused, and so is one that ends beyond the four
    // elements.
    EXPECT_NE(fx->SetArrayRange("a", 3, 2), D3D_OK);
    EXPECT_NE(fx->SetArrayRange("a", 0, 5), D3D_OK);
    fx->Release();
}

TEST_F(EffectQueryTest, StringParametersKeepTheirInitialText) {
    ID3DXEffect* fx = Create(R"(
string label = "hello";
float4 F() : COLOR { return 1; }
technique T { pass P { PixelShader = compile ps_2_0 F(); } }
)");
    ASSERT_NE(fx, nullptr);
    LPCSTR text = nullptr;
    ASSERT_EQ(fx->GetString("label", &text), D3D_OK);
    EXPECT_STREQ(text, "hello");
    ASSERT_EQ(fx->SetString("label", "bye"), D3D_OK);
    // For a string, GetValue writes the pointer to the text and not its characters, so the size
    // passed is that of a pointer. The pointer is fetched anew here because SetString has replaced
    // the text.
    ASSERT_EQ(fx->GetValue("label", &text, sizeof text), D3D_OK);
    EXPECT_STREQ(text, "bye");
    fx->Release();
}

// ---- functions and techniques ----

TEST_F(EffectQueryTest, FunctionsAndTechniqueWalks) {
    ID3DXEffect* fx = Create(R"(
float4 Red() : COLOR { return float4(1, 0, 0, 1); }
float4 Green() : COLOR { return float4(0, 1, 0, 1); }
float Unused(float x) { return x; }
technique A { pass P { PixelShader = compile ps_2_0 Red(); } }
technique B { pass P0 { PixelShader = compile ps_2_0 Green(); } pass P1 { PixelShader = compile ps_2_0 Red(); } }
)");
    ASSERT_NE(fx, nullptr);
    D3DXEFFECT_DESC d;
    ASSERT_EQ(fx->GetDesc(&d), D3D_OK);
    // Unused is counted although no technique calls it, and its index follows from the order of
    // declaration.
    EXPECT_EQ(d.Functions, 3u);
    // The handle is compared as text: a function's handle reads as its name. The technique handles
    // further down are checked in the same way.
    EXPECT_STREQ(fx->GetFunction(2), "Unused");
    EXPECT_EQ(fx->GetFunction(3), nullptr);
    EXPECT_EQ(fx->GetFunctionByName("Missing"), nullptr);

    D3DXHANDLE next = nullptr;
    // A null handle starts the search before the first technique. Each later call passes the
    // handle found last and receives the one after it in the same variable.
    ASSERT_EQ(fx->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_STREQ(next, "A");
    ASSERT_EQ(fx->FindNextValidTechnique(next, &next), D3D_OK);
    EXPECT_STREQ(next, "B");
    EXPECT_EQ(fx->ValidateTechnique(next), D3D_OK);
    EXPECT_EQ(fx->GetPass(next, 1), fx->GetPassByName(next, "P1"));
    EXPECT_EQ(fx->GetPass(next, 2), nullptr);
    ASSERT_EQ(fx->FindNextValidTechnique(next, &next), D3D_OK);
    // Running out of techniques is not an error: the call succeeds and sets the handle to null,
    // which is how a loop over them ends.
    EXPECT_EQ(next, nullptr);
    // A plain string serves as a handle by name, and no technique is called C.
    EXPECT_NE(fx->ValidateTechnique("C"), D3D_OK);
    fx->Release();
}

TEST_F(EffectQueryTest, LaterRuntimesTechniquesAndGroupsAreSkipped) {
    // Unknown, a, b, x and y are declared nowhere and ps_4_0 is no target of this API, so the
    // effect compiles only if the later runtimes' blocks are passed over without looking at what
    // they mean. ps also shows CompileShader(target, call) as another spelling of compile.
    ID3DXEffect* fx = Create(R"(
fxgroup g { technique10 { pass { Unknown = a + b; } } technique11 t { pass { x = y; } } }
technique10 Ten < int a = 1; > { pass { SetPixelShader(CompileShader(ps_4_0, F())); } }
float4 F() : COLOR { return 0.5; }
PixelShader ps = CompileShader(ps_2_0, F());
technique Nine { pass P { PixelShader = (ps); } }
)");
    ASSERT_NE(fx, nullptr);
    D3DXEFFECT_DESC d;
    ASSERT_EQ(fx->GetDesc(&d), D3D_OK);
    // Neither Ten nor the techniques inside the group are counted, so Nine has index 0.
    EXPECT_EQ(d.Techniques, 1u);
    EXPECT_STREQ(fx->GetTechnique(0), "Nine");
    EXPECT_EQ(DrawAndRead(fx), (Float4{0.5f, 0.5f, 0.5f, 0.5f}));
    fx->Release();
    std::string errors;
    // The skipped block never closes its braces, so the search for its end must stop at the end of
    // the text and report that.
    EXPECT_EQ(Create("technique10 T { pass {", &errors), nullptr);
    EXPECT_NE(errors.find("unexpected end of file"), std::string::npos) << errors;
}

// ---- shader objects ----

const char* const SHADER_OBJECTS = R"(
int which = 0;
float4 level = 0.5;
float4 Red() : COLOR { return float4(1, 0, 0, 1); }
float4 Level() : COLOR { return level; }
float4 Blue() : COLOR { return float4(0, 0, 1, 1); }
PixelShader single = compile ps_2_0 Blue();
pixeLshadeR choices[3] = { compile ps_2_0 Red(), compile ps_2_0 Level(), NULL };  // any case before a name
float4 vertexShadeR;  // but not a keyword spelling: a variable
technique Picked { pass P { PixelShader = (choices[which]); } }
technique Single { pass P { PixelShader = <single>; } }
technique Fixed { pass P { PixelShader = choices[1]; } }
)";

TEST_F(EffectQueryTest, PassesApplyShadersHeldInParameters) {
    ID3DXEffect* fx = Create(SHADER_OBJECTS);
    ASSERT_NE(fx, nullptr);
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(fx->GetParameterDesc("choices", &d), D3D_OK);
    // The shader type is recognised even though the declaration spells it pixeLshadeR. The
    // parameter is an object with no numeric value, and NULL counts as one of its three elements.
    EXPECT_EQ(d.Type, D3DXPT_PIXELSHADER);
    EXPECT_EQ(d.Class, D3DXPC_OBJECT);
    EXPECT_EQ(d.Elements, 3u);

    // Draw uses technique 0: Picked, by the int parameter's value at each Pass.
    EXPECT_EQ(DrawAndRead(fx), (Float4{1, 0, 0, 1}));
    ASSERT_EQ(fx->SetInt("which", 1), D3D_OK);
    // The effect now picks Level, whose colour comes from a constant. Picking the shader alone
    // would not do: level has to be uploaded for it as well.
    EXPECT_EQ(DrawAndRead(fx), (Float4{0.5f, 0.5f, 0.5f, 0.5f})) << "the chosen shader's constants are set";
    // IsParameterUsed answers for the current technique, so Picked is selected explicitly before
    // the questions below.
    ASSERT_EQ(fx->SetTechnique("Picked"), D3D_OK);
    EXPECT_TRUE(fx->IsParameterUsed("which"));
    EXPECT_TRUE(fx->IsParameterUsed("level")) << "a constant of one of the shaders the index may pick";
    EXPECT_TRUE(fx->IsParameterUsed(fx->GetParameterElement("choices", 2))) << "an element of a used parameter";
    // single is named by the technique Single only, and that one is not current.
    EXPECT_FALSE(fx->IsParameterUsed("single"));
    // choices has no annotations, so the handle passed here is null, and the answer for a null
    // handle must be FALSE.
    EXPECT_FALSE(fx->IsParameterUsed(fx->GetAnnotation("choices", 0)));

    ASSERT_EQ(fx->SetInt("which", 2), D3D_OK);  // NULL: no pixel shader
    ASSERT_EQ(fx->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    // The variable starts as a non-null dummy, so finding null afterwards proves that
    // GetPixelShader wrote it. It is never dereferenced, and a null result leaves no reference to
    // release.
    IDirect3DPixelShader9* current = reinterpret_cast<IDirect3DPixelShader9*>(1);
    ASSERT_EQ(device->GetPixelShader(&current), D3D_OK);
    EXPECT_EQ(current, nullptr);
    ASSERT_EQ(fx->End(), D3D_OK);

    // The shader a parameter holds is the one its passes apply, also when the application sets it.
    IDirect3DPixelShader9* blue = nullptr;
    // The caller receives a reference of its own, which is released once the draw below is done.
    ASSERT_EQ(fx->GetPixelShader("single", &blue), D3D_OK);
    ASSERT_NE(blue, nullptr);
    // which is still 2, so the element that held NULL is the one the next draw picks. It must now
    // show Blue, a shader that none of the array's initializers named.
    ASSERT_EQ(fx->SetPixelShader(fx->GetParameterElement("choices", 2), blue), D3D_OK);
    EXPECT_EQ(DrawAndRead(fx), (Float4{0, 0, 1, 1}));
    blue->Release();
    fx->Release();
}

// Vertex shaders held in an array parameter: the element the int parameter picks transforms
// the square and hands the pixel shader its value.
TEST_F(EffectQueryTest, PassesApplyVertexShadersHeldInParameters) {
    ID3DXEffect* fx = Create(R"(
int pick = 0;
struct Out { float4 p : POSITION; float4 v : TEXCOORD0; };
Out Place(float3 p, float4 v) { Out o; o.p = float4(p.xy * 2 - 1, 0.5, 1); o.v = v; return o; }
Out Low(float3 p : POSITION) { return Place(p, 0.25); }
Out High(float3 p : POSITION) { return Place(p, 0.75); }
VertexShader shapes[2] = { compile vs_2_0 Low(), compile vs_3_0 High() };
float4 Pass(float4 v : TEXCOORD0) : COLOR { return v; }
technique T { pass P { VertexShader = (shapes[pick]); PixelShader = compile ps_3_0 Pass(); } }
)");
    ASSERT_NE(fx, nullptr);
    const float square[4][3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}};
    // Begins, applies and ends the effect by hand and draws its own vertices. Only positions are
    // supplied: the value the pixel shader returns has to come from the vertex shader.
    auto draw = [&]() {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        // With culling off, the result does not depend on which way round the square's corners run
        // once Place has mapped them from 0..1 to -1..1.
        EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
        EXPECT_EQ(fx->Begin(nullptr, 0), D3D_OK);
        EXPECT_EQ(fx->Pass(0), D3D_OK);
        // The fan makes two triangles from four corners, and the stride is one corner's three
        // floats, as the XYZ vertex format expects.
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof square[0]), D3D_OK);
        EXPECT_EQ(fx->End(), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return ReadFloat(1, 1);
    };
    // Low passes 0.25 for a float4, which fills the four components. High does the same with 0.75,
    // so the colour tells which of the two shaders ran.
    EXPECT_EQ(draw(), (Float4{0.25f, 0.25f, 0.25f, 0.25f}));
    ASSERT_EQ(fx->SetInt("pick", 1), D3D_OK);
    EXPECT_EQ(draw(), (Float4{0.75f, 0.75f, 0.75f, 0.75f}));
    D3DXPASS_DESC pd;
    ASSERT_EQ(fx->GetPassDesc(fx->GetPass("T", 0), &pd), D3D_OK);
    ASSERT_NE(pd.pVertexShaderFunction, nullptr);
    // pick is 1, so the description holds the code of High. Its first token is the version of
    // vs_3_0, while Low would show 0xFFFE0200.
    EXPECT_EQ(pd.pVertexShaderFunction[0], 0xFFFE0300u) << "the element picked now";
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(fx->GetVertexShader(fx->GetParameterElement("shapes", 0), &vs), D3D_OK);
    ASSERT_NE(vs, nullptr);
    EXPECT_NE(fx->GetPixelShader(fx->GetParameterElement("shapes", 0), nullptr), D3D_OK);
    vs->Release();
    fx->Release();
}

TEST_F(EffectQueryTest, ShaderVariableMistakesAreErrors) {
    // These declarations are valid by themselves, and each tail adds one mistake. The float f, the
    // int n and the two-element array are there for the tails to misuse.
    const char* const BODY = "float4 F() : COLOR { return 1; }\nfloat f = 1;\nint n = 0;\n"
                             "PixelShader two[2] = { compile ps_2_0 F(), compile ps_2_0 F() };\n";
    const char* const CASES[] = {
        "technique T { pass P { PixelShader = (f); } }",         // not a shader
        "technique T { pass P { PixelShader = (missing); } }",   // undeclared
        "technique T { pass P { PixelShader = (two); } }",       // an array, no element
        "technique T { pass P { PixelShader = (two[2]); } }",    // out of bounds
        "technique T { pass P { PixelShader = (two[f]); } }",    // not an int index
        "PixelShader one = compile ps_2_0 Missing();",            // no such function
        "PixelShader three[3] = { compile ps_2_0 F() };",         // too few initializers
        "PixelShader bad = compile vs_2_0 F();",                  // a vertex target
        "float4 pixelshader;",                                     // a keyword as a name
    };
    for (const char* tail : CASES) {
        std::string errors;
        ID3DXEffect* fx = Create(std::string(BODY) + tail, &errors);
        // A tail must fail when the effect is created, not later when a pass is applied. This
        // holds for a constant index too: two[2] is refused because only 0 and 1 exist.
        EXPECT_EQ(fx, nullptr) << tail;
        EXPECT_NE(errors.find("error X"), std::string::npos) << tail << "\n" << errors;
        if (fx) fx->Release();
    }
}

// ---- pools ----

TEST_F(EffectQueryTest, SharedParametersAreOneValueAcrossThePoolsEffects) {
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    const std::string src = R"(
shared float4 tint = {0.25, 0.25, 0.25, 1};
float4 own = 0;
float4 F() : COLOR { return tint + own; }
technique T { pass P { PixelShader = compile ps_2_0 F(); } }
)";
    // Both effects come from the same source and the same pool, so the shared tint is one value
    // for the two. The third gets no pool, and the word shared has no partner there.
    ID3DXEffect* a = Create(src, nullptr, pool);
    ID3DXEffect* b = Create(src, nullptr, pool);
    ID3DXEffect* alone = Create(src);
    ASSERT_TRUE(a && b && alone);
    D3DXVECTOR4 v(0.5f, 0, 0, 1), w(0, 0.5f, 0, 0);
    // Both writes go through a, one to the shared parameter and one to the private one. Reading
    // the two back through b tells them apart.
    ASSERT_EQ(a->SetVector("tint", &v), D3D_OK);
    ASSERT_EQ(a->SetVector("own", &w), D3D_OK);
    D3DXVECTOR4 got;
    ASSERT_EQ(b->GetVector("tint", &got), D3D_OK);
    EXPECT_EQ(got.x, 0.5f);
    ASSERT_EQ(b->GetVector("own", &got), D3D_OK);
    EXPECT_EQ(got.y, 0.0f) << "only shared parameters are shared";
    ASSERT_EQ(alone->GetVector("tint", &got), D3D_OK);
    EXPECT_EQ(got.x, 0.25f) << "an effect made without the pool keeps its own";
    // b draws the tint set through a, (0.5, 0, 0, 1), plus its own untouched zero. The shared
    // value therefore reaches the shader, not just the getters.
    EXPECT_EQ(DrawAndRead(b), (Float4{0.5f, 0, 0, 1}));
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(b->GetParameterDesc("tint", &d), D3D_OK);
    EXPECT_TRUE(d.Flags & D3DX_PARAMETER_SHARED);

    ID3DXEffectPool* from = nullptr;
    ASSERT_EQ(a->GetPool(&from), D3D_OK);
    EXPECT_EQ(from, pool);
    // GetPool adds a reference for the caller, which must be given back or the count at the end
    // would not reach 0.
    from->Release();
    ASSERT_EQ(alone->GetPool(&from), D3D_OK);
    EXPECT_EQ(from, nullptr);
    // The effects go before the pool, since each one made with it holds a reference. Only then is
    // the test's own reference the last.
    a->Release();
    b->Release();
    alone->Release();
    EXPECT_EQ(pool->Release(), 0u) << "the effects gave back their references to the pool";
}

}  // namespace
