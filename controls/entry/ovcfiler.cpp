/*
 * Base of a store of text items grouped in sections. Open and Close count nested users around
 * DoOpen and DoClose, and integers and booleans travel as text through ReadString and WriteString.
 */
#include "controls/entry/ovcfiler.h"

#include "platform/rtl/conversions.h"

namespace vxl {

TOvcAbstractStore::TOvcAbstractStore(ui::TComponent* owner) : ui::TComponent(owner) {}

void TOvcAbstractStore::Open()
{
    // The count rises only after DoOpen returns, so if it throws, the next Open tries again.
    if (refCount_ == 0) DoOpen();
    ++refCount_;
}

void TOvcAbstractStore::Close()
{
    if (refCount_ > 0) --refCount_;
    if (refCount_ == 0) DoClose();
}

void TOvcAbstractStore::EraseSection(const std::string&) {}

int TOvcAbstractStore::ReadInteger(const std::string& section, const std::string& item, int defaultValue)
{
    // The default serves twice: as text for ReadString, and again when the text found is not a
    // number.
    return rtl::StrToIntDef(ReadString(section, item, std::to_string(defaultValue)), defaultValue);
}

void TOvcAbstractStore::WriteInteger(const std::string& section, const std::string& item, int value)
{
    WriteString(section, item, std::to_string(value));
}

bool TOvcAbstractStore::ReadBoolean(const std::string& section, const std::string& item, bool defaultValue)
{
    const std::string s = ReadString(section, item, defaultValue ? "1" : "0");
    // Only the first character counts: "1" and "10" are true, "true" and an empty text are false.
    return !s.empty() && s.front() == '1';
}

void TOvcAbstractStore::WriteBoolean(const std::string& section, const std::string& item, bool value)
{
    WriteString(section, item, value ? "1" : "0");
}

}  // namespace vxl
