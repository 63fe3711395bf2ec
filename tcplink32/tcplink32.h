/* tcplink32: sensors and gateways over TCP/IP (KTP, QLX over TCP, raw text).
 *
 * Flat C functions. Texts are zero-terminated 8-bit (Windows-1252) strings;
 * fields inside texts are separated by a carriage return (13); texts passed in
 * may use the byte 182 instead. A returned text lives in the library's result
 * buffer until the next call into the library: copy it at once. Calls into the
 * library must not overlap (the caller serialises them).
 *
 * Every request names its connection by host (dotted IPv4 text) and TCP port.
 * A request on a host without an open connection opens one for itself and
 * closes it again; OpenConnection_KTP keeps a connection open across requests.
 * Hosts are matched by their IPv4 value (192.168.001.010 is 192.168.1.10), the
 * port takes no part. `err` receives 0 on success or an error code 0..49
 * (GetErrorStateText_KTP gives its text).
 */
#ifndef TCPLINK32_H
#define TCPLINK32_H

#include <stdint.h>

#if defined(TCPLINK32_BUILD)
#define TCPLINK32_API __attribute__((visibility("default")))
#else
#define TCPLINK32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connections, versions, error texts */
TCPLINK32_API void OpenConnection_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API void CloseConnection_KTP(const char* host, int32_t* err);
TCPLINK32_API void CloseAllConnections_KTP(void);
TCPLINK32_API int32_t IsConnectionOpened_KTP(const char* host, int32_t port);
TCPLINK32_API const char* GetErrorStateText_KTP(int32_t code);
TCPLINK32_API double GetDLLVersion_KTP(void);
TCPLINK32_API const char* GetDLLVersionText_KTP(void);

/* KTP device functions */
TCPLINK32_API const char* SearchOneDevice_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceState_KTP(const char* host, int32_t port, int32_t* state, int32_t* code,
                                             int32_t* err);
TCPLINK32_API const char* GetDeviceFullInfo_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceMeasuringValues_KTP(const char* host, int32_t port, const char* channelsMask,
                                                       int32_t* err);
TCPLINK32_API const char* GetDeviceMeasuringValuesAndState_KTP(const char* host, int32_t port,
                                                               const char* channelsMask, int32_t* state,
                                                               int32_t* code, int32_t* err);
TCPLINK32_API int32_t GetDeviceChannelCount_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceChannelInfo_KTP(const char* host, int32_t port, int32_t channelIndex,
                                                   int32_t* err);
TCPLINK32_API const char* GetDeviceChannelsMask_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceSerialNumber_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceText_KTP(const char* host, int32_t port, int32_t textIndex, int32_t language,
                                            int32_t* err);
TCPLINK32_API const char* GetDataList_KTP(const char* host, int32_t port, int32_t listNumber, int32_t* err);
TCPLINK32_API int32_t SetDataList_KTP(const char* host, int32_t port, int32_t listNumber, const char* values,
                                      int32_t* err);
TCPLINK32_API int32_t GetBusAddress_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API int32_t SetBusAddress_KTP(const char* host, int32_t port, int32_t newAddress, int32_t* err);
TCPLINK32_API int32_t GetPortCountInThroughputMode_KTP(const char* host, int32_t port, int32_t* err);
/* busAddress: the character '+', '-' or 'a'..'z' */
TCPLINK32_API int32_t SetThroughputMode_KTP(const char* host, int32_t port, int32_t flag, int32_t busAddress,
                                            int32_t* err);
TCPLINK32_API int32_t DisableThroughputMode_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceLogDirectory_KTP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* GetDeviceLogHeader_KTP(const char* host, int32_t port, int32_t logNumber, int32_t* err);
TCPLINK32_API const char* GetDeviceLogDataBlock_KTP(const char* host, int32_t port, int32_t logNumber,
                                                    const char* logLayout, int32_t* position, int32_t* err);
/* Reads the whole log in a background thread; reports 44 and the hex lines once it has finished. */
TCPLINK32_API const char* GetDeviceLogDataBlock_KTP_New(const char* host, int32_t port, int32_t logNumber,
                                                        int32_t bytesPerLine, int32_t* err);
TCPLINK32_API int32_t EraseDeviceLog_KTP(const char* host, int32_t port, int32_t logNumber, int32_t* err);
TCPLINK32_API int32_t EraseDeviceLogs_KTP(const char* host, int32_t port, int32_t count, const char* logNumbers,
                                          int32_t* err);
/* busAddress: the character '+' or 'a'..'z' of the sensor behind the gateway */
TCPLINK32_API const char* GetRM6000_Settings_KTP(const char* host, int32_t port, int32_t busAddress, int32_t* err);
TCPLINK32_API int32_t SetRM6000_Settings_KTP(const char* host, int32_t port, int32_t busAddress,
                                             const char* settings, int32_t* err);
