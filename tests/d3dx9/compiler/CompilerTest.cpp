// The compiler on its own: diagnostics with position and number, recovery, the ps_2_0
// limits against ps_3_0, the preprocessor, and the shape of the emitted bytecode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CubicEffect.h"
#include "hlslc/Hlslc.h"

namespace {

// Takes the options by value, so a caller can reuse its own copy for several compiles. The file
// name is overwritten with "t.fx" whatever the caller set, and the expected positions below depend
// on that prefix.
hlslc::Result Compile(const std::string& src, hlslc::CompileOptions options = {}) {
    options.fileName = "t.fx";
    return hlslc::CompileEffect(src, options);
}

// Meant to be appended after a shader: the leading newline ends the shader's last line, and the
// lines and columns of the code before it do not move. The entry point is fixed as Main, so a
// source that uses this helper has to define Main unless it is meant to fail earlier.
std::string Technique(const char* target = "ps_2_0") {
    return std::string("\ntechnique T { pass P { PixelShader = compile ") + target + " Main(); } }\n";
}

// One source with one expected diagnostic. The expected text is searched for as a substring of the
// messages, file name included, so it may stop before the end of the message.
struct BrokenCase {
    const char* name;
    std::string source;
    const char* expected;  // "(line,col): error X####" prefix after the file name
};

TEST(CompilerErrors, ReportLineColumnAndNumber) {
    const BrokenCase cases[] = {
        {"syntax", "float4 Main() : COLOR {\n  return float4(1,1,1,1)\n}" + Technique(), "t.fx(3,1): error X3000: syntax error: unexpected token '}'"},
        {"undeclared", "float4 Main() : COLOR {\n  return colour;\n}" + Technique(), "t.fx(2,10): error X3004: undeclared identifier 'colour'"},
        {"redefinition", "float4 a;\nfloat4 a;\nfloat4 Main() : COLOR { return a; }" + Technique(), "t.fx(2,8): error X3003: redefinition of 'a'"},
        {"intrinsic args", "float4 Main() : COLOR {\n  return dot(1.0);\n}" + Technique(), "t.fx(2,10): error X3013: 'dot': no matching 1 parameter intrinsic function"},
        {"constructor", "float4 Main() : COLOR {\n  return float4(1, 2, 3);\n}" + Technique(), "t.fx(2,10): error X3014: incorrect number of arguments to numeric-type constructor"},
        {"local brace list", "float4 Main() : COLOR {\n  float3 c = {1, 2};\n  return c.xyzz;\n}" + Technique(), "t.fx(2,14): error X3014: initializer does not match the type of 'c'"},
        {"static brace list", "static float2 k = {1, 2, 3};\nfloat4 Main() : COLOR { return k.xyxy; }" + Technique(), "t.fx(1,19): error X3014: initializer does not match the type of 'k'"},
        {"convert", "sampler s;\nfloat4 Main() : COLOR {\n  float4 c = s;\n  return c;\n}" + Technique(), "t.fx(3,14): error X3017: cannot convert from 'sampler2D' to 'float4'"},
        {"subscript", "float4 Main(float2 t : TEXCOORD0) : COLOR {\n  return t.z;\n}" + Technique(), "t.fx(2,12): error X3018: invalid subscript 'z'"},
        {"const lvalue", "float4 Main() : COLOR {\n  const float k = 1;\n  k = 2;\n  return k;\n}" + Technique(), "t.fx(3,3): error X3025: l-value specifies const object"},
        {"entry point", "float4 Main() : COLOR { return 1; }\ntechnique T { pass P { PixelShader = compile ps_2_0 Other(); } }", "t.fx(2,53): error X3501: 'Other': entrypoint not found"},
        {"ddx on ps_2_0", "float4 Main(float2 t : TEXCOORD0) : COLOR {\n  return ddx(t.x);\n}" + Technique(), "t.fx(2,10): error X4532: cannot map expression to pixel shader instruction set"},
        {"vertex shader without position", "float4 Main() : COLOR { return 1; }\ntechnique T { pass P { VertexShader = compile vs_2_0 Main(); } }", "t.fx(1,8): error X4576: 'Main': a vertex shader must write a POSITION output"},
        {"texcoord8 on ps_2_0", "float4 Main(float2 t : TEXCOORD8) : COLOR { return t.x; }" + Technique(), "t.fx(1,20): error X4502: invalid input semantic 'TEXCOORD8'"},
        {"undeclared sampler", "float4 Main(float2 t : TEXCOORD0) : COLOR {\n  return tex2D(image, t);\n}" + Technique(), "t.fx(2,16): error X3004: undeclared identifier 'image'"},
        {"undeclared pass texture", "float4 Main() : COLOR { return 1; }\ntechnique T { pass P { Texture[0] = <none>; PixelShader = compile ps_2_0 Main(); } }", "t.fx(2,38): error X3004: undeclared identifier 'none'"},
        {"undeclared texture", "sampler s = sampler_state { Texture = <missing>; };\nfloat4 Main() : COLOR { return 1; }" + Technique(), "t.fx(1,40): error X3004: undeclared identifier 'missing'"},
        {"#error", "#error stop here\n", "t.fx(1,1): error X1507: #error stop here"},
        {"missing return", "float4 Main(float2 t : TEXCOORD0) : COLOR {\n  float4 c = t.xyxy;\n}" + Technique(), "t.fx(1,8): error X3080: 'Main': function must return a value"},
        {"missing return, unused", "float Half(float x) { x *= 0.5; }\nfloat4 Main() : COLOR { return 1; }" + Technique(), "t.fx(1,7): error X3080: 'Half': function must return a value"},
    };
    // The checks are EXPECT rather than ASSERT, so one failing case does not stop the later ones;
    // the name in the output tells which case failed.
    for (const BrokenCase& c : cases) {
        hlslc::Result r = Compile(c.source);
        EXPECT_FALSE(r.ok) << c.name;
        // A substring search lets a case pass when further messages surround the expected one. On
        // failure the whole message buffer is printed.
        EXPECT_NE(r.messages.find(c.expected), std::string::npos) << c.name << ": got\n" << r.messages;
    }
}

// Exercises the parser's recovery: after each syntax error it has to find a point to resume from,
// both inside a function body and at the next top-level declaration.
TEST(CompilerErrors, IndependentMistakesAreAllReported) {
    std::string src =
        "float4 Main() : COLOR {\n"
        "  float a = 1 +;\n"     // syntax error, recovered at ';'
        "  float b = 2;\n"
        "  b = = 3;\n"           // second syntax error
        "  return b;\n"
        "}\n"
        "float4 Other() : COLOR { return 1 }\n" + Technique();
    hlslc::Result r = Compile(src);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("t.fx(2,16): error X3000"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("t.fx(4,7): error X3000"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("t.fx(7,35): error X3000"), std::string::npos) << r.messages;
    // The exact count catches follow-on errors as well as missed ones. The bad initializer of 'a'
    // or the broken assignment to 'b' must not make a later line fail too.
    EXPECT_EQ(r.errorCount, 3);
    // Every message is one newline-terminated line.
    EXPECT_EQ(r.messages.back(), '\n');
}

// Unlike the syntax errors above, these are found after parsing succeeds. Both initializers are on
// separate lines and both must be reported, so checking has to go on past the first undeclared
// name.
TEST(CompilerErrors, SemanticErrorsInOneFunctionAreAllReported) {
    hlslc::Result r = Compile("float4 Main() : COLOR {\n  float a = x;\n  float b = y;\n  return a + b;\n}" + Technique());
    EXPECT_NE(r.messages.find("(2,13): error X3004: undeclared identifier 'x'"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("(3,13): error X3004: undeclared identifier 'y'"), std::string::npos) << r.messages;
}

TEST(CompilerErrors, UnusedFunctionsAreCheckedAndInlinedMistakesReportedOnce) {
    hlslc::Result r = Compile(
        "float4 Helper(float x) {\n  return x * nothing;\n}\n"
        "float4 Unused(float2 t, sampler2D s) {\n  for (int i = 0; i < t.x; i++) t += 1;\n  return tex2D(s, t) + bad;\n}\n"
        "float4 Main() : COLOR { return Helper(1) + Helper(2); }" + Technique());
    EXPECT_NE(r.messages.find("t.fx(2,14): error X3004: undeclared identifier 'nothing'"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("t.fx(6,24): error X3004: undeclared identifier 'bad'"), std::string::npos) << r.messages;
    EXPECT_EQ(r.errorCount, 2) << r.messages;  // Helper is inlined twice, reported once
    // A correct unused function with parameter-dependent loops is no error.
    EXPECT_TRUE(Compile("float4 Unused(float n) { float a = 0; for (int i = 0; i < n; i++) a += i; return a; }\n"
                        "float4 Main() : COLOR { return 1; }" + Technique())
                    .ok);
}

// n dependent additions of texture reads: each tex2D adds a texture slot, each mad an
// arithmetic one.
std::string ManyOps(int arithmetic, int textures) {
    // k is a uniform and t an input, so neither has a value at compile time and the generated
    // operations cannot be folded to constants.
    std::string s = "float4 k;\nsampler s0;\nfloat4 Main(float4 t : TEXCOORD0) : COLOR {\n  float4 a = t;\n";
    // The loop index goes into the coordinate, so each read samples a different place and cannot
    // be merged with another as a repeated expression.
    for (int i = 0; i < textures; ++i) s += "  a += tex2D(s0, t.xy + " + std::to_string(i) + ".0 * k.xy);\n";
    // Each line needs the result of the line before, so the multiply-adds form one chain and none
    // can be dropped or computed side by side.
    for (int i = 0; i < arithmetic; ++i) s += "  a = a * a + k;\n";
    return s + "  return a;\n}\n";
}

TEST(CompilerLimits, Ps20SlotLimitsNameTheLimitAndPs30Compiles) {
    // 63 chained multiply-adds plus the move of the result to the output register make 64 slots,
    // exactly the ps_2_0 limit.
    hlslc::Result atLimit = Compile(ManyOps(63, 0) + Technique());
    // ASSERT stops the test here on failure, because the next check indexes the shader list, which
    // a failed compile may leave empty.
    ASSERT_TRUE(atLimit.ok) << atLimit.messages;
    EXPECT_LE(atLimit.effect.shaders[0].arithmeticSlots, 64u);

    // One more multiply-add gives 64 + 1 = 65 slots. The message has to name the count that was
    // needed, the limit and the target.
    hlslc::Result over = Compile(ManyOps(64, 0) + Technique());
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.messages.find("error X5608: Compiled shader code uses too many arithmetic instruction slots (65). "
                                 "Max. allowed by the target (ps_2_0) is 64."),
              std::string::npos)
        << over.messages;
    EXPECT_TRUE(Compile(ManyOps(64, 0) + Technique("ps_3_0")).ok);

    // ps_2_0 allows 32 texture instructions, so 33 reads are one too many. Only the error number
    // is searched for, since the coordinate sums and the additions use arithmetic slots as well.
    hlslc::Result tex = Compile(ManyOps(0, 33) + Technique());
    EXPECT_NE(tex.messages.find("error X5609"), std::string::npos) << tex.messages;
    EXPECT_TRUE(Compile(ManyOps(0, 33) + Technique("ps_3_0")).ok);
}

TEST(CompilerLimits, TemporariesConstantsAndDependentReads) {
    // 13 values live at once need 13 temporaries.
    std::string temps = "sampler s0;\nfloat4 Main(float2 t : TEXCOORD0) : COLOR {\n";
    // Each value is read at its own coordinate, so the thirteen reads stay distinct.
    for (int i = 0; i < 13; ++i) temps += "  float4 v" + std::to_string(i) + " = tex2D(s0, t + " + std::to_string(i) + ".0);\n";
    temps += "  return v0";
    // Starts at 1 because v0 already opens the return expression. The product comes after all the
    // reads, which keeps the thirteen values live together, one more than the 12 temporaries of
    // ps_2_0.
    for (int i = 1; i < 13; ++i) temps += " * v" + std::to_string(i);
    temps += ";\n}\n";
    hlslc::Result r = Compile(temps + Technique());
    EXPECT_NE(r.messages.find("error X4509"), std::string::npos) << r.messages;
    EXPECT_TRUE(Compile(temps + Technique("ps_3_0")).ok);

    // Only one element is read, but it is the last: an array takes registers up to the highest
    // index used, so big[39] needs 40 registers. That is over the 32 float constants of ps_2_0 and
    // well within the 224 of ps_3_0.
    hlslc::Result consts = Compile("float4 big[40];\nfloat4 Main() : COLOR { return big[39]; }" + Technique());
    EXPECT_NE(consts.messages.find("error X4510"), std::string::npos) << consts.messages;
    EXPECT_TRUE(Compile("float4 big[40];\nfloat4 Main() : COLOR { return big[39]; }" + Technique("ps_3_0")).ok);

    // The first read uses the interpolated coordinate. The loop then adds four reads that each
    // take their coordinate from the previous result, a chain of five that ps_2_0 rejects and
    // ps_3_0 accepts.
    std::string chain = "sampler s0;\nfloat4 Main(float2 t : TEXCOORD0) : COLOR {\n  float4 c = tex2D(s0, t);\n";
    for (int i = 0; i < 4; ++i) chain += "  c = tex2D(s0, c.xy);\n";
    chain += "  return c;\n}\n";
    EXPECT_NE(Compile(chain + Technique()).messages.find("error X4521"), std::string::npos);
    EXPECT_TRUE(Compile(chain + Technique("ps_3_0")).ok);
}

TEST(CompilerPreprocessor, MacrosConditionalsIncludesAndLine) {
    hlslc::CompileOptions options;
    options.defines.push_back({"SCALE", "2.0"});
    // The callback returns false for a file it cannot supply, and otherwise fills in the text and
    // the resolved name before it returns true. The includer must be "t.fx" because both compiles
    // that use these options include from the top-level file.
    options.include = [](const std::string& includer, const std::string& name, bool, std::string* text, std::string* resolved) {
        EXPECT_EQ(includer, "t.fx");
        if (name != "common.fxh") return false;
        *text = "#define TINT(c) ((c) * SCALE)\n";
        *resolved = "common.fxh";
        return true;
    };
    std::string src =
        "#include \"common.fxh\"\n"
        "#if defined(SCALE) && SCALE > 1\n"
        "#define VALUE TINT(0.25)\n"
        "#elif 1\n"
        "#define VALUE 0\n"
        "#else\n"
        "#error not taken\n"
        "#endif\n"
        "#ifndef VALUE\n"
        "#error VALUE missing\n"
        "#endif\n"
        "#pragma anything\n"
        "float4 Main() : COLOR { return VALUE; }\n"
        "#line 100 \"other.fx\"\n"
        "float4 Broken() : COLOR { return nothing; }\n"
        "technique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n"
        "technique U { pass P { PixelShader = compile ps_2_0 Broken(); } }\n";
    hlslc::Result r = Compile(src, options);
    EXPECT_NE(r.messages.find("other.fx(100,34): error X3004: undeclared identifier 'nothing'"), std::string::npos) << r.messages;
    EXPECT_EQ(r.errorCount, 1) << r.messages;

    // Reuses the same options, so the callback refuses this name and the failure is reported at
    // the #include directive itself.
    hlslc::Result missing = Compile("#include \"nope.fxh\"\n", options);
    EXPECT_NE(missing.messages.find("t.fx(1,1): error X1507: failed to open source file: 'nope.fxh'"), std::string::npos)
        << missing.messages;

    // Line numbers stop at the largest one #line takes; a larger one is refused; a later
    // #line counts from where it stands in the file.
    const std::string undeclared = "float4 Main() : COLOR {\n  return nothing; }" + Technique();
    // Main's first line gets number 2147483647, the largest 32-bit signed value. The error is one
    // line further down, and its number has to stay there instead of wrapping to a negative one.
    EXPECT_NE(Compile("#line 2147483647\n" + undeclared).messages.find("t.fx(2147483647,10): error X3004"),
              std::string::npos);
    EXPECT_NE(Compile("#line 2147483647\n\n#line 7\n" + undeclared).messages.find("t.fx(8,10): error X3004"),
              std::string::npos);
    // 4294967297 is 2^32 + 1, which would become 1 if it were cut to 32 bits, so the range has to
    // be checked before the value is narrowed.
    EXPECT_NE(Compile("#line 4294967297\n" + undeclared)
                  .messages.find("t.fx(1,1): error X1507: #line expects a line number up to 2147483647"),
              std::string::npos);

    // A self-including file stops at the depth limit instead of recursing forever.
    hlslc::CompileOptions loop;
    // Every request gets the same text, which includes itself again, so nothing but the compiler's
    // own depth limit ends the chain.
    loop.include = [](const std::string&, const std::string&, bool, std::string* text, std::string* resolved) {
        *text = "#include \"self.fxh\"\n";
        *resolved = "self.fxh";
        return true;
    };
    EXPECT_NE(Compile("#include \"self.fxh\"\n", loop).messages.find("nested too deeply"), std::string::npos);
}

// True when every byte is printable ASCII or a line break.
bool Printable(const std::string& text) {
    // The casts make bytes from 0x80 up compare as 128 to 255 whether or not char is signed on the
    // platform. A tab or carriage return also counts as unprintable here.
    for (char c : text)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)) return false;
    return true;
}

// NUL, control bytes and bytes past ASCII outside comments are errors at their position,
// and later mistakes are still reported; messages quote such bytes as \xNN.
TEST(CompilerInput, IllegalCharactersAreErrorsAndMessagesStayPrintable) {
    using namespace std::string_literals;
    // A case can list several fragments, in any order, and each one must occur in the messages.
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> expected;
    };
    // Placed after the illegal bytes in several cases. Its undeclared name is a known second
    // mistake, and finding it shows that the compiler read on past the bad character.
    const std::string later = "float4 Main() : COLOR {\n  return colour;\n}" + Technique();
    // The s suffix builds the string with its full length; a plain literal would end at the first
    // NUL. Some literals are split after \x01 because a hex escape would otherwise take in the
    // following "b" as another digit. Columns count bytes: in the #error case the two bytes of the
    // accented letter fill columns 12 and 13, which puts the escape byte at column 14.
    const Case cases[] = {
        {"NUL", "float4 a;\0\n"s + later,
         {"t.fx(1,10): error X3000: Illegal character in shader file", "t.fx(3,10): error X3004: undeclared identifier 'colour'"}},
        {"NUL after a number", "static float k = 1\0;\n"s + later, {"t.fx(1,19): error X3000: Illegal character"}},
        {"control bytes, one report per line", "float4 a;\x01\x02\n\x7F\n" + later,
         {"t.fx(1,10): error X3000: Illegal character", "t.fx(2,1): error X3000: Illegal character",
          "t.fx(4,10): error X3004"}},
        {"invalid UTF-8", "float4 \xFF\xFE;\n" + later, {"t.fx(1,8): error X3000: Illegal character"}},
        {"control byte in a string", "#include \"a\x01" "b.fxh\"\n", {"t.fx(1,12): error X3000: Illegal character",
                                                                       "failed to open source file: 'a\\x01" "b.fxh'"}},
        {"quoted by #error", "#error \"caf\xC3\xA9\x1B[2J\"\n",
         {"t.fx(1,14): error X3000: Illegal character", "t.fx(1,1): error X1507: #error \"caf\\xC3\\xA9\\x1B[2J\""}},
    };
    for (const Case& c : cases) {
        hlslc::Result r = Compile(c.source);
        EXPECT_FALSE(r.ok) << c.name;
        for (const std::string& e : c.expected)
            EXPECT_NE(r.messages.find(e), std::string::npos) << c.name << ": " << e << " in\n" << r.messages;
        // Checks the whole buffer and not only the expected fragments, so a raw byte quoted in
        // some other message is caught too.
        EXPECT_TRUE(Printable(r.messages)) << c.name << ":\n" << r.messages;
    }
    // Comments may hold any bytes; a byte order mark is not part of the source.
    EXPECT_TRUE(Compile("\xEF\xBB\xBF// caf\xC3\xA9 \x01\n/* \0 */float4 Main() : COLOR { return 1; }"s + Technique()).ok);
}

