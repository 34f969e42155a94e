ps_3_0
dcl_texcoord v0
(!p0.x) add_pp r1, c3[aL], v0_abs
mov oC0, r1
