// Version text of the simulated devices.
namespace tarn::sim {
const char* SimVersion() { return "kivara-sim 0.1"; }
}  // namespace tarn::sim
