#pragma once
// The parameter sets of a batch, one statement run each.
#include <memory>
#include <vector>

#include "HUD/DataBase/Sqlite/QueryParam.h"

namespace Tarvik::Database {

class ListQueryParam {
public:
    // Null is ignored.
    void AddParam(std::shared_ptr<QueryParam> param) {
        if (param) mParams.push_back(std::move(param));
    }
    const std::vector<std::shared_ptr<QueryParam>>& GetParams() const { return mParams; }

    std::vector<std::shared_ptr<QueryParam>> mParams;
};

}  // namespace Tarvik::Database
