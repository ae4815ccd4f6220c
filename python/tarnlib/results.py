"""The results of a search: a sequence of SearchItem over the library's
result container (CKivaraSearchResultEx, or CKivaraSearchResult for a plain
search), oldest first."""

from __future__ import annotations

import copy
from typing import Any, Iterator, List, Sequence, Tuple, Union, overload

from . import _tarnlib
from .types import SearchItem

Record = Tuple[Any, ...]


def _item(record: Record, extended: bool) -> SearchItem:
    if extended:
        field2, start, end, duration, field6, field3, field9 = record
        return SearchItem(str(start), str(end), int(duration), int(field2), str(field3), int(field6), int(field9))
    field2, start, end, field3, field9 = record
    return SearchItem(str(start), str(end), None, int(field2), str(field3), None, int(field9))


def _record(item: SearchItem, extended: bool) -> Record:
    if extended:
        return (item.field2, item.start, item.end, item.duration or 0, item.field6 or 0, item.field3, item.field9)
    return (item.field2, item.start, item.end, item.field3, item.field9)


class SearchResults(Sequence[SearchItem]):
    """What a search found, in arrival order. ``cancelled`` tells whether
    the search was cancelled (cancel_search()) before it had read every
    result; the items read until then are kept."""

    def __init__(self, extended: bool = True) -> None:
        self.extended = extended
        self.cancelled = False
        self._list: Union[_tarnlib.SearchResultListEx, _tarnlib.SearchResultList] = (
            _tarnlib.SearchResultListEx() if extended else _tarnlib.SearchResultList())

    @property
    def container(self) -> Any:
        """The library's container that a search fills (SearchResultListEx,
        or SearchResultList for a plain search)."""
        return self._list

    def __len__(self) -> int:
        return len(self._list)

    @overload
    def __getitem__(self, index: int) -> SearchItem: ...

    @overload
    def __getitem__(self, index: slice) -> List[SearchItem]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[SearchItem, List[SearchItem]]:
        if isinstance(index, slice):
            return list(self)[index]
        return _item(self._list.get(index), self.extended)

    def __iter__(self) -> Iterator[SearchItem]:
        # One pass over a copy, where reading by position walks the list anew.
        return iter([_item(record, self.extended) for record in self._list.all()])

    def append(self, item: SearchItem) -> None:
        self._list.append(_record(item, self.extended))

    def pop_oldest(self) -> SearchItem:
        """Takes the oldest item out."""
        return _item(self._list.pop_oldest(), self.extended)

    def clear(self) -> None:
        self._list.clear()

    def __copy__(self) -> "SearchResults":
        other = SearchResults.__new__(SearchResults)
        other.extended = self.extended
        other.cancelled = self.cancelled
        other._list = copy.copy(self._list)
        return other

    def __repr__(self) -> str:
        return f"<SearchResults of {len(self)} items{', cancelled' if self.cancelled else ''}>"
