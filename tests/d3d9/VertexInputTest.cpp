// Vertex input through the device: index buffers and indexed draws, vertex declarations of
// every element type, declarations of FVF codes, several streams with offsets and strides, and
// the refusals of malformed tables and out-of-range reads. Indexed and declared draws are
// compared with the plain FVF draw of the same vertices, and HAL with REF, byte for byte.
#include <cmath>
#include <cstring>
#include <vector>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

// Checks how vertices reach the rasteriser through a device, mostly by drawing the same geometry
// in two ways and comparing the pixels read back. Buffer and Indices put CPU data into managed
// buffers. Render clears, draws inside a scene and returns the target, so a test passes in only
// the state and the draw call that differ. A plain DrawPrimitiveUP with an FVF code gives the
// reference image for the indexed and multi-stream tests, while the element type test computes its
// pixel by hand. State set on a device lasts from one Render to the next, and objects are unbound
// and released before their device's count is checked.
constexpr UINT W = 48, H = 40;

// The field order must match COLOURED_FVF: four floats of position, then the colour at byte 16, 20
// bytes in all. With an rhw the positions are already in pixels, so no transform or lighting
// touches them.
struct ColouredVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
constexpr DWORD COLOURED_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Four corners of a gouraud-shaded quad and a fifth vertex for a second, overlapping triangle.
const ColouredVertex CORNERS[5] = {{4, 3, 0.5f, 1, 0xFFFF0000}, {44, 5, 0.5f, 1, 0xFF00FF00},
                                   {41, 37, 0.5f, 1, 0xFF0000FF}, {6, 35, 0.5f, 1, 0xFFFFFFFF},
                                   {24.5f, 1.25f, 0.5f, 1, 0xFF808000}};

// Selecting the first argument for both colour and alpha passes the interpolated vertex colour
// through unchanged. Alpha needs its own pair of states because the element type test compares
// that channel too.
void ShowDiffuse(IDirect3DDevice9* d) {
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

class VertexInputTest : public D3D9Test {
protected:
    // Clears, draws in a scene with the diffuse colour shown, and reads the target back.
    template <class Draw>
    static std::vector<uint32_t> Render(IDirect3DDevice9* d, Draw draw) {
        // The background 0xFF101010 is a colour that tests can tell from drawn pixels. These
        // checks are EXPECT, not ASSERT, because a fatal assertion returns without a value and
        // does not compile in a function that returns a vector.
        EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101010, 1.0f, 0), D3D_OK);
        EXPECT_EQ(d->BeginScene(), D3D_OK);
        // This comes before the callback so that a draw can override the stage states, as the
        // multi-stream test does to add a texture.
        ShowDiffuse(d);
        // An ASSERT that fails inside the callback leaves only the callback, so the scene is still
        // ended and the target read back.
        draw(d);
        EXPECT_EQ(d->EndScene(), D3D_OK);
        UINT w, h;
        return ReadBack(d, w, h);
    }
};

// The caller owns the returned reference. No FVF code is attached to the buffer, so the layout
// comes wholly from the FVF code or declaration set on the device and from the stride given to
// SetStreamSource.
IDirect3DVertexBuffer9* Buffer(IDirect3DDevice9* d, const void* data, UINT bytes) {
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(d->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* p = nullptr;
    // An offset and size of 0 lock the whole buffer.
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, data, bytes);
    vb->Unlock();
    return vb;
}

// Takes 32-bit values whatever the format, so one index list can serve both index sizes. The
// caller owns the returned reference, and the buffer is created write-only, which the description
// test relies on.
IDirect3DIndexBuffer9* Indices(IDirect3DDevice9* d, D3DFORMAT format, const std::vector<uint32_t>& values) {
    const UINT size = format == D3DFMT_INDEX32 ? 4 : 2;
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(d->CreateIndexBuffer(UINT(values.size()) * size, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &ib,
                                   nullptr),
              D3D_OK);
    uint8_t* p = nullptr;
    EXPECT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&p), 0), D3D_OK);
    for (size_t i = 0; i < values.size(); ++i) {
        if (size == 4) std::memcpy(p + 4 * i, &values[i], 4);
        else {
            // Narrowing keeps the low 16 bits, so values for a 16-bit buffer must not exceed
            // 65535.
            uint16_t v = uint16_t(values[i]);
            std::memcpy(p + 2 * i, &v, 2);
        }
    }
    ib->Unlock();
    return ib;
}

