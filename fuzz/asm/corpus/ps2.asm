ps_2_0
def c0, 1, 0.5, -2, 0
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mad_sat r0, r0, c0.x, -r0
mov oC0, r0
