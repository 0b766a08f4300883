#pragma once
// A read-only grid of a dataset's rows and the navigator that moves a
// dataset, both following a data source.
//
// TDBGrid shows one column per field with the field names as titles, and
// reads each row it draws by position without moving the dataset. Its
// current row follows the dataset's; choosing a row in the grid moves the
// dataset there. The data source may be switched at any time; without one
// (or with a closed dataset) the grid is empty.
//
// TDBNavigator offers First, Prior, Next, Last and Refresh; a button whose
// move is impossible (First and Prior at the first row, Next and Last at
// the last) is disabled. After a button's action OnClick tells which.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/db/dataset.h"
#include "platform/ui/host_control.h"

namespace vxl::ui {

// The link through which a grid or navigator follows its data source.
class TControlDataLink;

enum class TDBGridOption : std::uint8_t { dgTitles, dgColLines, dgRowLines, dgRowSelect };
using TDBGridOptions = TSet<TDBGridOption>;

class TDBGrid : public THostControl {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;

    db::TDataSource* DataSource() const;
    void SetDataSource(db::TDataSource* value);
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions value);
    // The grid row (0-based) shown as current; -1 when none.
    int CurrentRow() const;
    // The text shown in a cell (row 0-based); "" outside the data, and ""
    // while the row cannot be read (reported as a paint error is, from the
    // event loop, and read again when next asked for after the report).
    std::string CellText(int row, int column) const;
    int RowCount() const;
    int ColumnCount() const;

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void PublishProperties(TPropList& list) const override;

private:
    class TModel;
    class TView;
    void DataChanged();
    void ShowOptions();
    void ShowCurrentRow();
    void UserMovedTo(int row);

    // What the rows shown come from: a change of any part is a change of
    // the rows, a notification that changes none of them a move.
    struct TShownData {
        const db::TDataSource* source = nullptr;
        const db::TDataSet* dataSet = nullptr;
        std::uint64_t version = 0;
        bool operator==(const TShownData&) const = default;
    };
    TShownData shown_;
    std::unique_ptr<TModel> model_;
    std::unique_ptr<TControlDataLink> link_;
    TDBGridOptions options_{TDBGridOption::dgTitles, TDBGridOption::dgColLines, TDBGridOption::dgRowLines};
    bool syncing_ = false;
};

enum class TNavigateBtn : std::uint8_t { nbFirst, nbPrior, nbNext, nbLast, nbRefresh };
using TNavButtonSet = TSet<TNavigateBtn>;
using TNavClickEvent = std::function<void(TComponent* Sender, TNavigateBtn Button)>;

class TDBNavigator : public THostControl {
public:
    explicit TDBNavigator(TComponent* owner);
    ~TDBNavigator() override;

    db::TDataSource* DataSource() const;
    void SetDataSource(db::TDataSource* value);
    TNavButtonSet VisibleButtons() const { return visibleButtons_; }
    void SetVisibleButtons(TNavButtonSet value);
    // Does what the button does, as a click on it would.
    void BtnClick(TNavigateBtn button);
    bool ButtonEnabled(TNavigateBtn button) const;

    TNavClickEvent OnClick;

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    TDialogCodes DialogCodes() const override { return {}; }
    void Resize() override;
    void PublishProperties(TPropList& list) const override;

private:
    void ShowButtons();
    void LayoutButtons();

    std::unique_ptr<TControlDataLink> link_;
    TNavButtonSet visibleButtons_{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                  TNavigateBtn::nbLast, TNavigateBtn::nbRefresh};
};

}  // namespace vxl::ui