TCPLINK32_API int32_t ResetRM6000_PartCounter_KTP(const char* host, int32_t port, int32_t busAddress, int32_t* err);

/* Raw text exchanges and the transmit log */
TCPLINK32_API const char* Transmit_ASCII(const char* host, int32_t port, const char* text, int32_t* err);
TCPLINK32_API const char* Transmit_TimeOut_ASCII(const char* host, int32_t port, int32_t timeoutMs,
                                                 const char* text, int32_t* err);
TCPLINK32_API const char* TransmitText(const char* host, int32_t port, const char* text, int32_t* err);
TCPLINK32_API const char* TransmitHTTPText(const char* host, int32_t port, const char* text, int32_t* err);
TCPLINK32_API const char* GetLastLogText(void);

/* QLX over TCP: sensors behind a gateway; address is the bus address byte ('+' = the gateway) */
TCPLINK32_API const char* SearchOneDevice_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API const char* GetDeviceFullInfo_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API const char* GetDeviceState_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* state,
                                                int32_t* code, int32_t* err);
TCPLINK32_API const char* GetDeviceMeasuringValues_QLXTCP(const char* host, int32_t port, int32_t address,
                                                          const char* channelsMask, int32_t* err);
TCPLINK32_API const char* GetDeviceMeasuringValuesAndState_QLXTCP(const char* host, int32_t port, int32_t address,
                                                                  const char* channelsMask, int32_t* state,
                                                                  int32_t* code, int32_t* err);
TCPLINK32_API int32_t GetDeviceChannelCount_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API const char* GetDeviceChannelInfo_QLXTCP(const char* host, int32_t port, int32_t address,
                                                      int32_t channelIndex, int32_t* err);
TCPLINK32_API const char* GetDeviceChannelsMask_QLXTCP(const char* host, int32_t port, int32_t address,
                                                       int32_t* err);
TCPLINK32_API const char* GetDeviceSerialNumber_QLXTCP(const char* host, int32_t port, int32_t address,
                                                       int32_t* err);
TCPLINK32_API const char* GetDeviceText_QLXTCP(const char* host, int32_t port, int32_t address, int32_t textIndex,
                                               int32_t language, int32_t* err);
TCPLINK32_API const char* GetElementList_QLXTCP(const char* host, int32_t port, int32_t address, int32_t listNumber,
                                                int32_t* err);
TCPLINK32_API const char* GetOptionList_QLXTCP(const char* host, int32_t port, int32_t address, int32_t listNumber,
                                               int32_t* err);
TCPLINK32_API const char* GetDataList_QLXTCP(const char* host, int32_t port, int32_t address, int32_t listNumber,
                                             int32_t* err);
TCPLINK32_API int32_t SetDataList_QLXTCP(const char* host, int32_t port, int32_t address, int32_t listNumber,
                                         const char* values, int32_t* err);
TCPLINK32_API int32_t GetBusAddress_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API int32_t SetBusAddress_QLXTCP(const char* host, int32_t port, int32_t address, int32_t newAddress,
                                           int32_t* err);
TCPLINK32_API int32_t GetPortCountInThroughputMode_QLXTCP(const char* host, int32_t port, int32_t address,
                                                          int32_t* err);
TCPLINK32_API int32_t SetThroughputMode_QLXTCP(const char* host, int32_t port, int32_t address, int32_t gatewayPort,
                                               int32_t* err);
TCPLINK32_API int32_t DisableThroughputMode_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API int32_t RequestDeviceLogDirectory_QLXTCP(const char* host, int32_t port, int32_t address,
                                                       int32_t* err);
TCPLINK32_API const char* GetDeviceLogDirectoryBlock_QLXTCP(const char* host, int32_t port, int32_t address,
                                                            int32_t* position, int32_t* err);
TCPLINK32_API const char* GetDeviceLogHeaderBlock_QLXTCP(const char* host, int32_t port, int32_t address,
                                                         int32_t logNumber, int32_t* position, int32_t* err);
TCPLINK32_API const char* GetDeviceLogDataBlock_QLXTCP(const char* host, int32_t port, int32_t address,
                                                       int32_t logNumber, const char* logLayout, int32_t* position,
                                                       int32_t* err);
TCPLINK32_API int32_t EraseDeviceLog_QLXTCP(const char* host, int32_t port, int32_t address, int32_t logNumber,
                                            int32_t* err);
TCPLINK32_API const char* GetRM6000_Settings_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API int32_t SetRM6000_Settings_QLXTCP(const char* host, int32_t port, int32_t address,
                                                const char* settings, int32_t* err);
