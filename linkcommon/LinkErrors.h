#pragma once
// Error codes shared by both link libraries. The numbers and texts are part of
// the libraries' public contract: callers compare codes and show the texts.

#include <string>

namespace linkcommon {

enum LinkError : int {
  errNone = 0,
  errTransmit = 1,
  errReceive = 2,
  errTooMuchDevices = 3,
  errSearch = 4,
  errNoChannels = 5,
  errInvalidChannelIndex = 6,
  errInvalidChecksum = 7,
  errComPortBlocked = 8,
  errInvalidChannelsMask = 9,
  errDeviceNotFound = 10,
  errProtocol = 11,
  errInvalidDevice = 12,
  errMultipacketNotSupported = 13,
  errNoLogsSupported = 14,
  errTransmissionFinished = 15,
  errNoLogsFound = 16,
  errInvalidFileId = 17,
  errInvalidFilePart = 18,
  errNoSmartSensor = 19,
  errInvalidLogMask = 20,
  errInvalidParam = 21,
  errAutoAdjustFault = 22,
  errBufferNotInitialized = 23,
  errModbusException = 29,
  errInvalidIpAddress = 30,
  errInvalidPortNumber = 31,
  errNoConnection = 32,
  errInvalidChecksumTcp = 33,
  errNoDeviceFound = 34,
  errProtocolTcp = 35,
  errInvalidChannelMaskTcp = 36,
  errInvalidSensorInfo = 37,
  errInvalidChannelNumber = 38,
  errNoSmartDevice = 39,
  errInvalidDevicePortNumber = 40,
  errInvalidBusAddress = 41,
  errInvalidFileIdTcp = 42,
  errDllInternal = 43,
  errTransmissionFinishedTcp = 44,
  errInvalidMode = 45,
  errMultipacketNotSupportedTcp = 46,
  errNoLogsSupportedTcp = 47,
  errNoLogsFoundTcp = 48,
  errInvalidParamTcp = 49,
};

inline constexpr int kLastErrorCode = 49;

// The fixed English text of a code; codes outside 0..49 give the text of 11.
const char* LinkErrorText(int code);

// "<code>: <text>", with codes outside 0..49 reported as 11.
std::string ErrorStateText(int code);

}  // namespace linkcommon
