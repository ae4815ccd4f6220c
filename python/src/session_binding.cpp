// The Python class tarnlib._tarnlib.Session, with the garbage collector's
// view of the callables it holds: a listener that refers back to its device
// makes a cycle that the collector can see and break.
#include <pybind11/pybind11.h>

#include "session.h"

namespace tarn::py {
namespace {

namespace pyb = pybind11;
using pyb::arg;

// Runs with the GIL held, and can meet an object whose __init__ has not finished. It may only
// report references: creating or dropping any while the collector counts them would upset its
// result. The parameters must be called visit and arg because Py_VISIT uses those names; this arg
// hides pybind11's.
int TraverseSession(PyObject* self, visitproc visit, void* arg) {
  // An instance of a heap type owns a reference to its type, so the type is reported even when no
  // Session exists yet. Py_VISIT returns from this function at once if visit gives non-zero.
  Py_VISIT(Py_TYPE(self));
  auto* instance = reinterpret_cast<pyb::detail::instance*>(self);
  // Python allocates the object before __init__ builds the C++ Session, and a constructor that
  // throws leaves it without one. Without this test the cast below would reach for a Session that
  // does not exist.
  if (!instance->get_value_and_holder().holder_constructed()) return 0;
  // The cast only borrows, so no reference count changes. The result is passed on because a
  // non-zero value from visit must end the traversal.
  return pyb::cast<Session&>(pyb::handle(self)).Traverse(visit, arg);
}

// Breaks a cycle by dropping the references the Session holds. The object itself stays valid here
// and is freed by its reference count once nothing else refers to it. The type is not released,
// since deallocation gives up that reference.
int ClearSession(PyObject* self) {
  auto* instance = reinterpret_cast<pyb::detail::instance*>(self);
  if (!instance->get_value_and_holder().holder_constructed()) return 0;
  pyb::cast<Session&>(pyb::handle(self)).ClearReferences();
  return 0;
}

}  // namespace

// No call guard releases the GIL here: the members take and return Python values, so they are
// entered with it held. The names in arg() are the keywords Python callers use and need not match
// the C++ parameters: async is a reserved word in Python, hence run_async.
void BindSession(pyb::module_& m) {
  // The setup callback runs before the type is made ready, so Python sees the flag and both slots
  // from the start. These slots would replace pybind11's own if dynamic attributes were enabled,
  // and TraverseSession would then have to visit the instance dictionary too.
  pyb::class_<Session>(m, "Session", pyb::custom_type_setup([](PyHeapTypeObject* heap_type) {
                         PyTypeObject* type = &heap_type->ht_type;
                         // The flag gives each instance the collector's header and requires a
                         // tp_traverse, so the two must be set together.
                         type->tp_flags |= Py_TPFLAGS_HAVE_GC;
                         type->tp_traverse = TraverseSession;
                         type->tp_clear = ClearSession;
                       }))
      .def(pyb::init<>())
      .def("close", &Session::Close)
      .def_property_readonly("closed", &Session::closed)
      .def_property_readonly("losses", &Session::losses)
      .def_property_readonly("stops", &Session::stops)
      .def("set_parameter", &Session::SetParameter, arg("device_type"), arg("access_type"), arg("host"), arg("port"),
           arg("timeout"), arg("proxy_name"), arg("proxy_port"), arg("retry_count"), arg("retry_time"), arg("user"),
           arg("password"), arg("health_check"))
      .def("login", &Session::Login)
      .def("logout", &Session::Logout)
      .def("set_uid", &Session::SetUid, arg("uid"))
      .def("get_uid", &Session::GetUid)
      .def("stop_connection", &Session::StopConnection)
      .def("set_listener", &Session::SetListener, arg("kind"), arg("callable").none(true))
      .def("set_completion", &Session::SetCompletion, arg("callable").none(true))
      .def("cam_control", &Session::CamControl, arg("channel"), arg("pan"), arg("tilt"), arg("zoom"), arg("focus"),
           arg("iris"))
      .def("set_cam_position", &Session::SetCamPosition, arg("channel"), arg("pan"), arg("tilt"), arg("zoom"),
           arg("focus"))
      .def("get_cam_position", &Session::GetCamPosition, arg("channel"))
      .def("cam_operation", &Session::CamOperation, arg("channel"), arg("operation"), arg("value"), arg("run_async"))
      .def("get_cam_operation_status", &Session::GetCamOperationStatus, arg("channel"))
      .def("cam_centering", &Session::CamCentering, arg("channel"), arg("x"), arg("y"), arg("width"), arg("height"),
           arg("form"))
      .def("cam_aux_control", &Session::CamAuxControl, arg("channel"), arg("aux_no"), arg("state"))
      .def("get_cam_aux_status", &Session::GetCamAuxStatus, arg("channel"), arg("aux_no"))
      .def("alarm_operation", &Session::AlarmOperation, arg("channel"), arg("operation"), arg("run_async"))
      .def("get_alarm_status", &Session::GetAlarmStatus)
      .def("rec_control", &Session::RecControl, arg("channel"), arg("control"), arg("run_async"))
      .def("get_rec_control_status", &Session::GetRecControlStatus, arg("channel"))
      .def("search_operation", &Session::SearchOperation, arg("results"), arg("camera"), arg("start"), arg("end"),
           arg("flags"), arg("run_async"))
      .def("search_operation_ex", &Session::SearchOperationEx, arg("results"), arg("camera"), arg("start"),
           arg("end"), arg("flags"), arg("run_async"))
      .def("vmd_search_operation_ex", &Session::VmdSearchOperationEx, arg("results"), arg("camera"), arg("start"),
           arg("end"), arg("mask"), arg("areas"), arg("h_size"), arg("v_size"), arg("run_async"))
      .def("search_cancel", &Session::SearchCancel, arg("quiet") = false)
      .def("get_log", &Session::GetLog, arg("kind"), arg("count"))
      .def("get_device_current_info", &Session::GetDeviceCurrentInfo)
      .def("get_info_string", &Session::GetInfoString, arg("key"))
      .def("info_keys", &Session::InfoKeys)
      .def("get_connected_cam_info", &Session::GetConnectedCamInfo, arg("mask"))
      .def("channel_count", &Session::ChannelCount)
      .def("get_device_info", &Session::GetDeviceInfo)
      .def("get_dev_time_zone", &Session::GetDevTimeZone)
      .def("get_cam_aspect_ratio", &Session::GetCamAspectRatio, arg("channel"))
      .def("set_multi_auto_st_mode", &Session::SetMultiAutoStMode, arg("channel"), arg("multicast"), arg("codec"),
           arg("stream"))
      .def("set_camera_time", &Session::SetCameraTime, arg("time"), arg("summer_time"))
      .def("set_personal_id", &Session::SetPersonalId, arg("id").none(true))
      .def("camera_led_control", &Session::CameraLedControl, arg("mode"))
      .def("get_last_error", &Session::GetLastError);
}

}  // namespace tarn::py
