// ID3DXEffect handles and descriptions: parameters with their elements and members,
// annotations, techniques, passes and functions. A handle is the c_str() of the name or
// path the effect keeps for the object; a name given in its place is looked up.
//
// Sections: the handle table; lookups; descriptions; parameter and annotation queries.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Effect.h"

namespace d3dx9fx {

namespace {

// Components of one element of p.
uint32_t ElementSize(const hlslc::Parameter& p) { return p.rows * p.columns; }

}  // namespace

// ---- the handle table ----

void Effect::MakeHandles() {
    // Each desc points into fx.parameters, so that vector must not be resized or replaced once
    // handles exist. The store starts as a copy of the compiled default, which leaves the
    // description's own value unchanged when the parameter is set.
    for (const hlslc::Parameter& p : fx.parameters) {
        handles.emplace_back();
        ParamRef& r = handles.back();
        r.path = p.name;
        r.desc = &p;
        // Read before the push_back below, so it is the very index this entry gets in roots.
        // ParamIndex relies on roots[r.root] being the entry itself.
        r.root = static_cast<int>(roots.size());
        r.store = std::make_shared<ValueStore>();
        r.store->values = p.value;
        r.store->text = p.text;
        roots.push_back(&r);
    }
    // Annotations have stores of their own, like parameters.
    auto add = [this](const void* owner, const std::vector<hlslc::Parameter>& list) {
        // The lookup creates the list even when the object has no annotations, so a known owner
        // always has an entry, if an empty one. The key is the address of the owner's description.
        // Root stays at -1 here, which is how the parameter queries tell an annotation from a
        // parameter.
        std::vector<const ParamRef*>& out = annotations[owner];
        for (const hlslc::Parameter& a : list) {
            handles.emplace_back();
            ParamRef& r = handles.back();
            r.path = a.name;
            r.desc = &a;
            r.store = std::make_shared<ValueStore>();
            r.store->values = a.value;
            r.store->text = a.text;
            out.push_back(&r);
        }
    };
    for (const hlslc::Parameter& p : fx.parameters) add(&p, p.annotations);
    for (const hlslc::Technique& t : fx.techniques) {
        add(&t, t.annotations);
        for (const hlslc::Pass& p : t.passes) add(&p, p.annotations);
    }
    for (const hlslc::FunctionInfo& f : fx.functions) add(&f, f.annotations);
}

void Effect::UsePool(EffectPool* p) {
    if (!p) return;
    pool = p;
    pool->AddRef();
    // Child copies the store pointer of its parent, so the stores have to be swapped before any
    // element or member handle is made. A handle made earlier would go on using the old store.
    for (ParamRef* r : roots)
        if (r->desc->isShared) r->store = pool->Share(*r->desc, r->store);
}

// Element `index` of an array, or member `index` of a struct, made on first use.
const ParamRef* Effect::Child(const ParamRef& parent, uint32_t index, bool member) {
    const hlslc::Parameter& d = *parent.desc;
    // A member can only be taken from something that is not an array: for an array of structs the
    // path goes through an element first, as in "s[1].m". An element index on a non-array fails
    // because elements is 0 and no index is below it.
    if (member ? (d.elements || index >= d.members.size()) : index >= d.elements) return nullptr;
    // Both kinds share one map, so the top bit separates them: element 2 has key 2, member 2 has
    // key 0x80000002.
    const uint32_t key = member ? index | 0x80000000u : index;
    auto it = parent.children.find(key);
    // Asking again returns the same entry, so the caller gets the same handle address every time.
    if (it != parent.children.end()) return it->second;
    handles.emplace_back();
    // The parent usually lives in the same deque. Adding at the end of a deque leaves references
    // to its elements valid, so both parent and r can be used below.
    ParamRef& r = handles.back();
    r.root = parent.root;
    // The store is shared, not copied: a value written through "p[2]" is seen through "p" as well.
    // Only the offset differs.
    r.store = parent.store;
    if (member) {
        r.desc = &d.members[index];
        r.path = parent.path + "." + r.desc->name;
        // A member's offset counts from the start of its struct, so the parent's is added: a
        // struct at 8 with a member at 4 gives 12.
        r.offset = parent.offset + r.desc->offset;
    } else {
        // The element gets its own description with elements set to 0, so it cannot be indexed
        // again but its members can be reached. Since desc then points into the same ParamRef, the
        // entry must never be copied or moved.
        r.element = d;
        r.element.elements = 0;
        r.element.annotations.clear();
        // Cuts this element's part out of the default value. For float4 elements, index 2 takes
        // components 8 to 11. Both ends are clamped to the size, so a default that is too short or
        // missing gives a shorter or empty slice rather than reading past the end.
        r.element.value.assign(d.value.begin() + std::min<size_t>(index * ElementSize(d), d.value.size()),
                               d.value.begin() + std::min<size_t>((index + 1) * ElementSize(d), d.value.size()));
        r.desc = &r.element;
        r.path = parent.path + "[" + std::to_string(index) + "]";
        r.offset = parent.offset + index * ElementSize(d);
    }
    // The children map is only a cache. The entries in handles are not const themselves, so the
    // cast just lifts the const of this reference.
    const_cast<ParamRef&>(parent).children[key] = &r;
    return &r;
}

// "a.b[2].c" below parent (null: the top level).
const ParamRef* Effect::Path(const ParamRef* parent, const char* path) {
    // Each round consumes one step and moves `at` down a level. "s.m[2]" finds s among the roots,
    // then member m, then element 2. Below a parent the path may begin with a name, a dot or a
    // bracket; at the top level it has to begin with a name.
    const char* p = path;
    const ParamRef* at = parent;
    while (*p) {
        if (*p == '[') {
            char* end = nullptr;
            unsigned long n = std::strtoul(p + 1, &end, 10);
            // An empty "[]" leaves end at p + 1. The limit is checked before the cast to 32 bits,
            // so a large number cannot wrap to a small index; "[-1]" is caught too, as strtoul
            // turns it into a huge value.
            if (!at || end == p + 1 || *end != ']' || n > 0xFFFFu) return nullptr;
            at = Child(*at, static_cast<uint32_t>(n), false);
            p = end + 1;
        } else {
            if (*p == '.') {
                if (!at) return nullptr;
                ++p;
            }
            size_t len = std::strcspn(p, ".[");
            // Rejects a path with an empty name, such as "a." or "a..b".
            if (len == 0) return nullptr;
            std::string name(p, len);
            const ParamRef* next = nullptr;
            if (!at) {
                for (const ParamRef* r : roots)
                    if (r->desc->name == name) next = r;
            } else {
                // If `at` is an array, Child returns null for its members, so "s.m" fails there
                // and the caller has to name an element.
                for (size_t m = 0; m < at->desc->members.size() && !next; ++m)
                    if (at->desc->members[m].name == name) next = Child(*at, static_cast<uint32_t>(m), true);
            }
            at = next;
            p += len;
        }
        if (!at) return nullptr;
    }
    // An empty path takes no step and would otherwise return the parent itself.
    return at == parent ? nullptr : at;
}

// ---- lookups ----

const ParamRef* Effect::Ref(D3DXHANDLE h) const {
    if (!h) return nullptr;
    // Addresses are compared before any text. This is the only way to reach an annotation, and it
    // keeps apart two annotations that have the same name on different objects.
    for (const ParamRef& r : handles)
        if (h == r.path.c_str()) return &r;
    for (const ParamRef* r : roots)
        if (r->path == h) return r;
    // The caller may have passed the text of a path such as "p[2]". Path can add entries to
    // handles on the way, hence the cast in a const method.
    return const_cast<Effect*>(this)->Path(nullptr, h);
}

int Effect::ParamIndex(D3DXHANDLE h) const {
    const ParamRef* r = Ref(h);
    // Elements and members carry the root index of their parameter, so the index alone is not
    // enough: "p[2]" has the root of p but is not the entry in roots, and gives -1.
    return r && r->root >= 0 && roots[r->root] == r ? r->root : -1;
}

int Effect::TechniqueIndex(D3DXHANDLE h) const {
    if (!h) return -1;
    // The address pass comes first so that a handle finds its own technique even if an earlier one
    // has the same name. The text pass then takes the first match.
    for (size_t i = 0; i < fx.techniques.size(); ++i)
        if (h == fx.techniques[i].name.c_str()) return static_cast<int>(i);
    for (size_t i = 0; i < fx.techniques.size(); ++i)
        if (fx.techniques[i].name == h) return static_cast<int>(i);
    return -1;
}

bool Effect::PassIndex(D3DXHANDLE h, int* t, int* p) const {
    // Passes are matched by address only, because a pass name such as "p0" may occur in several
    // techniques and the name alone would not say which is meant. When nothing matches, *t and *p
    // are left unset, so callers may read them only after true.
    for (size_t i = 0; i < fx.techniques.size(); ++i)
        for (size_t k = 0; k < fx.techniques[i].passes.size(); ++k)
            if (h && h == fx.techniques[i].passes[k].name.c_str()) {
                *t = static_cast<int>(i);
                *p = static_cast<int>(k);
                return true;
            }
    return false;
}

int Effect::FunctionIndex(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < fx.functions.size(); ++i)
        if (h == fx.functions[i].name.c_str()) return static_cast<int>(i);
    for (size_t i = 0; i < fx.functions.size(); ++i)
        if (fx.functions[i].name == h) return static_cast<int>(i);
    return -1;
}

