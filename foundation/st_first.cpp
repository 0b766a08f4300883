/*
 * Keeps one process-wide record in which creating the marker stores the answer that the queries
 * later only read.
 */
#include "foundation/st_first.h"

#include <memory>

#include "platform/os/named_mutex.h"

namespace vxl {

namespace {

struct Marker {
    std::string name;
    bool first = false;
    std::unique_ptr<os::TNamedMutex> mutex;
};

Marker& State()
{
    static Marker marker;
    return marker;
}

}  // namespace

const std::string& FirstInstanceMutexName() { return State().name; }

bool IsFirstInstance() { return State().first; }

void CreateFirstInstanceMarker(const std::string& MainWindowText)
{
    // Must come first: the assignment below creates the new mutex before it drops the old one.
    ReleaseFirstInstanceMarker();
    Marker& m = State();
    m.name = "PREVINST:" + MainWindowText.substr(0, 512);
    m.mutex = os::CreateNamedMutex(m.name);
    m.first = m.mutex && m.mutex->Owned() && !m.mutex->AlreadyExisted();
}

void ReleaseFirstInstanceMarker()
{
    Marker& m = State();
    m.mutex.reset();
    // The name is kept, so it stays readable after release.
    m.first = false;
}

}  // namespace vxl
