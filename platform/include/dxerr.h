// The DirectX error library: the trace function and HRESULT names.
#pragma once

#include "windows.h"
