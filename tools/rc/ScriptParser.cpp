// The resource script parser: one parsing routine per resource type over the tokens of the
// preprocessed script. Errors stop at the first fault with its line.
#include "ScriptTokens.h"

#include <algorithm>
#include <cctype>

namespace rc {

namespace {

constexpr int RC_MAX_MENU_DEPTH = 16;

// ---- Parser ----

class Parser {
public:
    Parser(std::vector<Token> tokens, Defines& defines, const FileLoader& load)
        : t_(std::move(tokens)), defines_(defines), load_(load) {}

    void Run(Script& script) {
        while (Peek().kind != Tok::End) Statement(script);
    }

private:
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
    const Token& Take() {
        const Token& t = t_[i_];
        if (i_ + 1 < t_.size()) ++i_;
        return t;
    }
    bool IsPunct(const char* p, size_t ahead = 0) const {
        return Peek(ahead).kind == Tok::Punct && Peek(ahead).text == p;
    }
    bool IsWord(const char* w, size_t ahead = 0) const {
        return Peek(ahead).kind == Tok::Ident && Peek(ahead).upper == w;
    }
    std::string Describe(const Token& t) const {
        switch (t.kind) {
            case Tok::End: return "end of file";
            case Tok::Number: return "number " + std::to_string(t.value);
            case Tok::String: return "string \"" + t.text + "\"";
            default: return "'" + t.text + "'";
        }
    }
    void Expect(const char* p) {
        if (!IsPunct(p)) Fail(Peek().line, std::string("expected '") + p + "' but found " + Describe(Peek()));
        Take();
    }
    void Comma() {
        if (IsPunct(",")) Take();
    }
    std::string String(const char* what) {
        if (Peek().kind != Tok::String) Fail(Peek().line, std::string("expected ") + what + " (a string) but found " + Describe(Peek()));
        return Take().text;
    }
    bool Begin() {
        if (IsWord("BEGIN") || IsPunct("{")) {
            Take();
            return true;
        }
        return false;
    }
    bool End() {
        if (IsWord("END") || IsPunct("}")) {
            Take();
            return true;
        }
        return false;
    }
    void ExpectBegin() {
        if (!Begin()) Fail(Peek().line, "expected BEGIN but found " + Describe(Peek()));
    }

    // Value of a symbol: a #define (evaluated) or a built-in constant.
    long long Symbol(const Token& t, int depth = 0) {
        auto it = defines_.find(t.text);
        if (it != defines_.end()) {
            if (depth > 16) Fail(t.line, "definition of " + t.text + " refers to itself");
            Preprocessed pp;
            pp.text = it->second;
            pp.lines.assign(pp.text.size(), t.line);
            std::vector<Token> tokens = Tokenize(pp.text, pp.lines);
            Parser sub(tokens, defines_, load_);
            sub.depth_ = depth + 1;
            long long v = sub.Expression().value;
            if (sub.Peek().kind != Tok::End) Fail(t.line, "definition of " + t.text + " is not a number");
            return v;
        }
        auto b = BuiltinSymbols().find(t.text);
        if (b != BuiltinSymbols().end()) return b->second;
        Fail(t.line, "undefined symbol " + t.text);
    }

    struct Value {
        long long value = 0;
        long long removed = 0;  // bits named with NOT
    };

    // Unary operators and parentheses recurse: their nesting is bounded so that no script
    // can exhaust the stack.
    Value Primary() {
        const Token& t = Peek();
        if (t.kind == Tok::Number) return {Take().value, 0};
        if (nesting_ >= RC_MAX_EXPRESSION_NESTING) Fail(t.line, "expression nested too deeply");
        struct Nested {
            int& n;
            explicit Nested(int& count) : n(count) { ++n; }
            ~Nested() { --n; }
        } nested(nesting_);
        if (IsPunct("-")) {
            Take();
            return {-Primary().value, 0};
        }
        if (IsPunct("+")) {
            Take();
            return Primary();
        }
        if (IsPunct("~")) {
            Take();
            return {~Primary().value & 0xFFFFFFFFll, 0};
        }
        if (IsPunct("(")) {
            Take();
            Value v = Expression();
            Expect(")");
            return v;
        }
        if (IsWord("NOT")) {
            Take();
            return {0, Primary().value};
        }
        if (t.kind == Tok::Ident) {
            const Token& s = Take();
            return {Symbol(s, depth_), 0};
        }
        Fail(t.line, "expected a number but found " + Describe(t));
    }

    Value Expression() {
        Value v = Primary();
        while (IsPunct("|") || IsPunct("+") || (IsPunct("-") && Peek(1).kind != Tok::End)) {
            std::string op = Take().text;
            Value r = Primary();
            if (op == "-") v.value -= r.value;
            else if (op == "+") v.value += r.value;
            else v.value |= r.value;
            v.removed |= r.removed;
        }
        return v;
    }

