// A fresh program state over a machine whose drive C: is a temporary folder,
// for the file services' tests.
#pragma once
#include "dos_fixture.h"
#include "dosfs/dosfs.h"

namespace dostest {

struct DosFs : ::testing::TestWithParam<Windows> {
  TempFolder c;
  void SetUp() override { Use(GetParam()); }
  void TearDown() override {
    dos::StopTrace();
    dos::ResetDos();
  }
  // Each machine is a freshly started program: the long-name test runs anew.
  void Use(Windows w, const std::string& extra = "") {
    ResetSfxState();
    machine::Load(Profile(w, c.path, extra));
    dos::ResetDos();
  }
  bool Classic() const { return GetParam() == Windows::Win31; }
  // The trace of what one action issued.
  template <typename F>
  std::vector<WORD> Traced(F&& action) {
    dos::StartTrace();
    action();
    dos::StopTrace();
    return dos::Trace();
  }
};

inline std::string WindowsParamName(const ::testing::TestParamInfo<Windows>& info) {
  return info.param == Windows::Win31 ? "Win31" : info.param == Windows::Win95 ? "Win95" : "NT";
}

#define KX_ALL_WINDOWS(Suite) \
  INSTANTIATE_TEST_SUITE_P(Machines, Suite, ::testing::Values(Windows::Win31, Windows::Win95, Windows::NT), WindowsParamName)

}  // namespace dostest
