// Diagnostics in the platform compiler's format, "FILE(LINE,COL): error X####: message",
// and the one table of error and warning numbers the compiler uses.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace hlslc {

struct Location {
    int file = 0;  // index into Diagnostics::files
    int line = 1;
    int col = 1;
};

// Error and warning numbers, as a shader programmer knows them from the platform compiler.
enum DiagCode : int {
    DIAG_SYNTAX = 3000,               // syntax error: unexpected token 'x'
    DIAG_REDEFINITION = 3003,         // redefinition of 'x'
    DIAG_UNDECLARED = 3004,           // undeclared identifier 'x'
    DIAG_NO_OVERLOAD = 3013,          // intrinsic/function called with wrong arguments
    DIAG_CONSTRUCTOR_ARGS = 3014,     // incorrect number of arguments to numeric-type constructor
    DIAG_CANNOT_CONVERT = 3017,       // cannot convert from 'a' to 'b'
    DIAG_INVALID_SUBSCRIPT = 3018,    // invalid subscript 'x'
    DIAG_TYPE_MISMATCH = 3020,        // type mismatch
    DIAG_CONDITION_NOT_SCALAR = 3019, // if/loop condition wider than one component
    DIAG_CONST_LVALUE = 3025,         // l-value specifies const object
    DIAG_MISSING_RETURN = 3080,       // function must return a value
    DIAG_NOT_LVALUE = 3025,
    DIAG_RECURSION = 3500,            // recursive functions and other unsupported constructs
    DIAG_ENTRY_NOT_FOUND = 3501,      // entrypoint not found
    DIAG_PREPROCESSOR = 1507,         // preprocessor failures (#error, bad #include, ...)
    DIAG_UNROLL = 3511,
    DIAG_CASE_FALLTHROUGH = 3533,     // a case's statements fall through into the next label               // unable to unroll loop
    DIAG_BAD_TARGET = 3539,           // unsupported compile target
    DIAG_BAD_SEMANTIC = 4502,         // invalid input/output semantic
    DIAG_TOO_MANY_TEMPS = 4509,       // temporary register limit
    DIAG_TOO_MANY_CONSTANTS = 4510,   // constant register limit
    DIAG_DEPENDENT_READS = 4521,      // dependent texture read depth
    DIAG_CANNOT_MAP = 4532,           // cannot map expression to pixel shader instruction set
    DIAG_OUTPUT_NOT_WRITTEN = 4576,   // output not completely initialized
    DIAG_ARITH_SLOTS = 5608,          // too many arithmetic instruction slots
    DIAG_TEXTURE_SLOTS = 5609,        // too many texture instruction slots
    DIAG_LIMIT = 1504,                // input too large or nested too deeply
    WARN_TRUNCATION = 3206,           // implicit truncation of vector type
    WARN_UNINITIALIZED = 4000,        // use of potentially uninitialized variable
    WARN_DIVIDE_BY_ZERO = 4008,       // floating point division by zero
    WARN_GRADIENT_IN_FLOW = 4121,     // gradient operation inside flow control
    WARN_PRAGMA = 3568,               // unknown pragma ignored (not emitted: pragmas are silent)
};

class Diagnostics {
public:
    std::vector<std::string> files;  // file names as given to the compiler
    int errorCount = 0;
    int warningCount = 0;
    int illegalCharacters = 0;  // errors for characters the lexer left out
    std::string text;  // newline-terminated messages

    int AddFile(const std::string& name) {
        files.push_back(name);
        return static_cast<int>(files.size()) - 1;
    }
    void Error(const Location& at, int code, const std::string& message);
    void Warning(const Location& at, int code, const std::string& message);
    // Errors without a position (limits found after code generation name the entry point's file).
    void ErrorAt(const std::string& file, int code, const std::string& message);
    bool TooMany() const { return errorCount >= 100; }

private:
    std::string Where(const Location& at) const;
    bool Add(const std::string& line);  // false for a message already reported (inlined code)
    std::set<std::string> seen;
};

}  // namespace hlslc
