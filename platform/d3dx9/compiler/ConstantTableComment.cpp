// Writes the 'CTAB' comment: header, one entry per constant sorted by name, then names, type
// descriptions (structs with their members) and default values, offsets from the header.
#include "ConstantTableComment.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace hlslc {

const char* const HLSLC_CREATOR = "hlslc shader compiler 4.09.00.1126";

namespace {

constexpr uint16_t SET_SAMPLER = 3;
constexpr uint16_t CLASS_SCALAR = 0, CLASS_VECTOR = 1, CLASS_ROWS = 2, CLASS_COLUMNS = 3, CLASS_OBJECT = 4,
                   CLASS_STRUCT = 5;
// Record sizes in bytes. The Put calls below use fixed offsets within these records, so a size and
// its offsets must change together.
constexpr uint32_t HEADER_BYTES = 28, ENTRY_BYTES = 20, TYPE_BYTES = 16, MEMBER_BYTES = 8;
constexpr size_t MAX_COMMENT_DWORDS = 0x7FFF;

// A growing byte buffer addressed by offset. Growth may move the bytes, so code keeps the offsets
// that Reserve returns and never a pointer across another Reserve or String.
class Blob {
public:
    std::vector<uint8_t> bytes;
    uint32_t Reserve(size_t n) {
        uint32_t at = static_cast<uint32_t>(bytes.size());
        // Rounds up to whole dwords and fills with zeros: 5 bytes take 8. The total therefore
        // stays a multiple of 4, which the dword count at the end relies on, and fields that are
        // never written read as 0.
        bytes.resize(bytes.size() + ((n + 3) & ~size_t(3)), 0);
        return at;
    }
    void Put16(uint32_t at, uint32_t v) {
        uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(&bytes[at], &w, 2);
    }
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    uint32_t String(const std::string& s) {
        // The extra byte is the terminator, already zero from Reserve. "abc" takes 4 bytes and
        // "abcd" takes 8.
        uint32_t at = Reserve(s.size() + 1);
        std::memcpy(&bytes[at], s.c_str(), s.size());
        return at;
    }
};

uint16_t TypeCode(const Type& t) {
    switch (t.base) {
    case Type::Bool: return 1;
    case Type::Int: return 2;
    case Type::Float: return 3;
    case Type::String: return 4;
    case Type::Texture: return 5;
    case Type::Sampler: return t.samplerDim == 1 ? 11 : t.samplerDim == 3 ? 13 : t.samplerDim == 6 ? 14 : 12;
    default: return 0;
    }
}

class TableWriter {
public:
    TableWriter(const EffectScope& scope) : scope(scope) {}

    // Writes one type record and returns its offset. For a struct it appends the member list, then
    // each member's name and type, calling itself for nested structs. Records are not shared, so
    // two constants of one type get one each.
    uint32_t TypeInfo(const Type& t, bool rowMajor) {
        uint32_t at = blob.Reserve(TYPE_BYTES);
        uint16_t cls = t.base == Type::Struct ? CLASS_STRUCT
                       : t.IsObject()         ? CLASS_OBJECT
                       : t.isMatrix           ? (rowMajor ? CLASS_ROWS : CLASS_COLUMNS)
                       : t.cols > 1           ? CLASS_VECTOR
                                              : CLASS_SCALAR;
        bool object = t.IsObject() || t.base == Type::Struct;
        blob.Put16(at, cls);
        blob.Put16(at + 2, TypeCode(t));
        blob.Put16(at + 4, object ? 1 : t.rows);
        blob.Put16(at + 6, t.base == Type::Struct ? t.ElementComponents() : object ? 1 : t.cols);
        // The table counts a plain variable as one element, where Type and Parameter use 0.
        blob.Put16(at + 8, t.arraySize ? t.arraySize : 1);
        if (t.base == Type::Struct && t.structDef) {
            const auto& members = t.structDef->members;
            blob.Put16(at + 10, static_cast<uint32_t>(members.size()));
            // The whole list is reserved before any name or type is added, because its entries
            // must be adjacent while names and types of varying size follow.
            uint32_t list = blob.Reserve(MEMBER_BYTES * members.size());
            blob.Put32(at + 12, list);
            for (size_t k = 0; k < members.size(); ++k) {
                const VarDecl& m = members[k];
                uint32_t name = blob.String(m.name);
                uint32_t type = TypeInfo(m.type, m.rowMajor || (!m.columnMajor && scope.packRowMajor));
                blob.Put32(list + uint32_t(MEMBER_BYTES * k), name);
                blob.Put32(list + uint32_t(MEMBER_BYTES * k) + 4, type);
            }
        }
        return at;
    }

    const EffectScope& scope;
    Blob blob;
};

// Register * 4 + lane of each value component of a numeric non-struct type.
std::vector<uint16_t> PlainLayout(const Type& t, bool rowMajor) {
    std::vector<uint16_t> out;
    int elements = t.arraySize ? t.arraySize : 1;
    int reg = 0;
    for (int e = 0; e < elements; ++e) {
        // Element (1,2) of a float4x4 goes to 2 * 4 + 1 = 9 when columns fill the registers and to
        // 1 * 4 + 2 = 6 when rows do. Each array element starts a new register, so float a[3]
        // gives 0, 4, 8.
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c)
                out.push_back(static_cast<uint16_t>(t.isMatrix ? (reg + (rowMajor ? r : c)) * 4 + (rowMajor ? c : r)
                                                               : (reg + r) * 4 + c));
        reg += t.isMatrix ? (rowMajor ? t.rows : t.cols) : t.rows;
    }
    return out;
}

