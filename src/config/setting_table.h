#pragma once
// The flat settings files of config/ as tables: a file is its name and its members, each with the value
// a new file is written with and the check a stored value must pass. One reader and one writer (over
// json_file, so in its written form and with its moving aside of what cannot be used) serve every such
// file, and a file's shape is said in one place: its table.
//
// A stored file is used when it is an object, every member the table names that it holds passes its
// check, every required member is there, and the members together pass the file's own check, if it has
// one. Members the table does not name are kept as they are and not looked at.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "config/json_file.h"

namespace setting_table {

using json = nlohmann::ordered_json;
using ValueCheck = bool (*)(const json&);

struct Member {
    const char* name;    // the key in the file
    json default_value;  // what a new file holds; null: not written, the reader gives its own default
    ValueCheck check;    // what a stored value must be
    bool required;       // a file without it is moved aside
};

struct File {
    const char* name;               // under config/, e.g. "city_setting.json"
    std::vector<Member> members;    // in the order a new file is written
    ValueCheck together = nullptr;  // what the members must be together (after each passed its check)
};

// config/<name> under the working directory.
QString path(const File& file);
// Whether a parsed value is one the file may hold.
bool has_shape(const File& file, const json& value);
// The object a new file is written with: every member with a default, in the table's order.
json defaults(const File& file);
// The stored object, or else the defaults, which are then written (json_file::read_or_default).
json read_or_default(const File& file);
// The stored object, or nothing, without writing anything (json_file::read).
std::optional<json> read(const File& file);
// Replaces the file with the object (json_file::write; throws Failure when it cannot be written).
void write(const File& file, const json& value);
// The member of an object that has_shape() accepted, or the member's default when the object lacks it.
const json& value_of(const File& file, const json& object, const char* name);

// Checks that several tables share.
bool is_text(const json& value);
bool is_boolean(const json& value);
bool is_anything(const json& value);

}  // namespace setting_table
