// D3DX effects: ID3DXEffect and effect creation from files.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"
#include "d3dx9shader.h"