// Chains the parser builds in loops (a+b+c..., x.x.x..., a[0][0]...) are as bounded as
// nesting: too long a one is an error at its place, not a stack overflow in a later walk.
TEST(CompilerInput, OverlongExpressionChainsAreErrorsWithALocation) {
    // Returns the first term followed by the given number of links, so 999 links after a first
    // term make an expression of 1000 terms.
    auto chain = [](const std::string& first, const std::string& link, int links) {
        std::string text = first;
        for (int i = 0; i < links; ++i) text += link;
        return text;
    };
    // Far past the bound, while the last check uses 999 links and must compile. The two together
    // bracket the limit without fixing its exact value.
    const int LONG = 20000;
    // Each entry repeats a different operator or postfix form, because a limit on one kind of
    // chain would not show that the others are bounded.
    const std::string expressions[] = {
        chain("t.x", " + t.x", LONG), chain("t.x", " * t.x", LONG),  chain("t.x", " < t.x", LONG),
        chain("t.x", " && t.x", LONG), "(" + chain("t.x", ", t.x", LONG) + ")", chain("t.x", ".x", LONG),
        chain("k", "[0]", LONG),       chain("t.x", " - 1", LONG),    chain("t", "++", LONG),
        chain("t.x", " ? t.x : t.x", LONG),
    };
    for (const std::string& e : expressions) {
        hlslc::Result r = Compile("float k[2];\nfloat4 Main(float4 t : TEXCOORD0) : COLOR {\n  return " + e + ";\n}" +
                                  Technique("ps_3_0"));
        // Names the case by its first 20 characters, since a whole expression runs to tens of
        // thousands.
        EXPECT_FALSE(r.ok) << e.substr(0, 20);
        EXPECT_NE(r.messages.find("t.fx(3,"), std::string::npos) << e.substr(0, 20) << ": " << r.messages;
        // Several of these chains are wrong for other reasons too, such as subscripting a scalar
        // again in k[0][0]. Asking for this error number makes sure the length was what stopped
        // them.
        EXPECT_NE(r.messages.find(": error X1504: "), std::string::npos) << e.substr(0, 20) << ": " << r.messages;
    }
    // Just within the bound, the chain compiles (constant folding makes it one instruction).
    hlslc::Result fits = Compile("float4 Main() : COLOR {\n  return " + chain("0", " + 0.001", 999) + ";\n}" + Technique());
    EXPECT_TRUE(fits.ok) << fits.messages;
}

