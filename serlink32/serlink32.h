/* serlink32: QLX sensors on serial and USB-serial ports.
 *
 * Flat C functions. Texts are zero-terminated 8-bit (Windows-1252) strings;
 * fields inside texts are separated by a carriage return (13); texts passed in
 * may use the byte 182 instead. A returned text lives in the library's result
 * buffer until the next call into the library: copy it at once. Calls into the
 * library must not overlap (the caller serialises them). Almost every function
 * ends with `err`, which receives 0 on success or an error code 0..49
 * (GetErrorStateText_QLX gives its text).
 *
 * Port numbers 1..255 are COM numbers; see README.md for how they map to
 * device files (comports.ini and the automatic numbering).
 */
#ifndef SERLINK32_H
#define SERLINK32_H

#include <stdint.h>

#if defined(SERLINK32_BUILD)
#define SERLINK32_API __attribute__((visibility("default")))
#else
#define SERLINK32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Ports, versions and error texts */
SERLINK32_API void OpenPort_QLX(int32_t port, int32_t* err);
SERLINK32_API void OpenPortExt_QLX(int32_t port, int32_t baud, int32_t* err);
SERLINK32_API void ClosePort_QLX(int32_t port, int32_t* err);
SERLINK32_API int32_t IsPortOpened_QLX(int32_t port);
SERLINK32_API void CloseAllPorts_QLX(void);
SERLINK32_API const char* GetErrorStateText_QLX(int32_t code);
SERLINK32_API double GetDLLVersion_QLX(void);
SERLINK32_API const char* GetDLLVersionText_QLX(void);
SERLINK32_API int32_t GetDLLVersionInt_QLX(void);
SERLINK32_API int32_t testMe(void);

/* Identification and measuring */
SERLINK32_API const char* SearchOneDevice_QLX(int32_t port, int32_t* err);
SERLINK32_API const char* SearchBusDevice_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t CheckDevice_QLX(int32_t port, int32_t address, const char* model, const char* serial,
                                      int32_t* err);
SERLINK32_API const char* GetDeviceFullInfo_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetDeviceSerialNumber_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t GetDeviceChannelCount_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetDeviceChannelsMask_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetDeviceChannelInfo_QLX(int32_t port, int32_t address, int32_t channelIndex,
                                                   int32_t* err);
SERLINK32_API const char* GetDeviceMeasuringValues_QLX(int32_t port, int32_t address, const char* channelsMask,
                                                       int32_t* err);
SERLINK32_API const char* GetDeviceMeasuringValuesAndState_QLX(int32_t port, int32_t address,
                                                               const char* channelsMask, int32_t* state,
                                                               int32_t* code, int32_t* err);
SERLINK32_API const char* GetDeviceState_QLX(int32_t port, int32_t address, int32_t* state, int32_t* code,
                                             int32_t* err);
SERLINK32_API int32_t GetBusAddress_QLX(int32_t port, int32_t* err);
SERLINK32_API int32_t SetBusAddress_QLX(int32_t port, int32_t currentAddress, int32_t newAddress, int32_t* err);
SERLINK32_API int32_t GetPortCountInThroughputMode_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetThroughputMode_QLX(int32_t port, int32_t address, int32_t mode, int32_t* err);

/* Device logs: a transfer starts with *position = 0; call the block export
 * again and again with the same position variable (the library advances it by
 * the bytes received) until err is not 0. err 15 ("transmission finished") is
 * the normal end. One transfer at a time in the whole library. */
SERLINK32_API int32_t RequestDeviceLogDirectory_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetDeviceLogDirectoryBlock_QLX(int32_t port, int32_t address, int32_t* position,
                                                         int32_t* err);
SERLINK32_API const char* GetDeviceLogHeaderBlock_QLX(int32_t port, int32_t address, int32_t logNumber,
                                                      int32_t* position, int32_t* err);
SERLINK32_API const char* GetDeviceLogDataBlock_QLX(int32_t port, int32_t address, int32_t logNumber,
                                                    const char* logLayout, int32_t* position, int32_t* err);
/* Both return 1 whatever happened; only err tells whether the device erased. */
SERLINK32_API int32_t EraseDeviceLog_QLX(int32_t port, int32_t address, int32_t logNumber, int32_t* err);
SERLINK32_API int32_t EraseDK7700DeviceMemory_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t RequestFileTransfer_QLX(int32_t port, int32_t address, uint8_t fileType, const char* fileName,
                                              int32_t* err);
SERLINK32_API int32_t SendFilePart_QLX(int32_t port, int32_t address, const char* part, int32_t* err);

/* Parameter lists: the settings dialog a device describes itself. List texts
 * are the answer bytes as decimal lines separated by carriage returns (no
 * separator after the last). A data text is sent one byte per field (its low
 * 8 bits; not a number: 0) up to the first empty field. SetDataList_QLX
 * returns the device's 16-bit result: 0 accepted, else the number of a
 * device text that says why it refused. */
