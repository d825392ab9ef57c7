#ifndef TESTS_SUPPORT_PAGE_DATA_H
#define TESTS_SUPPORT_PAGE_DATA_H

// The report page's data read back: its records come as arrays of values,
// named here by the page's "compact.recordFields", so that a test reads a
// record's figure by its name ("totalTicks", "strip").

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace page_data {

inline nlohmann::json Records(const nlohmann::json& data)
{
    const nlohmann::json& fields = data.at("compact").at("recordFields");
    nlohmann::json records = nlohmann::json::array();
    for (const nlohmann::json& values : data.at("records")) {
        nlohmann::json record = nlohmann::json::object();
        for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i)
            record[fields[i].get<std::string>()] = values[i];
        records.push_back(record);
    }
    return records;
}

}  // namespace page_data

#endif
