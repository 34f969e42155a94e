// How many ps_2_0 arithmetic slots the compiler spends where that target's few swizzles
// make the layout of components matter: scalar-only instructions over vectors, component-wise
// instructions on components at other positions, and moves gathering what no swizzle
// reaches. The counts are the ones a careful hand would write; the values these shaders
// compute are checked through the device in the effect tests.
#include <gtest/gtest.h>

#include <string>

#include "hlslc/Hlslc.h"

namespace {

struct SlotCase {
    const char* body;  // of Main, with float4 parameters u and v
    uint32_t slots;    // arithmetic slots, the output move included
};

TEST(InstructionCount, Ps20ComponentsAreComputedWhereTheirSourcesLie) {
    const SlotCase cases[] = {
        // One scalar instruction per component, each into its own lane: nothing to gather.
        {"return log2(u);", 5},
        {"return rsqrt(u.xzyw);", 5},
        {"return 1 / u;", 5},
        // Computed in lanes x and z, where u and v hold them; only u.yw is moved there.
        {"float2 d = u.xz * v.xz + u.yw; return float4(d, d);", 6},
        // x and w of v reach lanes x and y only through moves, which keep their signs.
        {"return float4(u.xy - v.xw, 0, 1);", 6},
        // A gather takes as many lanes at once as one swizzle reaches.
        {"float2 d = u.xy + v.xy; return d.xyxy;", 5},
    };
    for (const SlotCase& c : cases) {
        const std::string src = std::string("float4 u; float4 v;\nfloat4 Main() : COLOR { ") + c.body +
                                " }\ntechnique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n";
        hlslc::Result r = hlslc::CompileEffect(src, hlslc::CompileOptions());
        ASSERT_TRUE(r.ok) << c.body << "\n" << r.messages;
        ASSERT_EQ(r.effect.shaders.size(), 1u);
        EXPECT_EQ(r.effect.shaders[0].arithmeticSlots, c.slots) << c.body << "\n" << r.effect.shaders[0].listing;
    }
}

}  // namespace