    long long Number(const char* what, long long lo, long long hi) {
        int line = Peek().line;
        long long v = Expression().value;
        if (v < lo || v > hi) Fail(line, std::string(what) + " " + std::to_string(v) + " is out of range");
        return v;
    }

    Name ResourceName() {
        Name n;
        const Token& t = Peek();
        if (t.kind == Tok::Number) {
            n.id = static_cast<uint32_t>(Number("resource id", 0, 0xFFFF));
        } else if (t.kind == Tok::Ident && (defines_.count(t.text) || BuiltinSymbols().count(t.text))) {
            n.id = static_cast<uint32_t>(Number("resource id", 0, 0xFFFF));
        } else if (t.kind == Tok::Ident || t.kind == Tok::String) {
            n.text = Take().text;
        } else {
            Fail(t.line, "expected a resource name but found " + Describe(t));
        }
        return n;
    }

    void SkipMemoryOptions() {
        static const char* const options[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD",
                                              "LOADONCALL", "SHARED", "NONSHARED"};
        for (bool again = true; again;) {
            again = false;
            for (const char* o : options)
                if (IsWord(o)) {
                    Take();
                    again = true;
                }
        }
    }

    void Statement(Script& script) {
        if (IsWord("LANGUAGE")) {
            Take();
            Expression();
            Comma();
            Expression();
            return;
        }
        int line = Peek().line;
        Name name = ResourceName();
        if (Peek().kind != Tok::Ident) Fail(Peek().line, "expected a resource type but found " + Describe(Peek()));
        std::string type = Take().upper;
        SkipMemoryOptions();
        if (type == "ICON") Icon(script, name, line);
        else if (type == "MENU" || type == "MENUEX") Menu(script, name);
        else if (type == "ACCELERATORS") Accelerators(script, name);
        else if (type == "DIALOG" || type == "DIALOGEX") Dialog(script, name, type == "DIALOGEX");
        else Fail(line, "unsupported resource type " + type);
    }

    void Icon(Script& script, const Name& name, int line) {
        std::string file = String("the icon file name");
        std::string path;
        std::vector<uint8_t> bytes;
        if (!load_(file, path, bytes)) Fail(line, "cannot open icon file \"" + file + "\"");
        IconGroup g;
        g.name = name;
        g.file = path;
        std::string why;
        if (!ReadIconFile(bytes.data(), bytes.size(), g.images, why)) Fail(line, "icon file \"" + file + "\": " + why);
        script.icons.push_back(std::move(g));
    }

    uint32_t MenuOptions() {
        uint32_t flags = 0;
        for (;;) {
            Comma();
            if (IsWord("GRAYED")) flags |= 0x0001;
            else if (IsWord("INACTIVE")) flags |= 0x0002;
            else if (IsWord("CHECKED")) flags |= 0x0008;
            else if (IsWord("MENUBARBREAK")) flags |= 0x0020;
            else if (IsWord("MENUBREAK")) flags |= 0x0040;
            else if (IsWord("HELP")) flags |= 0x4000;
            else return flags;
            Take();
        }
    }

    void MenuItems(std::vector<MenuItem>& items, int depth) {
        if (depth > RC_MAX_MENU_DEPTH) Fail(Peek().line, "menu nested too deeply");
        ExpectBegin();
        while (!End()) {
            MenuItem item;
            if (IsWord("MENUITEM")) {
                Take();
                if (IsWord("SEPARATOR")) {
                    Take();
                    item.flags = 0x0800;
                } else {
                    item.text = String("the item text");
                    Expect(",");
                    item.id = static_cast<uint32_t>(Number("command id", 0, 0xFFFF));
                    item.flags = MenuOptions();
                }
            } else if (IsWord("POPUP")) {
                Take();
                item.text = String("the popup text");
                item.flags = 0x0010 | MenuOptions();
                MenuItems(item.children, depth + 1);
            } else {
                Fail(Peek().line, "expected MENUITEM, POPUP or END but found " + Describe(Peek()));
            }
            items.push_back(std::move(item));
        }
    }

    void Menu(Script& script, const Name& name) {
        rc::Menu m;
        m.name = name;
        MenuItems(m.items, 0);
        script.menus.push_back(std::move(m));
    }