TCPLINK32_API int32_t ResetRM6000_PartCounter_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API int32_t ActivateRM6000NOVA_Bootloader_QLXTCP(const char* host, int32_t port, int32_t address,
                                                           int32_t* err);
TCPLINK32_API const char* GetRMNova_UserPara_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API int32_t SetRMNova_UserPara_QLXTCP(const char* host, int32_t port, int32_t address,
                                                const char* parameters, int32_t* err);
TCPLINK32_API const char* GetGWA5Ethernet_QLXTCP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API int32_t SetGWA5Ethernet_QLXTCP(const char* host, int32_t port, const char* settings, int32_t* err);
TCPLINK32_API const char* GetMatNoSerNoSerAdd_NewSensors_QLXTCP(const char* host, int32_t port, int32_t address,
                                                                int32_t* err);
TCPLINK32_API int32_t SetMatNoSerNoSerAdd_NewSensors_QLXTCP(const char* host, int32_t port, int32_t address,
                                                            const char* values, int32_t* err);
TCPLINK32_API const char* GetFactorySettings_QLXTCP(const char* host, int32_t port, int32_t address, int32_t* err);
TCPLINK32_API int32_t SetFactorySettings_QLXTCP(const char* host, int32_t port, int32_t address, const char* values,
                                                int32_t* err);
TCPLINK32_API const char* GetAnalogCalibSettings_QLXTCP(const char* host, int32_t port, int32_t address,
                                                        int32_t* err);
TCPLINK32_API int32_t SetAnalogCalibSettings_QLXTCP(const char* host, int32_t port, int32_t address,
                                                    const char* values, int32_t* err);
TCPLINK32_API const char* GetGWD9_BootloaderDeviceID_QLXTCP(const char* host, int32_t port, int32_t address,
                                                            int32_t* err);
TCPLINK32_API int32_t StartGWD9_BootloaderUpdate_QLXTCP(const char* host, int32_t port, int32_t address,
                                                        int32_t* err);
TCPLINK32_API int32_t StartGWD9_FirmwareUpdate_QLXTCP(const char* host, int32_t port, int32_t address,
                                                      int32_t* err);

/* KODRA particle counters over TCP: one command of the counters' command set
 * per call. Numbers travel as KODRA numbers (24-bit mantissa, exponent byte).
 * Value texts are the decoded numbers each followed by a blank. */
TCPLINK32_API int32_t LoopBack_KODRA_TCP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* SearchOneDevice_KODRA_TCP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API int32_t GetElapsedTime_ms_KODRA_TCP(const char* host, int32_t port, uint8_t channel, int32_t* err);
TCPLINK32_API const char* GetPartLog_KODRA_TCP(const char* host, int32_t port, uint8_t s1, uint8_t s2, uint8_t s3,
                                               uint8_t s4, int32_t* err);
TCPLINK32_API const char* GetMeasuringValues_KODRA_TCP(const char* host, int32_t port, uint8_t b, uint8_t c,
                                                       uint8_t d, int32_t* err);
TCPLINK32_API const char* GetMeasuringValuesAndState_KODRA_TCP(const char* host, int32_t port, uint8_t b, uint8_t c,
                                                               uint8_t d, int32_t* err);
TCPLINK32_API int32_t GetMeasParam_KODRA_TCP(const char* host, int32_t port, int32_t index, int32_t* value1,
                                             int32_t* value2, int32_t* value3, int32_t* err);
TCPLINK32_API int32_t SetMeasParam_KODRA_TCP(const char* host, int32_t port, int32_t index, int32_t value1,
                                             int32_t value2, int32_t value3, int32_t* err);
TCPLINK32_API int32_t GetMeasMode_KODRA_TCP(const char* host, int32_t port, uint8_t channel, int32_t* err);
TCPLINK32_API int32_t SetMeasMode_KODRA_TCP(const char* host, int32_t port, uint8_t channel, uint8_t mode,
                                            int32_t* err);
TCPLINK32_API int32_t StartMeasuring_KODRA_TCP(const char* host, int32_t port, uint8_t channel, int32_t* err);
TCPLINK32_API int32_t StopMeasuring_KODRA_TCP(const char* host, int32_t port, uint8_t channel, int32_t* err);
TCPLINK32_API int32_t GetMeasState_KODRA_TCP(const char* host, int32_t port, uint8_t channel, int32_t* err);
TCPLINK32_API const char* GetIpPara_KODRA_TCP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API int32_t SetIpPara_KODRA_TCP(const char* host, int32_t port, const char* settings, int32_t* err);
TCPLINK32_API int32_t SetDOUT_KODRA_TCP(const char* host, int32_t port, int32_t output, int32_t state, double value1,
                                        double value2, int32_t* err);