// The length of order has to suit the primitive type: 3n entries for n listed triangles, n + 2 for
// a strip or fan, n + 1 for a line strip and n for points.
struct IndexedCase {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    std::vector<uint32_t> order;  // the vertices each primitive reads, as CORNERS indices
};

// The orders repeat and shuffle corners, so a draw that ignored the indices and read vertices in
// sequence would give another picture. The strip, for instance, has 3 triangles and so 5 entries,
// starting at corner 3.
const IndexedCase INDEXED_CASES[] = {
    {D3DPT_TRIANGLELIST, 3, {0, 1, 2, 0, 2, 3, 4, 1, 0}},
    {D3DPT_TRIANGLESTRIP, 3, {3, 0, 2, 1, 4}},
    {D3DPT_TRIANGLEFAN, 3, {0, 4, 1, 2, 3}},
    {D3DPT_LINESTRIP, 4, {0, 1, 2, 3, 0}},
    {D3DPT_POINTLIST, 5, {4, 3, 2, 1, 0}},
};

// The same vertices written out in draw order: what an indexed draw must show.
std::vector<ColouredVertex> Expanded(const IndexedCase& c, int skip = 0) {
    std::vector<ColouredVertex> v;
    // A corner named twice is copied twice: the line strip 0, 1, 2, 3, 0 becomes five vertices
    // with the first corner at both ends.
    for (uint32_t i : c.order) v.push_back(CORNERS[i - skip]);
    return v;
}

TEST_F(VertexInputTest, IndexedDrawsShowThePixelsOfTheSameVerticesDrawnInOrder) {
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        IDirect3DDevice9* d = nullptr;
        ASSERT_EQ(Create(Windowed(W, H), type, &d), D3D_OK);
        for (const IndexedCase& c : INDEXED_CASES) {
            for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
                SCOPED_TRACE(testing::Message() << "device " << type << " primitive " << c.type << " format " << format);
                std::vector<ColouredVertex> plain = Expanded(c);
                std::vector<uint32_t> expected = Render(d, [&](IDirect3DDevice9* dd) {
                    dd->SetFVF(COLOURED_FVF);
                    ASSERT_EQ(dd->DrawPrimitiveUP(c.type, c.primitives, plain.data(), sizeof(ColouredVertex)), D3D_OK);
                });
                // Buffer: two leading vertices of padding, reached through BaseVertexIndex = 2 and a
                // start index of 1 past a dummy index.
                std::vector<ColouredVertex> padded = {CORNERS[4], CORNERS[4]};
                // With two vertices in front, corner i sits at position i + 2. If the base were
                // ignored, index 0 would fetch the padding, which is corner 4.
                padded.insert(padded.end(), std::begin(CORNERS), std::end(CORNERS));
                IDirect3DVertexBuffer9* vb = Buffer(d, padded.data(), UINT(padded.size() * sizeof(ColouredVertex)));
                // The dummy index is far beyond the seven vertices, so a draw that started at
                // entry 0 could not pass unnoticed. It still fits in 16 bits.
                std::vector<uint32_t> indices = {9999};
                indices.insert(indices.end(), c.order.begin(), c.order.end());
                IDirect3DIndexBuffer9* ib = Indices(d, format, indices);
                std::vector<uint32_t> indexed = Render(d, [&](IDirect3DDevice9* dd) {
                    dd->SetFVF(COLOURED_FVF);
                    dd->SetStreamSource(0, vb, 0, sizeof(ColouredVertex));
                    dd->SetIndices(ib);
                    // The arguments after the type are base 2, lowest index 0, five vertices,
                    // start index 1 and the primitive count. The vertex range is given before the
                    // base is added, hence 0 and 5 rather than 2 and 7.
                    ASSERT_EQ(dd->DrawIndexedPrimitive(c.type, 2, 0, 5, 1, c.primitives), D3D_OK);
                });
                EXPECT_EQ(indexed, expected);
                std::vector<uint32_t> user = Render(d, [&](IDirect3DDevice9* dd) {
                    // The user-memory draw skips the dummy index by pointer and uses the unpadded
                    // corners, so it needs no base. It relies on the FVF code left on the device
                    // by the draw before, and its indices are 32-bit in both passes of the format
                    // loop.
                    ASSERT_EQ(dd->DrawIndexedPrimitiveUP(c.type, 0, 5, c.primitives, indices.data() + 1,
                                                         D3DFMT_INDEX32, CORNERS, sizeof(ColouredVertex)),
                              D3D_OK);
                });
                EXPECT_EQ(user, expected);
                // From user memory, stream 0 and the index buffer are unset afterwards.
                IDirect3DVertexBuffer9* bound = vb;
                // Both pointers start out non-null and the stride non-zero, so the checks below
                // pass only if the getters really write the cleared values.
                IDirect3DIndexBuffer9* boundIndices = ib;
                UINT offset = 1, stride = 1;
                ASSERT_EQ(d->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
                ASSERT_EQ(d->GetIndices(&boundIndices), D3D_OK);
                EXPECT_EQ(bound, nullptr);
                EXPECT_EQ(boundIndices, nullptr);
                EXPECT_EQ(stride, 0u);
                vb->Release();
                ib->Release();
            }
        }
        // A count of 0 shows that nothing still holds a reference to the device. Both buffers were
        // released inside the loop.
        EXPECT_EQ(d->Release(), 0u);
    }
}

