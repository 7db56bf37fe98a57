#pragma once
// A waitable database statement: keepWaiting until the statement has run, successfully or not.
#include <memory>

#include "platform/core/Routine.h"

namespace Tarvik::Database {

class DBAsyncOperation : public Engine::Waitable {
public:
    DBAsyncOperation() = default;
    ~DBAsyncOperation() override { *mAlive = false; }
    DBAsyncOperation(const DBAsyncOperation&) = delete;
    DBAsyncOperation& operator=(const DBAsyncOperation&) = delete;

    bool keepWaiting() const override { return !mFinished; }

    bool mFinished = false;

protected:
    // Read by the running statement: an operation dropped before it finished takes no result.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tarvik::Database
