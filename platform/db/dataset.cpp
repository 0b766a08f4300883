/*
 * Keeps a cursor over rows that a concrete dataset supplies through its Do... methods: a
 * zero-based position, a buffer with the current row, the Bof and Eof flags, and the browse, edit
 * or insert state. A move first settles a pending edit through CheckBrowseMode, then sets position
 * and flags, loads the buffer and notifies last, so listeners find a consistent state. Notices
 * pass from the dataset to its data sources and from each source to its links. Field objects hold
 * no data; they read and write the buffer by index, and Post hands the buffer to DoPost.
 */
#include "platform/db/dataset.h"

#include <algorithm>

#include "platform/rtl/text.h"

namespace vxl::db {

// ---------------------------------------------------------------- TField

TField::TField(TDataSet& owner, int index, std::string name, TFieldType type, std::string declaredType)
    : owner_(owner), index_(index), name_(std::move(name)), type_(type), declaredType_(std::move(declaredType)) {}

// The reference points into the shared row buffer, so the next move, post or close changes or
// invalidates it. Copy the value to keep it.
const TValue& TField::Value() const { return owner_.current_.at(std::size_t(index_)); }

void TField::SetValue(TValue v) { owner_.SetFieldValue(index_, std::move(v)); }

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // Concrete datasets close themselves; here the data sources let go.
    const auto sources = sources_;
    // Each source loses its pointer before it notifies, so its links already find no dataset
    // instead of one half destroyed.
    sources_.clear();
    for (TDataSource* s : sources) {
        s->dataSet_ = nullptr;
        s->Notify();
    }
}

void TDataSet::Fail(const std::string& msg) const {
    throw EDatabaseError(name_.empty() ? msg : name_ + ": " + msg);
}

void TDataSet::CheckActive() const {
    if (!Active()) Fail("Cannot perform this operation on a closed dataset");
}

void TDataSet::Open() {
    if (Active()) return;
    // If DoOpen throws, the state has not changed yet and the dataset stays closed.
    std::vector<TFieldDef> defs = DoOpen();
    fields_.clear();
    for (std::size_t i = 0; i < defs.size(); ++i)
        fields_.push_back(std::make_unique<TField>(*this, int(i), std::move(defs[i].name), defs[i].type,
                                                   std::move(defs[i].declaredType)));
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    ResyncAfterReload(-1);
}

void TDataSet::Close() {
    if (!Active()) return;
    // The state changes before DoClose runs, so code reached from there meets an inactive dataset.
    // An edit in progress is not posted here, and the field objects are destroyed: pointers to
    // them do not survive a Close.
    state_ = TDataSetState::dsInactive;
    DoClose();
    fields_.clear();
    current_.clear();
    changed_.clear();
    modified_ = false;
    pos_ = -1;
    bof_ = eof_ = true;
    NewDataVersion();
    NotifyDataChanged();
}

void TDataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    // The bookmark is taken after CheckBrowseMode, because posting can move the current row. A
    // negative result means no position was found for it; the old one is then kept, limited to the
    // last row: position 7 with 5 rows left becomes 4.
    const int p = DoRefresh(GetBookmark());
    const int n = DoRecordCount();
    ResyncAfterReload(p >= 0 ? p : std::min(pos_, n - 1));
}

void TDataSet::NewDataVersion() {
    // One counter serves all datasets, so a version number is not repeated by another dataset or
    // by a later reload.
    static std::uint64_t last = 0;
    dataVersion_ = ++last;
}

void TDataSet::ResyncAfterReload(int pos) {
    NewDataVersion();
    MoveToRow(pos);
}

// A position outside the rows selects the first row with Bof set, which is what First and Open ask
// for with -1. Position 0 selects the same row but leaves Bof clear.
void TDataSet::MoveToRow(int pos) {
    const int n = DoRecordCount();
    if (n == 0) {
        pos_ = -1;
        bof_ = eof_ = true;
    } else if (pos < 0 || pos >= n) {
        pos_ = 0;
        bof_ = true;
        eof_ = false;
    } else {
        pos_ = pos;
        bof_ = eof_ = false;
    }
    LoadCurrent();
    NotifyDataChanged();
}

void TDataSet::LoadCurrent() {
    // The buffer always gets one value per field, null when there is no row, so fields can be read
    // on an empty dataset.
    current_.assign(fields_.size(), TValue());
    changed_.assign(fields_.size(), false);
    if (pos_ >= 0) DoLoadRecord(pos_, current_);
}

