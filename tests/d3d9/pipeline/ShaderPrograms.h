// Pixel shaders that together cover every instruction family, modifiers, masks, saturate,
// texture loads (plain, projected, biased, gradient, explicit level, unbound sampler), kill,
// depth output, derivatives and flow control, for tests that compare shader executors.
// They read t0..t2 (v0, v1 in ps_3_0), v0/v1 colours, c0..c7, b0 and samplers s0..s2.
#pragma once

namespace d3d9pipe::test {

// Holds shader programs as plain assembly text for tests to loop over, assemble, translate and
// run. The programs fold their intermediate registers into oC0, so that a wrong result in one
// instruction can reach the compared colour; some also write oDepth or kill pixels. Constants a
// program does not define itself, as well as b0, b1 and the textures, come from the draw state the
// test sets up, and that state decides which branches run. The table is an inline constant, so
// several test files can include it and share one array.
struct ShaderCase {
    // Says what the program exercises and appears in failure messages, so a failing case can be
    // found without reading its tokens.
    const char* name;
    // Adjacent literals are joined by the compiler with nothing between them, so each instruction
    // must carry its own newline; without it two instructions would run together on one line. The
    // version comes first.
    const char* text;
};

// Temporaries that only some paths write are set beforehand, as with r0 and r1 from c8.y (zero) in
// the flow control program, because reading an unwritten temporary is refused. Loop constants give
// count, start and step: i0 = 3, 1, 1 makes aL 1, 2, 3, so c0[aL] reads c1 to c3. In the last
// program 2, 1, 1 makes v0[aL] read v1 and then v2, which is why both are declared although only
// v1.z is read directly. Subroutine labels have to follow the main ret.
inline const ShaderCase SHADER_CASES[] = {
    {"componentwise, modifiers, masks, saturate, aliasing",
     "ps_2_0\ndcl t0\ndcl t1\ndcl v0\ndcl v1\n"
     "mov r0, t0\nadd r1, r0.yzxw, -c0\nsub r2.xz, t1, r1.w\nmul r2.yw, r1, c1.x\n"
     "mad_sat r3, r2, c2, -r0\nmin r4, r3, r1.zzzz\nmax r4.xy, r4, -c3\nslt r5, r0, t1\nsge r5.zw, r4.x, c0\n"
     "mul r0, r0.wzyx, r0\nlrp r6, v0, r0, t1\nfrc r7, r6\ncmp r7.yw, -r2, r7, c1\nabs r8, -r6\n"
     "add r8, r8, r7\nmad r8, r8, r5, r4\nadd r8, r8, v1\nmov_sat oC0.xzw, r8\nmov oC0.y, r3.x\n"},
    {"scalar, dot, matrix and transcendental instructions",
     "ps_2_0\ndef c7, 0.5, -1.5, 2, 0.25\ndcl t0\ndcl t1\n"
     "rcp r0.x, t0.x\nrsq r0.y, t0.y\nexp r0.z, t1.z\nlog r0.w, t1.w\npow r1, t0.z, t1.x\n"
     "dp3 r2.x, t0, t1\ndp4 r2.y, t0.wzyx, c0\ndp2add r2.z, t0, t1, c7.w\ncrs r3.xyz, t0, t1\nnrm r4, t1\n"
     "sincos r5.xy, t0.x, c1, c2\nm4x4 r6, t0, c0\nm3x3 r7.xyz, t1, c2\nm3x2 r8.xy, t0, c4\nm4x3 r9.xyz, t1, c3\n"
     "m3x4 r10, t0, c1\nadd r0, r0, r1\nadd r2, r2, r3\nadd r4, r4, r5\nadd r6, r6, r7\nadd r8.xy, r8, r9\n"
     "add r9, r9, r10\nmad r0, r0, c7, r2\nmad r4, r4, c7.x, r6\nadd r0, r0, r4\nadd r0.xy, r0, r8\nadd oC0, r0, r9\n"},
    {"texture loads, projection, bias, kill and depth",
     "ps_2_0\ndcl t0\ndcl t1\ndcl t2\ndcl_2d s0\ndcl_2d s1\ndcl_2d s2\n"
     "texld r0, t0, s0\ntexldp r1, t1, s1\ntexldb r2, t2, s0\ntexld r3, t1, s2\nadd r4, r0, -c0.x\ntexkill r4\n"
     "texld r5, r0, s1\nmad r0, r0, c1, r1\nadd r0, r0, r2\nmad r0, r5, c2, r0\nadd r0, r0, r3\nmov oC0, r0\n"
     "mov oDepth, r1.z\n"},
    {"flow control, predication and the loop counter",
     "ps_3_0\ndefi i0, 3, 1, 1, 0\ndefi i1, 4, 0, 0, 0\ndef c8, 1, 0, 0.5, 2\n"
     "dcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_color0 v2\n"
     "mov r0, c8.y\nmov r1, c8.y\n"
     "rep i1\n  add r0.x, r0.x, c8.x\n  breakc_ge r0.x, v0.x\nendrep\n"
     "loop aL, i0\n  add r0.y, r0.y, c0[aL].x\n  ifc_gt v1.x, c8.z\n    add r0.z, r0.z, aL\n  else\n"
     "    add r0.z, r0.z, -v1.y\n  endif\nendloop\n"
     "if b0\n  mov r1.x, c8.w\nelse\n  mov r1.x, -c8.w\nendif\n"
     "if b1\n  mov r1.y, c8.w\nendif\n"
     "setp_gt p0, v0.yzwx, c8.z\n(p0) mov r1.zw, v2.x\n(!p0.y) add r1.z, r1.z, c8.w\n"
     "rep i1\n  setp_lt p0.x, v1.z, r0.x\n  breakp p0.x\n  add r0.w, r0.w, c8.z\nendrep\n"
     "if p0.x\n  mov r2, v2\nelse\n  mov r2, -v2\nendif\n"
     "add r0, r0, r1\nadd oC0, r0, r2\n"},
    {"derivatives, gradients, explicit level, position, face, abs and subroutines",
     "ps_3_0\ndef c8, 0.25, 0, 4, -1\ndefi i0, 2, 0, 0, 0\n"
     "dcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl vPos.xy\ndcl vFace\ndcl_2d s0\ndcl_2d s1\n"
     "dsx r0, v0\ndsy r1, v0_abs\nmul r2, v0, vPos.xyxy\ndsx r3, r2\ndsy r4, r2.yxwz\n"
     "texldd r5, v0, s0, r0, r1\ntexldl r6, v1, s0\ntexld r7, v0, s0\n"
     "mov r8, -v1_abs\nmul r8.x, r8.x, vFace\n"
     "call l1\ncallnz l2, b0\nsetp_ge p0, v0, c8.y\ncallnz l3, !p0.x\n"
     "add r0, r0, r1\nadd r0, r0, r3\nadd r0, r0, r4\nadd r0, r0, r5\nadd r0, r0, r6\nadd r0, r0, r7\n"
     "add r0, r0, r8\nmov oC0, r0\nret\n"
     "label l1\nadd r3, r3, c8.x\nret\n"
     "label l2\nrep i0\n  add r4, r4, c8.z\nendrep\nret\n"
     "label l3\nmul r8, r8, c8.w\nret\n"},
    {"straight-line ps_3_0: derivatives, abs modifiers, gradients, position and face",
     "ps_3_0\ndef c8, 0.5, -2, 4, 1\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl vPos.xy\ndcl vFace\ndcl_2d s0\n"
     "mul r0, v0, vPos.xyxy\ndsx r1, r0\ndsy r2, r0.yxwz\ndsx r3.xz, v1_abs\ndsy r3.yw, -v1_abs\n"
     "mad r4, r1, c8.x, -r2_abs\nmax r4, r4, -v0\nmin r4.zw, r4, r3.x\nmul r5, vFace, c8\n"
     "texldd r6, v0, s0, r1, r2\ntexldl r7, v1, s0\nadd r0, r4, r3\nmad r0, r5, r6, r0\nadd_sat r0.xy, r0, r7\n"
     "mov oC0, r0\n"},
    {"kill under flow control and depth from a temporary",
     "ps_3_0\ndef c8, 0.5, 0, 1, 0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\n"
     "mov r0, v0\nifc_lt v1.x, c8.x\n  texkill v1\n  mov r0.y, c8.z\nendif\n"
     "mov oC0, r0\nmov oDepth, v1.w\n"},
    {"texture swizzles, partial and saturated loads, and values live across call-backs",
     "ps_3_0\ndef c8, 0.5, -2, 4, 1\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_2d s0\ndcl_2d s1\n"
     "mul r0, v0, c8\nadd r1, v1, -c8.x\nmul r2, r0.yzwx, r1\nmad r3, r2, c0, r0\n"
     "texld r4, v0, s0.zyxx\ntexld_sat r5.xz, r1, s1.wwyx\nexp r6.x, r2.y\nlog r6.y, r3.z\n"
     "add r7, r4.wzyx, r5\nmad r8, r7, r6.xxyy, r3\nmul r9, r8, r0\nadd r9, r9, r1\nadd r9, r9, r2\n"
     "texld r10, r9, s0\nmad r10, r10, r3.w, r4\nadd oC0, r10, r9\n"},
    {"inputs read in part, and whole through the loop counter",
     "ps_3_0\ndefi i0, 2, 1, 1, 0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_texcoord2 v2\n"
     "mov r0, v0.x\nadd r0.yw, r0, v1.z\nloop aL, i0\n  add r0, r0, v0[aL]\nendloop\nmov oC0, r0\n"},
};

}  // namespace d3d9pipe::test