// The annotations of a parameter, technique, pass or function handle.
const std::vector<const ParamRef*>* Effect::AnnotationsOf(D3DXHANDLE h) const {
    // The kinds are tried in this order, so a plain name that fits both a parameter and a
    // technique means the parameter. Elements and members have descriptions that MakeHandles never
    // registers, so they have no annotations here.
    const void* owner = nullptr;
    int t, p;
    if (const ParamRef* r = Ref(h)) owner = r->desc;
    else if ((t = TechniqueIndex(h)) >= 0) owner = &fx.techniques[t];
    else if (PassIndex(h, &t, &p)) owner = &fx.techniques[t].passes[p];
    else if ((t = FunctionIndex(h)) >= 0) owner = &fx.functions[t];
    // An object that was not found leaves owner null, which is not a key of the map, and the
    // result is null.
    auto it = annotations.find(owner);
    return it == annotations.end() ? nullptr : &it->second;
}

// ---- descriptions ----

STDMETHODIMP Effect::GetDesc(D3DXEFFECT_DESC* d) {
    if (!d) return D3DERR_INVALIDCALL;
    // This and the other strings in the descriptions belong to the effect and are valid only as
    // long as it lives.
    d->Creator = creator.c_str();
    d->Parameters = static_cast<UINT>(fx.parameters.size());
    d->Techniques = static_cast<UINT>(fx.techniques.size());
    d->Functions = static_cast<UINT>(fx.functions.size());
    return S_OK;
}