void TDataSet::NotifyDataChanged() {
    // A listener that moves the dataset while being notified causes no nested round. The flag must
    // also be cleared when a listener throws, or the dataset would never notify again.
    if (notifying_) return;
    notifying_ = true;
    try {
        // The loop runs over a copy because a listener may attach or detach sources; the search
        // skips those detached meanwhile, whose pointers may be dead.
        const auto sources = sources_;
        for (TDataSource* s : sources)
            if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->Notify();
    } catch (...) {
        notifying_ = false;
        throw;
    }
    notifying_ = false;
}

int TDataSet::RecordCount() const { return Active() ? DoRecordCount() : 0; }

int TDataSet::RecNo() const { return Active() && pos_ >= 0 ? pos_ + 1 : 0; }

std::vector<TValue> TDataSet::RecordAt(int recNo) const {
    CheckActive();
    if (recNo < 1 || recNo > DoRecordCount()) Fail("Record " + std::to_string(recNo) + " not found");
    // Loads into its own vector, so the cursor and an edit in progress stay untouched.
    std::vector<TValue> values(fields_.size());
    DoLoadRecord(recNo - 1, values);
    return values;
}

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    // A number out of range is ignored, but a pending edit has already been settled by then.
    if (recNo < 1 || recNo > DoRecordCount()) return;
    pos_ = recNo - 1;
    bof_ = eof_ = false;
    LoadCurrent();
    NotifyDataChanged();
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    // The links hear of the move with Bof already set.
    MoveToRow(-1);
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    const int n = DoRecordCount();
    pos_ = n - 1;
    bof_ = n == 0;
    eof_ = true;
    LoadCurrent();
    NotifyDataChanged();
}

void TDataSet::Next() {
    CheckActive();
    CheckBrowseMode();
    if (pos_ + 1 < DoRecordCount()) {
        ++pos_;
        bof_ = eof_ = false;
        LoadCurrent();
        NotifyDataChanged();
    } else if (!eof_) {
        // On the last row the position stays and only Eof is set, so a loop until Eof handles that
        // row before it ends.
        eof_ = true;
        NotifyDataChanged();
    }
}

void TDataSet::Prior() {
    CheckActive();
    CheckBrowseMode();
    if (pos_ > 0) {
        --pos_;
        bof_ = eof_ = false;
        LoadCurrent();
        NotifyDataChanged();
    } else if (!bof_) {
        bof_ = true;
        NotifyDataChanged();
    }
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    const int n = DoRecordCount();
    if (n == 0 || distance == 0) return 0;
    // With 5 rows, position 3 and distance 4, the target is 4 and the result 1; Eof is set because
    // 7 lies past the last position.
    const int target = std::clamp(pos_ + distance, 0, n - 1);
    const int moved = target - pos_;
    bof_ = eof_ = false;
    if (pos_ + distance < 0) bof_ = true;
    if (pos_ + distance > n - 1) eof_ = true;
    if (moved != 0) {
        pos_ = target;
        LoadCurrent();
        NotifyDataChanged();
    }
    return moved;
}

TBookmark TDataSet::GetBookmark() const { return Active() && pos_ >= 0 ? DoBookmark(pos_) : 0; }

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
    return Active() && bookmark != 0 && DoFindBookmark(bookmark) >= 0;
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
    CheckActive();
    CheckBrowseMode();
    // Looked up after CheckBrowseMode, since a post may shift the rows. Bookmark 0 stands for no
    // row.
    const int p = bookmark != 0 ? DoFindBookmark(bookmark) : -1;
    if (p < 0) Fail("Record not found");
    pos_ = p;
    bof_ = eof_ = false;
    LoadCurrent();
    NotifyDataChanged();
}

TField& TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) Fail("Field index out of range: " + std::to_string(index));
    return *fields_[std::size_t(index)];
}

TField* TDataSet::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (rtl::SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f) Fail("Field '" + std::string(name) + "' not found");
    return *f;
}

std::vector<std::string> TDataSet::FieldNames() const {
    std::vector<std::string> out;
    for (const auto& f : fields_) out.push_back(f->FieldName());
    return out;
}

void TDataSet::SetFieldValue(int index, TValue v) {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        Fail("Dataset not in edit or insert mode");
    current_.at(std::size_t(index)) = std::move(v);
    // Marked as changed even when the new value equals the old one.
    changed_.at(std::size_t(index)) = true;
    modified_ = true;
}

