// config/service_setting.json, where the services live: a file that parses and whose settings are texts
// gives each setting its text (the compiled default where it has none), and writing the defaults for a
// missing file leaves it alone; any other file is moved aside and every setting is its default.
#include <cstdlib>
#include <vector>

#include "config/service_settings.h"
#include "fuzz_support.h"

namespace {

std::vector<QString> all_values()
{
    std::vector<QString> values;
    for (const service_settings::Setting& setting : service_settings::all())
        values.push_back(service_settings::value(setting));
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool unset = [] {
        for (const service_settings::Setting& setting : service_settings::all())
            unsetenv(setting.env_var);
        return true;
    }();
    (void)unset;

    const QString name = QStringLiteral("service_setting.json");
    const QByteArray input = fuzz::bytes_of(data, size);
    std::vector<QString> values;
    const std::optional<fuzz::json> stored = fuzz::stored_file(name, input, [&] { values = all_values(); });

    const auto& settings = service_settings::all();
    for (size_t i = 0; i < settings.size(); ++i) {
        QString expected = QString::fromUtf8(settings[i].default_value);
        if (stored && stored->contains(settings[i].name))
            expected = QString::fromStdString(stored->at(settings[i].name).get<std::string>());
        if (values[i] != expected)
            fuzz::fail(QStringLiteral("%1 is \"%2\", expected \"%3\"")
                           .arg(QString::fromUtf8(settings[i].name), values[i], expected));
    }

    // The defaults are written only where there was nothing to read.
    service_settings::ensure_file();
    if (stored)
        if (fuzz::file_content(name) != input)
            fuzz::fail(QStringLiteral("the defaults overwrote a settings file"));
    if (all_values() != values)
        fuzz::fail(QStringLiteral("the settings changed once the defaults were written"));
    return 0;
}