SERLINK32_API const char* GetDeviceText_QLX(int32_t port, int32_t address, int32_t textNumber, uint8_t language,
                                            int32_t* err);
SERLINK32_API const char* GetElementList_QLX(int32_t port, int32_t address, uint8_t listNumber, int32_t* err);
SERLINK32_API const char* GetOptionList_QLX(int32_t port, int32_t address, uint8_t listNumber, int32_t* err);
SERLINK32_API const char* GetDataList_QLX(int32_t port, int32_t address, uint8_t listNumber, int32_t* err);
SERLINK32_API int32_t SetDataList_QLX(int32_t port, int32_t address, uint8_t listNumber, const char* data,
                                      int32_t* err);

/* Parameter blocks of the metallic-particle sensors. RM6000 settings: four
 * lines (switch output mode 0..1, switch level 0..1, switch pulses 5..200,
 * save time 1..120; a value outside takes the lowest). RMNova user parameters:
 * 34 lines: display act, display default, switch out, switch level, switch
 * pulse, save time, 0, bus address, IP address (4), net mask (4), gateway (4),
 * Modbus address, period A, limit A, period B, limit B, period C, limit C,
 * alarm sum, pulse, baud rate, parity, stop bits, 0, protocol. The set
 * functions and the reset return 1 on success, 0 otherwise. */
SERLINK32_API const char* GetRM6000_Settings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetRM6000_Settings_QLX(int32_t port, int32_t address, const char* settings, int32_t* err);
SERLINK32_API int32_t ResetRM6000PartCounter_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetRMNova_UserPara_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetRMNova_UserPara_QLX(int32_t port, int32_t address, const char* parameters, int32_t* err);

/* The device-specific blocks of the sensor families (firmware, calibration,
 * factory, service and network settings). Get functions return the block's
 * bytes as decimal lines; set functions take such lines (one byte each) and
 * return 1 when the device took them (its answer byte 0 is 0), else 0. Blocks
 * of one command are read with 0, layout and written with 1, layout, bytes. */
SERLINK32_API const char* GetRecordingTime_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetRecordingTime_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetLU3000DisplayUnitMeasuringTime_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetLU3000DisplayUnitMeasuringTime_QLX(int32_t port, int32_t address, const char* values,
                                                            int32_t* err);
SERLINK32_API const char* GetDK7700DeviceDateTime_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetDK7700DeviceDateTime_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetRTCSettings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetRTCSettings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetDeviceSettings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetDeviceSettings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetAnalogSettings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetAnalogSettings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetAnalogCalibSettings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetAnalogCalibSettings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetEthernet_Settings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetEthernet_Settings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetGWA5Ethernet_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetGWA5Ethernet_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetWifi_Settings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetWiFi_Settings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetNewWifi_Settings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetNewWiFi_Settings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetFactorySettings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetFactorySettings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetMatNoSerNoSerAdd_NewSensors_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetMatNoSerNoSerAdd_NewSensors_QLX(int32_t port, int32_t address, const char* values,
                                                         int32_t* err);
SERLINK32_API const char* GetAnalogRawValues_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetRM6000_UserPara_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetRM6000_UserPara_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetMU27X3_CaseConditionPara_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetMU27X3_CaseConditionPara_QLX(int32_t port, int32_t address, const char* values,
                                                      int32_t* err);
SERLINK32_API const char* GetPX4000_UserPara_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetPX4000_UserPara_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetDevice_Settings_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetDevice_Settings_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetCalibDataRM6000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetCalibDataRM6000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetCalibDataPXCAN_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetCalibDataPXCAN_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetIdNoPXCAN_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetIdNoPXCAN_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetMTimePXCAN_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetMTimePXCAN_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetVisBufferInfoPX4000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetSignalNoisePX4000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetPX4000MSP_ADValue_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API const char* GetDSPVersion_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetTestModePX4000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t SetPWM_PX4000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t SetVoutCalib_PX4000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t SetVoutPX4000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t SetCalibData_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t TransferDSPDataBlock_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t UpdateUSBController_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t WriteFlashWTS2000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t SetAnalogSettingsOff_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t ResetLU3000DeviceInfo_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t ResetRM6000DeviceInfo_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t PrepareAutoAdjustPX4000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t AutoAdjustPX4000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t InitCalibMeasuring_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t StartCalibMeasuring_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t StopCalibMeasuring_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t DeInitCalibMeasuring_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t EnableUpdateDSP_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t DisableUpdateDSP_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t EnableUpdateMSP_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t EnableUpdateUSBController_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t EnableUpdateUSBController_V2_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t DisableUpdateUSBController_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t EnableUpdateWTS2000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t ActivateFirmwareWTS2000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t StartGWD9_FirmwareUpdate_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetModbusAddressRM6000_QLX(int32_t port, int32_t address, int32_t modbusAddress, int32_t* err);
SERLINK32_API int32_t SetMU27X3_DieselMode_QLX(int32_t port, int32_t address, int32_t mode, int32_t* err);
SERLINK32_API const char* GetDK7700MeasTime_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetDK7700MeasTime_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetMeasuringTime_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetMeasuringTime_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t SetAnalogOutput_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API int32_t Erase_External_Flash_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetMatNoSerNoSerAdd_OldSensors_QLX(int32_t port, int32_t address, const char* values,
                                                         int32_t* err);