TCPLINK32_API int32_t GetDIN_KODRA_TCP(const char* host, int32_t port, int32_t input, double* value1, double* value2,
                                       int32_t* count1, int32_t* count2, int32_t* err);
TCPLINK32_API int32_t GetCtrlCurrentFlow_KODRA_TCP(const char* host, int32_t port, int32_t channel, double* flow,
                                                   int32_t* err);
TCPLINK32_API int32_t SetIOUT_KODRA_TCP(const char* host, int32_t port, int32_t output, double* current,
                                        int32_t* err);
TCPLINK32_API int32_t SetDefPara_KODRA_TCP(const char* host, int32_t port, int32_t bits, int32_t* err);

/* Gateway addressing over Modbus TCP (unit 1, registers from 0). `counter` is
 * the transaction id and advances after each request that succeeded. */
TCPLINK32_API const char* GetGWA5DeviceAddresses_ModbusTCP(const char* host, int32_t port, int32_t* counter,
                                                           int32_t* err);
TCPLINK32_API int32_t SetGWA5DeviceAddresses_ModbusTCP(const char* host, int32_t port, uint8_t first, uint8_t second,
                                                       int32_t* counter, int32_t* err);
TCPLINK32_API int32_t SetGWD9DeviceAddress_ModbusTCP(const char* host, int32_t port, uint8_t address,
                                                     int32_t* counter, int32_t* err);

/* PXTCP: particle sensors (PX5 family) and particle measuring units (LU4,
 * LU6 families) in their own text command protocol. `option` selects the
 * channels and values: 0 counts per size range, 1 NAS or SAE classes, 2 ISO
 * codes, 3 cumulative counts. A request that opens its own connection closes
 * it again at its end. */
TCPLINK32_API const char* GetDeviceFullInfo_PXTCP(const char* host, int32_t port, int32_t option, int32_t* err);
/* requestText: empty (the device is identified), or the mask text: model and
 * version, the channel count, one decimals line per channel. */
TCPLINK32_API const char* GetDeviceMeasuringValuesAndState_PXTCP(const char* host, int32_t port, int32_t option,
                                                                 const char* requestText, int32_t* stateCode,
                                                                 uint32_t* stateNumber, int32_t* err);
TCPLINK32_API const char* GetDeviceMeasuringValues_PXTCP(const char* host, int32_t port, int32_t option,
                                                         int32_t* err);
TCPLINK32_API int32_t GetDeviceState_PXTCP(const char* host, int32_t port, int32_t* err);
/* mode: 0 stop, 1 start, 2 only read the measuring word */
TCPLINK32_API const char* SetMeasuringState_PXTCP(const char* host, int32_t port, int32_t mode, int32_t* err);
TCPLINK32_API int32_t GetBusAddress_PXTCP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API int32_t SetBusAddress_PXTCP(const char* host, int32_t port, int32_t newAddress, int32_t* err);
TCPLINK32_API const char* GetDeviceChannelInfo_PXTCP(const char* host, int32_t port, int32_t channelIndex,
                                                     int32_t option, int32_t* err);
TCPLINK32_API int32_t GetDeviceChannelCount_PXTCP(const char* host, int32_t port, int32_t option, int32_t* err);
TCPLINK32_API const char* GetDeviceSerialNumber_PXTCP(const char* host, int32_t port, int32_t* err);
TCPLINK32_API const char* SearchOneDevice_PXTCP(const char* host, int32_t port, int32_t* err);
/* "<code>: <text>" from the PXTCP text table (107 reads as 16, codes outside 0..71 as 17). */
TCPLINK32_API const char* GetErrorStateText_PXTCP(int32_t code);

/* The PXTCP settings dialog: element, option and range lists of a page
 * (section) for the device's identity text, the dialog's texts (language 0
 * English, 1 German), and the page's values read from and written to the
 * device. SetDataList_PXTCP returns 0, or the number of the dialog text that
 * says why the values were refused (150 to 155). */
TCPLINK32_API const char* GetElementList_PXTCP(const char* identity, int32_t section);
TCPLINK32_API const char* GetOptionList_PXTCP(const char* identity, int32_t section);
TCPLINK32_API const char* GetRangeList_PXTCP(const char* identity, int32_t section);
TCPLINK32_API const char* GetDeviceText_PXTCP(int32_t textNumber, int32_t language);
TCPLINK32_API const char* GetDataList_PXTCP(const char* host, int32_t port, int32_t section, int32_t* err);
TCPLINK32_API int32_t SetDataList_PXTCP(const char* host, int32_t port, int32_t section, const char* dataList,
                                        int32_t* err);

#ifdef __cplusplus
}
#endif

#endif /* TCPLINK32_H */
