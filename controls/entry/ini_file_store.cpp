/*
 * Keeps string settings in an INI file, with a fallback encoding for values a plain line cannot
 * carry. Each read, write or erase holds a bracket on the store while it works on the shared
 * store_ object. That object is created from the path in force when the store opens, and it is
 * given up when the store closes. Writing chooses between plain text and the marker followed by
 * UTF-7; reading undoes that choice, so the conditions in WriteString and ReadString have to
 * change together.
 */
#include "controls/entry/ini_file_store.h"

#include <algorithm>
#include <cstdint>

#include "controls/entry/wide_strings.h"
#include "foundation/code_points.h"
#include "platform/os/program_file.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"

namespace vxl {

namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the alphabet, which DecodeUtf7 uses to find the end of a run.
int base64Value(char c)
{
    const std::size_t p = kBase64.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// Characters written as they are: RFC 2152's set D and the blank.
bool isDirect(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // The range test comes before the cast to char; without it U+012C would shrink to 0x2C and
    // pass as a comma.
    return c == ' ' || (c < 0x80 && std::string_view("'(),-./:?").find(static_cast<char>(c)) != std::string_view::npos);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string withSlashes(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

}  // namespace

std::string EncodeUtf7(std::string_view utf8)
{
    std::u16string units;
    for (const char32_t c : ToCodePoints(utf8)) {
        if (c > 0xFFFF) {
            // UTF-7 runs carry UTF-16 units, so U+1F600 is split here into D83D and DE00.
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    std::string out;
    std::size_t i = 0;
    while (i < units.size()) {
        const char16_t c = units[i];
        if (c == '+') {
            out += "+-";
            ++i;
        } else if (isDirect(c)) {
            out += static_cast<char>(c);
            ++i;
        } else {
            out += '+';
            std::uint32_t bits = 0;
            int nbits = 0;
            // A '+' ends the run as well, because the outer loop writes it as "+-"; U+00E9
            // followed by '+' gives "+AOk-+-".
            for (; i < units.size() && units[i] != '+' && !isDirect(units[i]); ++i) {
                bits = (bits << 16) | units[i];
                nbits += 16;
                while (nbits >= 6) {
                    nbits -= 6;
                    out += kBase64[(bits >> nbits) & 0x3F];
                }
                // Only the unwritten bits (none, two or four) are kept, so the next 16 always fit
                // in the 32-bit buffer.
                bits &= (1u << nbits) - 1;
            }
            // Pads the last group with zero bits on the right: for U+00E9 the four bits 1001 are
            // left, become 100100 (36) and give 'k', hence "+AOk-".
            if (nbits > 0) out += kBase64[(bits << (6 - nbits)) & 0x3F];
            out += '-';
        }
    }
    return out;
}

bool DecodeUtf7(std::string_view text, std::string& utf8)
{
    std::u16string units;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) return false;
        if (c != '+') {
            units += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        ++i;
        if (i < text.size() && text[i] == '-') {
            units += u'+';
            ++i;
            continue;
        }
        if (i >= text.size() || base64Value(text[i]) < 0) return false;
        std::uint32_t bits = 0;
        int nbits = 0;
        for (; i < text.size() && base64Value(text[i]) >= 0; ++i) {
            bits = (bits << 6) | static_cast<std::uint32_t>(base64Value(text[i]));
            nbits += 6;
            // Three characters bring 18 bits, enough for one unit: "AOk" gives 0xE9 and leaves two
            // zero bits of padding.
            if (nbits >= 16) {
                nbits -= 16;
                units += static_cast<char16_t>((bits >> nbits) & 0xFFFF);
                bits &= (1u << nbits) - 1;
            }
        }
        // What is left of the run must be fewer than six zero bits.
        if (nbits >= 6 || bits != 0) return false;
        // The closing '-' belongs to the run and is swallowed; any other character ends the run
        // too and is then read as text.
        if (i < text.size() && text[i] == '-') ++i;
    }
    std::u32string chars;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char32_t u = units[k];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 >= units.size() || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return false;
            chars += 0x10000 + ((u - 0xD800) << 10) + (units[++k] - 0xDC00);
        } else if (u >= 0xDC00 && u <= 0xDFFF && (u < 0xDC80 || u > 0xDCFF)) {
            // U+DC80..U+DCFF carry bytes that were not UTF-8; other lone
            // low surrogates are broken pairs.
            return false;
        } else {
            chars += u;
        }
    }
    // The result is assigned only after every check has passed, so a failed decode leaves the
    // caller's string alone.
    utf8 = FromCodePoints(chars);
    return true;
}

TOvcIniFileStore::TOvcIniFileStore(ui::TComponent* owner) : TOvcAbstractStore(owner) {}

TOvcIniFileStore::~TOvcIniFileStore() = default;

std::string TOvcIniFileStore::IniFileName() const
{
    std::string name = iniFileName_;
    if (name.empty()) name = rtl::ExtractFileName(rtl::ChangeFileExt(os::ProgramFileName(), ".INI"));
    // Only the file's own name counts: a folder with a dot in its name
    // does not give the file an extension.
    if (rtl::ExtractFileName(withSlashes(name)).find('.') == std::string::npos) name += ".INI";
    return name;
}

std::string TOvcIniFileStore::FilePath() const
{
    std::string name = withSlashes(IniFileName());
    // No separator is put between the two parts, so the folder text has to end with one.
    if (useExeDir_) name = os::ProgramFileDir() +
                           rtl::ExtractFileName(name);
    return rtl::ResolvePathCase(name);
}

void TOvcIniFileStore::PublishProperties(ui::TPropList& list) const
{
    // The inherited properties come first in the list. IniFileName is published through its
    // getter, so a reader sees the effective name even when none was set.
    TOvcAbstractStore::PublishProperties(list);
    using C = TOvcIniFileStore;
    list.push_back(ui::StrProperty<C>("IniFileName", &C::IniFileName, &C::SetIniFileName));
    list.push_back(ui::OrdProperty<C, bool>("UseExeDir", ui::TTypeKind::tkEnumeration, &C::UseExeDir, &C::SetUseExeDir,
                                            {"False", "True"}));
}

// The writes of one bracket go to the disk together when it closes: a form's
// state is one write of the file, not one per key.
void TOvcIniFileStore::DoOpen()
{
    store_ = std::make_unique<rtl::TIniFile>(FilePath());
    store_->BeginUpdate();
}

void TOvcIniFileStore::DoClose()
{
    // Moving the pointer out first leaves the store marked as closed even when EndUpdate raises.
    const std::unique_ptr<rtl::TIniFile> store = std::move(store_);
    if (store) store->EndUpdate();
}

std::string TOvcIniFileStore::ReadString(const std::string& section, const std::string& item,
                                         const std::string& defaultValue)
{
    const TStoreBracket open(*this);
    std::string value = store_->ReadString(section, item, defaultValue);
    // A default that begins with the marker is handed back as given, not decoded.
    if (value != defaultValue && value.starts_with(kUtf7Marker)) {
        std::string decoded;
        if (DecodeUtf7(std::string_view(value).substr(kUtf7Marker.size()), decoded)) value = std::move(decoded);
    }
    return value;
}

void TOvcIniFileStore::WriteString(const std::string& section, const std::string& item, const std::string& value)
{
    const TStoreBracket open(*this);
    // A plain value that starts with the marker must be encoded too, or reading would strip it:
    // "UTF7-coded:x" is stored as "UTF7-coded:UTF7-coded:x" and comes back whole. A CR LF pair
    // becomes "+AA0ACg-", which keeps the entry on one line.
    if (IsAnsiRepresentable(value) && !hasLineBreak(value) && !value.starts_with(kUtf7Marker))
        store_->WriteString(section, item, value);
    else
        store_->WriteString(section, item, std::string(kUtf7Marker) + EncodeUtf7(value));
}

void TOvcIniFileStore::EraseSection(const std::string& section)
{
    const TStoreBracket open(*this);
    store_->EraseSection(section);
}

}  // namespace vxl
