#include "config/city_setting.h"

#include "config/setting_table.h"

using setting_table::json;

namespace {

// A county code without its name would put one county's forecast under another's label.
bool names_what_it_codes(const json& value)
{
    const auto county = value.find("county");
    const auto name = value.find("countyName");
    const bool names_a_county = county != value.end() && !county->get_ref<const std::string&>().empty();
    return !names_a_county || (name != value.end() && !name->get_ref<const std::string&>().empty());
}

// Members it lacks are the caller's business.
const setting_table::File& file()
{
    using setting_table::is_text;
    static const setting_table::File table{"city_setting.json",
                                           {{"province", "", is_text, false},
                                            {"city", "", is_text, false},
                                            {"county", "", is_text, false},
                                            {"countyName", "", is_text, false}},
                                           names_what_it_codes};
    return table;
}

}  // namespace

nlohmann::ordered_json get_city_setting() { return setting_table::read_or_default(file()); }

std::optional<nlohmann::ordered_json> stored_city_setting() { return setting_table::read(file()); }

nlohmann::ordered_json set_city_setting(const nlohmann::ordered_json& setting)
{
    setting_table::write(file(), setting);
    return setting;
}
