/*
 * Ties the members of three stored record types to table columns, with a getter and a setter for
 * each column name. SQLiteConnection makes its SQL from these mappings, takes values through the
 * getters when it writes a row and fills a new record through the setters when it loads one. Its
 * SELECT names the columns in mapping order and loads them by the same position, so their order
 * inside the database file does not matter.
 */
#include "core/storage/RecordMapping.h"

namespace core {

// The key has to be the first column: CreateTable makes that one the primary key, and Insert and
// Update start at the second. Adding a member makes TableUsable return false for a table created
// earlier, since CreateTable leaves an existing table as it is.
const TableMapping<Spotting>& RecordMapping<Spotting>::Get() {
    using S = Spotting;
    // Dated by the row: the time-zone look-up of dating it now would be lost.
    static const TableMapping<S> mapping = TableMapping<S>(kTable)
                                               .MadeBy<[] { return std::make_shared<S>(OffsetDateTime()); }>()
                                               .Key<&S::Id, &S::SetId>(S::kId)
                                               .Member<&S::ServerId, &S::SetServerId>(S::kServerId)
                                               .Member<&S::RecordingPath, &S::SetRecordingPath>(S::kRecordingPath)
                                               .Member<&S::BirdKey, &S::SetBirdKey>(S::kBirdKey)
                                               .Member<&S::Description, &S::SetDescription>(S::kDescription)
                                               .Member<&S::Date, &S::SetDate>(S::kDate)
                                               .Member<&S::ExtraFlagA, &S::SetExtraFlagA>(S::kExtraFlagA)
                                               .Member<&S::ExtraFlagB, &S::SetExtraFlagB>(S::kExtraFlagB)
                                               .Member<&S::Saved, &S::SetSaved>(S::kSaved)
                                               .Member<&S::Latitude, &S::SetLatitude>(S::kLatitude)
                                               .Member<&S::Longitude, &S::SetLongitude>(S::kLongitude)
                                               .Member<&S::Uploaded, &S::SetUploaded>(S::kUploaded);
    return mapping;
}

const TableMapping<RecognitionResult>& RecordMapping<RecognitionResult>::Get() {
    using R = RecognitionResult;
    // SpottingId is an ordinary column: CreateTable writes no foreign key for it, so deleting a
    // spotting's row leaves its results in place until they are deleted too.
    static const TableMapping<R> mapping = TableMapping<R>(kTable)
                                               .Key<&R::Id, &R::SetId>(R::kId)
                                               .Member<&R::Success, &R::SetSuccess>(R::kSuccess)
                                               .Member<&R::AnswerInt, &R::SetAnswerInt>(R::kAnswerInt)
                                               .Member<&R::ShowTip, &R::SetShowTip>(R::kShowTip)
                                               .Member<&R::AnswerObject, &R::SetAnswerObject>(R::kAnswerObject)
                                               .Member<&R::AnswerText, &R::SetAnswerText>(R::kAnswerText)
                                               .Member<&R::SpottingId, &R::SetSpottingId>(R::kSpottingId);
    return mapping;
}

const TableMapping<RecognitionMatch>& RecordMapping<RecognitionMatch>::Get() {
    using M = RecognitionMatch;
    // ResultId is what leads from a match back to its result; QueryWhere on that member gives one
    // result's matches in key order.
    static const TableMapping<M> mapping = TableMapping<M>(kTable)
                                               .Key<&M::Id, &M::SetId>(M::kId)
                                               .Member<&M::BirdKey, &M::SetBirdKey>(M::kBirdKey)
                                               .Member<&M::Match, &M::SetMatch>(M::kMatch)
                                               .Member<&M::AnswerInt, &M::SetAnswerInt>(M::kAnswerInt)
                                               .Member<&M::AnswerDouble, &M::SetAnswerDouble>(M::kAnswerDouble)
                                               .Member<&M::AnswerObject, &M::SetAnswerObject>(M::kAnswerObject)
                                               .Member<&M::ResultId, &M::SetResultId>(M::kResultId);
    return mapping;
}

}  // namespace core
