// Reading what the vertex stage computes as exact numbers: ProcessVertices into a vertex buffer
// laid out by an output declaration, and the buffer's floats read back.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace d3d9test {

// A managed vertex buffer holding size bytes of data, with an FVF code (0 = none).
inline IDirect3DVertexBuffer9* FilledVertexBuffer(IDirect3DDevice9* d, const void* data, UINT size, DWORD fvf = 0) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(d->CreateVertexBuffer(size, 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    if (!buffer) return nullptr;
    void* p = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, data, size);
    buffer->Unlock();
    return buffer;
}

inline std::vector<uint8_t> BufferBytes(IDirect3DVertexBuffer9* buffer) {
    D3DVERTEXBUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    void* p = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + desc.Size);
    buffer->Unlock();
    return bytes;
}

// ProcessVertices of vertices [first, first + count) of the bound streams into a buffer of
// D3DFVF_XYZRHW vertices (the FVF the destination must have) laid out by `outputs` (an element
// table with its end marker, or null for the FVF's own layout), prefilled with 0xCD bytes; the
// buffer's floats.
inline std::vector<float> ProcessedFloats(IDirect3DDevice9* d, UINT first, UINT count, DWORD fvf, UINT stride,
                                          const D3DVERTEXELEMENT9* outputs = nullptr, DWORD flags = 0) {
    std::vector<uint8_t> fill(size_t(count) * stride, 0xCD);
    IDirect3DVertexBuffer9* dest = FilledVertexBuffer(d, fill.data(), UINT(fill.size()), fvf);
    IDirect3DVertexDeclaration9* decl = nullptr;
    if (outputs) {
        EXPECT_EQ(d->CreateVertexDeclaration(outputs, &decl), D3D_OK);
    }
    EXPECT_EQ(d->ProcessVertices(first, 0, count, dest, decl, flags), D3D_OK);
    const std::vector<uint8_t> bytes = BufferBytes(dest);
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    if (decl) decl->Release();
    dest->Release();
    return floats;
}

}  // namespace d3d9test
