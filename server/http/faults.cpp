/*
 * Injects configured faults into matching requests, taking its rules from a file that is re-read
 * whenever its modification time or size changes. Each line names a method, a path and an action,
 * then an optional times=N and a numeric argument. Apply takes the first matching rule with uses
 * left while holding the mutex, then acts on a copy outside it.
 */
#include "faults.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace wexo::server {

void Faults::Reload() {
    struct stat st {};
    // stamp mixes the modification time in nanoseconds with the size; a missing file gives 0 and,
    // after the reload, an empty rule set.
    long long stamp = 0;
    if (stat(m_path.c_str(), &st) == 0)
        stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec +
                st.st_size;
    if (stamp == m_stamp) return;
    m_stamp = stamp;
    m_rules.clear();
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Rule rule;
        // Blank lines, lines whose first word starts with '#', and lines with fewer than three
        // words are skipped.
        if (!(words >> rule.sMethod) || rule.sMethod[0] == '#') continue;
        if (!(words >> rule.sPath >> rule.sAction)) continue;
        std::string word;
        while (words >> word) {
            // Any other extra word is read by atol as the argument, and the last such word wins.
            if (word.rfind("times=", 0) == 0)
                rule.nTimes = std::atol(word.c_str() + 6);
            else
                rule.nArgument = std::atol(word.c_str());
        }
        m_rules.push_back(rule);
    }
}

bool Faults::Apply(const HttpRequest& req, HttpResponse& res) {
    Rule rule;
    {
        std::lock_guard lock(m_mutex);
        Reload();
        auto it = m_rules.begin();
        for (; it != m_rules.end(); ++it) {
            // nTimes 0 means used up; a negative count never runs out, since only positive counts
            // are decremented.
            if (it->sMethod == req.sMethod && it->sPath == req.sPath && it->nTimes != 0) break;
        }
        if (it == m_rules.end()) return false;
        if (it->nTimes > 0) --it->nTimes;
        rule = *it;
    }
    // A delay holds the worker thread, then lets the request go on to routing.
    if (rule.sAction == "delay") {
        std::this_thread::sleep_for(std::chrono::milliseconds(rule.nArgument));
        return false;
    }
    if (rule.sAction == "status") {
        res.nStatus = static_cast<int>(rule.nArgument);
        res.SetContent("{\"error\":\"injected fault\"}", "application/json");
        return true;
    }
    if (rule.sAction == "garbage") {
        res.nStatus = 200;
        res.SetContent("{\"server_time\": \"2011-03-04 09:05:00 +0800\", \"resources\": {",
                       "application/json");
        return true;
    }
    // bCut makes Write promise more bytes than it sends and then close the connection.
    if (rule.sAction == "cut") {
        res.nStatus = 200;
        res.SetContent("{\"server_time\": \"2011-03-04 09:05:00 +0800\",", "application/json");
        res.bCut = true;
        return true;
    }
    // An unknown action leaves the request untouched.
    return false;
}

}  // namespace wexo::server
