// Source files, include handlers and message buffers for the compiler entry points.
#include "CompileInput.h"

#include <cstring>

#include "FileRead.h"

namespace d3dx {

// Feeds source text to the compiler and hands its messages back in D3DX buffers. Files are read
// whole under the compiler's size limit, and a failure comes with a reason only where one is
// known. An include session supplies a loader that asks the caller's handler if there is one, else
// reads from disk; it holds the handler's data open until it is destroyed, so that nested includes
// can name their parent.
bool ReadSourceFile(const std::string& path, std::string* contents, std::string* reason) {
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(path.c_str(), hlslc::HLSLC_MAX_SOURCE_BYTES, bytes)) {
    case FileRead::OK: contents->assign(bytes.begin(), bytes.end()); return true;
    case FileRead::IS_DIRECTORY: *reason = "it is a folder"; break;
    case FileRead::NOT_REGULAR: *reason = "it is not a regular file"; break;
    case FileRead::TOO_LARGE:
        *reason = "it is larger than " + std::to_string(hlslc::HLSLC_MAX_SOURCE_BYTES) + " bytes";
        break;
    default: reason->clear(); break;
    }
    return false;
}

std::string OpenFailureText(const std::string& path, const std::string& reason) {
    return "failed to open source file: '" + path + "'" + (reason.empty() ? "" : " (" + reason + ")");
}

HRESULT MakeBuffer(const void* bytes, size_t size, LPD3DXBUFFER* out) {
    *out = nullptr;
    LPD3DXBUFFER buf = nullptr;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), &buf);
    if (FAILED(hr)) return hr;
    if (size) std::memcpy(buf->GetBufferPointer(), bytes, size);
    *out = buf;
    return D3D_OK;
}

// MakeBuffer nulls the output before allocating, so its result can be ignored here: on failure the
// caller sees null. The extra byte copied is the terminator.
void SetMessageBuffer(const std::string& raw, LPD3DXBUFFER* out) {
    if (!out) return;
    *out = nullptr;
    if (raw.empty()) return;
    const std::string text = hlslc::PrintableText(raw);  // file names may hold any bytes
    MakeBuffer(text.c_str(), text.size() + 1, out);
}

IncludeSession::~IncludeSession() {
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) handler->Close(*it);
}

hlslc::IncludeLoader IncludeSession::Loader() {
    // The loader captures this session by pointer, so the session must outlive every use of it.
    return [this](const std::string& includer, const std::string& name, bool system, std::string* contents,
                  std::string* resolved) { return Load(includer, name, system, contents, resolved); };
}

namespace {

std::string DirectoryOf(const std::string& file) {
    // The slash is kept so that a name can be appended directly; a bare file name gives an empty
    // directory.
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

bool IncludeSession::Load(const std::string& includer, const std::string& name, bool system, std::string* contents,
                          std::string* resolved) {
    if (handler) {
        auto parent = dataOf.find(includer);
        LPCVOID data = nullptr;
        UINT bytes = 0;
        // An includer the handler did not supply, such as the main source, has no entry and passes
        // a null parent.
        if (FAILED(handler->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(),
                                 parent == dataOf.end() ? nullptr : parent->second, &data, &bytes)))
            return false;
        if (data) opened.push_back(data);
        // Null data with a size of zero passes as an empty include; with a nonzero size it is a
        // failure.
        if (!data && bytes) return false;
        contents->assign(static_cast<const char*>(data), bytes);
        *resolved = name;
        // Keyed by the name also returned as resolved, which a nested include presents as its
        // includer.
        dataOf[name] = data;
        return true;
    }
    // From "fx/a.fx", the name "b.fxh" becomes "fx/b.fxh", while a leading slash or backslash
    // leaves the name as written.
    std::string path = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ? name : DirectoryOf(includer) + name;
    *resolved = path;
    std::string reason;
    if (ReadSourceFile(path, contents, &reason)) return true;
    *contents = reason;  // the loader's contract: the reason for the failure, if known
    return false;
}

}  // namespace d3dx
