// The search-result containers for Python: CKivaraSearchResult and
// CKivaraSearchResultEx behind one template. A search fills the container
// on the library's thread; until it has ended the container refuses to be
// read (the containers take no lock).
#ifndef TARN_PYTHON_SEARCH_RESULTS_H_
#define TARN_PYTHON_SEARCH_RESULTS_H_

#include <kivara/kivara.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarn::py {

// A container and the mark that a search is filling it, shared by the
// Python object and, while its search runs, by the session.
template <typename Container>
struct SearchStore {
  Container records;
  std::atomic<bool> filling{false};
};

template <typename Container>
class SearchResults {
 public:
  SearchResults() : store_(std::make_shared<SearchStore<Container>>()) {}
  SearchResults(const SearchResults& other);

  const std::shared_ptr<SearchStore<Container>>& store() const { return store_; }
  // What a search's completion names this container by.
  uintptr_t token() const { return reinterpret_cast<uintptr_t>(store_.get()); }

  long Count();
  pybind11::tuple Get(long index);  // from 0; negative from the end
  pybind11::list All();             // every record, oldest first, in one pass
  void Append(const pybind11::tuple& record);
  pybind11::tuple PopOldest();
  void Clear();

 private:
  void CheckIdle() const;

  Container& records() const { return store_->records; }

  std::shared_ptr<SearchStore<Container>> store_;
};

void BindSearchResults(pybind11::module_& m);

}  // namespace tarn::py

#endif  // TARN_PYTHON_SEARCH_RESULTS_H_
