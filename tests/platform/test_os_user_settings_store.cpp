/*
 * Checks a registry-like settings store kept in a text file. Value texts are parsed on their own
 * first, then a store is opened on a sample file and asked for keys, subkeys and values in varying
 * spelling. The last test moves the default file by changing the environment.
 */
#include "platform/os/user_settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/rtl_test_support.h"

using namespace vxl::os;
using vxl::rtl::testing::ScratchFolder;
using vxl::rtl::testing::WriteBytes;

namespace {

// Sub2 has no section of its own and exists only through Sub2\Deeper, Empty has a section without
// values, and Sub1 sits under a lower-case path. The tests below depend on these details.
const char* const kStore =
    "[HKEY_CURRENT_USER\\Software\\Temp\\Demo]\n"
    "@=the default\n"
    "Title=A title\n"
    "Count=dword:0000002a\n"
    "Pattern=hex:0a,ff\n"
    "Literal=sz:dword:12\n"
    "Broken=dword:xyz\n"
    "[hkey_current_user\\software\\temp\\demo\\Sub1]\n"
    "A=1\n"
    "[HKEY_CURRENT_USER\\Software\\Temp\\Demo\\Sub2\\Deeper]\n"
    "B=2\n"
    "[HKEY_CURRENT_USER\\Software\\Empty]\n";

}  // namespace

TEST(UserSettingsStore, ValueTextsAndTheirTypes)
{
    struct Case {
        const char* text;
        TRegDataType type;
        std::uint32_t integer;
        std::vector<std::uint8_t> bytes;
        // Stays empty for a parsed number or byte list; a text that fails to parse is kept here in
        // full as rdUnknown.
        const char* asText;
    };
    // 0x2a is 2 * 16 + 10 = 42. Nine hex digits or none make a dword unknown, and so does half a
    // byte in a hex list, but "hex:" alone is a valid empty list. The prefix sz: marks the rest as
    // plain text, so "sz:hex:00" gives the string "hex:00".
    const Case cases[] = {
        {"plain", TRegDataType::rdString, 0, {}, "plain"},
        {"", TRegDataType::rdString, 0, {}, ""},
        {"dword:0000002a", TRegDataType::rdInteger, 42, {}, ""},
        {"DWORD:ffffffff", TRegDataType::rdInteger, 0xFFFFFFFFu, {}, ""},
        {"dword:123456789", TRegDataType::rdUnknown, 0, {}, "dword:123456789"},
        {"dword:", TRegDataType::rdUnknown, 0, {}, "dword:"},
        {"hex:0a,ff", TRegDataType::rdBinary, 0, {0x0A, 0xFF}, ""},
        {"hex:", TRegDataType::rdBinary, 0, {}, ""},
        {"hex:0a,f", TRegDataType::rdUnknown, 0, {}, "hex:0a,f"},
        {"sz:hex:00", TRegDataType::rdString, 0, {}, "hex:00"},
    };
    for (const Case& c : cases) {
        const TRegValue v = ParseRegValueText(c.text);
        EXPECT_EQ(v.Type, c.type) << c.text;
        EXPECT_EQ(v.Integer, c.integer) << c.text;
        EXPECT_EQ(v.Bytes, c.bytes) << c.text;
        EXPECT_EQ(v.Text, c.asText) << c.text;
    }
}

TEST(UserSettingsStore, KeysAndValuesWithoutRegardToCase)
{
    ScratchFolder dir;
    WriteBytes(dir / "registry.ini", kStore);
    TUserSettingsStore store(dir / "registry.ini");

    EXPECT_TRUE(store.KeyExists("HKEY_CURRENT_USER\\Software\\Temp\\Demo"));
    // Leading, trailing and doubled backslashes do not count.
    EXPECT_TRUE(store.KeyExists("\\hkey_current_user\\SOFTWARE\\\\temp\\demo\\"));
    EXPECT_TRUE(store.KeyExists("HKEY_CURRENT_USER\\Software"));            // only keys below it
    EXPECT_TRUE(store.KeyExists("HKEY_CURRENT_USER\\Software\\Temp\\Demo\\Sub2"));
    EXPECT_FALSE(store.KeyExists("HKEY_CURRENT_USER\\Software\\Empty"));    // no value, nothing below
    EXPECT_FALSE(store.KeyExists("HKEY_CURRENT_USER\\Software\\Tem"));      // a prefix of a name is no key
    EXPECT_FALSE(store.KeyExists(""));

    // Direct children only, in the file's spelling: Deeper is left out, but its parent Sub2 is
    // listed.
    EXPECT_EQ(store.SubKeyNames("HKEY_CURRENT_USER\\Software\\Temp\\Demo"),
              (std::vector<std::string>{"Sub1", "Sub2"}));
    // Names come in file order. The @ line is the value with the empty name, and Broken is listed
    // although its text is no valid dword.
    EXPECT_EQ(store.ValueNames("HKEY_CURRENT_USER\\Software\\Temp\\Demo"),
              (std::vector<std::string>{"", "Title", "Count", "Pattern", "Literal", "Broken"}));

    const auto def = store.ReadValue("HKEY_CURRENT_USER\\Software\\Temp\\Demo", "");
    ASSERT_TRUE(def.has_value());
    EXPECT_EQ(def->Text, "the default");
    const auto count = store.ReadValue("HKEY_CURRENT_USER\\Software\\Temp\\Demo", "COUNT");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->Integer, 42u);
    EXPECT_TRUE(store.ValueExists("hkey_current_user\\software\\temp\\demo\\sub1", "a"));
    EXPECT_FALSE(store.ValueExists("HKEY_CURRENT_USER\\Software\\Temp\\Demo", "Missing"));
    EXPECT_FALSE(store.ReadValue("HKEY_CURRENT_USER\\Software\\Nowhere", "Title").has_value());
}

TEST(UserSettingsStore, DefaultFileFollowsTheUserConfigFolder)
{
    ScratchFolder dir;
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the environment changes; later oldXdg serves only to tell whether the variable
    // was set.
    const std::string keepXdg = oldXdg ? oldXdg : "";
    const std::string keepHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    EXPECT_EQ(TUserSettingsStore::DefaultFileName(), dir / "cfg/vxl/registry.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", dir.Path().c_str(), 1);
    // Without XDG_CONFIG_HOME the folder is .config below HOME.
    EXPECT_EQ(TUserSettingsStore::DefaultFileName(), dir / ".config/vxl/registry.ini");
    // A missing store is empty, not an error.
    TUserSettingsStore store;
    // HOME still points to the scratch folder here, where no registry.ini was written.
    EXPECT_FALSE(store.KeyExists("HKEY_CURRENT_USER\\Software"));

    ::setenv("HOME", keepHome.c_str(), 1);
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
}
