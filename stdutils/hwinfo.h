#pragma once
// What the start-up log says about the machine: the operating system's name and version, the
// machine model and one processor model per socket. Read from the usual Linux files
// (/etc/os-release, /sys/devices/virtual/dmi/id/product_name, /proc/cpuinfo); anything that
// cannot be read is "unknown", never a failure.

#include <filesystem>
#include <string>
#include <vector>

namespace stdutils::hwinfo {

struct Processor
{
    int socket = 0;          // the "physical id" of /proc/cpuinfo
    std::string model_name;  // its "model name"
};

struct HardwareInfo
{
    std::string os_name;
    std::string os_version;
    std::string model_name;
    std::vector<Processor> processors;  // one per socket, by socket index; never empty
};

/// Reads the files under `root` (the file system root; tests pass a folder of fixtures).
HardwareInfo query(const std::filesystem::path& root = "/");

/// The start-up log message, one "[hwinfo]" line per fact:
///     [hwinfo] OS: <name> <version>
///     [hwinfo] HW model: <model>
///     [hwinfo] Socket: <index>; CPU: <model name>      (one per processor)
std::string log_message(const HardwareInfo& info);

}  // namespace stdutils::hwinfo
