/* listsensors: finds QLX sensors on one COM port through libserlink32 and
 * prints what they are, their channels and one set of measuring values.
 *
 *   listsensors PORT [ADDRESSES]      e.g.  listsensors 3 abg
 *
 * ADDRESSES are bus address letters (default "abcdefghijklmnopqrstuvwxyz");
 * every silent address costs about four seconds (the library's time-outs).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "serlink32/serlink32.h"

/* Texts from the library are Windows-1252; the terminal wants UTF-8. Bytes
 * from 0xA0 on are the same code points in both. */
static void print_cp1252(const char* text) {
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    if (*p < 0x80) {
      putchar(*p);
    } else if (*p >= 0xA0) {
      putchar(0xC0 | (*p >> 6));
      putchar(0x80 | (*p & 0x3F));
    } else {
      putchar('?');
    }
  }
}

/* Copies field `index` of a carriage-return separated text into out. */
static int field(const char* text, int index, char* out, size_t size) {
  const char* start = text;
  for (int i = 0; i < index; ++i) {
    start = strchr(start, '\r');
    if (!start) return 0;
    ++start;
  }
  const char* end = strchr(start, '\r');
  size_t len = end ? (size_t)(end - start) : strlen(start);
  if (len >= size) len = size - 1;
  memcpy(out, start, len);
  out[len] = '\0';
  return 1;
}

static void describe(int32_t port, int32_t address) {
  int32_t err = 0;
  char info[8192];
  snprintf(info, sizeof info, "%s", GetDeviceFullInfo_QLX(port, address, &err));
  if (err != 0) {
    if (err != 10) printf("  %c: %s\n", (char)address, GetErrorStateText_QLX(err));
    return;
  }
  char identity[256], serial[32], count[16];
  field(info, 0, identity, sizeof identity);
  field(info, 6, serial, sizeof serial);
  field(info, 10, count, sizeof count);
  printf("  %c: ", (char)address);
  print_cp1252(identity);
  printf("  (serial %s, %s channels)\n", serial, count);

  char mask[1024];
  snprintf(mask, sizeof mask, "%s", GetDeviceChannelsMask_QLX(port, address, &err));
  int32_t state = 0, code = 0;
  char values[4096];
  snprintf(values, sizeof values, "%s",
           GetDeviceMeasuringValuesAndState_QLX(port, address, mask, &state, &code, &err));

  /* Values come in channel order: each active channel gives its value, then its
   * minimum and maximum when the masks (full-info lines 12 to 14) say so. */
  char activityText[16], minText[16], maxText[16];
  field(info, 12, activityText, sizeof activityText);
  field(info, 13, minText, sizeof minText);
  field(info, 14, maxText, sizeof maxText);
  const uint32_t activity = (uint32_t)strtoll(activityText, NULL, 10);
  const uint32_t minMask = (uint32_t)strtoll(minText, NULL, 10);
  const uint32_t maxMask = (uint32_t)strtoll(maxText, NULL, 10);
  const int channels = atoi(count);
  int line = 0;
  for (int c = 0; c < channels && c < 32; ++c) {
    char name[64], unit[64], decimals[8];
    field(info, 15 + 8 * c + 4, name, sizeof name);
    field(info, 15 + 8 * c + 5, unit, sizeof unit);
    field(info, 15 + 8 * c + 6, decimals, sizeof decimals);
    const int places = atoi(decimals);
    printf("      ");
    print_cp1252(name);
    printf(" [");
    print_cp1252(unit);
    printf("]");
    const uint32_t bit = 1u << c;
    if (err == 0 && (activity & bit)) {
      const char* labels[3] = {" = ", "  min ", "  max "};
      const int present[3] = {1, (minMask & bit) != 0, (maxMask & bit) != 0};
      for (int k = 0; k < 3; ++k) {
        char value[32];
        if (!present[k] || !field(values, line++, value, sizeof value)) continue;
        double v = atof(value);
        for (int d = 0; d < places; ++d) v /= 10.0;
        printf("%s%.*f", labels[k], places, v);
      }
    }
    printf("\n");
  }
  printf("      state %d, code %d\n", state, code);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PORT [ADDRESSES]\n", argv[0]);
    return 2;
  }
  const int32_t port = atoi(argv[1]);
  const char* addresses = argc > 2 ? argv[2] : "abcdefghijklmnopqrstuvwxyz";
  int32_t err = 0;
  printf("serlink32 %s\n", GetDLLVersionText_QLX());
  OpenPortExt_QLX(port, 9600, &err);
  if (err != 0) {
    fprintf(stderr, "COM%d: %s\n", port, GetErrorStateText_QLX(err));
    return 1;
  }
  printf("COM%d:\n", port);
  for (const char* a = addresses; *a; ++a) describe(port, (unsigned char)*a);
  ClosePort_QLX(port, &err);
  return 0;
}
