/*
 * Splits a command's words into positional words and options, using the caller's lists of which
 * option names take a value and which are bare flags. Parse fills the state that Positional, Has,
 * Value and Values read. Options sit in a multimap, so a repeated option keeps every value in the
 * order given.
 */
#include "cli_args.h"

#include <algorithm>

namespace wexo::cli {

bool Args::Parse(const std::vector<std::string>& words, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags, std::string& error) {
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Everything after a bare "--" is positional, even words that start with "--".
        if (word == "--") {
            m_positional.insert(m_positional.end(), words.begin() + static_cast<long>(i) + 1,
                                words.end());
            break;
        }
        // The length test keeps "--" itself out, and a single-dash word such as "-x" is
        // positional.
        if (word.size() > 2 && word.rfind("--", 0) == 0) {
            std::string name = word.substr(2);
            std::optional<std::string> inlineValue;
            if (auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
            if (known(valued, name)) {
                if (inlineValue) {
                    m_values.emplace(name, *inlineValue);
                } else if (i + 1 < words.size()) {
                    // The next word is taken as the value whatever it looks like, so "--title
                    // --json" gives title the value "--json".
                    m_values.emplace(name, words[++i]);
                } else {
                    error = "option --" + name + " needs a value";
                    return false;
                }
            } else if (known(flags, name) && !inlineValue) {
                m_values.emplace(name, "");
            } else {
                error = "unknown option --" + name;
                return false;
            }
        } else {
            m_positional.push_back(word);
        }
    }
    return true;
}

std::optional<std::string> Args::Value(const std::string& name) const {
    auto range = m_values.equal_range(name);
    if (range.first == range.second) return std::nullopt;
    // The last value of an equal range is the latest one given: "--box a --box b" yields "b".
    return std::prev(range.second)->second;
}

std::vector<std::string> Args::Values(const std::string& name) const {
    std::vector<std::string> values;
    auto range = m_values.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
    return values;
}

}  // namespace wexo::cli