// Searches the global-to-parameter map backwards. Bindings for which this gives null get no table
// entry.
const VarDecl* GlobalOf(const EffectScope& scope, int param) {
    for (auto& [g, p] : scope.paramOfGlobal)
        if (p == param) return &scope.program->globals[size_t(g)];
    return nullptr;
}

}  // namespace

void AddConstantTable(Shader& shader, const Effect& fx, const EffectScope& scope, const std::string& target,
                      uint32_t flags) {
    struct Entry {
        const VarDecl* decl;
        uint16_t set, index, count;
        const ConstantBinding* binding;
        std::string name;  // as the table names it
    };
    std::vector<Entry> entries;
    for (const ConstantBinding& b : shader.constants)
        if (const VarDecl* d = GlobalOf(scope, b.param))
            entries.push_back(
                {d, uint16_t(b.registerSet), uint16_t(b.registerIndex), uint16_t(b.registerCount), &b, {}});
    // A sampler array may be bound piece by piece, but the table has one entry for each parameter.
    // Registers 2 and 4 become first 2 with count 3, which takes in 3 as well.
    std::map<int, std::pair<uint32_t, uint32_t>> samplerRange;  // param -> first, last register
    for (const SamplerBinding& s : shader.samplers) {
        auto it = samplerRange.find(s.param);
        if (it == samplerRange.end()) samplerRange[s.param] = {s.samplerIndex, s.samplerIndex};
        else it->second = {std::min(it->second.first, s.samplerIndex), std::max(it->second.second, s.samplerIndex)};
    }
    for (auto& [param, range] : samplerRange)
        if (const VarDecl* d = GlobalOf(scope, param))
            entries.push_back(
                {d, SET_SAMPLER, uint16_t(range.first), uint16_t(range.second - range.first + 1), nullptr, {}});
    // The prefix goes on before the sort, since entries are ordered by the name the table shows.
    for (Entry& e : entries) e.name = (scope.entryUniforms.count(e.decl->name) ? "$" : "") + e.decl->name;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    TableWriter w(scope);
    Blob& blob = w.blob;
    blob.Reserve(HEADER_BYTES);
    uint32_t list = blob.Reserve(ENTRY_BYTES * entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        const VarDecl& d = *e.decl;
        bool rowMajor = d.rowMajor || (!d.columnMajor && scope.packRowMajor);
        uint32_t at = list + uint32_t(ENTRY_BYTES * k);
        // The string is appended before Put32 takes the address of its target, so growth of the
        // buffer does no harm here.
        blob.Put32(at, blob.String(e.name));
        blob.Put16(at + 4, e.set);
        blob.Put16(at + 6, e.index);
        blob.Put16(at + 8, e.count);
        blob.Put32(at + 12, w.TypeInfo(d.type, rowMajor));
        // Defaults in the registers the shader reads, four floats (or ints) each.
        if (e.binding && d.init && e.binding->param < int(fx.parameters.size())) {
            const std::vector<float>& value = fx.parameters[size_t(e.binding->param)].value;
            std::vector<uint16_t> layout =
                d.type.base == Type::Struct ? e.binding->layout : PlainLayout(d.type, rowMajor);
            std::vector<float> regs(size_t(e.count) * 4, 0.0f);
            // Only registers the shader has bound are stored: with count 2, components that belong
            // in register 2 or above are dropped. Lanes without a component stay 0, so a float3 of
            // 1, 2, 3 becomes 1, 2, 3, 0.
            for (size_t c = 0; c < layout.size() && c < value.size(); ++c)
                if (layout[c] / 4 < e.count) regs[layout[c]] = value[c];
            uint32_t def = blob.Reserve(regs.size() * 4);
            for (size_t r = 0; r < regs.size(); ++r) {
                if (e.set == REGISTER_SET_INT4) blob.Put32(def + uint32_t(4 * r), uint32_t(int32_t(regs[r])));
                else std::memcpy(&blob.bytes[def + 4 * r], &regs[r], 4);
            }
            blob.Put32(at + 16, def);
        }
    }
    blob.Put32(0, HEADER_BYTES);
    blob.Put32(4, blob.String(HLSLC_CREATOR));
    blob.Put32(8, shader.version);
    blob.Put32(12, static_cast<uint32_t>(entries.size()));
    blob.Put32(16, list);
    blob.Put32(20, flags);
    blob.Put32(24, blob.String(target));

    // The extra dword is the CTAB tag, which counts towards the comment's length; the comment
    // token itself does not.
    size_t dwords = 1 + blob.bytes.size() / 4;
    if (dwords > MAX_COMMENT_DWORDS || shader.tokens.empty()) return;  // too large for one comment: no table
    std::vector<uint32_t> comment(1 + dwords);
    // The low half marks a comment and the upper half holds its length, so 100 dwords give
    // 0x0064FFFE. A reader uses that length to skip the table.
    comment[0] = 0xFFFEu | (static_cast<uint32_t>(dwords) << 16);
    comment[1] = CTAB_FOURCC;
    std::memcpy(&comment[2], blob.bytes.data(), blob.bytes.size());
    // Goes in right behind the version token, which has to stay first in the stream.
    shader.tokens.insert(shader.tokens.begin() + 1, comment.begin(), comment.end());
}

}  // namespace hlslc
