// D3DX shader compiler flags, macros and include interface.
#pragma once

#include "d3dx9core.h"
