// The three files in config/: their exact bytes, the readers' defaults, update-or-append of the daily
// records, and what happens to a file that cannot be used or cannot be written.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "config/city_setting.h"
#include "config/drinking_config.h"
#include "config/drinking_setting.h"
#include "config/json_file.h"
#include "config/service_settings.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "workdir.h"

using json = nlohmann::ordered_json;

namespace {

// These are the exact bytes of the files, with a blank after each colon and comma and no line
// break at the end. Tests compare whole files with them, so a change of layout in the writer shows
// up here.
const QByteArray city_default = R"({"province": "", "city": "", "county": "", "countyName": ""})";
const QByteArray drinking_default = R"({"drinking_count": 8, "view_message": "positive"})";

// Takes the text as a range of pointers, so its length comes from size() and not from a
// terminating zero. Text that is not JSON throws.
json parse(const QByteArray& utf8) { return json::parse(utf8.constData(), utf8.constData() + utf8.size()); }

QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

// A records file whose one record carries a member nested so that the file is `depth` levels deep (the
// list and the record are the first two).
QByteArray records_nested(int depth)
{
    // The list and the record make two levels, and each bracket pair adds one: a depth of 64 takes
    // 62 pairs. The depth must be at least 2. The layout is the writer's own, so the text can be
    // compared with a file written back.
    return "[{\"date\": \"2023-02-04\", \"count\": 3, \"x\": " + QByteArray(depth - 2, '[') +
           QByteArray(depth - 2, ']') + "}]";
}

// Every file name under config/, sorted.
QStringList config_files()
{
    // Hidden files are listed too, so a temporary file with a leading dot would not go unnoticed.
    // The path is relative and means the TempWorkdir of the running test.
    QStringList names = QDir(QStringLiteral("config")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

// Lowers the largest file this process may write, as a full disk would stop a write half-way.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops. By default SIGXFSZ ends the process; ignored,
    // it lets the write that passes the limit fail with EFBIG, which the code under test can
    // report.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does. In the other order, a write in
        // between could meet the low limit with the default action in force and end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    // Both members hold the state from before the constructor. The limit and the handler belong to
    // the whole process, so the object should live only around the one write it is meant for.
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

}  // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT

    QStringList errors;

private slots:
    void init()
    {
        errors.clear();
        // The lambda holds `this` and appends to a member. cleanup() replaces it after each test,
        // so it cannot be called once this object is gone.
        json_file::set_error_log([this](const QString& line) { errors.append(line); });
        // The name of a file moved aside carries this time: 2026-12-14 10:15:00 gives the ending
        // .corrupt-20261214-101500 that the tests look for.
        clock_source::set_for_tests([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 15, 0)); });
    }
    void cleanup()
    {
        json_file::set_error_log({});
        clock_source::set_for_tests({});
    }

    void serialize_data()
    {
        // The text is parsed before it is written, so its layout is lost on the way and the
        // expected bytes depend on the writer alone.
        QTest::addColumn<QByteArray>("value");  // JSON text in UTF-8, any layout
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("city default (60 characters)")
            << QByteArray(R"({"province":"","city":"","county":"","countyName":""})") << city_default;
        QTest::newRow("city picked: 杭州 as lower-case escapes")
            << QByteArray(R"({"province":"21","city":"2101","county":"101210101","countyName":"杭州"})")
            << QByteArray(R"({"province": "21", "city": "2101", "county": "101210101", "countyName": "\u676d\u5dde"})");
        QTest::newRow("drinking default (49 characters)")
            << QByteArray("{\n  \"drinking_count\": 8,\n  \"view_message\": \"positive\"\n}") << drinking_default;
        QTest::newRow("two days of records")
            << QByteArray(R"([{"date":"2023-02-04","count":3},{"date":"2023-02-05","count":0}])")
            << QByteArray(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05", "count": 0}])");
        QTest::newRow("beyond the BMP: surrogate pair")
            << QByteArray(R"({"name":"水😀"})") << QByteArray(R"({"name": "\u6c34\ud83d\ude00"})");
        QTest::newRow("non-ASCII key") << QByteArray(R"({"名":1})") << QByteArray(R"({"\u540d": 1})");
        QTest::newRow("control characters, quote, backslash; slash and DEL")
            << QByteArray("[\"a\\\"b\\\\c/d\\n\\r\\t\\b\\f\\u0001\\u001f\\u007f\"]")
            << QByteArray("[\"a\\\"b\\\\c/d\\n\\r\\t\\b\\f\\u0001\\u001f\\u007f\"]");
        // This rests on ordered_json. The plain json type of the library keeps its keys in a
        // sorted map and would give a, m, z.
        QTest::newRow("keys keep their order, not sorted")
            << QByteArray(R"({"z":1,"a":2,"m":3})") << QByteArray(R"({"z": 1, "a": 2, "m": 3})");
        // Empty containers get no blank inside, and 3000000000, which does not fit into a 32-bit
        // int, must come out as the same whole number.
        QTest::newRow("empty containers and scalars")
            << QByteArray(R"({"a":[],"b":{},"c":[-2,3000000000,true,false,null,1.5]})")
            << QByteArray(R"({"a": [], "b": {}, "c": [-2, 3000000000, true, false, null, 1.5]})");
        QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    }
    void serialize()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        const json parsed = parse(value);
        const QByteArray written = bytes(json_file::serialize(parsed));
        QCOMPARE(written, expected);
        // What is written reads back as the same value.
        QCOMPARE(parse(written), parsed);
    }

    void city_reader_creates_the_default_file()
    {
        TempWorkdir dir;  // no config folder yet: the writer creates it
        const json city = get_city_setting();
        // dump() without arguments gives the compact layout, so this line checks the returned
        // value, and the next one the layout of the file.
        QCOMPARE(bytes(city.dump()), QByteArray(R"({"province":"","city":"","county":"","countyName":""})"));
        QCOMPARE(dir.read("config/city_setting.json"), city_default);
        QCOMPARE(dir.read("config/city_setting.json").size(), 60);
        QVERIFY(errors.isEmpty());
    }

    void city_setting_round_trip()
    {
        TempWorkdir dir;
        json picked = json::object();
        picked["province"] = "21";
        picked["city"] = "2101";
        picked["county"] = "101210101";
        // The library expects its strings in UTF-8. The u8 prefix makes the literal so, whatever
        // character set the compiler uses for plain ones.
        picked["countyName"] = u8"杭州";
        // The setter returns what it has stored, so a caller can go on with the result without
        // reading the file again.
        QCOMPARE(set_city_setting(picked), picked);
        QCOMPARE(
            dir.read("config/city_setting.json"),
            QByteArray(R"({"province": "21", "city": "2101", "county": "101210101", "countyName": "\u676d\u5dde"})"));
        const json read = get_city_setting();
        QCOMPARE(QString::fromStdString(read["countyName"].get<std::string>()), QStringLiteral("杭州"));
        QCOMPARE(read, picked);
    }

    void empty_settings_file_gets_the_default_data()
    {
        QTest::addColumn<QByteArray>("content");
        // All four rows count as "nothing set yet" and not as damage, although the array and the
        // text have the wrong type for a settings file.
        QTest::newRow("zero length") << QByteArray();
        QTest::newRow("{}") << QByteArray("{}");
        QTest::newRow("[]") << QByteArray("[]");
        QTest::newRow("empty text") << QByteArray("\"\"");
    }
    void empty_settings_file_gets_the_default()
    {
        QFETCH(QByteArray, content);
        TempWorkdir dir;
        dir.write("config/drinking_setting.json", content);
        const json setting = get_drinking_setting();
        QCOMPARE(setting["drinking_count"].get<int>(), 8);
        QCOMPARE(setting["view_message"].get<std::string>(), std::string("positive"));
        QCOMPARE(dir.read("config/drinking_setting.json"), drinking_default);
        // The default took the place of the empty file. No second name in the folder means that
        // nothing was moved aside.
        QCOMPARE(config_files(), QStringList{"drinking_setting.json"});
        QVERIFY(errors.isEmpty());
    }

    void stored_setting_is_read_as_it_stands()
    {
        TempWorkdir dir;
        // Hand-written elsewhere: another layout, the target as a text of digits.
        const QByteArray stored = "{ \"drinking_count\" : \"12\",\n\"view_message\":\"negative\" }\n";
        dir.write("config/drinking_setting.json", stored);
        const json setting = get_drinking_setting();
        // The reader hands over the text "12" as it stands in the file; turning it into a number
        // is left to drinking_count_value(). Code that uses the setting has to go through that
        // function and not assume an integer.
        QCOMPARE(::drinking_count_value(setting["drinking_count"]).value_or(-1), 12);
        QCOMPARE(setting["view_message"].get<std::string>(), std::string("negative"));
        QCOMPARE(dir.read("config/drinking_setting.json"), stored);  // a reader does not rewrite
    }

    void target_values_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");  // -1: not a count
        QTest::newRow("integer") << QByteArray("12") << 12;
        QTest::newRow("digits") << QByteArray("\"12\"") << 12;
        QTest::newRow("digits with blanks") << QByteArray("\" 7 \"") << 7;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("fraction") << QByteArray("8.5") << -1;
        QTest::newRow("words") << QByteArray("\"eight\"") << -1;
        // The largest 32-bit int is 2147483647. The value must be refused and not cut down to some
        // other number.
        QTest::newRow("beyond int") << QByteArray("3000000000") << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
    }
    void target_values()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const std::optional<int> count = ::drinking_count_value(parse(value));
        // The function returns an empty optional for a value that is no count. -1 stands for it in
        // the table, as no row expects -1 as a real count.
        QCOMPARE(count.value_or(-1), expected);
    }

    void records_update_in_place_or_append()
    {
        TempWorkdir dir;
        QVERIFY(get_drinking_config().empty());
        // The records reader differs from the two settings readers here: they write a default file
        // when there is none, while this one just returns an empty list.
        QVERIFY(!QFileInfo::exists("config/drinking_config.json"));  // reading creates nothing

        set_drinking_config({{"date", "2023-02-04"}, {"count", 3}});
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date": "2023-02-04", "count": 3}])"));
        // The date is the key of a record. The same date again replaces the count, from 3 to 4,
        // and a new date further down is added at the end.
        set_drinking_config({{"date", "2023-02-04"}, {"count", 4}});
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date": "2023-02-04", "count": 4}])"));
        const json written = set_drinking_config({{"date", "2023-02-05"}, {"count", 0}});
        const QByteArray both = R"([{"date": "2023-02-04", "count": 4}, {"date": "2023-02-05", "count": 0}])";
        QCOMPARE(dir.read("config/drinking_config.json"), both);
        QCOMPARE(bytes(json_file::serialize(written)), both);
        QCOMPARE(get_drinking_config(), parse(both));

        // A count the file already holds is not written again: the file keeps its own spelling.
        dir.write("config/drinking_config.json", R"([{"date":"2023-02-04","count":4}])");
        QCOMPARE(get_drinking_config(), parse(R"([{"date": "2023-02-04", "count": 4}])"));
        QCOMPARE(set_drinking_config({{"date", "2023-02-04"}, {"count", 4}}),
                 parse(R"([{"date": "2023-02-04", "count": 4}])"));
        // The file still has no blanks after its colons, which proves that it was not written: the
        // writer would have put them in.
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date":"2023-02-04","count":4}])"));
        set_drinking_config({{"date", "2023-02-04"}, {"count", 5}});
        // A different count does cause a write, and then the whole file takes the writer's layout,
        // with the blanks.
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date": "2023-02-04", "count": 5}])"));
    }

    void update_touches_only_the_first_record_of_the_date()
    {
        TempWorkdir dir;
        // Two records carry the date 2023-02-04, with counts 3 and 9. Storing 5 changes the 3 and
        // leaves the 9, and the foreign member "note" keeps its value and its place before the
        // count.
        dir.write("config/drinking_config.json",
                  R"([{"date": "2023-02-03", "count": 1}, {"date": "2023-02-04", "note": "x", "count": 3}, )"
                  R"({"date": "2023-02-04", "count": 9}])");
        set_drinking_config({{"date", "2023-02-04"}, {"count", 5}});
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(R"([{"date": "2023-02-03", "count": 1}, {"date": "2023-02-04", "note": "x", "count": 5}, )"
                            R"({"date": "2023-02-04", "count": 9}])"));
    }

    void zero_length_records_file_is_like_a_missing_one()
    {
        TempWorkdir dir;
        // A file of no bytes is not damage: reading it gives no records, storing fills it, and
        // neither logs an error or moves the file aside.
        dir.write("config/drinking_config.json", QByteArray());
        QVERIFY(get_drinking_config().empty());
        set_drinking_config({{"date", "2023-02-04"}, {"count", 3}});
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date": "2023-02-04", "count": 3}])"));
        QVERIFY(errors.isEmpty());
    }

    void unusable_file_is_moved_aside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("left_in_place");  // what the reader leaves at the file's path
        QTest::newRow("setting: not JSON")
            << "drinking_setting.json" << QByteArray("{\"drinking_count\": 8,") << drinking_default;
        QTest::newRow("setting: blank line") << "drinking_setting.json" << QByteArray("\n") << drinking_default;
        QTest::newRow("setting: fractional target")
            << "drinking_setting.json" << QByteArray(R"({"drinking_count": 8.5, "view_message": "positive"})")
            << drinking_default;
        QTest::newRow("setting: mode missing")
            << "drinking_setting.json" << QByteArray(R"({"drinking_count": 8})") << drinking_default;
        QTest::newRow("setting: an array") << "drinking_setting.json" << QByteArray("[1, 2]") << drinking_default;
        QTest::newRow("setting: not UTF-8")
            << "drinking_setting.json" << QByteArray("{\"drinking_count\": 8, \"view_message\": \"\xd5\xfd\"}")
            << drinking_default;
        QTest::newRow("city: a number") << "city_setting.json" << QByteArray("101210101") << city_default;
        QTest::newRow("city: county as a number")
            << "city_setting.json" << QByteArray(R"({"county": 101210101})") << city_default;
        QTest::newRow("records: not JSON") << "drinking_config.json" << QByteArray("[{\"date\": ") << QByteArray();
        QTest::newRow("records: one object, not a list")
            << "drinking_config.json" << QByteArray(R"({"date": "2023-02-04", "count": 3})") << QByteArray();
        // Deeper than the writer may go: such a file would crash a program that wrote it back.
        QTest::newRow("records: nested one level past the limit")
            << "drinking_config.json" << records_nested(65) << QByteArray();
        QTest::newRow("records: 10,000 levels") << "drinking_config.json" << records_nested(10000) << QByteArray();
        QTest::newRow("setting: nested past the limit")
            << "drinking_setting.json"
            << QByteArray("{\"drinking_count\": 8, \"view_message\": \"positive\", \"x\": ") + QByteArray(64, '{') +
                   QByteArray(64, '}') + "}"
            << drinking_default;
    }
    void unusable_file_is_moved_aside()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, left_in_place);
        TempWorkdir dir;
        dir.write("config/" + file, content);

        json result;
        if (file == "city_setting.json")
            result = get_city_setting();
        else if (file == "drinking_setting.json")
            result = get_drinking_setting();
        else
            result = get_drinking_config();

        // The reader goes on with the default, or with no records.
        QCOMPARE(bytes(json_file::serialize(result)), left_in_place.isEmpty() ? QByteArray("[]") : left_in_place);
        QCOMPARE(dir.read("config/" + file), left_in_place);
        // The old content is kept whole under a name that says what happened.
        const QString aside = file + ".corrupt-20261214-101500";
        QCOMPARE(dir.read("config/" + aside), content);
        QStringList expected_files{aside};
        if (!left_in_place.isEmpty())
            expected_files.append(file);
        expected_files.sort();
        QCOMPARE(config_files(), expected_files);
        // One error line naming both files.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(dir.file("config/" + file))), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(dir.file("config/" + aside))), qPrintable(errors[0]));
    }

    // A record without count no longer costs the others: the reader keeps the good one, copies the file
    // as it was aside (under the same name a moved file gets), writes the mended list, and says both.
    void record_without_count_is_dropped_alone()
    {
        TempWorkdir dir;
        const QByteArray content(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05"}])");
        dir.write("config/drinking_config.json", content);
        const json result = get_drinking_config();
        QCOMPARE(bytes(json_file::serialize(result)), QByteArray(R"([{"date": "2023-02-04", "count": 3}])"));
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date": "2023-02-04", "count": 3}])"));
        QCOMPARE(dir.read("config/drinking_config.json.corrupt-20261214-101500"), content);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].contains(QStringLiteral("drinking_config.json.corrupt-20261214-101500")),
                 qPrintable(errors[0]));
        QVERIFY2(errors[1].contains(QStringLiteral("日期 2023-02-05 的记录没有有效的杯数")), qPrintable(errors[1]));
        // Read again, the file is clean: nothing more is copied or said.
        QCOMPARE(bytes(json_file::serialize(get_drinking_config())),
                 QByteArray(R"([{"date": "2023-02-04", "count": 3}])"));
        QCOMPARE(errors.size(), 2);
    }

    // What stands at a file's path is looked at before it is read: only a regular file of the user's,
    // within the size cap (1 MiB for a settings file, 16 MiB for the records), is read. Anything else is
    // moved aside whole at once (a link as a link, never followed into /dev; a 2 GiB file without being
    // read), named in one error line, and never overwritten: the reader goes on with its defaults.
    void entries_other_than_a_file_are_moved_aside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("said");
        for (const QString& file : {QStringLiteral("drinking_setting.json"), QStringLiteral("drinking_config.json")}) {
            const QString what = file == "drinking_config.json" ? "records" : "setting";
            const char* cap = file == "drinking_config.json" ? "最多 16777216 字节" : "最多 1048576 字节";
            QTest::newRow(qPrintable(what + ": a link to /dev/zero")) << file << "link to /dev/zero"
                                                                      << "符号链接";
            QTest::newRow(qPrintable(what + ": a link to a good file")) << file << "link to a file"
                                                                        << "符号链接";
            QTest::newRow(qPrintable(what + ": a FIFO")) << file << "fifo"
                                                         << "命名管道";
            QTest::newRow(qPrintable(what + ": a folder")) << file << "folder"
                                                           << "文件夹";
            QTest::newRow(qPrintable(what + ": 2 GiB, sparse")) << file << "2 GiB" << cap;
            QTest::newRow(qPrintable(what + ": one byte over the cap")) << file << "over the cap" << cap;
            QTest::newRow(qPrintable(what + ": a file of another user")) << file << "another user"
                                                                         << "另一个用户";
        }
    }
    void entries_other_than_a_file_are_moved_aside()
    {
        QFETCH(QString, file);
        QFETCH(QString, entry);
        QFETCH(QString, said);
        const bool records = file == "drinking_config.json";
        TempWorkdir dir;
        QVERIFY(QDir().mkpath(dir.file("config")));
        const QString path = dir.file("config/" + file);
        const QByteArray name = QFile::encodeName(path);
        const qint64 cap = records ? json_file::max_records_bytes : json_file::max_settings_bytes;
        const QByteArray good = records ? QByteArray(R"([{"date": "2026-12-13", "count": 2}])") : drinking_default;
        if (entry == "link to /dev/zero") {
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        } else if (entry == "link to a file") {
            dir.write("elsewhere.json", good);
            QCOMPARE(::symlink(QFile::encodeName(dir.file("elsewhere.json")).constData(), name.constData()), 0);
        } else if (entry == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (entry == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (entry == "another user") {
            if (::getuid() != 0)
                QSKIP("needs root to give a file to another user");
            dir.write("config/" + file, good);
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        } else {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            if (entry == "2 GiB") {
                QVERIFY(big.resize(qint64(2) << 30));  // sparse: no data blocks
            } else {
                // A valid file all the same, one byte too large: [, blanks, ].
                QVERIFY(big.write(QByteArray(1, '[') + QByteArray(int(cap - 1), ' ') + ']') == cap + 1);
            }
        }
        struct stat before {};
        QCOMPARE(::lstat(name.constData(), &before), 0);

        QElapsedTimer took;
        took.start();
        const json result = records ? get_drinking_config() : get_drinking_setting();
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(bytes(json_file::serialize(result)), records ? QByteArray("[]") : drinking_default);

        // Moved aside as it was: the same entry (a link still a link, of the same size), untouched.
        const QString aside = dir.file("config/" + file + ".corrupt-20261214-101500");
        struct stat moved {};
        QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &moved), 0);
        QCOMPARE(moved.st_ino, before.st_ino);
        QCOMPARE(moved.st_mode, before.st_mode);
        QCOMPARE(moved.st_size, before.st_size);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(said), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(path)), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(aside)), qPrintable(errors[0]));
        if (entry == "link to a file")
            QCOMPARE(dir.read("elsewhere.json"), good);

        // The next store writes a new file in its place and leaves the one moved aside as it is.
        if (records)
            set_drinking_config({{"date", "2026-12-14"}, {"count", 1}});
        QCOMPARE(dir.read("config/" + file),
                 records ? QByteArray(R"([{"date": "2026-12-14", "count": 1}])") : drinking_default);
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &after), 0);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mode, before.st_mode);
    }

    // Up to the cap a file is read: a records file of 16 MiB (a list of blanks) holds no records and
    // stays where it is.
    void a_file_at_the_cap_is_read()
    {
        TempWorkdir dir;
        const qint64 cap = json_file::max_records_bytes;
        dir.write("config/drinking_config.json", QByteArray(1, '[') + QByteArray(int(cap - 2), ' ') + ']');
        QCOMPARE(bytes(json_file::serialize(get_drinking_config())), QByteArray("[]"));
        QVERIFY(errors.isEmpty());
        QCOMPARE(QFileInfo(dir.file("config/drinking_config.json")).size(), cap);
    }

    // ---- The service settings file ----

    // Where a service address comes from: its variable when it is set (also when empty), then the file
    // (also an empty text there), then the compiled default.
    void service_setting_precedence_data()
    {
        QTest::addColumn<QByteArray>("file");      // "" for no file
        // The word "unset" is needed because the empty text has a meaning of its own in this
        // column: a variable that is set, to nothing.
        QTest::addColumn<QByteArray>("variable");  // "unset" for no variable
        QTest::addColumn<QString>("expected");
        // (No raw strings with "//" in them: moc takes that for a comment.)
        const QByteArray in_file = "{\"weather_page_base\": \"http://file.example\"}";
        QTest::newRow("default") << QByteArray() << QByteArray("unset") << "http://www.weather.com.cn";
        QTest::newRow("file") << in_file << QByteArray("unset") << "http://file.example";
        QTest::newRow("variable over file") << in_file << QByteArray("http://env.example") << "http://env.example";
        // An empty variable switches the service off even though the file has an address. A reader
        // that only asked whether the variable's text is empty would wrongly go on to the file.
        QTest::newRow("variable set but empty") << in_file << QByteArray("") << "";
        QTest::newRow("empty text in the file")
            << QByteArray(R"({"weather_page_base": ""})") << QByteArray("unset") << "";
        // A key that is missing falls through to the default, whereas the row before, with the key
        // present and empty, does not.
        QTest::newRow("file without the key: default") << QByteArray("{\"content_api_base\": \"http://file.example\"}")
                                                       << QByteArray("unset") << "http://www.weather.com.cn";
    }
    void service_setting_precedence()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, variable);
        QFETCH(QString, expected);
        TempWorkdir dir;
        if (!file.isEmpty())
            dir.write("config/service_setting.json", file);
        // No init() clears the variables in this class, so the one that is changed here is saved
        // first. The second call tells an unset variable from an empty one, for which qgetenv()
        // returns the same.
        const QByteArray saved = qgetenv("VANTOR_WEATHER_PAGE_BASE");
        const bool was_set = qEnvironmentVariableIsSet("VANTOR_WEATHER_PAGE_BASE");
        if (variable == "unset")
            qunsetenv("VANTOR_WEATHER_PAGE_BASE");
        else
            qputenv("VANTOR_WEATHER_PAGE_BASE", variable);
        const QString value = service_settings::weather_page_base();
        // The variable is put back before anything is compared: a failing QCOMPARE returns from
        // the function at once and would leave the changed value to the tests that follow.
        if (was_set)
            qputenv("VANTOR_WEATHER_PAGE_BASE", saved);
        else
            qunsetenv("VANTOR_WEATHER_PAGE_BASE");
        QCOMPARE(value, expected);
        QVERIFY(errors.isEmpty());
    }

    // The first start writes every key with its default, readable by the user alone (the file holds the
    // visitor tokens); a file the user wrote is left as it is.
    void service_settings_file_is_created_with_the_defaults()
    {
        TempWorkdir dir;
        service_settings::ensure_file();
        const QByteArray defaults =
            "{'weather_page_base': 'http://www.weather.com.cn', 'content_api_base': '', "
            "'hot_search_base': 'https://s.weibo.com', 'calendar_image_api_base': '', "
            "'news_image_fallback_base': '', 'daily_image_api_base': 'https://cn.bing.com', "
            "'daily_image_file_base': 'https://cn.bing.com', 'holiday_year_base': '', 'hot_search_sub': '', "
            "'hot_search_subp': ''}";
        // The comparison covers the order of the keys too. The expected text is written with
        // single quotes for legibility, and they are turned into double ones here.
        QCOMPARE(dir.read("config/service_setting.json"), QByteArray(defaults).replace('\'', '"'));
        // Qt reports the rights of the owner and those of the current user separately. The test
        // owns the file, so both sets appear, and the exact comparison rules out the group and
        // others.
        QCOMPARE(QFile::permissions(dir.file("config/service_setting.json")),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        const QByteArray mine = "{\"content_api_base\": \"http://127.0.0.1:9\"}";
        dir.write("config/service_setting.json", mine);
        service_settings::ensure_file();
        // The file lacks most of the keys and is still not completed. An existing file is left
        // alone by ensure_file(), and the readers use the defaults for what it does not hold.
        QCOMPARE(dir.read("config/service_setting.json"), mine);
    }

    // A file that cannot be read is moved aside and logged once; the defaults hold, and the file is made
    // anew. The tokens it held reach no log line.
    void unusable_service_settings_file_is_moved_aside()
    {
        TempWorkdir dir;
        // The number 7 where a text belongs makes the file unusable. The token beside it is well
        // formed, so a log line that quoted the content would give it away.
        const QByteArray broken = R"({"hot_search_sub": "SECRET-TOKEN-abc123", "hot_search_base": 7})";
        dir.write("config/service_setting.json", broken);
        qunsetenv("VANTOR_HOT_SEARCH_SUB");
        // Even the well-formed token is not used from a file that fails the check; the reader
        // falls back to the default, which is empty.
        QCOMPARE(service_settings::hot_search_sub(), QString());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(dir.read("config/service_setting.json.corrupt-20261214-101500"), broken);
        // The broken file has been moved by the read above, so ensure_file() finds none and writes
        // the defaults as on a first start.
        service_settings::ensure_file();
        QVERIFY(dir.read("config/service_setting.json").contains("\"hot_search_sub\": \"\""));
        // The loop runs after ensure_file() as well, so a line logged by that call would be
        // searched too.
        for (const QString& line : errors)
            QVERIFY2(!line.contains(QStringLiteral("SECRET-TOKEN")), qPrintable(line));
    }

    // A file as deep as the limit is read, and written back whole when its day's count is stored.
    void records_nested_to_the_limit_are_kept()
    {
        TempWorkdir dir;
        // 64 levels is the deepest file the readers accept; one level more, as in the table above,
        // is moved aside.
        dir.write("config/drinking_config.json", records_nested(64));
        QCOMPARE(get_drinking_config().size(), size_t(1));
        set_drinking_config({{"date", "2023-02-04"}, {"count", 4}});
        // Only the count may differ. The 62 nested bracket pairs have to come back unchanged,
        // which shows that the writer reaches the same depth as the reader.
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(records_nested(64)).replace("\"count\": 3", "\"count\": 4"));
        QVERIFY(errors.isEmpty());
    }

    // Nor does the writer go deeper than the readers would read back: it refuses.
    void writer_refuses_values_past_the_limit()
    {
        json value = json::array();
        for (int i = 0; i < 64; ++i)
            value = json::array({value});
        QVERIFY_EXCEPTION_THROWN(json_file::serialize(value), Failure);
        QCOMPARE(json_file::serialize(value[0]).size(), size_t(2 * 64));
    }

    void store_into_an_unusable_records_file_keeps_the_old_records()
    {
        TempWorkdir dir;
        const QByteArray broken = R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05", "count": 1})";
        dir.write("config/drinking_config.json", broken);
        // The setter reads the old records first and meets the same broken file as a reader would.
        // It moves the file aside and starts a new list, so the broken text is not overwritten.
        set_drinking_config({{"date", "2023-02-06"}, {"count", 1}});
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray(R"([{"date": "2023-02-06", "count": 1}])"));
        QCOMPARE(dir.read("config/drinking_config.json.corrupt-20261214-101500"), broken);

        // A second failure in the same second does not replace the first file moved aside.
        dir.write("config/drinking_config.json", "oops");
        QVERIFY(get_drinking_config().empty());
        QCOMPARE(dir.read("config/drinking_config.json.corrupt-20261214-101500"), broken);
        // The clock stands still, so the second file would get the same name as the first. The -2
        // at its end keeps the two apart.
        QCOMPARE(dir.read("config/drinking_config.json.corrupt-20261214-101500-2"), QByteArray("oops"));
        QCOMPARE(errors.size(), 2);
    }

    void failed_write_leaves_the_previous_file_whole()
    {
        TempWorkdir dir;
        const QByteArray before = R"([{"date": "2023-02-04", "count": 3}])";
        dir.write("config/drinking_config.json", before);
        QString message;
        {
            // Room for the old file, not for the new one: the write stops half-way, as on a full disk.
            // (Nothing may be reported inside this block: the limit holds for the test log too.)
            FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 10);
            try {
                set_drinking_config({{"date", "2023-02-05"}, {"count", 1}});
            } catch (const std::runtime_error& e) {
                // The text is carried out of the block and examined after the limit is lifted. If
                // nothing is thrown it stays empty, and the check below fails.
                message = QString::fromUtf8(e.what());
            }
        }
        // The system's reason is told, not "Unknown error".
        QVERIFY2(message.contains(QString::fromLocal8Bit(strerror(EFBIG))), qPrintable(message));
        QCOMPARE(dir.read("config/drinking_config.json"), before);
        QCOMPARE(config_files(), QStringList{"drinking_config.json"});  // no temporary file left behind
    }

    // On a full disk the write goes through in part and only the next write fails: the message keeps
    // that reason. Needs a small file system of the test's own (root may mount a tmpfs).
    void full_disk_keeps_the_reason()
    {
        TempWorkdir dir;
        // The folder must exist before the mount, which needs a directory to attach to.
        QDir().mkpath(dir.file("config"));
        // The user is tested first, so an ordinary user never starts mount. QSKIP returns from the
        // function, and the guard below exists only after a mount that worked.
        if (geteuid() != 0 ||
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), dir.file("config")}) != 0)
            QSKIP("cannot mount a small file system here");
        // A guard object, because a failing check returns early and would otherwise leave the file
        // system mounted. It is declared after `dir` and so is destroyed before it, while the
        // folder is still there.
        struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
        } unmount{dir.file("config")};
        // Written after the mount, so the old file lies on the small file system, where the new
        // one has to compete with it for space.
        const QByteArray before = R"([{"date": "2023-02-04", "count": 3}])";
        dir.write("config/drinking_config.json", before);
        json big = json::array();
        // Each record takes at least 34 characters and a separator of two, so 5000 of them come to
        // about 180,000 bytes, far more than the 65,536 of the file system.
        for (int i = 0; i < 5000; ++i)
            big.push_back({{"date", "2023-02-04"}, {"count", i}});
        QString message;
        try {
            // Calls the writer directly, because the setter of the records stores one day at a
            // time and could not produce a file of this size in one go.
            json_file::write(json_file::config_path(QStringLiteral("drinking_config.json")), big);
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(message));
        QCOMPARE(dir.read("config/drinking_config.json"), before);
        QCOMPARE(config_files(), QStringList{"drinking_config.json"});
    }

    // What a kill during a write leaves: the temporary file of the write, beside the whole old file.
    // Start-up removes such files of ours and nothing else.
    void leftover_temporaries_are_removed()
    {
        TempWorkdir dir;
        // Two of these names come close to a leftover. One has a settings file's name but a
        // .corrupt ending; the other ends in six letters and digits, but notes.txt is no settings
        // file. Both must stay.
        const QStringList kept{"drinking_config.json", "drinking_config.json.corrupt-20261214-101500",
                               "notes.txt.Ab12Cd", "city_setting.json"};
        // A leftover is the name of a settings file, a dot, and six letters or digits. Both parts
        // have to match before a file is removed.
        const QStringList leftovers{"drinking_config.json.Xy12Zw", "city_setting.json.a1B2c3"};
        for (const QString& name : kept + leftovers)
            dir.write("config/" + name, "[]");
        QStringList removed = json_file::remove_leftover_temporaries();
        // Sorted on both sides, so the test does not depend on the order in which the folder was
        // searched.
        removed.sort();
        QStringList expected_removed;
        for (const QString& name : leftovers)
            expected_removed << QDir::toNativeSeparators(dir.file("config/" + name));
        expected_removed.sort();
        QCOMPARE(removed, expected_removed);
        QStringList expected_kept = kept;
        expected_kept.sort();
        QCOMPARE(config_files(), expected_kept);
    }

    void settings_reader_goes_on_when_the_default_cannot_be_written()
    {
        TempWorkdir dir;
        // A plain file with the folder's name keeps the folder from being created. Unlike
        // withdrawn permissions, this stops the super-user too, so the test needs no skip.
        dir.write("config", "a file where the folder should be");
        const json setting = get_drinking_setting();
        QCOMPARE(bytes(json_file::serialize(setting)), drinking_default);
        // The reader logs the failed write and returns the default all the same, so the program
        // can go on. The setter below throws instead, because its caller must learn that nothing
        // was stored.
        QCOMPARE(errors.size(), 1);
        QVERIFY_EXCEPTION_THROWN(set_drinking_setting(setting), std::runtime_error);
        QCOMPARE(dir.read("config"), QByteArray("a file where the folder should be"));
    }

    void unusable_file_in_a_read_only_folder_is_left_untouched()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        TempWorkdir dir;
        dir.write("config/drinking_config.json", "not json");
        // Without the right to write in the folder, no file in it can be renamed or created, so
        // the unusable file cannot be moved aside.
        QFile::setPermissions("config", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The reader throws and does not return an empty list. With an empty list the caller would
        // take the old records as gone, although they are still in the file.
        QVERIFY_EXCEPTION_THROWN(get_drinking_config(), std::runtime_error);
        QVERIFY_EXCEPTION_THROWN(set_drinking_config({{"date", "2023-02-05"}, {"count", 1}}), std::runtime_error);
        // The right to write is given back so that the folder's contents can be deleted again
        // after the test.
        QFile::setPermissions("config", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(dir.read("config/drinking_config.json"), QByteArray("not json"));
        QCOMPARE(config_files(), QStringList{"drinking_config.json"});
    }
};

QTEST_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
