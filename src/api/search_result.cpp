// The exported search-result containers. Copies hold their own records.
#include "api/result_list.h"
#include "kivara/kivara.h"

namespace {

// Gives the caller ownership of the list: the container keeps it as list_ and its destructor
// deletes it. A null source yields a new empty list, so copying a container that has no list gives
// one that can take records, if memory can be had.
template <typename Record>
tarn::ResultList<Record>* CopyOf(const tarn::ResultList<Record>* source) {
  try {
    // Both the list object and the deque's storage can throw; when the copy fails halfway, the new
    // expression frees the list object itself.
    return source ? new tarn::ResultList<Record>(*source) : new tarn::ResultList<Record>();
  } catch (...) {
    return nullptr;
  }
}

template <typename Record>
tarn::ResultList<Record>* NewList() {
  // Record is named explicitly because nullptr gives nothing to deduce it from.
  return CopyOf<Record>(nullptr);
}

}  // namespace

// With no list (its memory could not be had) a container behaves as empty
// and cannot take records.
#define KIVARA_RESULT_CONTAINER(Class, Record)                                                         \
  Class::Class() : list_(NewList<Record>()) {}                                                         \
  Class::Class(const Class& other) : list_(CopyOf<Record>(other.list_)) {}                             \
  Class& Class::operator=(const Class& other) {                                                        \
    if (this != &other) {                                                                              \
      tarn::ResultList<Record>* copy = CopyOf<Record>(other.list_);                                    \
      if (copy != nullptr) {                                                                           \
        delete list_;                                                                                  \
        list_ = copy;                                                                                  \
      }                                                                                                \
    }                                                                                                  \
    return *this;                                                                                      \
  }                                                                                                    \
  Class::~Class() { delete list_; }                                                                    \
  long Class::AddResult(Record result) { return list_ ? list_->Add(result) : -1; }                     \
  long Class::Clear() { return list_ ? list_->Clear() : 0; }                                           \
  long Class::GetListCount() { return list_ ? list_->Count() : 0; }                                    \
  long Class::GetResult(long index, Record* result) { return list_ ? list_->Get(index, result) : -1; } \
  long Class::GetAndDelete(Record* result) { return list_ ? list_->TakeOldest(result) : -1; }

// Assignment makes the copy before deleting the old list, so a failed copy leaves the target's
// records in place. Without a list, GetResult and GetAndDelete return -1, the same as kEmpty, and
// Clear still returns 0. With three records GetResult accepts 1 to 3 and answers 4 with
// kBadPosition; after a GetAndDelete the former record 2 is record 1.
KIVARA_RESULT_CONTAINER(CKivaraSearchResult, KivaraSearchResult)
KIVARA_RESULT_CONTAINER(CKivaraSearchResultEx, KivaraSearchResultEx)