void TDataSet::Edit() {
    CheckActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    if (!CanModifyData()) Fail("Cannot modify a read-only dataset");
    if (pos_ < 0) {  // nothing to edit: a new record, as the data-access layer does
        Append();
        return;
    }
    state_ = TDataSetState::dsEdit;
    editPos_ = pos_;
    changed_.assign(fields_.size(), false);
    modified_ = false;
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    if (!CanModifyData()) Fail("Cannot modify a read-only dataset");
    current_.assign(fields_.size(), TValue());
    DoInitRecord(current_);
    changed_.assign(fields_.size(), false);
    // Initial values from DoInitRecord count as changed so that DoPost sees them: if only the
    // second of three fields gets one, the flags are false, true, false.
    for (std::size_t i = 0; i < current_.size(); ++i) changed_[i] = !current_[i].IsNull();
    state_ = TDataSetState::dsInsert;
    // One past the last row. pos_ itself stays on the previous row, which lets Cancel load that
    // row again.
    editPos_ = DoRecordCount();
    modified_ = false;
    NewDataVersion();
    NotifyDataChanged();
}

void TDataSet::Insert() {
    const int at = pos_ < 0 ? 0 : pos_;
    Append();
    // Replaces the end position set by Append, so DoPost receives the row that was current at the
    // call.
    editPos_ = at;
}

void TDataSet::Post() {
    CheckActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        Fail("Dataset not in edit or insert mode");
    const bool inserting = state_ == TDataSetState::dsInsert;
    const int p = DoPost(inserting, editPos_, current_, changed_);  // throws: stays in edit mode
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    const int n = DoRecordCount();
    int target = p;
    // DoPost gave no position: stay near the old one. Editing position 4 when 4 rows remain leads
    // to 3.
    if (target < 0) target = std::min(inserting ? pos_ : editPos_, n - 1);
    if (n == 0) target = -1;
    pos_ = target;
    bof_ = eof_ = n == 0;
    NewDataVersion();
    LoadCurrent();
    NotifyDataChanged();
}

void TDataSet::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    NewDataVersion();
    LoadCurrent();
    NotifyDataChanged();
}

// Unlike Cancel, neither reloads nor notifies: the buffer keeps the edited values until the next
// load.
void TDataSet::DropEdit() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    changed_.assign(fields_.size(), false);
}

void TDataSet::Delete() {
    CheckActive();
    // A record being inserted is not stored yet, so deleting it only cancels the insert.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit) Cancel();
    if (pos_ < 0) Fail("Cannot perform this operation on an empty dataset");
    if (!CanModifyData()) Fail("Cannot modify a read-only dataset");
    DoDelete(pos_);
    const int n = DoRecordCount();
    // The following row moves up into this position; after deleting the last of 5 rows, position 4
    // becomes 3, and -1 when none is left.
    pos_ = std::min(pos_, n - 1);
    bof_ = eof_ = n == 0;
    NewDataVersion();
    LoadCurrent();
    NotifyDataChanged();
}

void TDataSet::CheckBrowseMode() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        // An insert is posted even if no field was set, while an untouched edit is cancelled. An
        // error from Post passes to the caller, so the move it was about to make does not happen.
        if (modified_ || state_ == TDataSetState::dsInsert)
            Post();
        else
            Cancel();
    }
}

int TDataSet::DoPost(bool, int, const std::vector<TValue>&, const std::vector<bool>&) {
    Fail("Cannot modify a read-only dataset");
}

void TDataSet::DoDelete(int) { Fail("Cannot modify a read-only dataset"); }

void TDataSet::DoInitRecord(std::vector<TValue>&) {}

void TDataSet::AddSource(TDataSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void TDataSet::RemoveSource(TDataSource* s) { std::erase(sources_, s); }

// ---------------------------------------------------------------- links

TDataLink::~TDataLink() {
    // source_ is null once the source has been destroyed, so link and source may go in either
    // order.
    if (source_) source_->RemoveLink(this);
}

TDataSource::~TDataSource() {
    if (dataSet_) dataSet_->RemoveSource(this);
    dataSet_ = nullptr;
    const auto links = links_;
    links_.clear();
    for (TDataLink* l : links) l->source_ = nullptr;
}

// Links are notified after the switch and so read the new dataset, or none for null.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->RemoveSource(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AddSource(this);
    Notify();
}

void TDataSource::AddLink(TDataLink* link) {
    if (link->source_ == this) return;
    // A link belongs to one source at a time, so it leaves the old one first.
    if (link->source_) link->source_->RemoveLink(link);
    link->source_ = this;
    links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
    std::erase(links_, link);
    if (link->source_ == this) link->source_ = nullptr;
}

void TDataSource::Notify() {
    // Copied and rechecked as in NotifyDataChanged, since a link may remove itself or others when
    // called.
    const auto links = links_;
    for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataSetChanged();
}

}  // namespace vxl::db