    void Accelerators(Script& script, const Name& name) {
        AccelTable table;
        table.name = name;
        ExpectBegin();
        while (!End()) {
            int line = Peek().line;
            Accel a;
            bool fromString = false, control = false;
            long long key = 0;
            if (Peek().kind == Tok::String) {
                std::string s = Take().text;
                fromString = true;
                if (s.size() == 2 && s[0] == '^') {
                    control = true;
                    key = std::toupper(static_cast<unsigned char>(s[1])) - 'A' + 1;
                    if (key < 1 || key > 26) Fail(line, "^ needs a letter");
                } else if (s.size() == 1) {
                    key = static_cast<unsigned char>(s[0]);
                } else {
                    Fail(line, "an accelerator key string holds one character");
                }
            } else {
                key = Number("key", 0, 0xFFFF);
            }
            Expect(",");
            a.cmd = static_cast<uint16_t>(Number("command id", 0, 0xFFFF));
            bool virtKey = false, ascii = false;
            for (;;) {
                Comma();
                if (IsWord("VIRTKEY")) virtKey = true;
                else if (IsWord("ASCII")) ascii = true;
                else if (IsWord("NOINVERT")) a.fVirt |= 0x02;
                else if (IsWord("SHIFT")) a.fVirt |= 0x04;
                else if (IsWord("CONTROL")) a.fVirt |= 0x08;
                else if (IsWord("ALT")) a.fVirt |= 0x10;
                else break;
                Take();
            }
            if (virtKey && ascii) Fail(line, "an accelerator is either VIRTKEY or ASCII");
            if (virtKey) {
                if (control) Fail(line, "^ keys cannot be VIRTKEY");
                a.fVirt |= 0x01;
                if (fromString) key = std::toupper(static_cast<int>(key));  // "a" names the key 'A'
            } else if (a.fVirt & (0x04 | 0x08)) {
                Fail(line, "SHIFT and CONTROL apply to VIRTKEY accelerators only");
            }
            a.key = static_cast<uint16_t>(key);
            table.entries.push_back(a);
        }
        if (table.entries.empty()) Fail(Peek().line, "accelerator table has no entries");
        script.accelerators.push_back(std::move(table));
    }

    // One control statement; kind is the statement keyword.
    Control ControlStatement(const std::string& kind) {
        const uint32_t CHILD_VISIBLE = 0x40000000 | 0x10000000;
        const uint32_t TABSTOP = 0x00010000, GROUP = 0x00020000, BORDER = 0x00800000, VSCROLL = 0x00200000;
        Control c;
        int line = Peek().line;
        struct Kind {
            const char* cls;
            uint32_t type;     // kept whatever style the script gives
            uint32_t extra;    // default when the script gives none
            bool hasText;
        };
        static const std::map<std::string, Kind> kinds = {
            {"LTEXT", {"STATIC", 0x0, GROUP, true}},
            {"RTEXT", {"STATIC", 0x2, GROUP, true}},
            {"CTEXT", {"STATIC", 0x1, GROUP, true}},
            {"PUSHBUTTON", {"BUTTON", 0x0, TABSTOP, true}},
            {"DEFPUSHBUTTON", {"BUTTON", 0x1, TABSTOP, true}},
            {"GROUPBOX", {"BUTTON", 0x7, 0, true}},
            {"CHECKBOX", {"BUTTON", 0x2, TABSTOP, true}},
            {"AUTOCHECKBOX", {"BUTTON", 0x3, TABSTOP, true}},
            {"RADIOBUTTON", {"BUTTON", 0x4, 0, true}},
            {"AUTORADIOBUTTON", {"BUTTON", 0x9, 0, true}},
            {"STATE3", {"BUTTON", 0x5, TABSTOP, true}},
            {"AUTO3STATE", {"BUTTON", 0x6, TABSTOP, true}},
            {"COMBOBOX", {"COMBOBOX", 0x0, 0x1 | TABSTOP, false}},
            {"LISTBOX", {"LISTBOX", 0x0, 0x1 | BORDER, false}},
            {"EDITTEXT", {"EDIT", 0x0, BORDER | TABSTOP, false}},
            {"SCROLLBAR", {"SCROLLBAR", 0x0, 0, false}},
            {"ICON", {"STATIC", 0x3, 0, true}},
        };
        if (kind == "CONTROL") {
            c.text = String("the control text");
            Expect(",");
            c.id = static_cast<int32_t>(Number("control id", -1, 0xFFFF));
            Expect(",");
            if (Peek().kind == Tok::String) c.className = Take().text;
            else if (Peek().kind == Tok::Ident) c.className = Take().upper;
            else Fail(Peek().line, "expected a control class but found " + Describe(Peek()));
            Expect(",");
            Value style = Expression();
            c.style = static_cast<uint32_t>((CHILD_VISIBLE | style.value) & ~style.removed);
            Expect(",");
            Position(c);
            if (IsPunct(",")) {
                Take();
                c.exStyle = static_cast<uint32_t>(Number("extended style", 0, 0xFFFFFFFFll));
            }
            return c;
        }
        auto it = kinds.find(kind);
        if (it == kinds.end()) Fail(line, "unknown control statement " + kind);
        const Kind& k = it->second;
        c.className = k.cls;
        if (k.hasText) {
            c.text = String("the control text");
            Expect(",");
        }
        c.id = static_cast<int32_t>(Number("control id", -1, 0xFFFF));
        Expect(",");
        Position(c);
        uint32_t style = k.extra;
        long long removed = 0;
        if (IsPunct(",")) {
            Take();
            Value v = Expression();
            style = static_cast<uint32_t>(v.value);
            removed = v.removed;
            if (IsPunct(",")) {
                Take();
                c.exStyle = static_cast<uint32_t>(Number("extended style", 0, 0xFFFFFFFFll));
            }
        }
        c.style = static_cast<uint32_t>((CHILD_VISIBLE | k.type | style) & ~removed);
        if (kind == "COMBOBOX" && !(c.style & 0x3)) c.style |= 0x1;  // CBS_SIMPLE when no kind is given
        (void)VSCROLL;
        return c;
    }

