/*
 * Builds one JSON value incrementally: the Begin, Key, value and End calls work on root_, and
 * open_ is the stack that says where the next value lands. Place does the insertion for each value
 * and container; key_ and after_key_ carry a name from Key to the Place that uses it up.
 */
#include "tools/json.h"

#include <cassert>

namespace tarn::tool {

std::string JsonString(std::string_view text) { return DumpJson(JsonText(text)); }

Json& JsonWriter::Place(Json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return root_;
  }
  Json& container = *open_.back();
  if (container.is_object()) {
    assert(after_key_);
    after_key_ = false;
    Json& slot = container[JsonText(key_).get<std::string>()];
    slot = std::move(value);
    return slot;
  }
  // The array may move its elements as it grows, but no pointer in open_ refers to one of them:
  // this array is the innermost open container.
  container.push_back(std::move(value));
  return container.back();
}

JsonWriter& JsonWriter::BeginObject() {
  open_.push_back(&Place(Json::object()));
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  assert(!open_.empty() && open_.back()->is_object() && !after_key_);
  open_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  open_.push_back(&Place(Json::array()));
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  assert(!open_.empty() && open_.back()->is_array());
  open_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  assert(!after_key_ && !open_.empty() && open_.back()->is_object());
  key_ = std::string(key);
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  Place(JsonText(value));
  return *this;
}

JsonWriter& JsonWriter::Number(long long value) {
  Place(Json(value));
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Place(Json(value));
  return *this;
}

}  // namespace tarn::tool
