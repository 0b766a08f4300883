#include "platform/ui/db_grid.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTableView>
#include <QToolButton>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/db_dataset.h"
#include "platform/db/db_error.h"
#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"

namespace vxl::ui {

namespace {

db::TDataSet* OpenDataSet(const db::TDataSource* source)
{
    db::TDataSet* ds = source ? source->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

}  // namespace

class TControlDataLink : public db::TDataLink {
public:
    explicit TControlDataLink(std::function<void()> changed) : changed_(std::move(changed)) {}
    void DataSetChanged() override { changed_(); }
    // Follows source instead (nullptr: none); false when it did already.
    bool Follow(db::TDataSource* source)
    {
        if (source == Source()) return false;
        if (Source()) Source()->RemoveLink(this);
        if (source) source->AddLink(this);
        return true;
    }

private:
    std::function<void()> changed_;
};

// --- TDBGrid ----------------------------------------------------------------

// The dataset's rows as a table; rows are read by position when drawn and
// kept until the rows shown change (a move of the current record keeps
// them). Rows are read inside Qt's paint, so a row that cannot be read is a
// paint error (ReportPaintError): it shows blank and is not kept, and the
// rows that read are drawn. A read for a paint never waits for another
// connection's lock: it finds the lock at once, and the grid is painted
// again a moment later, and so on while the lock lasts, so that the rows
// show once it has gone. While an error's report waits or its box shows no
// row is read at all; once the box has gone the grid is painted again and
// the rows are read anew, the failed one too, on every paint (its error
// settled, unreported until the rows shown change). A row is read at most
// once in a paint, and a paint whose read found the database locked reads
// no further row.
class TDBGrid::TModel : public QAbstractTableModel {
public:
    explicit TModel(TDBGrid* grid) : grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(titles_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return QString::fromStdString(Text(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= int(titles_.size()))
            return {};
        return QString::fromStdString(titles_[std::size_t(section)]);
    }

    std::string Text(int row, int column) const
    {
        db::TDataSet* ds = OpenDataSet(grid_->DataSource());
        if (!ds || row < 0 || row >= rows_ || column < 0 || column >= int(titles_.size())) return {};
        auto it = cache_.find(row);
        if (it == cache_.end()) {
            if (PaintErrorWaits(grid_) || lockedInPaint_ || failedInPaint_.contains(row)) return {};
            std::vector<db::TValue> values;
            bool read = false;
            GuardedPaint(grid_, [&] {
                try {
                    values = ds->RecordAt(row + 1);
                } catch (const db::EDatabaseError& e) {
                    if (e.IsLocked()) lockedInPaint_ = painting_;
                    throw;
                }
                read = true;
            });
            if (!read) {
                // Its other cells in this paint are not read again.
                if (painting_) failedInPaint_.insert(row);
                return {};
            }
            std::vector<std::string> texts;
            for (const db::TValue& v : values) texts.push_back(v.AsString());
            it = cache_.emplace(row, std::move(texts)).first;
        }
        return std::size_t(column) < it->second.size() ? it->second[std::size_t(column)] : std::string();
    }

    // The view's paint begins (true) or has ended; true when a read of the
    // paint that ended found the database locked.
    bool Painting(bool on)
    {
        const bool locked = lockedInPaint_;
        painting_ = on;
        lockedInPaint_ = false;
        failedInPaint_.clear();
        return locked && !on;
    }

    // Reads the shape anew; the rows are read again when next drawn.
    void Reload()
    {
        db::TDataSet* ds = OpenDataSet(grid_->DataSource());
        const int rows = ds ? ds->RecordCount() : 0;
        const std::vector<std::string> titles = ds ? ds->FieldNames() : std::vector<std::string>{};
        cache_.clear();
        if (rows == rows_ && titles == titles_) {
            if (rows_ > 0 && !titles_.empty())
                emit dataChanged(index(0, 0), index(rows_ - 1, int(titles_.size()) - 1));
            return;
        }
        beginResetModel();
        rows_ = rows;
        titles_ = titles;
        endResetModel();
    }

private:
    TDBGrid* grid_;
    int rows_ = 0;
    std::vector<std::string> titles_;
    mutable std::map<int, std::vector<std::string>> cache_;
    bool painting_ = false;
    mutable bool lockedInPaint_ = false;
    mutable std::set<int> failedInPaint_;
};

// The table view, telling the model when its paint begins and ends, and
// painted again a moment after a paint found the database locked.
class TDBGrid::TView : public QTableView {
public:
    explicit TView(TModel* model) : model_(model)
    {
        setModel(model);
        retry_.setSingleShot(true);
        retry_.setInterval(kLockedRetryMs);
        QObject::connect(&retry_, &QTimer::timeout, viewport(), [this] { viewport()->update(); });
    }