    void Position(Control& c) {
        c.x = static_cast<int16_t>(Number("x", -32768, 32767));
        Expect(",");
        c.y = static_cast<int16_t>(Number("y", -32768, 32767));
        Expect(",");
        c.cx = static_cast<int16_t>(Number("width", 0, 32767));
        Expect(",");
        c.cy = static_cast<int16_t>(Number("height", 0, 32767));
    }

    void Dialog(Script& script, const Name& name, bool extended) {
        rc::Dialog d;
        d.name = name;
        d.x = static_cast<int16_t>(Number("x", -32768, 32767));
        Expect(",");
        d.y = static_cast<int16_t>(Number("y", -32768, 32767));
        Expect(",");
        d.cx = static_cast<int16_t>(Number("width", 0, 32767));
        Expect(",");
        d.cy = static_cast<int16_t>(Number("height", 0, 32767));
        if (extended && IsPunct(",")) {
            Take();
            Number("help id", 0, 0xFFFFFFFFll);
        }
        bool styleGiven = false, captionGiven = false;
        uint32_t style = 0x80000000 | 0x00800000 | 0x00080000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
        while (!Begin()) {
            int line = Peek().line;
            if (Peek().kind != Tok::Ident) Fail(line, "expected BEGIN but found " + Describe(Peek()));
            std::string word = Take().upper;
            if (word == "STYLE") {
                Value v = Expression();
                style = static_cast<uint32_t>(v.value & ~v.removed);
                styleGiven = true;
            } else if (word == "EXSTYLE") {
                d.exStyle = static_cast<uint32_t>(Number("extended style", 0, 0xFFFFFFFFll));
            } else if (word == "CAPTION") {
                d.caption = String("the caption");
                captionGiven = true;
            } else if (word == "FONT") {
                d.fontSize = static_cast<uint16_t>(Number("font size", 1, 0xFFFF));
                Expect(",");
                d.fontName = String("the font name");
                d.hasFont = true;
                while (IsPunct(",")) {  // DIALOGEX: weight, italic, charset
                    Take();
                    Expression();
                }
            } else if (word == "CLASS" || word == "MENU") {
                if (Peek().kind == Tok::String || Peek().kind == Tok::Ident || Peek().kind == Tok::Number) Take();
            } else if (word == "LANGUAGE" || word == "CHARACTERISTICS" || word == "VERSION") {
                Expression();
                if (word == "LANGUAGE") {
                    Comma();
                    Expression();
                }
            } else {
                Fail(line, "unknown dialog statement " + word);
            }
        }
        if (captionGiven) style |= 0x00C00000;  // WS_CAPTION
        if (d.hasFont) style |= 0x40;            // DS_SETFONT
        (void)styleGiven;
        d.style = style;
        while (!End()) {
            if (Peek().kind != Tok::Ident) Fail(Peek().line, "expected a control statement but found " + Describe(Peek()));
            std::string kind = Take().upper;
            d.controls.push_back(ControlStatement(kind));
        }
        script.dialogs.push_back(std::move(d));
    }

    std::vector<Token> t_;
    size_t i_ = 0;
    int depth_ = 0;
    int nesting_ = 0;  // Primary calls in progress
    Defines& defines_;
    const FileLoader& load_;
};

}  // namespace

bool ParseScript(const std::string& fileName, const std::string& text, const FileLoader& load, Script& script,
                 std::string& error) {
    script = Script{};
    Defines defines;
    try {
        Preprocessed pp;
        Preprocess(load, defines, text, pp, false, 0);
        std::vector<Token> tokens = Tokenize(pp.text, pp.lines);
        Parser(std::move(tokens), defines, load).Run(script);
    } catch (const ParseError& e) {
        error = fileName + ":" + std::to_string(e.line) + ": error: " + e.message;
        script = Script{};
        return false;
    }
    return true;
}

}  // namespace rc
