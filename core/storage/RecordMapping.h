#pragma once

#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/spottings/Spotting.h"
#include "core/storage/TableMapping.h"

namespace core {

// The tables of the spotting database: a spotting, the result it holds and
// that result's matches, each table named after its record.
template <>
struct RecordMapping<Spotting> {
    static constexpr const char* kTable = "Spotting";
    static const TableMapping<Spotting>& Get();
};

// Every member but the matches, which have a table of their own.
template <>
struct RecordMapping<RecognitionResult> {
    static constexpr const char* kTable = "RecognitionResult";
    static const TableMapping<RecognitionResult>& Get();
};

template <>
struct RecordMapping<RecognitionMatch> {
    static constexpr const char* kTable = "RecognitionMatch";
    static const TableMapping<RecognitionMatch>& Get();
};

}  // namespace core