SERLINK32_API int32_t ResetPX4000DeviceInfo_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetPX4000PromoText_QLX(int32_t port, int32_t address, const char* text, int32_t* err);
SERLINK32_API int32_t SetPromoText_QLX(int32_t port, int32_t address, const char* text, int32_t* err);
SERLINK32_API int32_t TransferMSPDataBlock_QLX(int32_t port, const char* values, int32_t* err);
SERLINK32_API int32_t SendToDevice_QLX(int32_t port, const char* values, int32_t* err);
/* Up to `count` bytes as the device sends them (decimal lines); err 2 when fewer came. */
SERLINK32_API const char* ReceiveFromDevice_QLX(int32_t port, int32_t count, int32_t* err);
SERLINK32_API const char* EnableUpdateWT2000_QLX(int32_t port, int32_t* err);
SERLINK32_API int32_t DisableUpdateWT2000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t EraseFlashWT2000_QLX(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t WriteFlashWT2000_QLX(int32_t port, int32_t address, const char* values, int32_t* err);
SERLINK32_API const char* GetBufferStartStop(int32_t port, int32_t address, int32_t* err);

/* KODRA particle counters: one command of the counters' command set per call,
 * in the KODRA frame. Numbers travel as KODRA numbers (24-bit mantissa and an
 * exponent byte); value texts are the decoded numbers separated by blanks. On
 * an error a text result is the error text of the code. */
SERLINK32_API const char* SearchOneDevice_KODRA(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t LoopBack_KODRA(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t GetElapsedTime_ms_KODRA(int32_t port, int32_t address, uint8_t channel, int32_t* err);
SERLINK32_API const char* GetMeasuringValues_KODRA(int32_t port, int32_t address, uint8_t b, uint8_t c, uint8_t d,
                                                   int32_t* err);
SERLINK32_API const char* GetPartLog_KODRA(int32_t port, int32_t address, uint8_t s1, uint8_t s2, uint8_t s3,
                                           uint8_t s4, int32_t* err);
SERLINK32_API int32_t GetMeasMode_KODRA(int32_t port, int32_t address, uint8_t channel, int32_t* err);
SERLINK32_API int32_t SetMeasMode_KODRA(int32_t port, int32_t address, uint8_t channel, uint8_t mode, int32_t* err);
SERLINK32_API int32_t StartMeasuring_KODRA(int32_t port, int32_t address, uint8_t channel, int32_t* err);
SERLINK32_API int32_t StopMeasuring_KODRA(int32_t port, int32_t address, uint8_t channel, int32_t* err);
SERLINK32_API int32_t GetMeasState_KODRA(int32_t port, int32_t address, uint8_t channel, int32_t* err);
SERLINK32_API int32_t SetMeasParam_KODRA(int32_t port, int32_t address, int32_t index, int32_t value1,
                                         int32_t value2, int32_t value3, int32_t* err);
SERLINK32_API int32_t GetMeasParam_KODRA(int32_t port, int32_t address, int32_t index, int32_t* value1,
                                         int32_t* value2, int32_t* value3, int32_t* err);
SERLINK32_API int32_t SetDefPara_KODRA(int32_t port, int32_t address, int32_t bits, int32_t* err);
SERLINK32_API int32_t SetDOUT_KODRA(int32_t port, int32_t address, int32_t output, int32_t state, double value1,
                                    double value2, int32_t* err);
SERLINK32_API int32_t GetDIN_KODRA(int32_t port, int32_t address, int32_t input, double* value1, double* value2,
                                   int32_t* count1, int32_t* count2, int32_t* err);
SERLINK32_API int32_t SetIOUT_KODRA(int32_t port, int32_t address, int32_t output, double current, int32_t* err);
SERLINK32_API int32_t GetCtrlCurrentFlow_KODRA(int32_t port, int32_t address, int32_t channel, double* flow,
                                               int32_t* err);
SERLINK32_API const char* GetIpPara_KODRA(int32_t port, int32_t address, int32_t* err);
SERLINK32_API int32_t SetIpPara_KODRA(int32_t port, int32_t address, const char* settings, int32_t* err);

#ifdef __cplusplus
}
#endif

#endif /* SERLINK32_H */
