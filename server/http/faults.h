#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "http_message.h"

namespace wexo::server {

// Faults injected on purpose, for tests of clients; only with a faults
// file. Each line: METHOD PATH ACTION [ARGUMENT] [times=N]
//   status CODE   answer CODE instead
//   delay MS      wait, then answer as usual
//   cut           promise a body and close the connection half way through
//   garbage       answer 200 with a body that is not JSON
// The file is read again whenever it changes; "times" counts down per
// process. Lines starting with # are comments.
class Faults {
public:
    explicit Faults(std::string path) : m_path(std::move(path)) {}

    // True when a fault answered the request.
    bool Apply(const HttpRequest& req, HttpResponse& res);

private:
    struct Rule {
        std::string sMethod;
        std::string sPath;
        std::string sAction;
        long nArgument = 0;
        long nTimes = -1;  // -1: always
    };

    void Reload();

    std::string m_path;
    std::mutex m_mutex;
    std::vector<Rule> m_rules;
    long long m_stamp = -1;
};

}  // namespace wexo::server
