#pragma once
// JSON text from outside (a settings file, a service's answer) parsed with a bound on its nesting, so
// that no code that walks a value recursively — the settings writer, a dump for a message — can run
// out of stack on a value built to be deep.
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace bounded_json {

// Far deeper than any file or answer of the program (they need three or four levels).
constexpr int max_depth = 64;

// Text that nests arrays and objects deeper than max_depth.
class TooDeep : public std::runtime_error {
public:
    TooDeep();
};

// The deepest nesting of arrays and objects in JSON text, found by one scan that skips strings;
// it stops counting once past `stop_after`.
int depth(const char* begin, const char* end, int stop_after = max_depth);

// Parses UTF-8 JSON text. Throws TooDeep, or nlohmann::json::parse_error for text that is not JSON.
nlohmann::ordered_json parse(const char* begin, const char* end);

}  // namespace bounded_json
