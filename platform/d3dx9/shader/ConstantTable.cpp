// ID3DXConstantTable: parsing the table, the constant tree and its queries.
#include "ConstantTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Copies a shader constant table, parses it into type descriptions and top-level nodes, and
// answers queries by index, name or handle from them. Default-value pointers refer to that copy.
// Struct members and array elements become nodes when a query first reaches them. Each node's
// address is its handle and is recorded in one shared set, which is how a handle is told from a
// name. The slot functions map a value's components to registers and lanes for the setters, using
// the same register sizes that place the nodes.
extern "C" const IID IID_ID3DXConstantTable = {
    0xab3c758f, 0x093e, 0x4356, {0xb7, 0x62, 0x4d, 0xb1, 0x8f, 0x1b, 0x3a, 0x01}};

namespace d3dx {

namespace {

const IID UNKNOWN_IID = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr DWORD HEADER_BYTES = 28, ENTRY_BYTES = 20, TYPE_BYTES = 16, MEMBER_BYTES = 8;
// Struct types refer to each other by offset, so a table could describe a type that contains
// itself; this limit ends that recursion. Depths 0 to 16 pass, 17 fails.
constexpr int MAX_TYPE_DEPTH = 16;
constexpr size_t MAX_TYPES = 1u << 16;  // type descriptions read from one table

// Copies the bytes because an offset need not be aligned. There is no bounds check here, so
// callers first test that the whole record fits.
DWORD Read32(const std::vector<BYTE>& b, size_t at) {
    DWORD v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
WORD Read16(const std::vector<BYTE>& b, size_t at) {
    WORD v;
    std::memcpy(&v, &b[at], 2);
    return v;
}

}  // namespace

namespace {

constexpr uint64_t REGISTER_CAP = 1u << 20;  // beyond any register file; sizes saturate here

uint64_t Capped(uint64_t v) { return v > REGISTER_CAP ? REGISTER_CAP : v; }

}  // namespace

// Counts one element of `t`, though a struct's members count with their own arrays. A type of 4
// rows and 3 columns takes 4 registers by rows and 3 by columns. In the bool set each component of
// a scalar or vector needs its own register, so a 1x3 vector takes 3.
UINT RegistersPerElement(const ConstantType& t, WORD set) {
    switch (t.cls) {
    case D3DXPC_STRUCT: {
        uint64_t n = 0;
        for (auto& m : t.members) n = Capped(n + RegistersOf(*m.second, set));
        return UINT(n);
    }
    case D3DXPC_MATRIX_ROWS: return t.rows;
    case D3DXPC_MATRIX_COLUMNS: return t.columns;
    case D3DXPC_OBJECT: return 1;
    default: return set == D3DXRS_BOOL ? UINT(t.rows) * t.columns : t.rows;
    }
}

// Multiplies in 64 bits because a capped 1048576 registers times 65535 elements would wrap a UINT.
UINT RegistersOf(const ConstantType& t, WORD set) { return UINT(Capped(uint64_t(RegistersPerElement(t, set)) * t.elements)); }

// Appends slots in value order, so slot k belongs to value k. For 2 rows and 3 columns at register
// 0, a matrix by columns gives (0,0) (1,0) (2,0) (0,1) (1,1) (2,1), while one by rows gives (0,0)
// (0,1) (0,2) (1,0) and so on.
void ValueSlots(const ConstantType& t, UINT elements, WORD set, UINT firstReg, UINT limit, std::vector<ValueSlot>& out) {
    UINT per = RegistersPerElement(t, set);
    // Without this, `base` would not advance for an empty struct and the loop would run through
    // all its elements.
    if (per == 0) return;  // nothing of it lands in a register
    for (UINT e = 0; e < elements; ++e) {
        uint64_t base = uint64_t(firstReg) + uint64_t(e) * per;
        // Tests only where an element starts. One that starts below the limit can still emit slots
        // past it, so Write checks each register again.
        if (base >= limit) return;  // the rest lies past the registers that count
        if (t.cls == D3DXPC_STRUCT) {
            uint64_t reg = base;
            for (auto& m : t.members) {
                if (reg >= limit) break;
                ValueSlots(*m.second, m.second->elements, set, UINT(reg), limit, out);
                reg += RegistersOf(*m.second, set);
            }
            continue;
        }
        UINT b = UINT(base);
        if (t.cls == D3DXPC_OBJECT) {
            out.push_back({b, 0});
            continue;
        }
        for (UINT r = 0; r < t.rows; ++r)
            for (UINT c = 0; c < t.columns; ++c) {
                // In the bool set, with 3 columns, row 1 column 2 lands in register b + 5, lane 0.
                if (t.cls == D3DXPC_MATRIX_ROWS) out.push_back({b + r, c});
                else if (t.cls == D3DXPC_MATRIX_COLUMNS) out.push_back({b + c, r});
                else if (set == D3DXRS_BOOL) out.push_back({b + r * t.columns + c, 0});
                else out.push_back({b + r, c});
            }
    }
}

// The new object starts with one reference, which passes to the caller. On failure Release drops
// it and deletes the object, and *out stays null.
HRESULT ConstantTable::Create(const BYTE* table, UINT size, ConstantTable** out) {
    *out = nullptr;
    auto* t = new ConstantTable();
    t->bytes.assign(table, table + size);
    if (!t->Parse()) {
        t->Release();
        return D3DXERR_INVALIDDATA;
    }
    *out = t;
    return D3D_OK;
}

// Returns a pointer into the table only when a terminating zero lies before its end, so building a
// std::string from it cannot run past the buffer.
const char* ConstantTable::ReadString(DWORD offset) const {
    if (offset >= bytes.size()) return nullptr;
    const void* end = std::memchr(&bytes[offset], 0, bytes.size() - offset);
    return end ? reinterpret_cast<const char*>(&bytes[offset]) : nullptr;
}

// Reads member types before storing the struct itself. An offset met twice is read and counted
// twice. Returned pointers survive growth of `types`, which moves the unique_ptrs and not the
// descriptions.
const ConstantType* ConstantTable::ReadType(DWORD offset, int depth) {
    if (depth > MAX_TYPE_DEPTH || ++typeBudget > MAX_TYPES) return nullptr;
    if (size_t(offset) + TYPE_BYTES > bytes.size()) return nullptr;
    auto t = std::make_unique<ConstantType>();
    t->cls = Read16(bytes, offset);
    t->type = Read16(bytes, offset + 2);
    t->rows = Read16(bytes, offset + 4);
    t->columns = Read16(bytes, offset + 6);
    t->elements = Read16(bytes, offset + 8);
    if (t->elements == 0) t->elements = 1;
    WORD members = Read16(bytes, offset + 10);
    DWORD list = Read32(bytes, offset + 12);
    // Numeric classes are held to 1 to 4 rows and columns, which keeps lanes within 0 to 3 and the
    // setters' matrix reads within 4x4.
    if (t->cls > D3DXPC_STRUCT || (t->cls < D3DXPC_OBJECT && (t->rows < 1 || t->rows > 4 || t->columns < 1 || t->columns > 4)))
        return nullptr;
    if (t->cls == D3DXPC_STRUCT) {
        if (size_t(list) + size_t(members) * MEMBER_BYTES > bytes.size()) return nullptr;
        for (WORD k = 0; k < members; ++k) {
            const char* name = ReadString(Read32(bytes, list + k * MEMBER_BYTES));
            const ConstantType* mt = ReadType(Read32(bytes, list + k * MEMBER_BYTES + 4), depth + 1);
            if (!name || !mt) return nullptr;
            t->members.push_back({name, mt});
        }
    }
    types.push_back(std::move(t));
    return types.back().get();
}

bool ConstantTable::Parse() {
    // A declared header size above 28 is accepted; the fields used here lie in the first 20 bytes.
    if (bytes.size() < HEADER_BYTES || Read32(bytes, 0) < HEADER_BYTES) return false;
    const char* creatorName = ReadString(Read32(bytes, 4));
    version = Read32(bytes, 8);
    DWORD constants = Read32(bytes, 12), list = Read32(bytes, 16);
    // Checks the whole entry list before the loop: two entries at offset 28 need 28 + 40 = 68
    // bytes.
    if (!creatorName || size_t(list) + size_t(constants) * ENTRY_BYTES > bytes.size()) return false;
    creator = creatorName;
    for (DWORD k = 0; k < constants; ++k) {
        size_t at = list + size_t(k) * ENTRY_BYTES;
        auto node = std::make_unique<ConstantNode>();
        const char* name = ReadString(Read32(bytes, at));
        node->set = Read16(bytes, at + 4);
        node->index = Read16(bytes, at + 6);
        node->count = Read16(bytes, at + 8);
        node->type = ReadType(Read32(bytes, at + 12), 0);
        DWORD def = Read32(bytes, at + 16);
        if (!name || !node->type || node->set > D3DXRS_SAMPLER) return false;
        node->name = name;
        // Three float registers need 48 bytes of defaults, three bool registers 12. A zero offset
        // means there are none.
        size_t defBytes = size_t(node->count) * (node->set == D3DXRS_BOOL ? 4 : 16);
        if (def) {
            if (size_t(def) + defBytes > bytes.size()) return false;
            node->defaults = &bytes[def];
        }
        // Must come before the move, which empties `node`. The address stays valid because the
        // vector moves the pointer, not the node.
        handles.insert(node.get());
        top.push_back(std::move(node));
    }
    return true;
}

ConstantNode* ConstantTable::Adopt(ConstantNode* node) {
    handles.insert(node);
    return node;
}

// Looks the address up without dereferencing it; a non-null pointer not in the set is read as a
// name, so it must be a zero-terminated string. That lookup passes a null parent and therefore
// does not come back here.
ConstantNode* ConstantTable::Node(D3DXHANDLE h) {
    if (!h) return nullptr;
    if (handles.count(h)) return const_cast<ConstantNode*>(reinterpret_cast<const ConstantNode*>(h));
    return const_cast<ConstantNode*>(reinterpret_cast<const ConstantNode*>(GetConstantByName(nullptr, h)));
}

// The registers of a part of `parent` that starts `offset` registers in and takes `need`.
static void PlacePart(const ConstantNode& parent, uint64_t offset, UINT need, ConstantNode& part) {
    part.set = parent.set;
    part.index = UINT(Capped(parent.index + offset));
    // The parent's count can be below what its type needs, so a part gets what is left: with a
    // count of 5, a part at offset 4 needing 4 gets 1, and one at offset 8 gets 0.
    part.count = offset >= parent.count ? 0 : std::min(need, UINT(parent.count - offset));
    if (parent.defaults && part.count) part.defaults = parent.defaults + offset * (parent.set == D3DXRS_BOOL ? 4 : 16);
}

ConstantNode* ConstantTable::Member(ConstantNode& parent, UINT index) {
    const ConstantType& t = *parent.type;
    if (t.cls != D3DXPC_STRUCT || parent.Elements() != 1 || index >= t.members.size()) return nullptr;
    // Builds all members at once, since each offset is the sum of the sizes before it. The empty
    // list marks them as not yet built.
    if (parent.members.empty()) {
        uint64_t offset = 0;
        for (auto& m : t.members) {
            auto node = std::make_unique<ConstantNode>();
            node->name = m.first;
            node->type = m.second;
            PlacePart(parent, offset, RegistersOf(*m.second, parent.set), *node);
            offset += RegistersOf(*m.second, parent.set);
            Adopt(node.get());
            parent.members.push_back(std::move(node));
        }
    }
    return parent.members[index].get();
}

ConstantNode* ConstantTable::Element(ConstantNode& parent, UINT index) {
    // An element shares its array's type, so the `element` flag is what keeps it from being
    // indexed again.
    if (parent.element || parent.type->elements <= 1 || index >= parent.type->elements) return nullptr;
    if (parent.elements.empty()) {
        UINT per = RegistersPerElement(*parent.type, parent.set);
        for (UINT e = 0; e < parent.type->elements; ++e) {
            auto node = std::make_unique<ConstantNode>();
            node->name = parent.name;
            node->type = parent.type;
            node->element = true;
            PlacePart(parent, uint64_t(e) * per, per, *node);
            Adopt(node.get());
            parent.elements.push_back(std::move(node));
        }
    }
    return parent.elements[index].get();
}

STDMETHODIMP ConstantTable::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_ID3DXConstantTable) || IsEqualIID(riid, IID_ID3DXBuffer) ||
        IsEqualIID(riid, UNKNOWN_IID)) {
        AddRef();
        *object = static_cast<ID3DXConstantTable*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ConstantTable::AddRef() { return ++refs; }

STDMETHODIMP_(ULONG) ConstantTable::Release() {
    ULONG left = --refs;
    // `left` is a local because the count is gone once the object is deleted.
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP_(LPVOID) ConstantTable::GetBufferPointer() { return bytes.data(); }
STDMETHODIMP_(DWORD) ConstantTable::GetBufferSize() { return static_cast<DWORD>(bytes.size()); }

STDMETHODIMP ConstantTable::GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    // The string belongs to the table, so the pointer is valid only while the table lives.
    pDesc->Creator = creator.c_str();
    pDesc->Version = version;
    pDesc->Constants = static_cast<UINT>(top.size());
    return D3D_OK;
}

namespace {

// Size of the value packed in 4-byte components, not of its registers: a 3x3 matrix is 36 bytes.
UINT ValueBytes(const ConstantType& t, UINT elements) {
    if (t.cls == D3DXPC_STRUCT) {
        UINT n = 0;
        for (auto& m : t.members) n += ValueBytes(*m.second, m.second->elements);
        return n * elements;
    }
    if (t.cls == D3DXPC_OBJECT) return 4 * elements;
    return 4u * t.rows * t.columns * elements;
}

}  // namespace

STDMETHODIMP ConstantTable::GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pDesc, UINT* pCount) {
    ConstantNode* n = Node(hConstant);
    if (!n || !pCount) return D3DERR_INVALIDCALL;
    // With a null pDesc or a count of 0 the call only reports that one description exists.
    if (pDesc && *pCount >= 1) {
        D3DXCONSTANT_DESC& d = *pDesc;
        d.Name = n->name.c_str();
        d.RegisterSet = static_cast<D3DXREGISTER_SET>(n->set);
        d.RegisterIndex = n->index;
        d.RegisterCount = n->count;
        d.Class = static_cast<D3DXPARAMETER_CLASS>(n->type->cls);
        d.Type = static_cast<D3DXPARAMETER_TYPE>(n->type->type);
        d.Rows = n->type->rows;
        d.Columns = n->type->columns;
        d.Elements = n->Elements();
        d.StructMembers = static_cast<UINT>(n->type->members.size());
        d.Bytes = ValueBytes(*n->type, n->Elements());
        d.DefaultValue = n->defaults;
    }
    *pCount = 1;
    return D3D_OK;
}

