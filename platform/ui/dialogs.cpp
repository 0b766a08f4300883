#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/open_dialog.h"
#include "platform/rtl/paths.h"

namespace vxl::ui {

namespace {

struct HandlerState {
    std::mutex lock;
    TMessageDlgHandler handler;
};

HandlerState& State()
{
    static HandlerState state;
    return state;
}

constexpr std::array<TMsgDlgBtn, kMsgDlgBtnCount> kAllButtons{
    TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,    TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbClose};

// The buttons a box shows: the set given, or OK alone when it is empty, so
// that every box can be closed with a button.
std::vector<TMsgDlgBtn> ShownButtons(TMsgDlgButtons buttons)
{
    std::vector<TMsgDlgBtn> shown;
    for (TMsgDlgBtn b : kAllButtons)
        if (buttons.contains(b)) shown.push_back(b);
    if (shown.empty()) shown.push_back(TMsgDlgBtn::mbOK);
    return shown;
}

// The button Escape presses: Cancel, else No, else OK.
bool EscapeButton(const std::vector<TMsgDlgBtn>& shown, TMsgDlgBtn& out)
{
    for (TMsgDlgBtn b : {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK})
        if (std::find(shown.begin(), shown.end(), b) != shown.end()) {
            out = b;
            return true;
        }
    return false;
}

// What a box answers when nobody can press a button: its default button
// when it shows it (Help closes nothing), else its first closing button.
TModalResult DefaultAnswer(const TMessageRequest& r)
{
    const std::vector<TMsgDlgBtn> shown = ShownButtons(r.Buttons);
    if (r.DefaultButton != TMsgDlgBtn::mbHelp &&
        std::find(shown.begin(), shown.end(), r.DefaultButton) != shown.end())
        return ModalResultOf(r.DefaultButton);
    for (TMsgDlgBtn b : shown)
        if (b != TMsgDlgBtn::mbHelp) return ModalResultOf(b);
    return mrCancel;
}

void LogHeadless(const TMessageRequest& r)
{
    const std::string title = r.Kind == TDialogKind::dkMessage ? DialogTitle(r.DlgType) : r.Title;
    const std::string text = r.Kind == TDialogKind::dkMessage ? DisplayText(r.Msg) : r.InitialDir;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

QMessageBox::Icon IconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// Room a window manager's title bar takes beside the title: the window's
// icon and its three buttons.
constexpr int kTitleBarRoom = 140;

// Sizes a filled-in box before it is shown: at least as wide as its title
// with the title bar's icon and buttons, so the title is never cut short;
// and its text as wide as the text's longest line, so lines break where the
// text breaks them and not in mid-sentence. Only a line wider than the box
// may be on the screen is wrapped, at a blank.
void FitMessageBox(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());

    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label) return;
    int widest = 0;
    for (const QString& line : box.text().split('\n'))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    // The widest box Qt lays out without breaking words apart, less the icon
    // and the margins.
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().width() : 1024;
    const int widestBox = available <= 1024 ? available : std::min(available - 480, 1000);
    label->setMinimumWidth(std::min(widest + 2, std::max(widestBox - 130, 0)));
}

TMessageReply ShowMessageBox(const TMessageRequest& r)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(DialogTitle(r.DlgType)));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(DisplayText(r.Msg)));
    box.setIcon(IconOf(r.DlgType));

    const std::vector<TMsgDlgBtn> shown = ShownButtons(r.Buttons);
    std::map<QAbstractButton*, TMsgDlgBtn> buttonOf;
    std::size_t caption = 0;
    for (TMsgDlgBtn b : shown) {
        const std::string text = caption < r.Captions.size() ? r.Captions[caption++] : ButtonCaption(b);
        // One role for all keeps the buttons in the order of the set.
        QPushButton* pb = box.addButton(QString::fromStdString(text), QMessageBox::ActionRole);
        buttonOf[pb] = b;
        if (b == r.DefaultButton) box.setDefaultButton(pb);
    }
    TMsgDlgBtn escape;
    if (EscapeButton(shown, escape))
        for (const auto& [pb, b] : buttonOf)
            if (b == escape) box.setEscapeButton(pb);

    FitMessageBox(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    const QRect frame = box.frameGeometry();
    const TRect wa = Screen().WorkAreaRect();
    int x = r.X;
    int y = r.Y;
    if (x < 0 || y < 0) {
        x = (Screen().Width() - frame.width()) / 2;
        y = (Screen().Height() - frame.height()) / 2;
    }
    x = std::max(std::min(x, wa.Right - frame.width()), wa.Left);
    y = std::max(std::min(y, wa.Bottom - frame.height()), wa.Top);
    box.move(x, y);

    for (;;) {
        box.exec();
        const auto it = buttonOf.find(box.clickedButton());
        if (it == buttonOf.end()) return mrCancel;
        // Help shows no help here and leaves the box open.
        if (it->second != TMsgDlgBtn::mbHelp) return ModalResultOf(it->second);
        box.show();
    }
}

