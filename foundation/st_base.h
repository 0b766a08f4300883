#pragma once
// Base class of the support library's components.
#include <string>

namespace vxl {

// A support-library component: an owner given at creation (kept for the
// owner's own bookkeeping; the component does not free itself with it), a
// name, and the library's version text.
class TStComponent {
public:
    explicit TStComponent(void* AOwner = nullptr) : FOwner(AOwner) {}
    virtual ~TStComponent() = default;
    TStComponent(const TStComponent&) = delete;
    TStComponent& operator=(const TStComponent&) = delete;

    void* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AName) { FName = AName; }

    // The library's version text. It always reads "4.04"; a stored value
    // written back to it changes nothing.
    std::string Version() const { return "4.04"; }
    void SetVersion(const std::string&) {}

    // Runs once the stored properties of the component have been read.
    virtual void Loaded() {}

private:
    void* FOwner;
    std::string FName;
};

}  // namespace vxl
