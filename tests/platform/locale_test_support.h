#pragma once
// Test support: LC_NUMERIC switched to a locale whose decimal point is not
// '.', as it is in the running program once the GUI library has called
// setlocale(LC_ALL, "") in a German or Pashto desktop session.
//
// The locale is taken from the system when it is installed; otherwise it is
// compiled with localedef from the system's locale sources into a scratch
// folder (LOCPATH) once per process. Active() is false when neither works;
// the tests then skip.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace vxl::locale_testing {

class NumericLocaleScope {
public:
    // name: a locale without codeset, "de_DE" (decimal comma) or "ps_AF"
    // (a two-byte decimal point, U+066B).
    explicit NumericLocaleScope(const std::string& name)
    {
        active_ = trySet(name);
        if (!active_ && compile(name)) {
            active_ = trySetWithPath(name, compiledFolder());
            if (active_) localePath_ = compiledFolder();
        }
        if (active_) name_ = std::setlocale(LC_NUMERIC, nullptr);
    }
    ~NumericLocaleScope() { std::setlocale(LC_NUMERIC, "C"); }
    NumericLocaleScope(const NumericLocaleScope&) = delete;
    NumericLocaleScope& operator=(const NumericLocaleScope&) = delete;

    bool Active() const { return active_; }
    // The full name of the locale ("de_DE.UTF-8") and the folder to give as
    // LOCPATH for it ("" for a locale of the system).
    const std::string& Name() const { return name_; }
    const std::string& LocalePath() const { return localePath_; }
    // The locale's decimal point as printf writes it.
    static std::string DecimalPoint() { return std::localeconv()->decimal_point; }

private:
    static bool trySet(const std::string& name)
    {
        for (const char* codeset : {".UTF-8", ".utf8"})
            if (std::setlocale(LC_NUMERIC, (name + codeset).c_str())) return true;
        return false;
    }

    static bool trySetWithPath(const std::string& name, const std::string& folder)
    {
        const char* old = std::getenv("LOCPATH");
        const std::string saved = old ? old : "";
        ::setenv("LOCPATH", folder.c_str(), 1);
        const bool ok = trySet(name);
        if (old) ::setenv("LOCPATH", saved.c_str(), 1);
        else ::unsetenv("LOCPATH");
        return ok;
    }

    // The folder of locales compiled by this process, removed at exit.
    static const std::string& compiledFolder()
    {
        struct Folder {
            std::string path;
            pid_t owner = ::getpid();
            Folder()
            {
                const char* t = std::getenv("TMPDIR");
                std::string templ = std::string(t && *t ? t : "/tmp") + "/vxl-locale-test-XXXXXX";
                if (::mkdtemp(templ.data())) path = templ;
            }
            ~Folder()
            {
                // A forked child of another test that ends with exit() leaves it alone.
                std::error_code ec;
                if (!path.empty() && ::getpid() == owner) std::filesystem::remove_all(path, ec);
            }
        };
        static Folder folder;
        return folder.path;
    }

    static bool compile(const std::string& name)
    {
        static std::map<std::string, bool> done;
        if (auto it = done.find(name); it != done.end()) return it->second;
        bool ok = false;
        const std::string& folder = compiledFolder();
        std::error_code ec;
        if (!folder.empty() && std::filesystem::exists("/usr/share/i18n/locales/" + name, ec) &&
            (std::filesystem::exists("/usr/bin/localedef", ec) || std::filesystem::exists("/bin/localedef", ec))) {
            const std::string cmd = "localedef -i " + name + " -f UTF-8 '" + folder + "/" + name +
                                    ".UTF-8' >/dev/null 2>&1";
            ok = std::system(cmd.c_str()) == 0 || std::filesystem::exists(folder + "/" + name + ".UTF-8/LC_NUMERIC", ec);
        }
        done[name] = ok;
        return ok;
    }

    bool active_ = false;
    std::string name_;
    std::string localePath_;
};

}  // namespace vxl::locale_testing