    // Milliseconds before a grid whose rows were locked is painted again.
    static constexpr int kLockedRetryMs = 250;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        struct TScope {
            TModel* model;
            QTimer& retry;
            TScope(TModel* m, QTimer& r) : model(m), retry(r) { model->Painting(true); }
            ~TScope()
            {
                if (model->Painting(false) && !retry.isActive()) retry.start();
            }
        } scope(model_, retry_);
        QTableView::paintEvent(e);
    }

private:
    TModel* model_;
    QTimer retry_;
};

TDBGrid::TDBGrid(TComponent* owner)
    : THostControl(owner), model_(std::make_unique<TModel>(this)), link_(std::make_unique<TControlDataLink>([this] { DataChanged(); }))
{
    SetBounds(0, 0, 320, 120);
}

TDBGrid::~TDBGrid()
{
    // The view goes before the model it shows.
    if (QWidget* w = HostedWidgetIfAllocated()) static_cast<QTableView*>(w)->setModel(nullptr);
    link_.reset();
}

db::TDataSource* TDBGrid::DataSource() const
{
    return link_->Source();
}

void TDBGrid::SetDataSource(db::TDataSource* value)
{
    if (link_->Follow(value)) DataChanged();
}

QWidget* TDBGrid::CreateHostedWidget()
{
    auto* view = new TView(model_.get());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    return view;
}

void TDBGrid::HostedWidgetCreated(QWidget* widget)
{
    auto* view = static_cast<QTableView*>(widget);
    ShowOptions();
    ShowCurrentRow();
    // Scrolled, the grid shows other rows: a paint that fails now is a new
    // error.
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, view, [this] { ForgetPaintErrors(this); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this](const QModelIndex& current) {
                         if (!syncing_ && current.isValid()) Guarded(this, [&] { UserMovedTo(current.row()); });
                     });
}

void TDBGrid::SetOptions(TDBGridOptions value)
{
    if (value == options_) return;
    options_ = value;
    ShowOptions();
}

void TDBGrid::ShowOptions()
{
    auto* view = static_cast<QTableView*>(HostedWidgetIfAllocated());
    if (!view) return;
    view->horizontalHeader()->setVisible(options_.contains(TDBGridOption::dgTitles));
    view->setShowGrid(options_.contains(TDBGridOption::dgColLines) || options_.contains(TDBGridOption::dgRowLines));
    view->setSelectionBehavior(options_.contains(TDBGridOption::dgRowSelect) ? QAbstractItemView::SelectRows
                                                                            : QAbstractItemView::SelectItems);
}

void TDBGrid::DataChanged()
{
    if (IsDestroying()) return;
    db::TDataSet* ds = OpenDataSet(DataSource());
    const TShownData now{DataSource(), ds, ds ? ds->DataVersion() : 0};
    if (now != shown_) {
        shown_ = now;
        // Other data or other rows: a row that fails now is a new error.
        ForgetPaintErrors(this);
        model_->Reload();
    }
    // A move of the current record keeps the rows read and their errors.
    ShowCurrentRow();
}

int TDBGrid::CurrentRow() const
{
    db::TDataSet* ds = OpenDataSet(DataSource());
    return ds ? ds->RecNo() - 1 : -1;
}

void TDBGrid::ShowCurrentRow()
{
    auto* view = static_cast<QTableView*>(HostedWidgetIfAllocated());
    if (!view) return;
    const int row = CurrentRow();
    const int column = std::max(view->currentIndex().column(), 0);
    syncing_ = true;
    if (row >= 0 && model_->columnCount({}) > 0) {
        const QModelIndex at = model_->index(row, column);
        view->setCurrentIndex(at);
        view->scrollTo(at);
    } else {
        view->setCurrentIndex({});
    }
    syncing_ = false;
}

// A row the user clicks or keys to; like every read of the window, it does
// not wait for another program's lock: a locked one is reported at once.
void TDBGrid::UserMovedTo(int row)
{
    db::TDataSet* ds = OpenDataSet(DataSource());
    if (ds && row + 1 != ds->RecNo()) ds->SetRecNo(row + 1);
}

std::string TDBGrid::CellText(int row, int column) const
{
    return model_->Text(row, column);
}

int TDBGrid::RowCount() const
{
    return model_->rowCount({});
}

int TDBGrid::ColumnCount() const
{
    return model_->columnCount({});
}

void TDBGrid::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    list.push_back(OrdProperty<TDBGrid, TDBGridOptions>("Options", TTypeKind::tkSet, &TDBGrid::Options,
                                                        &TDBGrid::SetOptions,
                                                        {"dgTitles", "dgColLines", "dgRowLines", "dgRowSelect"}));
}

// --- TDBNavigator -----------------------------------------------------------