TEST_F(VertexInputTest, IndexBuffersDescribeThemselvesAndBadIndexedDrawsAreRefused) {
    CreateWindowed(W, H);
    IDirect3DIndexBuffer9* ib = nullptr;
    // Only the two index formats may be used for an index buffer, so a colour format is refused,
    // and the next call shows the same for a length of zero.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(ib, nullptr);
    EXPECT_EQ(device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
    // The first triangle uses corners 0, 1, 2 and is valid. The second ends in index 5, one past
    // the last corner, so the same buffer serves both accepted and refused draws.
    ib = Indices(device, D3DFMT_INDEX16, {0, 1, 2, 0, 2, 5});
    D3DINDEXBUFFER_DESC desc = {};
    ASSERT_EQ(ib->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(desc.Type, D3DRTYPE_INDEXBUFFER);
    // Six 16-bit indices take 12 bytes.
    EXPECT_EQ(desc.Size, 12u);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    IDirect3DVertexBuffer9* vb = Buffer(device, CORNERS, sizeof(CORNERS));

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetFVF(COLOURED_FVF);
    device->SetStreamSource(0, vb, 0, sizeof(ColouredVertex));
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 1), D3DERR_INVALIDCALL);  // no indices
    device->SetIndices(ib);
    // Reads only the first three indices, so the bad index 5 later in the buffer does not matter.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 1), D3D_OK);
    // Zero primitives count as a successful draw that does nothing.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 0), D3D_OK);
    // Index 5 lies past the five vertices; so do indices beyond the buffer and a negative base.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 2), D3DERR_INVALIDCALL);
    // Starting at entry 4, a triangle needs entries 4 to 6, but the buffer ends at entry 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 4, 1), D3DERR_INVALIDCALL);
    // Base -1 turns index 0 into vertex -1, before the start of the stream.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 5, 0, 1), D3DERR_INVALIDCALL);
    // Base 3 turns indices 0, 1, 2 into vertices 3, 4, 5, and vertex 5 does not exist.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3, 0, 5, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPRIMITIVETYPE(0), 0, 0, 5, 0, 1), D3DERR_INVALIDCALL);
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    // The arguments are those of the draw accepted above, so the lock alone is the reason for the
    // refusal.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 1), D3DERR_INVALIDCALL);  // locked
    ib->Unlock();
    // Index 7 exceeds the five vertices declared in the call, so indices in user memory are
    // checked against that count.
    const uint16_t user[3] = {0, 1, 7};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 5, 1, user, D3DFMT_INDEX16, CORNERS,
                                             sizeof(ColouredVertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 5, 1, user, D3DFMT_D16, CORNERS,
                                             sizeof(ColouredVertex)),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Again the draw that succeeded earlier, now refused because the scene has ended.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 5, 0, 1), D3DERR_INVALIDCALL);  // no scene

    IDirect3DIndexBuffer9* got = nullptr;
    ASSERT_EQ(device->GetIndices(&got), D3D_OK);
    EXPECT_EQ(got, ib);
    // GetIndices hands out a reference of its own, which has to be given back apart from the
    // creator's.
    got->Release();
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    ib->Release();
    vb->Release();
}

