/*
 * Gives Python two list-like containers of search records, built from one template. Records cross
 * the boundary as tuples: ToTuple and FromTuple fix the order of the members, so both must change
 * together. The public operations on the records, copying included, start with CheckIdle, because
 * a search writes to the same store without a lock and marks it through filling.
 */
#include "search_results.h"

#include <cstring>
#include <string>

#include "python_text.h"

namespace tarn::py {
namespace {

namespace pyb = pybind11;

// The records as tuples, in member order.
pyb::tuple ToTuple(const KivaraSearchResult& r) {
  return pyb::make_tuple(r.lField2, FieldText(r.szStartTime), FieldText(r.szEndTime), FieldText(r.szField3),
                         r.lField9);
}

pyb::tuple ToTuple(const KivaraSearchResultEx& r) {
  return pyb::make_tuple(r.lField2, FieldText(r.szStartTime), FieldText(r.szEndTime), r.lDuration, r.lField6,
                         FieldText(r.szField3), r.lField9);
}

template <std::size_t N>
void CopyField(const pyb::handle& text, char (&field)[N], const char* what) {
  const std::string bytes = LibraryText(text, what);
  if (bytes.size() >= N) throw pyb::value_error(std::string(what) + " is longer than " + std::to_string(N - 1));
  std::memcpy(field, bytes.data(), bytes.size());
}

void FromTuple(const pyb::tuple& t, KivaraSearchResult* r) {
  if (t.size() != 5) throw pyb::value_error("a search record has 5 members");
  r->lField2 = t[0].cast<long>();
  CopyField(t[1], r->szStartTime, "start");
  CopyField(t[2], r->szEndTime, "end");
  CopyField(t[3], r->szField3, "field3");
  r->lField9 = t[4].cast<long>();
}

void FromTuple(const pyb::tuple& t, KivaraSearchResultEx* r) {
  if (t.size() != 7) throw pyb::value_error("an extended search record has 7 members");
  r->lField2 = t[0].cast<long>();
  CopyField(t[1], r->szStartTime, "start");
  CopyField(t[2], r->szEndTime, "end");
  r->lDuration = t[3].cast<long>();
  r->lField6 = t[4].cast<long>();
  CopyField(t[5], r->szField3, "field3");
  r->lField9 = t[6].cast<long>();
}

// Maps a container to its record type, so that the template can declare a record to read into or
// fill.
template <typename Container>
struct RecordOf;
template <>
struct RecordOf<CKivaraSearchResult> {
  using type = KivaraSearchResult;
};
template <>
struct RecordOf<CKivaraSearchResultEx> {
  using type = KivaraSearchResultEx;
};

// The Python names are chosen by BindSearchResults; the methods are the same for both containers.
template <typename Container>
void Bind(pyb::module_& m, const char* name) {
  using Results = SearchResults<Container>;
  pyb::class_<Results>(m, name)
      .def(pyb::init<>())
      .def("__copy__", [](const Results& self) { return Results(self); })
      .def_property_readonly("token", &Results::token)
      .def("__len__", &Results::Count)
      .def("get", &Results::Get, pyb::arg("index"))
      .def("all", &Results::All)
      .def("append", &Results::Append, pyb::arg("record"))
      .def("pop_oldest", &Results::PopOldest)
      .def("clear", &Results::Clear);
}

}  // namespace

template <typename Container>
SearchResults<Container>::SearchResults(const SearchResults& other) {
  // The check comes before anything is copied. The new object gets a store of its own, with its
  // own filling mark and token, so later changes to either list leave the other alone.
  other.CheckIdle();
  store_ = std::make_shared<SearchStore<Container>>();
  store_->records = other.records();
  // The container's assignment reports no failure here, so a shorter copy is taken as memory
  // having run out.
  if (records().GetListCount() != other.records().GetListCount()) throw std::bad_alloc();
}

template <typename Container>
void SearchResults<Container>::CheckIdle() const {
  // The acquire load pairs with the release store that ends a search: whoever sees false also sees
  // the records written before it.
  if (store_->filling.load(std::memory_order_acquire)) {
    throw std::runtime_error("a search is still filling these results");
  }
}

template <typename Container>
long SearchResults<Container>::Count() {
  CheckIdle();
  return records().GetListCount();
}

template <typename Container>
pyb::tuple SearchResults<Container>::Get(long index) {
  CheckIdle();
  const long count = records().GetListCount();
  // With 5 records, -1 becomes 4 and is read as position 5, since GetResult counts from 1. -6
  // becomes -1 and is refused below.
  if (index < 0) index += count;
  typename RecordOf<Container>::type record;
  if (index < 0 || index >= count || records().GetResult(index + 1, &record) != 0) {
    throw pyb::index_error("search result index out of range");
  }
  return ToTuple(record);
}

template <typename Container>
pyb::list SearchResults<Container>::All() {
  CheckIdle();
  // A copy taken out from its oldest end: one pass, where reading by
  // position walks the list again for every record.
  Container copy(records());
  pyb::list all;
  typename RecordOf<Container>::type record;
  while (copy.GetAndDelete(&record) == 0) all.append(ToTuple(record));
  // Fewer tuples than records means that the copy was incomplete; a partial list is not returned.
  if (static_cast<long>(all.size()) != records().GetListCount()) throw std::bad_alloc();
  return all;
}

template <typename Container>
void SearchResults<Container>::Append(const pyb::tuple& t) {
  CheckIdle();
  typename RecordOf<Container>::type record;
  // Converted in full before the container is touched, so a bad tuple adds nothing.
  FromTuple(t, &record);
  if (records().AddResult(record) != 0) throw std::bad_alloc();
}

template <typename Container>
pyb::tuple SearchResults<Container>::PopOldest() {
  CheckIdle();
  typename RecordOf<Container>::type record;
  if (records().GetAndDelete(&record) != 0) throw pyb::index_error("pop from empty search results");
  return ToTuple(record);
}

template <typename Container>
void SearchResults<Container>::Clear() {
  CheckIdle();
  records().Clear();
}

// The member templates are defined in this file, so other files can link only against these two
// instantiations.
template class SearchResults<CKivaraSearchResult>;
template class SearchResults<CKivaraSearchResultEx>;

void BindSearchResults(pyb::module_& m) {
  Bind<CKivaraSearchResult>(m, "SearchResultList");
  Bind<CKivaraSearchResultEx>(m, "SearchResultListEx");
}

}  // namespace tarn::py
