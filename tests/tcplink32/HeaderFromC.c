/* The public header compiles as C and the library links from C. */
#include <stddef.h>
#include <string.h>

#include "tcplink32/tcplink32.h"

int main(void) {
  int32_t err = -1;
  CloseConnection_KTP("127.0.0.1", &err);
  if (err != 0) return 1;
  if (GetDLLVersion_KTP() != 1.96) return 2;
  if (strcmp(GetErrorStateText_KTP(32), "32: no connection") != 0) return 3;
  if (IsConnectionOpened_KTP("0.0.0.0", 1) != 0) return 4;
  return 0;
}
