/*
 * Checks that hwinfo::query reads the OS release file, the DMI product name and the CPU info file
 * under any root folder given to it, and that log_message formats them into "[hwinfo]" lines. The
 * first test writes fake system files under a temporary root, and the second points at a folder
 * that does not exist.
 */
#include "stdutils/hwinfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Builds one /proc/cpuinfo-style record. Its core id alternates between 0 and 1 with the logical
// number, and a blank line ends the record.
std::string cpu_block(int logical, int socket, const std::string& model)
{
    return "processor\t: " + std::to_string(logical) + "\nvendor_id\t: GenuineIntel\nmodel name\t: " + model
           + "\nphysical id\t: " + std::to_string(socket) + "\ncore id\t\t: " + std::to_string(logical % 2)
           + "\n\n";
}
}  // namespace

TEST(HwInfo, OneLinePerSocketFromTheSystemFiles)
{
    // The process id in the folder name keeps concurrent test runs from sharing files.
    const fs::path root = fs::temp_directory_path() / ("pelmora_hwinfo_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    write(root / "etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                   "VERSION_ID=\"12\"\nVERSION='12 (bookworm)'\nID=debian\n");
    write(root / "sys/devices/virtual/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
    // Four logical CPUs on sockets 1, 0, 1 and 0 are listed out of order. The expected text has
    // one line per socket, sorted by socket id, so duplicates on a socket collapse.
    write(root / "proc/cpuinfo", cpu_block(0, 1, "Xeon B") + cpu_block(1, 0, "Xeon A") + cpu_block(2, 1, "Xeon B")
                                     + cpu_block(3, 0, "Xeon A"));

    // The OS line joins NAME and VERSION with a space, and VERSION's single quotes are stripped
    // like NAME's double quotes.
    EXPECT_EQ(stdutils::hwinfo::log_message(stdutils::hwinfo::query(root)),
              "[hwinfo] OS: Debian GNU/Linux 12 (bookworm)\n"
              "[hwinfo] HW model: Standard PC (Q35 + ICH9, 2009)\n"
              "[hwinfo] Socket: 0; CPU: Xeon A\n"
              "[hwinfo] Socket: 1; CPU: Xeon B");

    // Without a version, VERSION_ID stands in; without "physical id", one socket.
    write(root / "etc/os-release", "NAME=Arch\nVERSION_ID=rolling\n");
    // Two records without "physical id" give one processor entry with the shared model name.
    write(root / "proc/cpuinfo", "processor\t: 0\nmodel name\t: Ryzen\n\nprocessor\t: 1\nmodel name\t: Ryzen\n");
    const auto info = stdutils::hwinfo::query(root);
    EXPECT_EQ(info.os_name, "Arch");
    EXPECT_EQ(info.os_version, "rolling");
    ASSERT_EQ(info.processors.size(), 1u);
    EXPECT_EQ(info.processors[0].model_name, "Ryzen");
    fs::remove_all(root);
}

TEST(HwInfo, MissingFilesGiveUnknownNeverAFailure)
{
    // With no files at all, every field reads "unknown" and a single socket 0 is still reported.
    // The OS line holds two such words, one for the name and one for the version.
    EXPECT_EQ(stdutils::hwinfo::log_message(stdutils::hwinfo::query(fs::temp_directory_path() / "pelmora_nothing_here")),
              "[hwinfo] OS: unknown unknown\n"
              "[hwinfo] HW model: unknown\n"
              "[hwinfo] Socket: 0; CPU: unknown");
}
