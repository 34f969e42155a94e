// D3DX texture creation from image files.
#pragma once

#include "d3dx9core.h"