// Each compile has to return with an error. A crash or an endless loop would take the whole test
// run down instead of failing one check.
TEST(CompilerInput, PathologicalSourcesFailCleanly) {
    EXPECT_FALSE(Compile(std::string(300, '(')).ok);
    // The macro's text contains its own name twice, so it would grow without end if A were
    // expanded again inside its own expansion.
    EXPECT_FALSE(Compile("#define A A A\nfloat4 Main() : COLOR { return A; }" + Technique()).ok);
    // The loop has no condition, so unrolling it would never finish.
    EXPECT_FALSE(Compile("float4 Main() : COLOR { float a = 0; for (;;) a += 1; return a; }" + Technique()).ok);
    // Calls are inlined, and a function that calls itself has no end to its inlining.
    EXPECT_FALSE(Compile("float4 F(); float4 F() { return F(); }\nfloat4 Main() : COLOR { return F(); }" + Technique()).ok);
    EXPECT_FALSE(Compile("/* unterminated").ok);
    // 65536 * 65536 is 2^32, which is 0 in 32-bit arithmetic. A check made on the wrapped product
    // would let the array through.
    EXPECT_NE(Compile("float4 a[65536][65536];").messages.find("error X3018: array has more than 65536 elements"),
              std::string::npos);
    // Nested constant loops would run 2^30 times: the shader-wide unrolling budget stops them.
    EXPECT_NE(Compile("float4 Main() : COLOR { float a = 0;\n"
                      " for (int i = 0; i < 1024; i++) for (int j = 0; j < 1024; j++) for (int k = 0; k < 1024; k++) a = 1;\n"
                      " return a; }" + Technique())
                  .messages.find("error X3511"),
              std::string::npos);
    // Macros that double at every level stop at the expansion limit.
    std::string doubling;
    // Each macro expands to two copies of the next, so M0 would become 2^30 copies of M30.
    for (int i = 0; i < 30; ++i) doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + "\n";
    EXPECT_FALSE(Compile(doubling + "float4 Main() : COLOR { return M0; }" + Technique()).ok);
    // One byte longer than the largest source the compiler accepts.
    EXPECT_FALSE(Compile(std::string(hlslc::HLSLC_MAX_SOURCE_BYTES + 1, ' ')).ok);
}