namespace {

constexpr std::array<TNavigateBtn, 5> kNavButtons{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                                  TNavigateBtn::nbLast, TNavigateBtn::nbRefresh};

QStyle::StandardPixmap NavIcon(TNavigateBtn b)
{
    switch (b) {
    case TNavigateBtn::nbFirst: return QStyle::SP_MediaSkipBackward;
    case TNavigateBtn::nbPrior: return QStyle::SP_MediaSeekBackward;
    case TNavigateBtn::nbNext: return QStyle::SP_MediaSeekForward;
    case TNavigateBtn::nbLast: return QStyle::SP_MediaSkipForward;
    default: return QStyle::SP_BrowserReload;
    }
}

const char* NavHint(TNavigateBtn b)
{
    switch (b) {
    case TNavigateBtn::nbFirst: return "First record";
    case TNavigateBtn::nbPrior: return "Prior record";
    case TNavigateBtn::nbNext: return "Next record";
    case TNavigateBtn::nbLast: return "Last record";
    default: return "Refresh data";
    }
}

}  // namespace

TDBNavigator::TDBNavigator(TComponent* owner)
    : THostControl(owner), link_(std::make_unique<TControlDataLink>([this] { ShowButtons(); }))
{
    SetTabStop(false);
    SetBounds(0, 0, 240, 25);
}

TDBNavigator::~TDBNavigator()
{
    link_.reset();
}

db::TDataSource* TDBNavigator::DataSource() const
{
    return link_->Source();
}

void TDBNavigator::SetDataSource(db::TDataSource* value)
{
    if (link_->Follow(value)) ShowButtons();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet value)
{
    if (value == visibleButtons_) return;
    visibleButtons_ = value;
    LayoutButtons();
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const
{
    db::TDataSet* ds = OpenDataSet(DataSource());
    if (!Enabled() || !ds) return false;
    switch (button) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior: return !ds->Bof();
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast: return !ds->Eof();
    default: return true;
    }
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    db::TDataSet* ds = OpenDataSet(DataSource());
    if (!ds) return;
    switch (button) {
    case TNavigateBtn::nbFirst: ds->First(); break;
    case TNavigateBtn::nbPrior: ds->Prior(); break;
    case TNavigateBtn::nbNext: ds->Next(); break;
    case TNavigateBtn::nbLast: ds->Last(); break;
    case TNavigateBtn::nbRefresh: ds->Refresh(); break;
    }
    FireEvent(OnClick, this, button);
}

QWidget* TDBNavigator::CreateHostedWidget()
{
    auto* bar = new QWidget;
    for (TNavigateBtn b : kNavButtons) {
        auto* tb = new QToolButton(bar);
        tb->setIcon(bar->style()->standardIcon(NavIcon(b)));
        tb->setToolTip(NavHint(b));
        tb->setFocusPolicy(Qt::NoFocus);
        tb->setAutoRaise(false);
    }
    return bar;
}

void TDBNavigator::HostedWidgetCreated(QWidget* widget)
{
    const auto buttons = widget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    for (std::size_t i = 0; i < kNavButtons.size() && i < std::size_t(buttons.size()); ++i) {
        const TNavigateBtn b = kNavButtons[i];
        QObject::connect(buttons[qsizetype(i)], &QToolButton::clicked, widget,
                         [this, b] { Guarded(this, [&] { BtnClick(b); }); });
    }
    LayoutButtons();
}

void TDBNavigator::Resize()
{
    THostControl::Resize();
    LayoutButtons();
}

void TDBNavigator::LayoutButtons()
{
    QWidget* bar = HostedWidgetIfAllocated();
    if (!bar) return;
    const auto buttons = bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    int shown = 0;
    for (TNavigateBtn b : kNavButtons) shown += visibleButtons_.contains(b) ? 1 : 0;
    const TRect r = HostedRect();
    int x = 0;
    for (std::size_t i = 0; i < kNavButtons.size() && i < std::size_t(buttons.size()); ++i) {
        QToolButton* tb = buttons[qsizetype(i)];
        const bool visible = visibleButtons_.contains(kNavButtons[i]);
        tb->setVisible(visible);
        if (!visible) continue;
        // The width is shared out evenly.
        const int left = x * r.Width() / std::max(shown, 1);
        const int right = (x + 1) * r.Width() / std::max(shown, 1);
        tb->setGeometry(left, 0, right - left, r.Height());
        ++x;
    }
    ShowButtons();
}

void TDBNavigator::ShowButtons()
{
    QWidget* bar = HostedWidgetIfAllocated();
    if (!bar || IsDestroying()) return;
    const auto buttons = bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    for (std::size_t i = 0; i < kNavButtons.size() && i < std::size_t(buttons.size()); ++i)
        buttons[qsizetype(i)]->setEnabled(ButtonEnabled(kNavButtons[i]));
}

void TDBNavigator::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    list.push_back(OrdProperty<TDBNavigator, TNavButtonSet>(
        "VisibleButtons", TTypeKind::tkSet, &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons,
        {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbRefresh"}));
}

}  // namespace vxl::ui
