#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wexo::cli {

// A command's arguments: positional words and "--name value" / "--flag"
// options. Which options take a value is given by the command.
class Args {
public:
    // Returns false and sets error for an option that lacks its value or is
    // not known to the command.
    bool Parse(const std::vector<std::string>& words, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags, std::string& error);

    const std::vector<std::string>& Positional() const { return m_positional; }
    bool Has(const std::string& name) const { return m_values.count(name) > 0; }
    std::optional<std::string> Value(const std::string& name) const;
    // Every value of an option given more than once, in order.
    std::vector<std::string> Values(const std::string& name) const;

private:
    std::vector<std::string> m_positional;
    std::multimap<std::string, std::string> m_values;
};

}  // namespace wexo::cli
