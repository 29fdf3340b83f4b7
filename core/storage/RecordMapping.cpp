#include "core/storage/RecordMapping.h"

namespace core {

const TableMapping<Spotting>& RecordMapping<Spotting>::Get() {
    using S = Spotting;
    static const TableMapping<S> mapping = TableMapping<S>(kTable)
                                               .Key(S::kId, &S::Id, &S::SetId)
                                               .Member(S::kServerId, &S::ServerId, &S::SetServerId)
                                               .Member(S::kRecordingPath, &S::RecordingPath, &S::SetRecordingPath)
                                               .Member(S::kBirdKey, &S::BirdKey, &S::SetBirdKey)
                                               .Member(S::kDescription, &S::Description, &S::SetDescription)
                                               .Member(S::kDate, &S::Date, &S::SetDate)
                                               .Member(S::kExtraFlagA, &S::ExtraFlagA, &S::SetExtraFlagA)
                                               .Member(S::kExtraFlagB, &S::ExtraFlagB, &S::SetExtraFlagB)
                                               .Member(S::kSaved, &S::Saved, &S::SetSaved)
                                               .Member(S::kLatitude, &S::Latitude, &S::SetLatitude)
                                               .Member(S::kLongitude, &S::Longitude, &S::SetLongitude)
                                               .Member(S::kUploaded, &S::Uploaded, &S::SetUploaded);
    return mapping;
}

const TableMapping<RecognitionResult>& RecordMapping<RecognitionResult>::Get() {
    using R = RecognitionResult;
    static const TableMapping<R> mapping = TableMapping<R>(kTable)
                                               .Key(R::kId, &R::Id, &R::SetId)
                                               .Member(R::kSuccess, &R::Success, &R::SetSuccess)
                                               .Member(R::kAnswerInt, &R::AnswerInt, &R::SetAnswerInt)
                                               .Member(R::kShowTip, &R::ShowTip, &R::SetShowTip)
                                               .Member(R::kAnswerObject, &R::AnswerObject, &R::SetAnswerObject)
                                               .Member(R::kAnswerText, &R::AnswerText, &R::SetAnswerText)
                                               .Member(R::kSpottingId, &R::SpottingId, &R::SetSpottingId);
    return mapping;
}

const TableMapping<RecognitionMatch>& RecordMapping<RecognitionMatch>::Get() {
    using M = RecognitionMatch;
    static const TableMapping<M> mapping = TableMapping<M>(kTable)
                                               .Key(M::kId, &M::Id, &M::SetId)
                                               .Member(M::kBirdKey, &M::BirdKey, &M::SetBirdKey)
                                               .Member(M::kMatch, &M::Match, &M::SetMatch)
                                               .Member(M::kAnswerInt, &M::AnswerInt, &M::SetAnswerInt)
                                               .Member(M::kAnswerDouble, &M::AnswerDouble, &M::SetAnswerDouble)
                                               .Member(M::kAnswerObject, &M::AnswerObject, &M::SetAnswerObject)
                                               .Member(M::kResultId, &M::ResultId, &M::SetResultId);
    return mapping;
}

}  // namespace core