STDMETHODIMP Effect::GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d) {
    const ParamRef* r = Ref(h);
    if (!r || !d) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = *r->desc;
    std::memset(d, 0, sizeof *d);
    d->Name = p.name.c_str();
    d->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
    // Both tables are indexed directly by the compiler's enum values, so their order must follow
    // hlslc's enums, and a new enum value needs an entry at the same position.
    static const D3DXPARAMETER_CLASS classes[] = {D3DXPC_SCALAR, D3DXPC_VECTOR, D3DXPC_MATRIX_ROWS,
                                                  D3DXPC_MATRIX_COLUMNS, D3DXPC_OBJECT, D3DXPC_STRUCT};
    static const D3DXPARAMETER_TYPE types[] = {D3DXPT_VOID,      D3DXPT_BOOL,    D3DXPT_INT,      D3DXPT_FLOAT,
                                               D3DXPT_STRING,    D3DXPT_TEXTURE, D3DXPT_TEXTURE2D, D3DXPT_SAMPLER,
                                               D3DXPT_SAMPLER2D, D3DXPT_VOID,    D3DXPT_PIXELSHADER,
                                               D3DXPT_VERTEXSHADER};
    d->Class = classes[p.cls];
    d->Type = types[p.type];
    d->Rows = p.cls == hlslc::PC_OBJECT ? 0 : p.rows;
    d->Columns = p.cls == hlslc::PC_OBJECT ? 0 : p.columns;
    if (p.cls == hlslc::PC_STRUCT) d->Rows = d->Columns = 0;
    d->Elements = p.elements;
    d->Annotations = static_cast<UINT>(p.annotations.size());
    d->StructMembers = static_cast<UINT>(p.members.size());
    d->Flags = (p.isShared ? D3DX_PARAMETER_SHARED : 0) | (r->root < 0 ? D3DX_PARAMETER_ANNOTATION : 0);
    // Objects count 4 bytes each, whatever the pointer size of the build: a single texture gives
    // 4, an array of three gives 12. The max is needed because a non-array has elements 0. Numeric
    // parameters count 4 bytes per component.
    d->Bytes = p.cls == hlslc::PC_OBJECT ? 4 * std::max(1u, p.elements) : 4 * p.ValueCount();
    return S_OK;
}

STDMETHODIMP Effect::GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d) {
    int i = TechniqueIndex(h);
    if (i < 0 || !d) return D3DERR_INVALIDCALL;
    d->Name = fx.techniques[i].name.c_str();
    d->Passes = static_cast<UINT>(fx.techniques[i].passes.size());
    d->Annotations = static_cast<UINT>(fx.techniques[i].annotations.size());
    return S_OK;
}

STDMETHODIMP Effect::GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d) {
    int t, p;
    if (!d || !PassIndex(h, &t, &p)) return D3DERR_INVALIDCALL;
    const hlslc::Pass& pass = fx.techniques[t].passes[p];
    d->Name = pass.name.c_str();
    d->Annotations = static_cast<UINT>(pass.annotations.size());
    d->pVertexShaderFunction = nullptr;
    d->pPixelShaderFunction = nullptr;
    // Both function pointers start as null and stay so when the pass does not set that shader or
    // ShaderOf finds none. If a pass assigns the same kind twice, the later one counts. The tokens
    // are the effect's own, not a copy.
    for (const hlslc::StateAssignment& a : pass.states) {
        if (a.kind != hlslc::SK_PIXEL_SHADER && a.kind != hlslc::SK_VERTEX_SHADER) continue;
        const uint32_t s = ShaderOf(a);
        const DWORD* tokens = s == UINT32_MAX ? nullptr : reinterpret_cast<const DWORD*>(fx.shaders[s].tokens.data());
        (a.kind == hlslc::SK_PIXEL_SHADER ? d->pPixelShaderFunction : d->pVertexShaderFunction) = tokens;
    }
    return S_OK;
}