// The emitted stream: version, the constant table comment, def/dcl before instructions,
// parameter tokens with bit 31, lengths that add up, the end token; and the disassembly names
// what was emitted.
TEST(CompilerBytecode, CubicEffectStructure) {
    hlslc::Result r = Compile(CUBIC_EFFECT);
    ASSERT_TRUE(r.ok) << r.messages;
    ASSERT_EQ(r.effect.techniques.size(), 1u);
    EXPECT_EQ(r.effect.techniques[0].name, "TShader");
    const hlslc::Shader& sh = r.effect.shaders.at(0);
    // The checks below read the first three tokens directly, so the stream must hold at least that
    // many.
    ASSERT_GE(sh.tokens.size(), 3u);
    EXPECT_EQ(sh.tokens.front(), 0xFFFF0200u);
    EXPECT_EQ(sh.tokens.back(), 0x0000FFFFu);
    ASSERT_EQ(sh.tokens[1] & 0xFFFFu, 0xFFFEu);
    EXPECT_EQ(sh.tokens[2], 0x42415443u);  // 'CTAB'
    // Starts after the version token. The walk stops before the last token, the end marker, which
    // was checked above.
    size_t i = 1;
    int texld = 0, dclT = 0;
    while (i < sh.tokens.size() - 1) {
        uint32_t tok = sh.tokens[i];
        if ((tok & 0xFFFF) == 0xFFFE) {
            // A comment token holds its length, in tokens and without itself, in bits 16 to 30.
            // The step is that length plus one.
            i += 1 + ((tok >> 16) & 0x7FFF);
            continue;
        }
        // Bit 31 is clear in an instruction token and set in a parameter token. If an earlier
        // length was wrong, the walk lands on a parameter and stops here instead of counting
        // nonsense.
        ASSERT_EQ(tok & 0x80000000u, 0u) << "instruction token expected at " << i;
        uint32_t len = (tok >> 24) & 0xF;
        // Keeps the reads below inside the stream: an instruction's parameters may not reach the
        // end token.
        ASSERT_LE(i + 1 + len, sh.tokens.size() - 1);
        // Opcode 81 is def. Its four floats are raw bits in which bit 31 is just the sign, so only
        // the register before them can be tested for the parameter bit.
        uint32_t params = (tok & 0xFFFF) == 81 ? 1 : len;  // def: one register, then raw floats
        for (uint32_t k = 1; k <= params; ++k) EXPECT_NE(sh.tokens[i + k] & 0x80000000u, 0u);
        // Opcode 66 is the texture read.
        if ((tok & 0xFFFF) == 66) ++texld;
        // Opcode 31 is dcl, whose second parameter is the declared register. Bits 28 to 30 hold
        // the low part of the register type, and 3 means a texture coordinate register. A sampler,
        // type 10, shows 2 in these bits and is not counted.
        if ((tok & 0xFFFF) == 31 && ((sh.tokens[i + 2] >> 28) & 7) == 3) ++dclT;
        i += 1 + len;
    }
    EXPECT_EQ(texld, 16);
    // ps_2_0 has eight texture coordinate registers, t0 to t7, so this shader declares them all.
    EXPECT_EQ(dclT, 8);
    EXPECT_LE(sh.arithmeticSlots, 64u);
    EXPECT_LE(sh.temps, 12u);
    // vSize and d2u are the constants the shader reads.
    ASSERT_EQ(sh.constants.size(), 2u);
    // A binding stores an index into the effect's parameter list, not a name.
    EXPECT_EQ(r.effect.parameters[sh.constants[0].param].name, "vSize");
    EXPECT_NE(sh.listing.find("ps_2_0\n"), std::string::npos);
    EXPECT_NE(sh.listing.find("dcl_2d s0"), std::string::npos);
    EXPECT_NE(sh.listing.find("texld r"), std::string::npos);
    EXPECT_NE(sh.listing.find("mov oC0, r"), std::string::npos);
}

