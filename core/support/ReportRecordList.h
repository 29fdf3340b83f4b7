#pragma once

#include "core/support/ReportRecord.h"

#include <vector>

namespace core {

// A list of report lines.
struct ReportRecordList {
    void Clear() { Items.clear(); }
    void Add(ReportRecord record) { Items.push_back(std::move(record)); }

    std::vector<ReportRecord> Items;
};

}  // namespace core
