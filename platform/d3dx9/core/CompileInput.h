// What the effect compiler, the shader compiler and the assembler share at the D3DX surface:
// reading a source file, the caller's ID3DXInclude handler as the compiler's include loader,
// and the message buffer handed back to the caller.
#pragma once

#include <d3dx9.h>

#include <map>
#include <string>
#include <vector>

#include "hlslc/Hlslc.h"

namespace d3dx {

// Reads a source or include file. On failure returns false with why in `reason` (empty when
// the file is missing or cannot be opened); a pipe or device is refused unread.
bool ReadSourceFile(const std::string& path, std::string* contents, std::string* reason);

// The compiler's text for a file it could not open: "failed to open source file: 'PATH'"
// with the reason when known.
std::string OpenFailureText(const std::string& path, const std::string& reason);

// Compiler messages as zero-terminated printable text in a new buffer; *out is null when the
// text is empty (or allocation fails). `out` may be null.
void SetMessageBuffer(const std::string& raw, LPD3DXBUFFER* out);

// A copy of `bytes` in a new buffer.
HRESULT MakeBuffer(const void* bytes, size_t size, LPD3DXBUFFER* out);

// Resolves #include for one compilation: through the caller's handler (local or system as the
// directive is written, with the including file's data as parent), else from disk relative to
// the including file. Data the handler opened is closed, newest first, when this ends.
class IncludeSession {
public:
    explicit IncludeSession(LPD3DXINCLUDE handler) : handler(handler) {}
    ~IncludeSession();
    IncludeSession(const IncludeSession&) = delete;
    IncludeSession& operator=(const IncludeSession&) = delete;

    hlslc::IncludeLoader Loader();

private:
    bool Load(const std::string& includer, const std::string& name, bool system, std::string* contents,
              std::string* resolved);

    LPD3DXINCLUDE handler;
    std::vector<LPCVOID> opened;
    std::map<std::string, LPCVOID> dataOf;  // diagnostic name -> data the handler gave
};

}  // namespace d3dx
