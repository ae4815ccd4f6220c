// The connection parameters the benchmarks log in with: a simulated device
// on this machine, user and password "admin", no retries.
#ifndef TARN_BENCH_BENCH_PARAMS_H_
#define TARN_BENCH_BENCH_PARAMS_H_

#include "kivara/kivara.h"

inline KivaraNetworkParam BenchParams(long device_type, long port) {
  KivaraNetworkParam p{};
  p.DeviceType = device_type;
  p.AccessType = 1;
  p.HttpURL = "127.0.0.1";
  p.HttpPort = port;
  p.HttpTimeOut = 10;
  p.ProxyName = "";
  p.ProxyPort = 80;
  p.RetryCount = 0;
  p.RetryTime = 1;
  p.UserName = "admin";
  p.Password = "admin";
  p.lHealthCheck = 0;
  return p;
}

#endif  // TARN_BENCH_BENCH_PARAMS_H_