TEST_F(VertexInputTest, MalformedElementTablesAreRefused) {
    CreateWindowed(W, H);
    const D3DVERTEXELEMENT9 END = D3DDECL_END();
    struct Case {
        const char* what;
        D3DVERTEXELEMENT9 element;
    };
    // Each entry is meant to break one rule when placed after the valid NORMAL element built in
    // the loop. The last entry is well formed by itself and fails only because it names NORMAL 0 a
    // second time.
    const Case cases[] = {
        {"stream beyond the device's", {16, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}},
        {"unaligned offset", {0, 2, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}},
        {"unused type", {0, 0, D3DDECLTYPE_UNUSED, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}},
        {"unknown type", {0, 0, 18, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}},
        {"tessellation method", {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_UV, D3DDECLUSAGE_POSITION, 0}},
        {"unknown usage", {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, 14, 0}},
        {"usage index 16", {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 16}},
        {"second POSITIONT", {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 1}},
        {"usage given twice", {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The leading element uses NORMAL, not POSITION, so that the cases with a POSITION element
        // do not clash with it by accident.
        D3DVERTEXELEMENT9 table[3] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                      c.element, END};
        // The pointer starts as a non-null dummy, so the null check proves that a failed creation
        // clears the output.
        IDirect3DVertexDeclaration9* decl = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
        EXPECT_EQ(device->CreateVertexDeclaration(table, &decl), D3DERR_INVALIDCALL);
        EXPECT_EQ(decl, nullptr);
    }
    // No end marker within 64 elements, and no table at all.
    std::vector<D3DVERTEXELEMENT9> endless(MAXD3DDECLLENGTH + 1);
    // Fills 65 elements without an end marker. Offsets grow by 4 to stay aligned, and the
    // remainder keeps the usage index within 0 to 15.
    for (size_t i = 0; i < endless.size(); ++i)
        endless[i] = {0, WORD(4 * i), D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, BYTE(i % 16)};
    IDirect3DVertexDeclaration9* decl = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(endless.data(), &decl), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexDeclaration(nullptr, &decl), D3DERR_INVALIDCALL);
    // The end marker alone is an empty, valid declaration that cannot draw.
    ASSERT_EQ(device->CreateVertexDeclaration(&END, &decl), D3D_OK);
    UINT count = 0;
    // Passing null for the elements asks only for the count, which includes the end marker, hence
    // 1 for an empty declaration.
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The vertex data is valid, but the declaration names no position to draw from.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, CORNERS, sizeof(ColouredVertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    device->SetVertexDeclaration(nullptr);
    decl->Release();
}

// Compares all six fields. The caller also runs it on the end marker, because the counts it loops
// over include that element.
bool SameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type && a.Method == b.Method &&
           a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

TEST_F(VertexInputTest, FvfCodesAndDeclarationsReplaceEachOther) {
    CreateWindowed(W, H);
    // An FVF code reads back as the declaration of its layout, in a new object each time.
    const DWORD fvf = D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                      D3DFVF_SPECULAR | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(2);
    ASSERT_EQ(device->SetFVF(fvf), D3D_OK);
    IDirect3DVertexDeclaration9* fromFvf = nullptr;
    ASSERT_EQ(device->GetVertexDeclaration(&fromFvf), D3D_OK);
    ASSERT_NE(fromFvf, nullptr);
    // Offsets follow from the code. Position takes bytes 0 to 11 and the three betas 12 to 23, the
    // last beta being four byte indices at 20, which leaves two float weights. Normal, point size
    // and two colours bring the offset to 48. The coordinate sets then have 1, 2 and 4 floats at
    // 48, 52 and 60; the middle one has the default size, as the code gives none for it.
    const D3DVERTEXELEMENT9 expected[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},  {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 20, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0}, {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 36, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0},    {0, 40, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 44, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},  {0, 48, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 52, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1}, {0, 60, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2},
        D3DDECL_END(),
    };
    D3DVERTEXELEMENT9 got[MAXD3DDECLLENGTH + 1];
    UINT count = 0;
    ASSERT_EQ(fromFvf->GetDeclaration(got, &count), D3D_OK);
    // The count must match before the loop, since the loop indexes both arrays with it.
    ASSERT_EQ(count, UINT(std::size(expected)));
    for (UINT i = 0; i < count; ++i) EXPECT_TRUE(SameElement(got[i], expected[i])) << "element " << i;

    // A declaration set replaces the code (GetFVF gives 0), and the code replaces it again.
    IDirect3DVertexDeclaration9* decl = nullptr;
    // The declaration has exactly the layout of the FVF code set before, yet GetFVF must still
    // report 0: the device does not translate a declaration back into a code.
    ASSERT_EQ(device->CreateVertexDeclaration(expected, &decl), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    // Starts at 1 so that reading 0 shows the getter wrote it.
    DWORD code = 1;
    ASSERT_EQ(device->GetFVF(&code), D3D_OK);
    EXPECT_EQ(code, 0u);
    IDirect3DVertexDeclaration9* bound = nullptr;
    ASSERT_EQ(device->GetVertexDeclaration(&bound), D3D_OK);
    EXPECT_EQ(bound, decl);
    bound->Release();
    ASSERT_EQ(device->SetFVF(COLOURED_FVF), D3D_OK);
    ASSERT_EQ(device->GetVertexDeclaration(&bound), D3D_OK);
    EXPECT_NE(bound, decl);
    bound->Release();

    // State blocks record and restore either form.
    IDirect3DStateBlock9* block = nullptr;
    // Calls made while recording go into the block and leave the device alone, which is why GetFVF
    // still returns the old code until Apply.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    ASSERT_EQ(device->GetFVF(&code), D3D_OK);
    EXPECT_EQ(code, COLOURED_FVF);
    ASSERT_EQ(block->Apply(), D3D_OK);
    ASSERT_EQ(device->GetVertexDeclaration(&bound), D3D_OK);
    EXPECT_EQ(bound, decl);
    bound->Release();
    block->Release();

    // A declaration of another device is refused.
    IDirect3DDevice9* other = nullptr;
    ASSERT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_REF, &other), D3D_OK);
    EXPECT_EQ(other->SetVertexDeclaration(decl), D3DERR_INVALIDCALL);
    // The refused declaration must leave no reference behind on the second device.
    EXPECT_EQ(other->Release(), 0u);

    device->SetFVF(0);
    decl->Release();
    fromFvf->Release();
}

