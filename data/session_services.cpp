#include "data/session_services.h"

#include <cstdio>

namespace vxl {

TSessionServices& SessionServices() {
    static TSessionServices services;
    return services;
}

void ShowSessionMessage(const std::string& text) {
    const TSessionServices& s = SessionServices();
    if (s.ShowMessage) {
        s.ShowMessage(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::unique_ptr<ISessionWorkingView> NewSessionWorkingView() {
    const TSessionServices& s = SessionServices();
    return s.CreateWorkingView ? s.CreateWorkingView() : nullptr;
}

}  // namespace vxl
