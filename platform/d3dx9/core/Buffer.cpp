// ID3DXBuffer: a reference-counted block of bytes, and D3DXCreateBuffer that makes one.
#include <d3dx9core.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// Implements a fixed-size byte block shared by COM reference counting. The factory allocates the
// bytes and passes them to the object, which owns them from then on and frees them when the last
// reference is released.
extern "C" const IID IID_ID3DXBuffer = {0x8ba5fb08, 0x5195, 0x40e2, {0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02}};

namespace {

const IID UNKNOWN_IID = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class Buffer final : public ID3DXBuffer {
public:
    Buffer(void* bytes, DWORD size) : bytes(bytes), size(size) {}
    ~Buffer() { std::free(bytes); }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_ID3DXBuffer) || IsEqualIID(riid, UNKNOWN_IID)) {
            AddRef();
            *object = static_cast<ID3DXBuffer*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refCount; }
    STDMETHODIMP_(ULONG) Release() override {
        // The result of the atomic decrement is kept in a local because the object may be gone by
        // the return, so refCount must not be read again.
        ULONG left = --refCount;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP_(LPVOID) GetBufferPointer() override { return bytes; }
    STDMETHODIMP_(DWORD) GetBufferSize() override { return size; }

private:
    // Starts at one, which is the creator's reference; the factory therefore hands the object out
    // without calling AddRef.
    std::atomic<ULONG> refCount{1};
    void* bytes;
    DWORD size;
};

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
    if (!ppBuffer) return D3DERR_INVALIDCALL;
    // Zero-filled, and never a null pointer even for an empty buffer.
    void* bytes = std::calloc(NumBytes ? NumBytes : 1, 1);
    if (!bytes) return E_OUTOFMEMORY;
    Buffer* buffer = new (std::nothrow) Buffer(bytes, NumBytes);
    // No object took ownership of the bytes, so they have to be freed here or they would leak.
    if (!buffer) {
        std::free(bytes);
        return E_OUTOFMEMORY;
    }
    *ppBuffer = buffer;
    return S_OK;
}