TEST(CompilerBytecode, DisassemblerSurvivesGarbage) {
    // The second token is a mov that claims 15 parameters, but only one token follows. The
    // disassembler has to check the length against the token count before it reads on.
    const uint32_t garbage[] = {0xFFFF0200u, 0x0F000001u, 0x80000000u};
    EXPECT_NE(hlslc::Disassemble(garbage, 3).find("truncated"), std::string::npos);
    EXPECT_NE(hlslc::Disassemble(garbage, 0).find("empty"), std::string::npos);
}

TEST(CompilerEffect, ParametersDefaultsAndStates) {
    hlslc::Result r = Compile(
        "float4 tint = {0.5, 0.25, 1, 1};\n"
        "static const float scale = 2;\n"
        "float4x4 m : WORLD;\n"
        "texture tex;\n"
        "sampler2D s = sampler_state { Texture = <tex>; MinFilter = LINEAR; AddressU = CLAMP; MipMapLodBias = 0.5; };\n"
        "float4 Main(float2 t : TEXCOORD0) : COLOR { return tex2D(s, t) * tint * scale + mul(float4(t, 0, 1), m); }\n"
        "technique T { pass P { CullMode = NONE; AlphaBlendEnable = TRUE; SrcBlend = SRCALPHA; VertexShader = NULL;\n"
        "  PixelShader = compile ps_2_0 Main(); } }\n");
    ASSERT_TRUE(r.ok) << r.messages;
    // The indices used below follow declaration order with the static skipped: tint 0, m 1, tex 2,
    // s 3.
    ASSERT_EQ(r.effect.parameters.size(), 4u);  // the static is no parameter
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    EXPECT_EQ(r.effect.parameters[0].value, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(r.effect.parameters[1].semantic, "WORLD");
    EXPECT_EQ(r.effect.parameters[1].cls, hlslc::PC_MATRIX_COLUMNS);
    const auto& ss = r.effect.parameters[3].samplerStates;
    // States keep their source order: texture, filter, address mode, bias. The ASSERT guards the
    // indexing that follows.
    ASSERT_EQ(ss.size(), 4u);
    EXPECT_EQ(ss[0].kind, hlslc::SK_TEXTURE);
    // The sampler refers to its texture by parameter index, and tex is number 2.
    EXPECT_EQ(ss[0].param, 2);
    EXPECT_EQ(ss[1].state, 6u);  // D3DSAMP_MINFILTER
    EXPECT_EQ(ss[1].value, 2u);  // D3DTEXF_LINEAR
    EXPECT_EQ(ss[2].value, 3u);  // D3DTADDRESS_CLAMP
    EXPECT_EQ(ss[3].value, 0x3F000000u);  // 0.5f as bits
    const auto& states = r.effect.techniques[0].passes[0].states;
    // The shader assignments are kept in the same list as the render states, in source order. The
    // NULL vertex shader has an entry too, which makes five.
    ASSERT_EQ(states.size(), 5u);
    EXPECT_EQ(states[0].state, 22u);  // D3DRS_CULLMODE
    EXPECT_EQ(states[0].value, 1u);   // D3DCULL_NONE
    EXPECT_EQ(states[2].value, 5u);   // D3DBLEND_SRCALPHA
    EXPECT_EQ(states[3].kind, hlslc::SK_VERTEX_SHADER);
    EXPECT_EQ(states[4].kind, hlslc::SK_PIXEL_SHADER);
}

TEST(CompilerEffect, EntryPointForms) {
    // Main returns its outputs in a struct and passes a sampler on to a function; Other returns
    // void and writes its colour through an out parameter. Both forms must end in the same kind of
    // output registers.
    hlslc::Result r = Compile(
        "sampler s0;\n"
        "struct Out { float4 a : COLOR0; float4 b : COLOR1; float d : DEPTH; };\n"
        "float4 Fetch(sampler2D ss, float2 t) { return tex2D(ss, t); }\n"
        "Out Main(float2 t : TEXCOORD0, float4 c : COLOR0) { Out o; o.a = Fetch(s0, t); o.b = c; o.d = t.x; return o; }\n"
        "void Other(float2 t : TEXCOORD1, out float4 c : COLOR) { c = float4(t, 0, 1); }\n"
        "technique T { pass P { PixelShader = compile ps_2_0 Main(); } pass Q { PixelShader = compile ps_2_0 Other(); } }\n");
    ASSERT_TRUE(r.ok) << r.messages;
    // One shader per compile expression, in pass order: index 0 is Main and index 1 is Other.
    ASSERT_EQ(r.effect.shaders.size(), 2u);
    const std::string& a = r.effect.shaders[0].listing;
    EXPECT_NE(a.find("mov oC0, r"), std::string::npos) << a;
    EXPECT_NE(a.find("mov oC1, r"), std::string::npos) << a;
    EXPECT_NE(a.find("mov oDepth, r"), std::string::npos) << a;
    EXPECT_NE(a.find("dcl v0"), std::string::npos) << a;  // COLOR0 arrives in v0 on ps_2_0
    EXPECT_NE(r.effect.shaders[1].listing.find("dcl t1"), std::string::npos) << r.effect.shaders[1].listing;
    EXPECT_EQ(r.effect.techniques[0].passes.size(), 2u);

    // A pixel shader that writes no output at all is refused, with the same number as a vertex
    // shader that writes no position.
    hlslc::Result none = Compile("void Main(float2 t : TEXCOORD0) { }" + Technique());
    EXPECT_NE(none.messages.find("error X4576"), std::string::npos) << none.messages;
    hlslc::Result noSemantic = Compile("float4 Main(float2 t) : COLOR { return 1; }" + Technique());
    EXPECT_NE(noSemantic.messages.find("error X4502"), std::string::npos) << noSemantic.messages;
}

TEST(CompilerEffect, Ps30InputsGradientsAndWarnings) {
    hlslc::Result r = Compile(
        "float4 Main(float2 t : TEXCOORD3, float4 c : COLOR1) : COLOR { float2 g = ddx(t) + ddy(t);"
        " float3 x = c; return float4(g, x.x, 1); }" + Technique("ps_3_0"));
    ASSERT_TRUE(r.ok) << r.messages;
    // float4 to float3 truncates with the platform's warning, in the same buffer.
    EXPECT_NE(r.messages.find("warning X3206: implicit truncation of vector type"), std::string::npos) << r.messages;
    const hlslc::Shader& sh = r.effect.shaders[0];
    // The version token carries the major version in its second lowest byte, so ps_3_0 is
    // 0xFFFF0300.
    EXPECT_EQ(sh.tokens[0], 0xFFFF0300u);
    // In ps_3_0 the inputs share the v registers and the declaration names the semantic. The
    // register number is left out of the search, so the test does not depend on how they are
    // assigned.
    EXPECT_NE(sh.listing.find("dcl_texcoord3 v"), std::string::npos) << sh.listing;
    EXPECT_NE(sh.listing.find("dcl_color1 v"), std::string::npos) << sh.listing;
    EXPECT_NE(sh.listing.find("dsx"), std::string::npos);
    EXPECT_NE(sh.listing.find("dsy"), std::string::npos);

    hlslc::CompileOptions only2;
    // The cap has the same form as the version token, so a ps_3_0 target is above it and must be
    // refused even though the shader itself would fit ps_2_0.
    only2.maxPixelShaderVersion = 0xFFFF0200;
    EXPECT_NE(Compile("float4 Main() : COLOR { return 1; }" + Technique("ps_3_0"), only2).messages.find("error X3539"),
              std::string::npos);
}

TEST(CompilerEffect, InitializersMustBeLiteralAndMatrixPackingFollowsTheFlag) {
    hlslc::Result r = Compile("float4 a;\nfloat4 b = a;\nfloat4 Main() : COLOR { return b; }" + Technique());
    EXPECT_NE(r.messages.find("t.fx(2,12): error X3017: initializer is not a literal expression"), std::string::npos)
        << r.messages;
    hlslc::CompileOptions rows;
    rows.flags = hlslc::HLSLC_FLAG_PACKMATRIX_ROWMAJOR;
    hlslc::Result m = Compile("float4x4 m;\nfloat4 Main(float4 p : TEXCOORD0) : COLOR { return mul(p, m); }" + Technique(), rows);
    ASSERT_TRUE(m.ok) << m.messages;
    // The flag has to show both in the parameter's class and in the shader's binding, which
    // describe the same matrix.
    EXPECT_EQ(m.effect.parameters[0].cls, hlslc::PC_MATRIX_ROWS);
    EXPECT_TRUE(m.effect.shaders[0].constants[0].rowMajor);
    // Column-major (the default) turns mul(v, M) into one dp4 per column.
    hlslc::Result c = Compile("float4x4 m;\nfloat4 Main(float4 p : TEXCOORD0) : COLOR { return mul(p, m); }" + Technique());
    ASSERT_TRUE(c.ok) << c.messages;
    // Four dp4, one for each component of the result, plus the move to the output register.
    EXPECT_EQ(c.effect.shaders[0].arithmeticSlots, 5u) << c.effect.shaders[0].listing;
}

}  // namespace

