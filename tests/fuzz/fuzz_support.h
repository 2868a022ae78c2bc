#pragma once
// What the fuzz targets share: a property that fails stops the run like a crash does, and the settings
// files are fuzzed in a working folder of their own.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace fuzz {

using json = nlohmann::ordered_json;

// A property of the code under test does not hold: prints why and aborts, so the fuzzer keeps the input.
[[noreturn]] void fail(const QString& why);

inline QByteArray bytes_of(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// A JSON value for a failure message, cut short.
QString shown(const json& value);

// The settings and records files: config/<file_name> in a temporary working folder that the process
// moves into on first use.
//
// stored_file() puts the input there as the file (alone in config/), runs `read` — the module's reader —
// and checks what any reader of these files must do with it:
// - a file that does not parse, is nested too deep, or that the reader refused, is moved aside whole
//   (the copy holds the input byte for byte) with one error line, and is never overwritten;
// - a file that the reader used is left as it was, with no error line; for a file of entries that the
//   reader keeps one by one (entries_dropped), with at most one error line an entry, each naming the file.
// - for a list of records that the reader salvages (records_salvaged): a file with bad records among
//   good is copied aside once, byte for byte, with one error line for the copy and one a record
//   dropped or mended (at most one a record), and the file then holds what was read.
// Returns the file's value when the reader used it (for a salvaged list: what the file holds after), nothing
// when it was moved aside or held nothing (zero length, or {}, [], "" or null): the reader then goes on
// with its defaults.
enum class Lines { none, entries_dropped, records_salvaged };
std::optional<json> stored_file(const QString& file_name, const QByteArray& input, const std::function<void()>& read,
                                Lines lines = Lines::none);

// The file's current content ("" when missing).
QByteArray file_content(const QString& file_name);

}  // namespace fuzz
