#pragma once
// TDBDataSet: a dataset that reads through a TConnection (tables and
// queries). Closing or destroying the connection closes the dataset first;
// destroying either one first is safe.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace vxl::db {

class TDBDataSet : public TDataSet {
public:
    ~TDBDataSet() override;
    TConnection* Connection() const { return connection_; }
    // Closes the dataset when the connection changes.
    void SetConnection(TConnection* connection);

protected:
    // The connection, opened when it is not yet (as the data-access layer
    // does); EDatabaseError when none is set.
    TConnection& OpenConnection();
    // The connection is about to close: release statements. Default: Close().
    virtual void ConnectionClosing();

private:
    friend class TConnection;
    TConnection* connection_ = nullptr;
};

}  // namespace vxl::db
