// Cross build only: the toolchain names the DirectX error library's header dxerr9.h (its
// import library is dxerr9); the application includes it by the name <dxerr.h>.
#pragma once

#include <dxerr9.h>
