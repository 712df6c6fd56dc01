#include <zub/device_info/device_info.hpp>

#include <gtest/gtest.h>
#include <zub/testing/support.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

using zub::device_info::Battery;
using zub::device_info::BatteryState;
namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct ReleaseCase {
    const char* name;
    std::optional<std::string> release; // absent: no release file
    const char* os_name;
    const char* os_version;
};

class ReleaseFile : public ::testing::TestWithParam<ReleaseCase> { };

TEST_P(ReleaseFile, GivesTheNameAndVersion)
{
    const auto& c = GetParam();
    zub::testing::TempDir dir;
    if (c.release)
        write_file(dir.path() / "etc/os-release", *c.release);
    const auto system = zub::device_info::system(dir.path());
    EXPECT_EQ(system.os_name, c.os_name);
    EXPECT_EQ(system.os_version, c.os_version);
    EXPECT_FALSE(system.is_simulator);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseFile,
    ::testing::Values(ReleaseCase { "quoted_name", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
                          "Debian GNU/Linux", "12" },
        ReleaseCase {
            "single_and_mixed_quotes", "NAME='\"Arch\"''\nVERSION_ID=  ' 2024 '  \n", "Arch", "2024" },
        ReleaseCase { "empty_value_then_later_value", "NAME=\"\"\nNAME=Fedora\n", "Fedora", "Unknown" },
        ReleaseCase { "pretty_name_alone", "PRETTY_NAME=\"Debian 12\"\nVERSION_ID=12\n", "Debian 12", "12" },
        ReleaseCase {
            "pretty_name_first_is_not_name", "PRETTY_NAME=Pretty\nNAME=Plain\n", "Plain", "Unknown" },
        ReleaseCase { "no_release_file", std::nullopt, "Linux", "Unknown" },
        ReleaseCase { "carriage_returns", "NAME=Alpine\r\nVERSION_ID=3.19\r\n", "Alpine", "3.19" },
        ReleaseCase { "indented_lines", "   NAME=Void  \n\tVERSION_ID=1\n", "Void", "1" },
        ReleaseCase { "key_without_equals", "NAME\nNAMEX=1\nNAME =x\n", "Linux", "Unknown" },
        ReleaseCase { "only_quotes", "NAME=\"'\"\n", "Linux", "Unknown" },
        ReleaseCase { "binary", std::string("NA\0ME=\xff\xfe\x00\x01", 12), "Linux", "Unknown" },
        ReleaseCase { "one_mebibyte_without_keys", std::string(1 << 20, 'x'), "Linux", "Unknown" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceInfo, ModelIsTheTrimmedProductName)
{
    struct Case {
        const char* name;
        std::optional<std::string> product;
        const char* model;
    };
    const Case cases[] = {
        { "product_name", "ThinkPad X1 Carbon\n", "ThinkPad X1 Carbon" },
        { "only_white_space", " \n\t ", "Linux" },
        { "no_file", std::nullopt, "Linux" },
        { "unicode_spaces", "\u00a0Box\u3000\n", "Box" },
    };
    for (const auto& c : cases) {
        zub::testing::TempDir dir;
        if (c.product)
            write_file(dir.path() / "sys/devices/virtual/dmi/id/product_name", *c.product);
        EXPECT_EQ(zub::device_info::system(dir.path()).model, c.model) << c.name;
    }
}

TEST(DeviceInfo, UnreadableFilesGiveTheDefaults)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    zub::testing::TempDir dir;
    write_file(dir.path() / "etc/os-release", "NAME=Hidden\nVERSION_ID=9\n");
    write_file(dir.path() / "sys/devices/virtual/dmi/id/product_name", "Hidden\n");
    ::chmod((dir.path() / "etc/os-release").c_str(), 0);
    ::chmod((dir.path() / "sys/devices/virtual/dmi/id/product_name").c_str(), 0);
    EXPECT_EQ(zub::device_info::system(dir.path()),
        (zub::device_info::DeviceSystem { "Linux", "Linux", "Unknown", false }));
}

TEST(DeviceInfo, FoldersInPlaceOfFilesGiveTheDefaults)
{
    zub::testing::TempDir dir;
    fs::create_directories(dir.path() / "etc/os-release");
    fs::create_directories(dir.path() / "sys/devices/virtual/dmi/id/product_name");
    fs::create_directories(dir.path() / "sys/class/power_supply/BAT0/type");
    EXPECT_EQ(zub::device_info::system(dir.path()),
        (zub::device_info::DeviceSystem { "Linux", "Linux", "Unknown", false }));
    EXPECT_EQ(zub::device_info::battery(dir.path()), std::nullopt);
}

// A power-supply folder with one entry per supply: its type, capacity and status files.
struct Supply {
    std::string name;
    std::optional<std::string> type;
    std::optional<std::string> capacity;
    std::optional<std::string> status;
};

void write_supplies(const fs::path& root, const std::vector<Supply>& supplies)
{
    fs::create_directories(root / "sys/class/power_supply");
    for (const auto& s : supplies) {
        const auto folder = root / "sys/class/power_supply" / s.name;
        fs::create_directories(folder);
        if (s.type)
            write_file(folder / "type", *s.type);
        if (s.capacity)
            write_file(folder / "capacity", *s.capacity);
        if (s.status)
            write_file(folder / "status", *s.status);
    }
}

struct BatteryCase {
    const char* name;
    std::vector<Supply> supplies;
    std::optional<Battery> battery;
};

class Batteries : public ::testing::TestWithParam<BatteryCase> { };

TEST_P(Batteries, ReadTheFirstBattery)
{
    const auto& c = GetParam();
    zub::testing::TempDir dir;
    write_supplies(dir.path(), c.supplies);
    EXPECT_EQ(zub::device_info::battery(dir.path()), c.battery);
}

INSTANTIATE_TEST_SUITE_P(Cases, Batteries,
    ::testing::Values(BatteryCase { "charging", { { "BAT0", "Battery\n", "57\n", "Charging\n" } },
                          Battery { 0.57f, BatteryState::Charging } },
        BatteryCase { "discharging", { { "BAT0", "Battery", "100", "Discharging" } },
            Battery { 1.0f, BatteryState::Discharging } },
        BatteryCase { "full", { { "BAT0", "Battery", "0", "Full" } }, Battery { 0.0f, BatteryState::Full } },
        BatteryCase { "not_charging", { { "BAT0", "Battery", "80", "Not charging\n" } },
            Battery { 0.8f, BatteryState::NotCharging } },
        BatteryCase { "state_is_case_sensitive", { { "BAT0", "Battery", "80", "charging" } },
            Battery { 0.8f, BatteryState::Unknown } },
        BatteryCase { "no_status_file", { { "BAT0", "Battery", "80", std::nullopt } },
            Battery { 0.8f, BatteryState::Unknown } },
        BatteryCase { "capacity_above_full", { { "BAT0", "Battery", "150", "Full" } },
            Battery { 1.0f, BatteryState::Full } },
        BatteryCase { "capacity_below_zero", { { "BAT0", "Battery", "-5", "Full" } },
            Battery { 0.0f, BatteryState::Full } },
        BatteryCase { "capacity_letters", { { "BAT0", "Battery", "abc", "Charging" } },
            Battery { std::nullopt, BatteryState::Charging } },
        BatteryCase { "capacity_hexadecimal", { { "BAT0", "Battery", "0x20", "Charging" } },
            Battery { std::nullopt, BatteryState::Charging } },
        BatteryCase { "capacity_binary", { { "BAT0", "Battery", std::string("\0\xff", 2), "Full" } },
            Battery { std::nullopt, BatteryState::Full } },
        BatteryCase { "capacity_one_mebibyte_letters",
            { { "BAT0", "Battery", std::string(1 << 20, 'z'), "Full" } },
            Battery { std::nullopt, BatteryState::Full } },
        BatteryCase { "capacity_one_mebibyte_digits",
            { { "BAT0", "Battery", std::string(1 << 20, '9'), "Full" } },
            Battery { 1.0f, BatteryState::Full } },
        BatteryCase { "mains_only", { { "AC", "Mains\n", std::nullopt, std::nullopt } }, std::nullopt },
        BatteryCase { "no_type_file", { { "BAT0", std::nullopt, "50", "Full" } }, std::nullopt },
        BatteryCase { "type_is_exact", { { "BAT0", "battery", "50", "Full" } }, std::nullopt },
        BatteryCase { "mains_and_battery",
            { { "AC", "Mains", std::nullopt, std::nullopt }, { "BAT1", "Battery", "42", "Discharging" } },
            Battery { 0.42f, BatteryState::Discharging } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceInfo, NoPowerSupplyFolderIsNoBattery)
{
    zub::testing::TempDir dir;
    EXPECT_EQ(zub::device_info::battery(dir.path()), std::nullopt);
}

TEST(DeviceInfo, TwoBatteriesGiveTheFirstInDirectoryOrder)
{
    zub::testing::TempDir dir;
    write_supplies(dir.path(),
        { { "BAT0", "Battery", "10", "Charging" }, { "BAT1", "Battery", "90", "Discharging" },
            { "CMB0", "Battery", "50", "Full" } });
    // Python's os.listdir reports the entries in the order the folder yields them.
    const auto first = zub::testing::run_command(
        "/usr/bin/python3 -c \"import os,sys; print(os.listdir(sys.argv[1])[0])\" "
        + (dir.path() / "sys/class/power_supply").string());
    ASSERT_EQ(first.status, 0);
    const std::map<std::string, Battery> expected = {
        { "BAT0\n", { 0.1f, BatteryState::Charging } },
        { "BAT1\n", { 0.9f, BatteryState::Discharging } },
        { "CMB0\n", { 0.5f, BatteryState::Full } },
    };
    ASSERT_TRUE(expected.contains(first.output)) << first.output;
    EXPECT_EQ(zub::device_info::battery(dir.path()), expected.at(first.output));
}

TEST(DeviceInfo, PercentRoundsHalfAwayFromZero)
{
    struct Case {
        const char* name;
        std::optional<float> level;
        std::optional<uint8_t> percent;
    };
    const Case cases[] = {
        { "just_below_half", 0.994f, 99 },
        { "half", 0.995f, 100 },
        { "absent", std::nullopt, std::nullopt },
        { "zero", 0.0f, 0 },
        { "full", 1.0f, 100 },
        { "above_full", 3.0f, 100 },
        { "below_zero", -1.0f, 0 },
        { "nan", std::nanf(""), 0 },
        { "quarter", 0.25f, 25 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zub::device_info::battery_percent(c.level), c.percent) << c.name;
}

}
