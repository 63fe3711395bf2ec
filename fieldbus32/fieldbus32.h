/* The calls of the DIN-Messbus library (fieldbus32) that the program uses.
 *
 * The library itself is not part of this system: any library exporting these
 * functions may take the place of the stand-in built here. Conventions as for
 * the other link libraries: ports are 1..255, texts are zero-terminated
 * Windows-1252 and stay valid until the next call into the library, err (when
 * given) receives an error code of the shared table, 0 meaning success. The
 * option argument is always 0. */
#ifndef QUORTA_FIELDBUS32_H
#define QUORTA_FIELDBUS32_H

#include <stdint.h>

#if defined(__GNUC__)
#define FIELDBUS32_API __attribute__((visibility("default")))
#else
#define FIELDBUS32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Port handling. */
FIELDBUS32_API int32_t IsPortOpened_DMB(int32_t port);
FIELDBUS32_API void OpenPort_DMB(int32_t port, int32_t* err);
FIELDBUS32_API void ClosePort_DMB(int32_t port, int32_t* err);
FIELDBUS32_API void CloseAllPorts_DMB(void);

/* Identification and measuring. */
FIELDBUS32_API const char* GetDeviceFullInfo_DMB(int32_t port, int32_t busAddress, int32_t option, int32_t* err);
FIELDBUS32_API const char* GetDeviceMeasuringValuesAndState_DMB(int32_t port, int32_t busAddress, int32_t option,
                                                                const char* request, int32_t* state1,
                                                                int32_t* state2, int32_t* err);
FIELDBUS32_API const char* SetMeasuringState_DMB(int32_t port, int32_t busAddress, int32_t mode, int32_t* err);
FIELDBUS32_API int32_t SetBusAddress_DMB(int32_t port, int32_t currentAddress, int32_t newAddress, int32_t* err);

/* Device logs. part: 0 header, 1 data; block is the running block number. */
FIELDBUS32_API const char* GetDeviceLogDirectory_DMB(int32_t port, int32_t busAddress, int32_t* err);
FIELDBUS32_API const char* GetDeviceLogDataBlock_DMB(int32_t port, int32_t busAddress, int32_t logNumber,
                                                     int32_t part, int32_t option, int32_t* block,
                                                     int32_t* err);
FIELDBUS32_API int32_t GetProgressPos_DMB(int32_t port);
FIELDBUS32_API void EraseDeviceLog_DMB(int32_t port, int32_t busAddress, int32_t logNumber, int32_t* err);

/* Settings dialog lists. SetDataList_DMB returns above 0 the number of a
 * device text (GetDeviceText_DMB) to show. */
FIELDBUS32_API const char* GetElementList_DMB(int32_t port, int32_t busAddress, int32_t section,
                                              int32_t language, int32_t* err);
FIELDBUS32_API const char* GetOptionList_DMB(int32_t port, int32_t busAddress, int32_t section,
                                             int32_t language, int32_t* err);
FIELDBUS32_API const char* GetDataList_DMB(int32_t port, int32_t busAddress, int32_t section, int32_t language,
                                           int32_t* err);
FIELDBUS32_API const char* GetRangeList_DMB(int32_t port, int32_t busAddress, int32_t section, int32_t language,
                                            int32_t* err);
FIELDBUS32_API int32_t SetDataList_DMB(int32_t port, int32_t busAddress, int32_t section, const char* dataList,
                                       int32_t* err);
FIELDBUS32_API const char* GetDeviceText_DMB(int32_t textNumber, int32_t language);
FIELDBUS32_API const char* GetErrorStateText_DMB(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* QUORTA_FIELDBUS32_H */
