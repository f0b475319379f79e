/*
 * Drives one device in end-to-end tests by running the command-line client as a child process.
 * Each device has its own folders, server address, CA file and time zone. Run puts the program
 * path and connection flags in front of the arguments and sets a fixed environment, and Ok, Add,
 * Show, Box and Titles build on it by reading its text or JSON output. Login must come before Sync
 * or SyncOk, because it keeps the password they send on standard input.
 */
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "servertest/server_process.h"
#include "testsupport/process.h"
#include "testsupport/temp_dir.h"

// One device of a user: a data folder and a settings folder of its own, used
// through wexo-cli against a running wexo-server.
class Device {
public:
    // Folder paths join root and name, so two devices under one root need different names.
    Device(const std::string& root, const std::string& name, int port, std::string caFile,
           std::string timeZone = "Asia/Shanghai")
        : m_data(root + "/" + name + "-data"), m_config(root + "/" + name + "-config"),
          m_url("https://localhost:" + std::to_string(port)), m_ca(std::move(caFile)),
          m_tz(std::move(timeZone)) {}

    // Only the address changes; the folders, CA file and saved password stay as they were.
    void SetPort(int port) { m_url = "https://localhost:" + std::to_string(port); }

    wexo::test::ProcessResult Run(std::vector<std::string> args, const std::string& input = {}) const {
        args.insert(args.begin(), {wexo::test::ProgramDir() + "/wexo-cli", "--api-url", m_url, "--ca-file", m_ca});
        // The locale and zone are fixed and the bus address points at a nonexistent path, so the
        // client runs the same way on any machine.
        return wexo::test::RunProcess(args, {{"WEXO_DATA_DIR", m_data},
                                             {"XDG_CONFIG_HOME", m_config},
                                             {"TZ", m_tz},
                                             {"LC_ALL", "C.UTF-8"},
                                             {"LANGUAGE", std::nullopt},
                                             {"DISPLAY", std::nullopt},
                                             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
                                             {"WEXO_HTTP_TIMEOUT_MS", "5000"}},
                                      input);
    }

    // Runs a command that must succeed; its standard output.
    std::string Ok(const std::vector<std::string>& args, const std::string& input = {}) const {
        wexo::test::ProcessResult r = Run(args, input);
        // A failure is reported through EXPECT_EQ rather than stopping the test, so the caller
        // still gets whatever was printed.
        EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err << r.out;
        return r.out;
    }

    void Login(const std::string& user, const std::string& password) const {
        Ok({"login", user, "--password-stdin", "--yes"}, password + "\n");
        // Saved even when the login command failed, since Ok does not stop on failure.
        m_password = password;
    }

    wexo::test::ProcessResult Sync() const { return Run({"sync", "--password-stdin"}, m_password + "\n"); }
    void SyncOk() const { Ok({"sync", "--password-stdin"}, m_password + "\n"); }

    std::string Add(std::vector<std::string> args) const {
        args.insert(args.begin(), "add");
        const std::string out = Ok(args);
        // The new task's id is the first word of the add output; with no space in it, substr
        // returns the whole output.
        return out.substr(0, out.find(' '));
    }

    Json::Value Show(const std::string& id) const {
        wexo::test::ProcessResult r = Run({"show", id, "--json"});
        Json::Value value;
        // On a non-zero exit, or output that does not parse, the returned value stays null.
        if (r.exitCode == 0) Json::Reader().parse(r.out, value);
        return value;
    }

    // Every task of a box: "id:repeat_no" -> its entry.
    std::map<std::string, Json::Value> Box(const std::string& box) const {
        wexo::test::ProcessResult r = Run({"list", box, "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Json::Value list;
        Json::Reader().parse(r.out, list);
        std::map<std::string, Json::Value> tasks;
        for (const Json::Value& group : list["groups"])
            for (const Json::Value& task : group["tasks"])
                tasks[task["id"].asString() + ":" + task["repeat_no"].asString()] = task;
        return tasks;
    }

    std::vector<std::string> Titles(const std::string& box) const {
        std::vector<std::string> titles;
        for (const auto& [key, task] : Box(box)) titles.push_back(task["title"].asString());
        // Sorted by title, so comparisons do not depend on the order of ids or groups.
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    const std::string& DataDir() const { return m_data; }

private:
    std::string m_data;
    std::string m_config;
    std::string m_url;
    std::string m_ca;
    std::string m_tz;
    // Mutable because the const Login must still keep the password for the sync helpers.
    mutable std::string m_password;
};
