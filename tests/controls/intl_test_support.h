#pragma once
// Test support: the user's locale filled by the test. Items not given have
// no value, so the international support takes its defaults for them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "controls/entry/intl_support.h"
#include "platform/os/user_locale.h"

namespace vxl::intl_testing {

using Locale = std::map<os::TLocaleItem, std::string>;

class IntlTest : public ::testing::Test {
protected:
    void TearDown() override { os::SetUserLocaleSource(std::move(saved_)); }

    // A new TOvcIntlSup that read locale.
    TOvcIntlSup& Read(const Locale& locale)
    {
        locale_ = locale;
        if (!replaced_) {
            saved_ = os::SetUserLocaleSource([this](os::TLocaleItem item) -> std::optional<std::string> {
                const auto it = locale_.find(item);
                if (it == locale_.end()) return std::nullopt;
                return it->second;
            });
            replaced_ = true;
        }
        intl_.ResetInternationalInfo();
        return intl_;
    }

    TOvcIntlSup intl_;

private:
    Locale locale_;
    os::TUserLocaleSource saved_;
    bool replaced_ = false;
};

}  // namespace vxl::intl_testing
