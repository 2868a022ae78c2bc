#include "platform/bounded_json.h"

namespace bounded_json {

TooDeep::TooDeep() : std::runtime_error("JSON nested deeper than " + std::to_string(max_depth) + " levels") {}

int depth(const char* begin, const char* end, int stop_after)
{
    int level = 0;
    int deepest = 0;
    bool in_string = false;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (in_string) {
            if (c == '\\')
                ++p;  // the escaped character, a quote perhaps, belongs to the string
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++level > deepest && (deepest = level) > stop_after)
                    return deepest;
                break;
            case ']':
            case '}':
                --level;
                break;
            default:
                break;
        }
    }
    return deepest;
}

nlohmann::ordered_json parse(const char* begin, const char* end)
{
    if (depth(begin, end) > max_depth)
        throw TooDeep();
    return nlohmann::ordered_json::parse(begin, end);
}

}  // namespace bounded_json
