#pragma once
// The application and screen objects, and the one exception boundary.
//
// Nothing thrown in a handler that Qt calls (paint, key, mouse, focus, size,
// timer, posted call) goes back into Qt: Guarded runs the handler and hands
// an escaping exception to TApplication::HandleException, which gives it to
// OnException when assigned and otherwise writes it to standard error.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace vxl::ui {

class TCustomForm;

// Receives an exception that reached the boundary: the component whose
// handler raised it (may be nullptr) and its message.
using TExceptionEvent = std::function<void(TComponent* Sender, const std::string& Message)>;

class TApplication {
public:
    // Creates the Qt application when none exists (argv stays valid for the
    // life of the program). Returns false when no display can be opened;
    // nothing visual can then be created.
    bool Initialize();
    // Whether a widget application exists, so windows can be created.
    static bool HasGui();

    // The application's title: the one set, else the program file's name.
    std::string Title() const;
    void SetTitle(const std::string& value) { title_ = value; }

    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }

    // Creates a form owned by nobody but the application's lifetime (it is
    // freed when the application object is cleaned up); the first form made
    // this way becomes the main form.
    template <class T, class... Args>
    T* CreateForm(Args&&... args)
    {
        T* form = Construct<T>(nullptr, std::forward<Args>(args)...);
        AdoptForm(form);
        return form;
    }
    // Frees the forms made by CreateForm, newest first.
    void DestroyForms();

    // Shows the main form and runs the message loop until Terminate or until
    // the main form closes. Returns at once when already terminated.
    void Run();
    // Handles every waiting event, then returns.
    void ProcessMessages();
    // Waits for at least one event and handles what waits.
    void HandleMessage();
    // Ends the message loop; Run returns.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports an exception that reached the boundary (see above). Never
    // throws.
    void HandleException(TComponent* sender, const std::string& message) noexcept;
    TExceptionEvent OnException;

    int HintHidePause = 2500;
    bool ShowHint = true;
    bool MainFormOnTaskbar = false;

private:
    void AdoptForm(TCustomForm* form);

    std::string title_;
    TCustomForm* mainForm_ = nullptr;
    std::vector<TComponent*> forms_;
    bool terminated_ = false;
};

TApplication& Application();

class TScreen {
public:
    // The primary screen (1024 x 768 when there is no display).
    int Width() const;
    int Height() const;
    // The part of the screen windows may use (without panels and docks).
    TRect WorkAreaRect() const;
    int PixelsPerInch() const { return 96; }

    // The cursor shown over every window; crDefault lets each control show
    // its own.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);

    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const { return forms_.at(static_cast<std::size_t>(index)); }
    // The form whose window is active, or nullptr.
    TCustomForm* ActiveForm() const;

    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);

private:
    TCursor cursor_ = crDefault;
    std::vector<TCustomForm*> forms_;
};

TScreen& Screen();

// Runs handler inside the exception boundary.
template <class F>
void Guarded(TComponent* sender, F&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        Application().HandleException(sender, e.what());
    } catch (...) {
        Application().HandleException(sender, "Unknown exception");
    }
}

// Queues call to run later on the user-interface thread's event loop, inside
// the exception boundary. Safe from any thread. Returns false (and drops the
// call) when there is no application.
bool PostCall(std::function<void()> call);

}  // namespace vxl::ui
