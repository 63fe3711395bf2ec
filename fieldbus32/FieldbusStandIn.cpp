// Stand-in for the DIN-Messbus library: it keeps a consistent port table but
// speaks to no device, so every device request reports "device not found" and
// no DIN-Messbus device is ever found. Texts are empty, or the error text.

#include "fieldbus32/fieldbus32.h"

#include "linkcommon/LinkErrors.h"

#include <array>
#include <string>

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// Like the other link libraries, this one owns its port table and one result
// buffer; callers never call into it from two threads at once.
std::array<bool, kLastPort + 1> gOpenPorts{};
std::string gResult;

bool ValidPort(int32_t port) { return port >= kFirstPort && port <= kLastPort; }

void SetError(int32_t* err, int32_t code) {
  if (err) *err = code;
}

// Every device request: a port outside 1..255 cannot be opened (8); otherwise
// nobody answers (10).
int32_t DeviceRequestError(int32_t port) {
  return ValidPort(port) ? linkcommon::errDeviceNotFound : linkcommon::errComPortBlocked;
}

const char* NoAnswer(int32_t port, int32_t* err) {
  SetError(err, DeviceRequestError(port));
  return "";
}

}  // namespace

extern "C" {

int32_t IsPortOpened_DMB(int32_t port) {
  return ValidPort(port) && gOpenPorts[static_cast<std::size_t>(port)] ? 1 : 0;
}

void OpenPort_DMB(int32_t port, int32_t* err) {
  if (!ValidPort(port)) {
    SetError(err, linkcommon::errComPortBlocked);
    return;
  }
  gOpenPorts[static_cast<std::size_t>(port)] = true;
  SetError(err, linkcommon::errNone);
}

void ClosePort_DMB(int32_t port, int32_t* err) {
  if (ValidPort(port)) gOpenPorts[static_cast<std::size_t>(port)] = false;
  SetError(err, linkcommon::errNone);
}

void CloseAllPorts_DMB(void) { gOpenPorts.fill(false); }

const char* GetDeviceFullInfo_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*option*/, int32_t* err) {
  return NoAnswer(port, err);
}

const char* GetDeviceMeasuringValuesAndState_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*option*/,
                                                 const char* /*request*/, int32_t* state1, int32_t* state2,
                                                 int32_t* err) {
  if (state1) *state1 = 0;
  if (state2) *state2 = 0;
  return NoAnswer(port, err);
}

const char* SetMeasuringState_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*mode*/, int32_t* err) {
  return NoAnswer(port, err);
}

int32_t SetBusAddress_DMB(int32_t port, int32_t currentAddress, int32_t /*newAddress*/, int32_t* err) {
  SetError(err, DeviceRequestError(port));
  return currentAddress;
}

const char* GetDeviceLogDirectory_DMB(int32_t port, int32_t /*busAddress*/, int32_t* err) {
  return NoAnswer(port, err);
}

const char* GetDeviceLogDataBlock_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*logNumber*/,
                                      int32_t /*part*/, int32_t /*option*/, int32_t* /*block*/, int32_t* err) {
  return NoAnswer(port, err);
}

int32_t GetProgressPos_DMB(int32_t /*port*/) { return 0; }

void EraseDeviceLog_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*logNumber*/, int32_t* err) {
  SetError(err, DeviceRequestError(port));
}

const char* GetElementList_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*section*/, int32_t /*language*/,
                               int32_t* err) {
  return NoAnswer(port, err);
}

const char* GetOptionList_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*section*/, int32_t /*language*/,
                              int32_t* err) {
  return NoAnswer(port, err);
}

const char* GetDataList_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*section*/, int32_t /*language*/,
                            int32_t* err) {
  return NoAnswer(port, err);
}

const char* GetRangeList_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*section*/, int32_t /*language*/,
                             int32_t* err) {
  return NoAnswer(port, err);
}

int32_t SetDataList_DMB(int32_t port, int32_t /*busAddress*/, int32_t /*section*/, const char* /*dataList*/,
                        int32_t* err) {
  SetError(err, DeviceRequestError(port));
  return 0;
}

const char* GetDeviceText_DMB(int32_t /*textNumber*/, int32_t /*language*/) { return ""; }

const char* GetErrorStateText_DMB(int32_t code) {
  try {
    gResult = linkcommon::ErrorStateText(code);
    return gResult.c_str();
  } catch (...) {
    // Out of memory: an empty text is still a valid answer.
    return "";
  }
}

}  // extern "C"
