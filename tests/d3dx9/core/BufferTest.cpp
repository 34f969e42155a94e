// ID3DXBuffer: size, zeroed contents, reference counts and interface queries.
#include <d3dx9core.h>

#include <gtest/gtest.h>

namespace {

// Creates buffers with D3DXCreateBuffer and checks them through their COM calls. Reference counts
// are followed through the values AddRef and Release return, so the order of the calls is part of
// what is expected.
const IID UNKNOWN_IID = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

TEST(Buffer, HoldsZeroedBytesOfTheRequestedSize) {
    for (DWORD size : {0u, 1u, 4096u}) {
        ID3DXBuffer* buffer = nullptr;
        ASSERT_EQ(D3DXCreateBuffer(size, &buffer), S_OK);
        EXPECT_EQ(buffer->GetBufferSize(), size);
        // Holds for size 0 too: an empty buffer still has a non-null pointer.
        ASSERT_NE(buffer->GetBufferPointer(), nullptr);
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer->GetBufferPointer());
        for (DWORD i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(buffer->Release(), 0u);
    }
}

TEST(Buffer, CountsReferencesAndAnswersItsInterfaces) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(16, &buffer), S_OK);
    EXPECT_EQ(buffer->AddRef(), 2u);
    void* asBuffer = nullptr;
    void* asUnknown = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_ID3DXBuffer, &asBuffer), S_OK);
    EXPECT_EQ(asBuffer, buffer);
    EXPECT_EQ(buffer->QueryInterface(UNKNOWN_IID, &asUnknown), S_OK);
    EXPECT_EQ(asUnknown, static_cast<IUnknown*>(buffer));
    // Starts non-null so that the null check below proves a failed query clears the out pointer.
    void* other = reinterpret_cast<void*>(1);
    const IID unrelated = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(buffer->QueryInterface(unrelated, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Four references exist here: creation, AddRef and two successful queries. The failed query
    // added none.
    EXPECT_EQ(buffer->Release(), 3u);
    EXPECT_EQ(buffer->Release(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST(Buffer, NullOutPointerIsAnInvalidCall) { EXPECT_EQ(D3DXCreateBuffer(8, nullptr), D3DERR_INVALIDCALL); }

}  // namespace