// "Text files (*.txt)|*.txt;*.text|All|*" -> "Text files (*.txt) (P C P C);;All (P)",
// each P a pattern as given and C the same pattern matched without regard to
// case (left out where it is P); the dialog hides the patterns and shows the
// descriptions as given. The pattern as given comes first: a save dialog
// gives the proposed name the extension of its filter's first pattern.
QStringList QtFilters(const std::string& filter)
{
    QStringList out;
    for (const TFilterPair& pair : FilterPairs(filter)) {
        QStringList patterns;
        for (const std::string& p : pair.Patterns) {
            patterns << QString::fromStdString(p);
            const std::string caseFree = CaseFreePattern(p);
            if (caseFree != p) patterns << QString::fromStdString(caseFree);
        }
        out << QString::fromStdString(pair.Description) + " (" + patterns.join(' ') + ")";
    }
    return out;
}

TMessageReply ShowFileDialog(const TMessageRequest& r)
{
    const QString title = QString::fromStdString(r.Title);
    const QString start = QString::fromStdString(FileDialogStart(r.InitialDir, r.FileName));
    const QStringList filters = QtFilters(r.Filter);
    const QString filter = filters.join(";;");
    QString selected = r.FilterIndex >= 1 && r.FilterIndex <= filters.size() ? filters[r.FilterIndex - 1] : QString();
    // The real save dialog always asks before replacing a file, whatever
    // the request says: a file is never replaced unasked.
    const QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    switch (r.Kind) {
    case TDialogKind::dkFolder: {
        const QString dir = QFileDialog::getExistingDirectory(nullptr, title, start);
        if (dir.isEmpty()) return mrCancel;
        return {mrOk, {dir.toStdString()}};
    }
    case TDialogKind::dkOpenFile: {
        QStringList files;
        if (r.MultiSelect) {
            files = QFileDialog::getOpenFileNames(nullptr, title, start, filter, &selected, options);
        } else {
            const QString f = QFileDialog::getOpenFileName(nullptr, title, start, filter, &selected, options);
            if (!f.isEmpty()) files << f;
        }
        if (files.isEmpty()) return mrCancel;
        TMessageReply reply(mrOk);
        for (const QString& f : files) reply.Paths.push_back(f.toStdString());
        return reply;
    }
    case TDialogKind::dkSaveFile: {
        const QString f = QFileDialog::getSaveFileName(nullptr, title, start, filter, &selected, options);
        if (f.isEmpty()) return mrCancel;
        return {mrOk, {f.toStdString()}};
    }
    default: return mrCancel;
    }
}

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes: return mrYes;
    case TMsgDlgBtn::mbNo: return mrNo;
    case TMsgDlgBtn::mbOK: return mrOk;
    case TMsgDlgBtn::mbCancel: return mrCancel;
    case TMsgDlgBtn::mbAbort: return mrAbort;
    case TMsgDlgBtn::mbRetry: return mrRetry;
    case TMsgDlgBtn::mbIgnore: return mrIgnore;
    case TMsgDlgBtn::mbAll: return mrAll;
    case TMsgDlgBtn::mbNoToAll: return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll: return mrYesToAll;
    case TMsgDlgBtn::mbHelp: return mrHelp;
    case TMsgDlgBtn::mbClose: return mrClose;
    }
    return mrNone;
}