namespace {

// Uniforms without a binding get the registers up to the last one read, the larger first
// (ties in declaration order), after bound ones reserve their whole size.
TEST(CompilerEffect, ConstantRegistersFollowTheUsedSize) {
    // The expected list pairs each uniform with its first register and its register count.
    struct Case {
        const char* decls;
        const char* body;
        std::vector<std::pair<const char*, std::pair<uint32_t, uint32_t>>> expected;  // name, (register, count)
    } cases[] = {
        // Column-major float4x2: a reads column 0 only, b column 1 as well.
        {"float4x2 a; float4x2 b;", "return float4(a[0].x, a[1].x, a[2].x, b[0].y);", {{"b", {0, 2}}, {"a", {2, 1}}}},
        {"float4x3 zzz; float4x3 aaa;", "return float4(aaa[0].z, zzz[0].z, 0, 0);", {{"zzz", {0, 3}}, {"aaa", {3, 3}}}},
        {"float2 zzz[2], aaa[4];", "return float4(aaa[1], zzz[1]);", {{"zzz", {0, 2}}, {"aaa", {2, 2}}}},
        {"float4 a : register(c1); float4 b[3];", "return a + b[1];", {{"b", {2, 2}}, {"a", {1, 1}}}},
    };
    // In the first case b is read in column 1, so it needs registers for columns 0 and 1 and goes
    // first at c0; a needs one and follows at c2. In the last case a is bound to c1, and b needs
    // two registers for b[0] and b[1]. c0 alone is too small, so b starts at c2.
    for (const Case& c : cases) {
        hlslc::Result r = Compile(std::string(c.decls) + "\nfloat4 Main() : COLOR { " + c.body + " }" + Technique());
        ASSERT_TRUE(r.ok) << c.decls << "\n" << r.messages;
        const hlslc::Shader& sh = r.effect.shaders[0];
        // Equal sizes together with the lookup of each name rule out extra bindings, while leaving
        // the order of the list open.
        ASSERT_EQ(sh.constants.size(), c.expected.size()) << c.decls;
        for (const auto& [name, where] : c.expected) {
            // Without this flag a missing uniform would pass unnoticed, because the checks inside
            // the loop would never run.
            bool found = false;
            for (const hlslc::ConstantBinding& b : sh.constants)
                if (r.effect.parameters[size_t(b.param)].name == name) {
                    found = true;
                    EXPECT_EQ(b.registerIndex, where.first) << c.decls << ": " << name;
                    EXPECT_EQ(b.registerCount, where.second) << c.decls << ": " << name;
                }
            EXPECT_TRUE(found) << c.decls << ": " << name;
        }
    }
}

}  // namespace

