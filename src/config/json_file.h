#pragma once
// The one reader and writer behind the files in config/ (the flat settings files through config/setting_table).
//
// Written form: the whole value on one line, ", " between members and elements, ": " after each key,
// keys in the order the object was built, every character outside ASCII as a lower-case \u escape
// (a surrogate pair beyond the BMP), no line feed at the end. Any valid JSON text is read.
//
// Writes are atomic: the new content goes to a temporary file in the same folder, which then replaces
// the old file, so a crash or a full disk in the middle of a write leaves the previous file whole.
// A file that does not parse, or whose JSON has another shape than its reader expects, is never
// overwritten: it is moved aside to "<name>.corrupt-<yyyyMMdd-HHmmss>", one error line names both
// files, and the reader goes on as if the file were missing.
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace json_file {

using json = nlohmann::ordered_json;

// The written form of a value.
std::string serialize(const json& value);

// config/<file_name> under the working directory.
QString config_path(const QString& file_name);

// Whether a parsed value has the shape a reader expects.
using ShapeCheck = std::function<bool(const json&)>;

// The largest files the readers take: far above any real file (ten years of cup records are a few
// hundred kB). A larger file is no file of ours, and is not read at all.
constexpr qint64 max_settings_bytes = 1024 * 1024;
constexpr qint64 max_records_bytes = 16 * 1024 * 1024;

// Reads the file at path. Returns nothing when the file is missing, has zero length, holds an empty
// value ({}, [], "" or null), or could not be used and was moved aside. Throws Failure when
// the file exists but cannot be read, or cannot be moved aside (it is then left untouched).
// The entry is looked at before it is opened: only a regular file of the user's, of at most max_bytes,
// is read. A symbolic link (never followed), a FIFO, a device, a socket or a folder in its place, a file
// of another user, and a larger file are moved aside whole like a file that does not parse.
std::optional<json> read(const QString& path, const ShapeCheck& shape, qint64 max_bytes = max_settings_bytes);

// Who may read a file that is written: everyone (as the umask allows), or its owner only (a file that
// holds something private).
enum class Access { shared, owner_only };

// The settings readers: the stored value, or else default_value, which is then written to the file.
// A failure to write the default is logged; the default is returned all the same.
json read_or_default(const QString& path, const json& default_value, const ShapeCheck& shape,
                     Access access = Access::shared);

// Replaces the file at path with the written form of value, creating its folder when missing.
// Throws Failure when the file cannot be written; the previous file is then unchanged.
void write(const QString& path, const json& value, Access access = Access::shared);

// Removes what a write cut short left in config/: the temporary files "<name>.json.XXXXXX" that a
// write goes through (the file it was to replace stays whole). Returns their paths. Only for start-up,
// when no write of ours can be under way.
QStringList remove_leftover_temporaries();

// Moves the file at path aside to a free name "<path>.corrupt-<stamp>" and logs one error line naming
// both files and the reason. Returns the new path; throws std::runtime_error when the move fails.
QString move_aside(const QString& path, const QString& reason);

// Copies the file at path (a regular file of the user's) to a free name "<path>.corrupt-<stamp>" and logs
// one error line naming both files and the reason: for a file that is kept, but mended, before the next
// write. Returns the new path; throws Failure when the copy cannot be made.
QString copy_aside(const QString& path, const QString& reason);

// Where the error lines of this layer go. The panel points it at its log; until then, and after
// set_error_log({}), they go to standard error.
using ErrorLog = std::function<void(const QString& message)>;
void set_error_log(ErrorLog log);
void log_error(const QString& message);

}  // namespace json_file