STDMETHODIMP_(UINT) ConstantTable::GetSamplerIndex(D3DXHANDLE hConstant) {
    ConstantNode* n = Node(hConstant);
    if (!n || n->set != D3DXRS_SAMPLER) return static_cast<UINT>(-1);
    return n->index;
}

STDMETHODIMP_(D3DXHANDLE) ConstantTable::GetConstant(D3DXHANDLE hConstant, UINT Index) {
    if (!hConstant) return Index < top.size() ? reinterpret_cast<D3DXHANDLE>(top[Index].get()) : nullptr;
    ConstantNode* n = Node(hConstant);
    return n ? reinterpret_cast<D3DXHANDLE>(Member(*n, Index)) : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) ConstantTable::GetConstantElement(D3DXHANDLE hConstant, UINT Index) {
    ConstantNode* n = Node(hConstant);
    if (!n || n->type->elements <= 1) return nullptr;
    return reinterpret_cast<D3DXHANDLE>(Element(*n, Index));
}

// "name", "s.member", "a[2]" and their combinations, from hConstant's members (or the top level).
STDMETHODIMP_(D3DXHANDLE) ConstantTable::GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) {
    if (!pName) return nullptr;
    ConstantNode* at = nullptr;
    if (hConstant && !(at = Node(hConstant))) return nullptr;
    const char* p = pName;
    bool first = true;
    // "s[1].m" finds s, takes its element 1, then that element's member m. The dot is required
    // only between names, so the first name after a parent handle has none.
    while (*p) {
        if (*p == '[') {
            if (!at) return nullptr;
            char* end = nullptr;
            unsigned long index = std::strtoul(p + 1, &end, 10);
            if (end == p + 1 || *end != ']' || index > 0xFFFF) return nullptr;
            at = Element(*at, static_cast<UINT>(index));
            if (!at) return nullptr;
            p = end + 1;
            continue;
        }
        if (!first) {
            if (*p != '.') return nullptr;
            ++p;
        }
        size_t len = std::strcspn(p, ".[");
        std::string name(p, len);
        p += len;
        ConstantNode* found = nullptr;
        if (!at) {
            // The loop runs on after a match, so the last of equal top-level names wins; among
            // members the first does.
            for (auto& n : top)
                if (n->name == name) found = n.get();
        } else if (at->type->cls == D3DXPC_STRUCT && at->Elements() == 1) {
            for (UINT k = 0; k < at->type->members.size() && !found; ++k)
                if (at->type->members[k].first == name) found = Member(*at, k);
        }
        if (!found) return nullptr;
        at = found;
        first = false;
    }
    return reinterpret_cast<D3DXHANDLE>(at);
}

}  // namespace d3dx