namespace {

// Input arrays read successive registers; every element of an array of structs reads the
// registers of the struct's members; a matrix of one column reads one register.
TEST(CompilerEffect, InputArraysAndStructArrays) {
    // t starts at TEXCOORD3 and has two elements, so it takes 3 and 4. The matrix at TEXCOORD6 has
    // a single column and takes just that one.
    hlslc::Result a = Compile("float4 Main(float2 t[2] : TEXCOORD3, float2x1 m : TEXCOORD6) : COLOR { return float4(t[0], t[1] + m); }" +
                              Technique("ps_3_0"));
    ASSERT_TRUE(a.ok) << a.messages;
    for (const char* dcl : {"dcl_texcoord3 v", "dcl_texcoord4 v", "dcl_texcoord6 v"})
        EXPECT_NE(a.effect.shaders[0].listing.find(dcl), std::string::npos) << dcl << "\n" << a.effect.shaders[0].listing;
    // The four elements read different members, yet only TEXCOORD0 and TEXCOORD1 exist in the
    // struct, so all of them share these two inputs.
    hlslc::Result s = Compile("struct A { float4 p : TEXCOORD0; float4 q : TEXCOORD1; };\n"
                              "float4 Main(A a[2][2]) : COLOR { return float4(a[0][0].p.x, a[1][1].p.y, a[0][1].q.x, a[1][0].q.w); }" +
                              Technique("ps_3_0"));
    ASSERT_TRUE(s.ok) << s.messages;
    const std::string& listing = s.effect.shaders[0].listing;
    EXPECT_NE(listing.find("dcl_texcoord1 v"), std::string::npos) << listing;
    // Had the elements been given successive registers, as plain arrays are, the second one would
    // have needed TEXCOORD2.
    EXPECT_EQ(listing.find("dcl_texcoord2"), std::string::npos) << listing;
}

}  // namespace
