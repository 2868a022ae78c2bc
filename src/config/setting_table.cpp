/*
 * Turns a table of members into the checking, reading and writing of one settings file. Both
 * readers hand json_file the file's path and has_shape() as the test of what is stored, and
 * defaults() supplies what a new file gets. value_of() then looks up single members in an object
 * that passed.
 */
#include "config/setting_table.h"

#include <cstring>

#include "platform/failure.h"

namespace setting_table {

QString path(const File& file) { return json_file::config_path(QString::fromLatin1(file.name)); }

bool has_shape(const File& file, const json& value)
{
    if (!value.is_object())
        return false;
    for (const Member& member : file.members) {
        const auto stored = value.find(member.name);
        if (stored == value.end()) {
            if (member.required)
                return false;
        } else if (!member.check(*stored)) {
            return false;
        }
    }
    // Runs last, so the file's own check can count on each member that is present having passed;
    // an optional one may still be absent.
    return !file.together || file.together(value);
}

// A required member with a null default is left out here, so the result would fail has_shape():
// such a table suits read(), not read_or_default().
json defaults(const File& file)
{
    json object = json::object();
    for (const Member& member : file.members)
        if (!member.default_value.is_null())
            object[member.name] = member.default_value;
    return object;
}

json read_or_default(const File& file)
{
    return json_file::read_or_default(path(file), defaults(file),
                                      [&file](const json& v) { return has_shape(file, v); });
}

std::optional<json> read(const File& file)
{
    return json_file::read(path(file), [&file](const json& v) { return has_shape(file, v); });
}

void write(const File& file, const json& value) { json_file::write(path(file), value); }

// The reference points into object or into file, so both must outlive its use. A name found in
// neither throws.
const json& value_of(const File& file, const json& object, const char* name)
{
    const auto stored = object.find(name);
    if (stored != object.end())
        return *stored;
    for (const Member& member : file.members)
        if (std::strcmp(member.name, name) == 0)
            return member.default_value;
    throw Failure(QStringLiteral("%1 has no member %2").arg(QString::fromLatin1(file.name), QString::fromLatin1(name)));
}

bool is_text(const json& value) { return value.is_string(); }
bool is_boolean(const json& value) { return value.is_boolean(); }
bool is_anything(const json&) { return true; }

}  // namespace setting_table