STDMETHODIMP Effect::GetFunctionDesc(D3DXHANDLE h, D3DXFUNCTION_DESC* d) {
    int i = FunctionIndex(h);
    if (i < 0 || !d) return D3DERR_INVALIDCALL;
    d->Name = fx.functions[i].name.c_str();
    d->Annotations = static_cast<UINT>(fx.functions[i].annotations.size());
    return S_OK;
}

// ---- parameter and annotation queries ----

// Top-level parameter `index` (parent null), member `index` of a struct, or element `index`
// of an array.
STDMETHODIMP_(D3DXHANDLE) Effect::GetParameter(D3DXHANDLE parent, UINT index) {
    if (!parent) return index < roots.size() ? roots[index]->path.c_str() : nullptr;
    const ParamRef* p = Ref(parent);
    if (!p || p->root < 0) return nullptr;
    // With elements present the index picks an element, even for an array of structs; otherwise it
    // picks a member. A plain scalar has neither and gives null.
    const ParamRef* c = Child(*p, index, p->desc->elements == 0);
    return c ? c->path.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
    if (!name) return nullptr;
    const ParamRef* p = nullptr;
    // An unknown parent or an annotation fails here. Without a parent, p stays null and Path
    // starts at the top level, so the name may be a whole path like "a.b[2]".
    if (parent && (!(p = Ref(parent)) || p->root < 0)) return nullptr;
    const ParamRef* r = Path(p, name);
    return r ? r->path.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) {
    if (!semantic) return nullptr;
    if (!parent) {
        // Semantics are compared without regard to case, unlike names. The first match wins.
        for (const ParamRef* r : roots)
            if (strcasecmp(r->desc->semantic.c_str(), semantic) == 0) return r->path.c_str();
        return nullptr;
    }
    const ParamRef* p = Ref(parent);
    if (!p || p->root < 0) return nullptr;
    for (size_t m = 0; m < p->desc->members.size(); ++m)
        if (strcasecmp(p->desc->members[m].semantic.c_str(), semantic) == 0) {
            const ParamRef* c = Child(*p, static_cast<uint32_t>(m), true);
            return c ? c->path.c_str() : nullptr;
        }
    return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterElement(D3DXHANDLE h, UINT index) {
    const ParamRef* p = Ref(h);
    if (!p || p->root < 0) return nullptr;
    const ParamRef* c = Child(*p, index, false);
    return c ? c->path.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetTechnique(UINT index) {
    // The address of the stored name is the handle, and TechniqueIndex recognises it by that
    // address.
    return index < fx.techniques.size() ? fx.techniques[index].name.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetTechniqueByName(LPCSTR name) {
    if (!name) return nullptr;
    for (const hlslc::Technique& t : fx.techniques)
        if (t.name == name) return t.name.c_str();
    return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetPass(D3DXHANDLE h, UINT index) {
    int t = TechniqueIndex(h);
    if (t < 0 || index >= fx.techniques[t].passes.size()) return nullptr;
    return fx.techniques[t].passes[index].name.c_str();
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetPassByName(D3DXHANDLE h, LPCSTR name) {
    int t = TechniqueIndex(h);
    if (t < 0 || !name) return nullptr;
    // The search stays within one technique, so equal pass names elsewhere do not matter. It
    // returns the address of the stored name, since PassIndex does not accept a name in the
    // caller's own buffer.
    for (const hlslc::Pass& p : fx.techniques[t].passes)
        if (p.name == name) return p.name.c_str();
    return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetFunction(UINT index) {
    return index < fx.functions.size() ? fx.functions[index].name.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetFunctionByName(LPCSTR name) {
    // FunctionIndex returns -1 for a null name, so no check is needed here.
    int i = FunctionIndex(name);
    return i < 0 ? nullptr : fx.functions[i].name.c_str();
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetAnnotation(D3DXHANDLE object, UINT index) {
    const std::vector<const ParamRef*>* list = AnnotationsOf(object);
    return list && index < list->size() ? (*list)[index]->path.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetAnnotationByName(D3DXHANDLE object, LPCSTR name) {
    const std::vector<const ParamRef*>* list = AnnotationsOf(object);
    if (!list || !name) return nullptr;
    for (const ParamRef* a : *list)
        if (a->path == name) return a->path.c_str();
    return nullptr;
}

}  // namespace d3dx9fx