std::string ButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes: return "&Yes";
    case TMsgDlgBtn::mbNo: return "&No";
    case TMsgDlgBtn::mbOK: return "OK";
    case TMsgDlgBtn::mbCancel: return "Cancel";
    case TMsgDlgBtn::mbAbort: return "&Abort";
    case TMsgDlgBtn::mbRetry: return "&Retry";
    case TMsgDlgBtn::mbIgnore: return "&Ignore";
    case TMsgDlgBtn::mbAll: return "&All";
    case TMsgDlgBtn::mbNoToAll: return "N&o to All";
    case TMsgDlgBtn::mbYesToAll: return "Yes to &All";
    case TMsgDlgBtn::mbHelp: return "&Help";
    case TMsgDlgBtn::mbClose: return "&Close";
    }
    return {};
}

std::string DialogTitle(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    default: return Application().Title();
    }
}

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler)
{
    std::lock_guard guard(State().lock);
    TMessageDlgHandler previous = std::move(State().handler);
    State().handler = std::move(handler);
    return previous;
}

TMessageReply AskUser(const TMessageRequest& request)
{
    TMessageDlgHandler handler;
    {
        std::lock_guard guard(State().lock);
        handler = State().handler;
    }
    if (handler) return handler(request);
    if (!TApplication::HasGui()) {
        LogHeadless(request);
        return request.Kind == TDialogKind::dkMessage ? DefaultAnswer(request) : TMessageReply(mrCancel);
    }
    if (request.Kind == TDialogKind::dkMessage) return ShowMessageBox(request);
    return ShowFileDialog(request);
}

TModalResult MessageDlgPosHelp(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
                               int x, int y, const std::string&, TMsgDlgBtn defaultButton)
{
    TMessageRequest r;
    r.Msg = msg;
    r.DlgType = type;
    r.Buttons = buttons;
    r.DefaultButton = defaultButton;
    r.HelpCtx = helpCtx;
    r.X = x;
    r.Y = y;
    return AskUser(r).Result;
}

TModalResult MessageDlgCaptions(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                TMsgDlgBtn defaultButton, const std::vector<std::string>& captions, int helpCtx)
{
    TMessageRequest r;
    r.Msg = msg;
    r.DlgType = type;
    r.Buttons = buttons;
    r.DefaultButton = defaultButton;
    r.HelpCtx = helpCtx;
    r.Captions = captions;
    return AskUser(r).Result;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory)
{
    TMessageRequest r;
    r.Kind = TDialogKind::dkFolder;
    r.Title = caption;
    r.InitialDir = directory.empty() ? root : directory;
    const TMessageReply reply = AskUser(r);
    if (reply.Result != mrOk || reply.Paths.empty()) return false;
    directory = reply.Paths.front();
    return true;
}

}  // namespace vxl::ui

// --- the folder dialog that may create the folder chosen --------------------

namespace vxl::ui {

bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpCtx)
{
    TMessageRequest r;
    r.Kind = TDialogKind::dkFolder;
    r.InitialDir = directory;
    r.HelpCtx = helpCtx;
    const TMessageReply reply = AskUser(r);
    if (reply.Result != mrOk || reply.Paths.empty()) return false;
    const std::string chosen = reply.Paths.front();
    if (!rtl::DirectoryExists(chosen)) {
        if (!options.contains(TSelectDirOpt::sdAllowCreate)) return false;
        if (options.contains(TSelectDirOpt::sdPerformCreate)) {
            if (options.contains(TSelectDirOpt::sdPrompt) &&
                MessageDlgPosHelp("The " + chosen + " directory does not exist. Create it?", TMsgDlgType::mtConfirmation,
                                  {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, -1, -1, "", TMsgDlgBtn::mbYes) != mrYes)
                return false;
            if (!rtl::ForceDirectories(chosen)) {
                MessageDlgPosHelp("Could not create the directory " + chosen, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0,
                                  -1, -1, "", TMsgDlgBtn::mbOK);
                return false;
            }
        }
    }
    directory = chosen;
    return true;
}

}  // namespace vxl::ui

// --- the program's own modal windows ------------------------------------------

namespace vxl::ui {

TMessageReply AskUserForm(const TMessageRequest& request, const std::function<TModalResult()>& show)
{
    TMessageDlgHandler handler;
    {
        std::lock_guard guard(State().lock);
        handler = State().handler;
    }
    if (handler) return handler(request);
    if (!TApplication::HasGui() || !show) {
        std::fprintf(stderr, "%s: %s\n", request.Title.c_str(), DisplayText(request.Msg).c_str());
        return DefaultAnswer(request);
    }
    return show();
}

}  // namespace vxl::ui
