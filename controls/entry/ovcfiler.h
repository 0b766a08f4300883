#pragma once
// The abstract store of the state components: sections of keys holding
// text, with integer and Boolean helpers, opened and closed in nested
// brackets (only the outermost Open and Close reach the concrete store).
#include <string>
#include <string_view>

#include "platform/ui/component.h"

namespace vxl {

class TOvcAbstractStore : public ui::TComponent {
public:
    explicit TOvcAbstractStore(ui::TComponent* owner);

    // The first of nested opens runs DoOpen; when DoOpen fails the store
    // stays closed (the count is not raised), so a later Open tries again.
    void Open();
    // Lowers the count (never below 0); at 0 DoClose runs.
    void Close();
    int RefCount() const { return refCount_; }

    virtual std::string ReadString(const std::string& section, const std::string& item,
                                   const std::string& defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& item, const std::string& value) = 0;
    // Removes a section with its keys; the base store does nothing.
    virtual void EraseSection(const std::string& section);

    // Decimal text; a stored text that is not an integer gives defaultValue.
    int ReadInteger(const std::string& section, const std::string& item, int defaultValue);
    void WriteInteger(const std::string& section, const std::string& item, int value);
    // "1" or "0"; true exactly when the stored text starts with '1'.
    bool ReadBoolean(const std::string& section, const std::string& item, bool defaultValue);
    void WriteBoolean(const std::string& section, const std::string& item, bool value);

protected:
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;

private:
    int refCount_ = 0;
};

// Keeps a store open for the life of the object.
class TStoreBracket {
public:
    explicit TStoreBracket(TOvcAbstractStore& store) : store_(store) { store_.Open(); }
    ~TStoreBracket() { store_.Close(); }
    TStoreBracket(const TStoreBracket&) = delete;
    TStoreBracket& operator=(const TStoreBracket&) = delete;

private:
    TOvcAbstractStore& store_;
};

}  // namespace vxl