// One component of an element type as the vertex stage reads it, for the colour test below.
struct TypeCase {
    const char* name;
    BYTE type;
    uint8_t bytes[16];
    float expected[4];  // the decoded components
};

uint16_t Half(float f) {  // exact for the values used: 0, 0.25, 0.5, 0.75, 1
    // Zero needs its own branch: frexp returns exponent 0 for it, and the formula below would then
    // yield 0x3800, which is 0.5.
    if (f == 0) return 0;
    int e;
    float m = std::frexp(f, &e);
    // frexp gives m in [0.5, 1), so the number is 2m times 2 to the power e - 1, and with the
    // half-float bias of 15 the exponent field is e + 14. For 0.75, m = 0.75 and e = 0: exponent
    // 14 and mantissa 0.5 · 1024 = 512 give 0x3A00. The sign is not encoded, so f must not be
    // negative.
    return uint16_t(((e + 14) << 10) | (int((m * 2 - 1) * 1024) & 0x3FF));
}

TEST_F(VertexInputTest, EveryElementTypeDecodesAsThePlatformDefinesIt) {
    // Each type feeds COLOR0 of a pre-transformed quad; the pixel shows the decoded components
    // clamped to [0, 1] and rounded to 8 bits, with the defaults (0, 0, 0, 1) where the type
    // has fewer than four.
    std::vector<TypeCase> cases = {
        {"FLOAT1", D3DDECLTYPE_FLOAT1, {}, {0.25f, 0, 0, 1}},
        {"FLOAT2", D3DDECLTYPE_FLOAT2, {}, {0.25f, 0.5f, 0, 1}},
        {"FLOAT3", D3DDECLTYPE_FLOAT3, {}, {0.25f, 0.5f, 0.75f, 1}},
        {"FLOAT4", D3DDECLTYPE_FLOAT4, {}, {0.25f, 0.5f, 0.75f, 0.125f}},
        {"D3DCOLOR", D3DDECLTYPE_D3DCOLOR, {0x30, 0x20, 0x10, 0x40}, {0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 0x40 / 255.f}},
        {"UBYTE4", D3DDECLTYPE_UBYTE4, {0, 1, 0, 1}, {0, 1, 0, 1}},
        {"UBYTE4N", D3DDECLTYPE_UBYTE4N, {51, 102, 153, 204}, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"SHORT2", D3DDECLTYPE_SHORT2, {1, 0, 0xFF, 0xFF}, {1, -1, 0, 1}},
        {"SHORT4", D3DDECLTYPE_SHORT4, {0, 0, 1, 0, 2, 0, 0, 0}, {0, 1, 2, 0}},
        {"SHORT2N", D3DDECLTYPE_SHORT2N, {0x00, 0x40, 0x00, 0x80}, {16384 / 32767.f, -1, 0, 1}},
        {"SHORT4N", D3DDECLTYPE_SHORT4N, {0xFF, 0x7F, 0x00, 0x20, 0x00, 0x60, 0x00, 0x00}, {1, 8192 / 32767.f, 24576 / 32767.f, 0}},
        {"USHORT2N", D3DDECLTYPE_USHORT2N, {0x00, 0x80, 0xFF, 0xFF}, {32768 / 65535.f, 1, 0, 1}},
        {"USHORT4N", D3DDECLTYPE_USHORT4N, {0x00, 0x40, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xC0}, {16384 / 65535.f, 0, 1, 49152 / 65535.f}},
        {"UDEC3", D3DDECLTYPE_UDEC3, {}, {1, 0, 2, 1}},
        {"DEC3N", D3DDECLTYPE_DEC3N, {}, {255 / 511.f, -1, 511 / 511.f, 1}},
        {"FLOAT16_2", D3DDECLTYPE_FLOAT16_2, {}, {0.5f, 0.25f, 0, 1}},
        {"FLOAT16_4", D3DDECLTYPE_FLOAT16_4, {}, {0.5f, 0.25f, 1, 0.75f}},
    };
    for (TypeCase& c : cases) {
        // FLOAT1 to FLOAT4 have the type values 0 to 3, so type + 1 is the number of floats to
        // copy. Expected components beyond that are defaults and are not stored.
        if (c.type <= D3DDECLTYPE_FLOAT4) std::memcpy(c.bytes, c.expected, 4 * (c.type + 1));
        // Three unsigned 10-bit fields, red lowest, read as plain integers without scaling: 1, 0
        // and 2. The 2 shows as full blue after clamping.
        if (c.type == D3DDECLTYPE_UDEC3) {
            uint32_t v = 1 | 0 << 10 | 2u << 20;
            std::memcpy(c.bytes, &v, 4);
        }
        // Three signed 10-bit fields divided by 511. The bit pattern 0x200 is -512, the lowest
        // value, whose quotient is just under -1; as the pixel clamps negatives to 0, it shows as
        // no green.
        if (c.type == D3DDECLTYPE_DEC3N) {
            uint32_t v = 255 | (0x200u /* -512 */) << 10 | 511u << 20;
            std::memcpy(c.bytes, &v, 4);
        }
        if (c.type == D3DDECLTYPE_FLOAT16_2 || c.type == D3DDECLTYPE_FLOAT16_4)
            for (int i = 0; i < (c.type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4); ++i) {
                uint16_t h = Half(c.expected[i]);
                std::memcpy(c.bytes + 2 * i, &h, 2);
            }
    }
    // The target has an alpha channel, so the fourth component can be checked as well.
    D3DPRESENT_PARAMETERS p = Windowed(8, 8, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Create(p), D3D_OK);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sixteen bytes hold the largest element type, so one vertex layout with the colour at
        // offset 16 suits all the cases.
        struct Vertex {
            float pos[4];
            uint8_t colour[16];
        } quad[4] = {{{0, 0, 0, 1}, {}}, {{8, 0, 0, 1}, {}}, {{8, 8, 0, 1}, {}}, {{0, 8, 0, 1}, {}}};
        // All four corners get the same bytes, so interpolation cannot change the colour and any
        // inner pixel shows the decoded value.
        for (Vertex& v : quad) std::memcpy(v.colour, c.bytes, 16);
        const D3DVERTEXELEMENT9 table[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                           {0, 16, c.type, 0, D3DDECLUSAGE_COLOR, 0},
                                           // Usages the fixed-function stage does not read are ignored.
                                           {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                           D3DDECL_END()};
        IDirect3DVertexDeclaration9* decl = nullptr;
        ASSERT_EQ(device->CreateVertexDeclaration(table, &decl), D3D_OK);
        std::vector<uint32_t> pixels = Render(device, [&](IDirect3DDevice9* d) {
            d->SetVertexDeclaration(decl);
            ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
        });
        // Adding 0.5 before truncating rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 0.75
        // gives 191.25 + 0.5, cut to 191.
        auto byte = [](float v) { return uint32_t(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
        const uint32_t want = byte(c.expected[3]) << 24 | byte(c.expected[0]) << 16 | byte(c.expected[1]) << 8 |
                              byte(c.expected[2]);
        // Samples the pixel at column 4, row 4 of the 8-wide image, inside the quad that covers
        // the whole target.
        EXPECT_EQ(pixels[4 * 8 + 4], want) << std::hex << pixels[4 * 8 + 4] << " want " << want;
        device->SetVertexDeclaration(nullptr);
        decl->Release();
    }
}

TEST_F(VertexInputTest, SeveralStreamsWithOffsetsAndStridesDrawAsOneFvfStream) {
    // Untransformed vertices with a diffuse colour and one texture set through the fixed-function
    // transform, lighting off; a 4×4 texture modulated by the diffuse colour.
    struct Plain {
        float x, y, z;
        D3DCOLOR diffuse;
        float u, v;
    };
    // The texture coordinates are just 0, 0.5 and 1, which half floats hold exactly. Without that,
    // the FLOAT16_2 stream could not match the float coordinates byte for byte.
    const Plain triangle[3] = {{-0.9f, -0.8f, 0.5f, 0xFFFF8040, 0, 1}, {0.85f, -0.7f, 0.25f, 0xFF40FF80, 1, 1},
                               {0.1f, 0.95f, 0.75f, 0xFF8040FF, 0.5f, 0}};
    std::vector<uint32_t> images[2];  // HAL's and REF's
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        IDirect3DDevice9* d = nullptr;
        ASSERT_EQ(Create(Windowed(W, H), type, &d), D3D_OK);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        // With culling off the triangle shows whatever its winding.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        IDirect3DTexture9* t = MakeTexture(4, 4, D3DFMT_A8R8G8B8, [](UINT x, UINT y, uint8_t* row) {
            // Red follows the column and green the row in steps of 60, so swapped or shifted
            // coordinates change the picture.
            reinterpret_cast<uint32_t*>(row)[x] = 0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0xC0;
        }, d);
        // Both images go through this wrapper, so they share the same texture and stage states. It
        // replaces the colour operation set by ShowDiffuse but keeps diffuse as the first argument
        // and as the source of alpha.
        auto draw = [&](auto body) {
            return Render(d, [&](IDirect3DDevice9* dd) {
                dd->SetTexture(0, t);
                dd->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                dd->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
                body(dd);
                dd->SetTexture(0, nullptr);
            });
        };
        std::vector<uint32_t> expected = draw([&](IDirect3DDevice9* dd) {
            dd->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            ASSERT_EQ(dd->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Plain)), D3D_OK);
        });
        // Stream 3: positions at offset 8 in a 20-byte stride; stream 1: colours as UBYTE4N
        // (bytes R, G, B, A) after one dummy vertex; stream 0: texture coordinates as FLOAT16_2.
        std::vector<uint8_t> positions(8 + 3 * 20, 0xEE), colours(4 + 3 * 4), coords(3 * 4);
        for (int i = 0; i < 3; ++i) {
            // Copies x, y and z in one go. The gaps between positions keep the filler 0xEE, so a
            // wrong offset or stride would read garbage.
            std::memcpy(&positions[8 + 20 * i], &triangle[i].x, 12);
            const D3DCOLOR c = triangle[i].diffuse;
            // A D3DCOLOR lies in memory as blue, green, red, alpha, whereas UBYTE4N takes the
            // first byte as red. The colour 0xFFFF8040 is therefore written as FF, 80, 40, FF.
            uint8_t rgba[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
            std::memcpy(&colours[4 + 4 * i], rgba, 4);
            uint16_t uv[2] = {Half(triangle[i].u), Half(triangle[i].v)};
            std::memcpy(&coords[4 * i], uv, 4);
        }
        IDirect3DVertexBuffer9* pb = Buffer(d, positions.data(), UINT(positions.size()));
        IDirect3DVertexBuffer9* cb = Buffer(d, colours.data(), UINT(colours.size()));
        IDirect3DVertexBuffer9* tb = Buffer(d, coords.data(), UINT(coords.size()));
        const D3DVERTEXELEMENT9 table[] = {{3, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {1, 0, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_COLOR, 0},
                                           {0, 0, D3DDECLTYPE_FLOAT16_2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                           D3DDECL_END()};
        IDirect3DVertexDeclaration9* decl = nullptr;
        ASSERT_EQ(d->CreateVertexDeclaration(table, &decl), D3D_OK);
        std::vector<uint32_t> streamed = draw([&](IDirect3DDevice9* dd) {
            dd->SetVertexDeclaration(decl);
            // Vertex i is read at 8 + 20i here and at 4 + 4i in the colour stream, which steps
            // over the dummy colour.
            dd->SetStreamSource(3, pb, 8, 20);
            dd->SetStreamSource(1, cb, 4, 4);
            dd->SetStreamSource(0, tb, 0, 4);
            ASSERT_EQ(dd->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
            // Reads past a stream's end and streams the declaration needs but lacks are refused.
            EXPECT_EQ(dd->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
            // Start vertex 1 above needed vertices 1 to 3 while each stream holds three, 0 to 2.
            // Here the colour stream is removed instead. Both draws come after the good one, so
            // the image comparison also shows that a refused draw leaves the target untouched.
            dd->SetStreamSource(1, nullptr, 0, 0);
            EXPECT_EQ(dd->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
        });
        // Makes sure the reference image is not all background, since two empty images would also
        // compare equal.
        EXPECT_NE(std::count(expected.begin(), expected.end(), 0xFF101010u), long(expected.size()));
        EXPECT_EQ(streamed, expected) << "device " << type;
        // The comparison serves as the index: HAL goes to 0 and REF to 1.
        images[type == D3DDEVTYPE_REF] = streamed;
        // The range covers the three streams used, 0, 1 and 3, and drops the device's hold on them
        // before they are released.
        for (UINT s = 0; s < 4; ++s) d->SetStreamSource(s, nullptr, 0, 0);
        d->SetVertexDeclaration(nullptr);
        decl->Release();
        pb->Release();
        cb->Release();
        tb->Release();
        t->Release();
        EXPECT_EQ(d->Release(), 0u);
    }
    EXPECT_EQ(images[0], images[1]) << "HAL and REF differ";
}

}  // namespace
}  // namespace d3d9test
