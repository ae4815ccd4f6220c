// Texts between Python and the library. The library's texts are single
// bytes, from the application or from the device; they are read and written
// as Latin-1, so that every byte value comes through unchanged.
#ifndef TARN_PYTHON_PYTHON_TEXT_H_
#define TARN_PYTHON_PYTHON_TEXT_H_

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

namespace tarn::py {

// A fixed-size field: up to its first zero, or all of it when it has none.
inline pybind11::str FieldText(const char* field, std::size_t size) {
  const std::size_t length = strnlen(field, size);
  PyObject* text = PyUnicode_DecodeLatin1(field, static_cast<Py_ssize_t>(length), nullptr);
  if (text == nullptr) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(text);
}

template <std::size_t N>
pybind11::str FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// A zero-terminated text (none: empty).
inline pybind11::str Text(const char* text) { return FieldText(text != nullptr ? text : "", SIZE_MAX); }

inline pybind11::str Text(const std::string& text) { return FieldText(text.c_str(), text.size()); }

// A Python text as the library takes it; ValueError when it has a character
// beyond Latin-1 or a zero character (which would end it early).
inline std::string LibraryText(const pybind11::handle& text, const char* what) {
  if (!PyUnicode_Check(text.ptr())) {
    throw pybind11::type_error(std::string(what) + " must be a str");
  }
  PyObject* bytes = PyUnicode_AsLatin1String(text.ptr());
  if (bytes == nullptr) {
    PyErr_Clear();
    throw pybind11::value_error(std::string(what) + " has a character that is not Latin-1");
  }
  std::string out(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
  Py_DECREF(bytes);
  if (out.find('\0') != std::string::npos) {
    throw pybind11::value_error(std::string(what) + " has a zero character");
  }
  return out;
}

}  // namespace tarn::py

#endif  // TARN_PYTHON_PYTHON_TEXT_H_
