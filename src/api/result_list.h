// The records of a search-result container, oldest first.
#ifndef TARN_API_RESULT_LIST_H_
#define TARN_API_RESULT_LIST_H_

#include <deque>

namespace tarn {

template <typename Record>
class ResultList {
 public:
  static constexpr long kEmpty = -1;
  static constexpr long kNullRecord = -2;
  static constexpr long kBadPosition = -3;

  // Returns -1 (and keeps the list as it was) when no memory can be had.
  long Add(const Record& record) {
    try {
      records_.push_back(record);
    } catch (...) {
      return -1;
    }
    return 0;
  }
  long Clear() {
    records_.clear();
    return 0;
  }
  long Count() const { return static_cast<long>(records_.size()); }
  // position counts from 1, the oldest record.
  long Get(long position, Record* out) const {
    if (records_.empty()) return kEmpty;
    if (out == nullptr) return kNullRecord;
    if (position < 1 || position > Count()) return kBadPosition;
    *out = records_[static_cast<std::size_t>(position - 1)];
    return 0;
  }
  long TakeOldest(Record* out) {
    if (records_.empty()) return kEmpty;
    if (out == nullptr) return kNullRecord;
    *out = records_.front();
    records_.pop_front();
    return 0;
  }

 private:
  std::deque<Record> records_;
};

}  // namespace tarn

#endif  // TARN_API_RESULT_LIST_H_
