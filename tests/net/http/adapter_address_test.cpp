/*
 * Checks AdapterAddressText, which takes the index-th interface from a folder holding one
 * subfolder per interface. It returns that interface's hardware address as upper-case hex pairs
 * joined by hyphens, or an empty string. The fixture writes each subfolder's four attribute files
 * into a temporary folder. The last test reads the real system instead and checks only the form of
 * the result.
 */
#include "platform/adapter_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/temp_folder.h"

namespace corvane {
namespace {

class AdapterAddressTest : public testing::Test {
protected:
  // Each value is written with a trailing line end, which the results show is not part of the
  // value read.
  void AddInterface(const std::string& name, const std::string& index, const std::string& flags,
                    const std::string& length, const std::string& address) {
    const std::string folder = folder_ / name;
    std::filesystem::create_directories(folder);
    test::WriteFile(folder + "/ifindex", index + "\n");
    test::WriteFile(folder + "/flags", flags + "\n");
    test::WriteFile(folder + "/addr_len", length + "\n");
    test::WriteFile(folder + "/address", address + "\n");
  }
  std::string Text(int index) const { return AdapterAddressText(index, folder_.Path()); }

  test::TempFolder folder_;
};

// Interfaces are ordered by ifindex, not by name or by the order they were written, and lo is left
// out, so eth0 (index 2) comes first. The plain file bonding_masters is not an interface folder
// and takes no place in the list.
TEST_F(AdapterAddressTest, ListsInterfacesByIndexWithoutLoopback) {
  AddInterface("lo", "1", "0x9", "6", "00:00:00:00:00:00");
  AddInterface("eth1", "3", "0x1003", "6", "00:1a:2b:3c:4d:5e");
  AddInterface("eth0", "2", "0x1003", "6", "52:54:00:ab:cd:ef");
  AddInterface("tun0", "10", "0x10d1", "0", "");
  AddInterface("ib0", "11", "0x1003", "8", "80:00:00:48:fe:80:00:00:00:00");
  AddInterface("short", "12", "0x1003", "6", "01:02");
  AddInterface("bad", "13", "0x1003", "6", "zz:00:00:00:00:00");
  test::WriteFile(folder_ / "bonding_masters", "\n");

  EXPECT_EQ(Text(0), "52-54-00-AB-CD-EF");
  EXPECT_EQ(Text(1), "00-1A-2B-3C-4D-5E");
  // Index 2 is tun0, whose length is 0. ib0 is cut to its stated 8 bytes, short gives the two
  // bytes it has, and an address with non-hex digits gives nothing.
  EXPECT_EQ(Text(2), "") << "no hardware address";
  EXPECT_EQ(Text(3), "80-00-00-48-FE-80-00-00") << "only as many bytes as its length says";
  EXPECT_EQ(Text(4), "01-02");
  EXPECT_EQ(Text(5), "");
  EXPECT_EQ(Text(6), "") << "past the list";
  EXPECT_EQ(Text(-1), "");
}

TEST_F(AdapterAddressTest, MissingOrUnreadableFolderGivesNothing) {
  EXPECT_EQ(Text(0), "");
  EXPECT_EQ(AdapterAddressText(0, folder_ / "missing"), "");
  std::filesystem::create_directories(folder_ / "eth0");  // no attribute files
  EXPECT_EQ(Text(0), "");
}

TEST(AdapterAddressSystem, GivesHexPairsOrNothing) {
  const std::regex form("([0-9A-F]{2}(-[0-9A-F]{2})*)?");
  for (int index = 0; index < 4; ++index) {
    const std::string text = AdapterAddressText(index);
    EXPECT_TRUE(std::regex_match(text, form)) << index << ": " << text;
  }
}

}  // namespace
}  // namespace corvane
