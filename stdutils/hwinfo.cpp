/*
 * Gathers the machine description for the start-up log from text files under a given root.
 * os-release gives the system name and version, the DMI product name gives the model, and cpuinfo
 * gives one processor model per socket. Each reader in turn fills one shared HardwareInfo. query
 * catches standard exceptions so that partial results survive, then replaces each empty field with
 * "unknown" and ensures there is at least one processor. log_message formats the result.
 */
#include "stdutils/hwinfo.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>

namespace stdutils::hwinfo {

namespace {

const std::string unknown = "unknown";

std::string trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) { return {}; }
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string or_unknown(std::string s) { return s.empty() ? unknown : s; }

// /etc/os-release: KEY=value lines, the value optionally in single or double quotes.
void read_os_release(const std::filesystem::path& file, HardwareInfo& info)
{
    std::ifstream in(file);
    std::string line;
    std::string version_id;
    while (std::getline(in, line))
    {
        const auto eq = line.find('=');
        if (eq == std::string::npos) { continue; }
        const std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        // Quotes come off only when the same quote character opens and closes a value of two or
        // more characters: "a b" becomes a b, while a value opening with a double quote and
        // closing with a single quote stays as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        {
            value = value.substr(1, value.size() - 2);
        }
        if (key == "NAME") { info.os_name = value; }
        else if (key == "VERSION") { info.os_version = value; }
        else if (key == "VERSION_ID") { version_id = value; }
    }
    // VERSION takes priority over VERSION_ID whatever their order in the file; VERSION_ID is used
    // only when VERSION is absent or empty.
    if (info.os_version.empty()) { info.os_version = version_id; }
}

// /proc/cpuinfo: "key : value" lines, one block per logical processor. The sockets are the
// distinct "physical id" values; a file without them describes one socket.
void read_cpuinfo(const std::filesystem::path& file, HardwareInfo& info)
{
    std::ifstream in(file);
    std::map<int, std::string> sockets;
    int socket = 0;
    std::string model;
    // Records the block's model under its socket only for the first block of that socket that
    // names a model. It then resets, so the next block starts at socket 0 with no model.
    const auto end_block = [&] {
        if (!model.empty() && !sockets.count(socket)) { sockets[socket] = model; }
        socket = 0;
        model.clear();
    };
    std::string line;
    while (std::getline(in, line))
    {
        const auto colon = line.find(':');
        // A blank line closes a processor block; this test comes before the colon test because
        // blank lines have no colon.
        if (trim(line).empty()) { end_block(); continue; }
        if (colon == std::string::npos) { continue; }
        const std::string key = trim(std::string_view(line).substr(0, colon));
        const std::string value = trim(std::string_view(line).substr(colon + 1));
        if (key == "model name") { model = value; }
        else if (key == "physical id")
        {
            // An id that std::stoi cannot parse falls back to socket 0 instead of ending the whole
            // read.
            try { socket = std::stoi(value); }
            catch (const std::exception&) { socket = 0; }
        }
    }
    // The last block may not end with a blank line, so it is closed here.
    end_block();
    // std::map iterates in key order, so processors come out in ascending socket order: ids 1 then
    // 0 in the file give socket 0 first.
    for (const auto& [index, name] : sockets) { info.processors.push_back(Processor{index, name}); }
}

}  // namespace

HardwareInfo query(const std::filesystem::path& root)
{
    HardwareInfo info;
    try
    {
        read_os_release(root / "etc/os-release", info);
        std::ifstream product(root / "sys/devices/virtual/dmi/id/product_name");
        // A missing file leaves the stream failed and the name empty, which later becomes
        // "unknown"; trimming removes surrounding whitespace such as a carriage return.
        std::getline(product, info.model_name);
        info.model_name = trim(info.model_name);
        read_cpuinfo(root / "proc/cpuinfo", info);
    }
    catch (const std::exception&)
    {
        // Whatever was read so far stays; the rest is unknown.
    }
    info.os_name = or_unknown(info.os_name);
    info.os_version = or_unknown(info.os_version);
    info.model_name = or_unknown(info.model_name);
    // An unreadable or blockless cpuinfo still yields one processor, socket 0 named "unknown", so
    // the log always has a socket line.
    if (info.processors.empty()) { info.processors.push_back(Processor{0, unknown}); }
    return info;
}

std::string log_message(const HardwareInfo& info)
{
    std::ostringstream out;
    out << "[hwinfo] OS: " << info.os_name << ' ' << info.os_version << '\n';
    out << "[hwinfo] HW model: " << info.model_name;
    for (const Processor& p : info.processors)
    {
        out << "\n[hwinfo] Socket: " << p.socket << "; CPU: " << p.model_name;
    }
    return out.str();
}

}  // namespace stdutils::hwinfo
