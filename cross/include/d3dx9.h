// Cross build only: the toolchain's D3DX headers are a later release, whose effect
// interface applies a pass with BeginPass (closed by EndPass) where the release the
// application is written for has Pass. Pass is mapped onto BeginPass; the build is
// compiled and linked, not run.
#pragma once

#include_next <d3dx9.h>

#define Pass(iPass) BeginPass(iPass)
